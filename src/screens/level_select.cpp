// The level-select page of the menu: one numbered button per level, coloured by progress.
#include <algorithm>
#include <string>

#include "context/game.h"
#include "context/scenes.h"
#include "engine/engine.h"
#include "leveldata/level_data.h"
#include "leveldata/level_record.h"
#include "puzzle/level.h"
#include "screens/menu.h"

namespace vessamire {

namespace {

constexpr int CELL_WIDTH = 17;
constexpr uint32_t GREEN = 0x00FF00;
constexpr uint32_t YELLOW = 0xFFFF00;

// The pink badge behind a perfect level's number, its corners cut round.
std::shared_ptr<Image> badge(int w, int h) {
    auto bmp = std::make_shared<Bitmap>(std::max(w, 0), std::max(h, 0), 0xFF000000u | palette::PINK);
    for (int cx : {0, w - 1})
        for (int cy : {0, h - 1}) bmp->set(cx, cy, 0);
    auto img = std::make_shared<Image>(bmp);
    img->x = 0;
    img->y = 1;
    return img;
}

}  // namespace

std::shared_ptr<Button> Menu::addLevelButton(int i, const std::string& mode) {
    auto packIt = Level::levelPacks.find(mode);
    if (packIt == Level::levelPacks.end() || i < 0 || static_cast<size_t>(i) >= packIt->second.levels.size())
        return nullptr;
    const Pack& pack = packIt->second;
    const size_t idx = static_cast<size_t>(i);
    const int special = idx < pack.special.size() ? pack.special[idx] : 0;
    // The end-game level is played from the story, never chosen.
    if (special & kEndGameHack) return nullptr;

    const int W = Game::engine().width(), H = Game::engine().height();

    TextOptions o;
    o.width = CELL_WIDTH;
    o.align = Align::Center;
    o.color = 0xFFFFFF;  // the button's tint alone colours it: white, green or yellow
    auto number = std::make_shared<Text>(std::to_string(i + 1), o);
    auto button = std::make_shared<Button>(0, 0, std::shared_ptr<Image>(number), [i, mode] {
        Game::scenes().level(i, mode);
    });
    const int w = button->width, h = button->height;

    // Six to a row, unless the rows would not fit under the title.
    const int count = static_cast<int>(pack.levels.size()) - (mode == "normal" ? 1 : 0);
    const int top = static_cast<int>(title->y + title->height());
    int perRow = 6, startY = top;
    for (;;) {
        const int rows = count > 0 ? (count + perRow - 1) / perRow : 0;
        const int spare = (H - top - h * rows) / 2;
        if (spare >= 0) {
            startY = top + spare;
            break;
        }
        // A single row that still does not fit gets no better with more per row.
        if (rows <= 1) break;
        ++perRow;
    }
    const int startX = static_cast<int>(1.5 * W - w * perRow / 2.0);
    button->x = startX + (i % perRow) * w;
    button->y = startY + (i / perRow) * h;

    // Progress, by the level's hash.
    record::LevelRecord rec;
    if (idx < pack.md5.size()) rec = record::read(Game::store().data, pack.md5[idx]);
    if (rec.completed) {
        const int least = rec.leastClicks;
        const int best = idx < pack.minClicksArray.size() ? pack.minClicksArray[idx] : 0;
        if (least != 0 && least <= best) {
            button->normalColor = YELLOW;
            button->hoverColor = palette::BLACK;
            // The badge first, so the number shows on it; the tint stays on the number.
            auto list = std::make_shared<Graphiclist>();
            list->add(badge(w - 2, h - 3));
            list->add(number);
            button->graphic = list;
        } else {
            button->normalColor = GREEN;
        }
        // Without a stored best there is no count to show against the best possible.
        if (least != 0)
            button->setHelpText("Completed\n" + std::to_string(least) + "/" + std::to_string(best) + " " +
                                Game::clicks_string_lower);
        else
            button->setHelpText("Completed");
    } else {
        button->setHelpText("Not completed");
    }
    return button;
}

}  // namespace vessamire
