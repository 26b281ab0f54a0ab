/*
 * Builds one JSON snapshot of the running game. state writes a fixed set of keys from Main, its
 * host and its stores, and calls addTexts to gather the texts of the scene's entities. Registered
 * dumpers then add their own keys, and a scene that is Dumpable writes last into the same object.
 */
#include "startup/dump.h"

#include "context/game_state.h"
#include "engine/text.h"
#include "startup/main.h"

namespace vessamire::dump {

namespace {

// Lists are walked recursively, so a text nested at any depth is reported with its entity's layer.
// Empty strings and other graphics are skipped, but a hidden text stays in with visible false.
void addTexts(nlohmann::json& out, const Entity& e, const Graphic& g, Point camera) {
    if (auto* list = dynamic_cast<const Graphiclist*>(&g)) {
        for (auto& c : list->children)
            if (c) addTexts(out, e, *c, camera);
        return;
    }
    auto* t = dynamic_cast<const Text*>(&g);
    if (!t || t->text().empty()) return;
    Point p = t->screenPoint({e.x, e.y}, camera);
    out.push_back({{"text", t->text()}, {"x", p.x}, {"y", p.y}, {"layer", e.layer()}, {"alpha", t->alpha},
                   {"visible", e.visible && t->visible}});
}

}  // namespace

nlohmann::json state(Main& game) {
    nlohmann::json out;
    out["frame"] = game.frameCount();
    auto world = game.world();
    out["scene"] = world ? world->kind() : "";
    out["screen"] = {{"w", game.width()}, {"h", game.height()}, {"scale", game.scale()}};
    out["main"] = {{"touchscreen", Main::touchscreen},
                   {"isIOS", Main::isIOS},
                   {"isAndroid", Main::isAndroid},
                   {"platform", Main::platform},
                   {"buttonTweak", Main::buttonTweak},
                   {"clicks_string", Main::clicks_string},
                   {"clicks_string_lower", Main::clicks_string_lower},
                   {"loadAddress", game.host().loadAddress()},
                   {"antiAliasType", Main::antiAliasType}};
    // Created as an array so that no scene, or no texts, gives [] and not null.
    nlohmann::json texts = nlohmann::json::array();
    if (world) {
        out["camera"] = {world->cameraX, world->cameraY};
        for (auto& e : world->entities())
            if (e->graphic) addTexts(texts, *e, *e->graphic, world->camera());
    } else {
        out["camera"] = {0, 0};
    }
    out["texts"] = texts;
    out["stores"] = {{"vessamire", Main::store().data},
                     {"audio", game.host().store("audio").data}};
    out["log"] = game.logTags();
    // Assignment replaces: a dumper registered under "log" would overwrite the entry above.
    for (auto& [key, fn] : GameState::current.dumpers) out[key] = fn();
    if (auto* d = dynamic_cast<const Dumpable*>(world.get())) d->dump(out);
    return out;
}

}  // namespace vessamire::dump
