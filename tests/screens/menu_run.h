#pragma once
// Menu scenarios through the game binary, on packs and saved data of our own.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "leveldata/level_data.h"
#include "support/dump_query.h"
#include "support/game_files.h"

namespace vessamire::testing {

// A pack of `count` one-cog levels (each a different heart, so each hash differs);
// the last is the end game unless told otherwise.
struct MenuPack : PackLists {
    explicit MenuPack(int count = 5, bool endGameLast = true) {
        for (int i = 0; i < count; ++i) {
            // Hearts sit on cell centres (4 + 8k); vary the cell and the turn.
            int cell = i % 144;
            levels.push_back(writeLevelData(std::vector<LevelCog>{{48, 48}},
                                            std::vector<LevelHeart>{{4 + 8 * (cell % 12), 4 + 8 * (cell / 12),
                                                                     1 + i / 144 % 3}}));
            flags.push_back(endGameLast && i == count - 1 ? 16 : 0);
            best.push_back(3 + i);
        }
    }
};

class MenuRun : public ::testing::Test, protected GameFiles {
protected:
    // Writes the pack, an empty story and the saved data; call again after changes.
    void write() {
        putPack(pack.bytes());
        putStory(std::string(pack.levels.size(), '\n'));
        putStore("vessamire", saved.dump());
        putStore("audio", sound.dump());
    }
    RunResult run(const std::string& script, std::vector<std::string> extra = {}) {
        write();
        extra.insert(extra.begin(), {"--site-url", "https://site.test/"});
        return GameFiles::run(script, extra);
    }

    // From the first frame straight to a menu: the BACK key outside a menu opens one.
    static constexpr const char* TO_MENU = "frames 1\nkey BACK\n";

    static const nlohmann::json* button(const nlohmann::json& d, const std::string& caption) {
        return buttonWithCaption(d, caption);
    }
    static const nlohmann::json* icon(const nlohmann::json& d, const std::string& name) {
        return buttonWithIcon(d, name);
    }
    static int countCaption(const nlohmann::json& d, const std::string& caption) {
        int n = 0;
        for (auto& b : d["buttons"])
            if (b["caption"] == caption) ++n;
        return n;
    }
    static const nlohmann::json* text(const nlohmann::json& d, const std::string& s) { return textShowing(d, s); }
    static double alphaOf(const nlohmann::json& d, const std::string& s) {
        const nlohmann::json* t = text(d, s);
        return t ? (*t)["alpha"].get<double>() : -1;
    }
    // A script line clicking the middle of a button as the screen shows it in dump d.
    static std::string clickOn(const nlohmann::json& d, const std::string& caption) {
        return pointAt("click", d, caption);
    }
    static std::string moveTo(const nlohmann::json& d, const std::string& caption) {
        return pointAt("move", d, caption);
    }
    static std::string clickIcon(const nlohmann::json& d, const std::string& name) {
        return pointAt("click", d, icon(d, name), name);
    }
    static std::string pointAt(const std::string& verb, const nlohmann::json& d, const std::string& caption) {
        return pointAt(verb, d, button(d, caption), caption);
    }
    static std::string pointAt(const std::string& verb, const nlohmann::json& d, const nlohmann::json* b,
                               const std::string& what) {
        if (!b) {
            ADD_FAILURE() << "no button " << what;
            return "";
        }
        double x = (*b)["x"].get<double>() + (*b)["w"].get<double>() / 2;
        double y = (*b)["y"].get<double>() + (*b)["h"].get<double>() / 2;
        if (!(*b)["noCamera"].get<bool>()) {
            x -= d["camera"][0].get<double>();
            y -= d["camera"][1].get<double>();
        }
        std::ostringstream s;
        s << verb << " " << std::floor(x) << " " << std::floor(y) << "\n";
        return s.str();
    }

    MenuPack pack;
    nlohmann::json saved = nlohmann::json::object();
    nlohmann::json sound = nlohmann::json::object();
};

}  // namespace vessamire::testing
