/*
 * Turns embedded text into pictures and fonts on demand: a name is looked up in its kind's cache,
 * and on a miss the embedded bytes are found, parsed and kept.
 */
#include "content/library.h"

#include <map>
#include <mutex>
#include <stdexcept>

#include "content/embedded.h"

namespace vessamire::assets {

namespace {

template <class T, class Parse>
const T& cached(std::string_view name, Parse parse) {
    // Parsed once; map nodes never move, so the references handed out stay valid.
    static std::mutex lock;
    static std::map<std::string, T, std::less<>> cache;
    // Held through the parse too, so two threads asking for one name parse it once. A parse that
    // throws adds no entry, and the next call tries again.
    std::lock_guard<std::mutex> guard(lock);
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    auto bytes = find(name);
    if (!bytes) throw std::runtime_error("missing asset " + std::string(name));
    return cache.emplace(std::string(name), parse(*bytes, name)).first->second;
}

}  // namespace

const Picture& picture(std::string_view name) { return cached<Picture>(name, parsePicture); }

const FontArt& font(std::string_view name) { return cached<FontArt>(name, parseFont); }

std::vector<std::string> pictureNames() {
    return {"HEART", "COG",  "NUMBER_FONT", "MENU", "AUDIO",         "AUDIO_MUTE",
            "RESET", "UNDO", "REDO",        "SKIP", "R_RESETS_TEXT", "UNDO_HINT_TEXT"};
}

std::vector<std::string> fontNames() { return {"7x5", "romance", "default"}; }

}  // namespace vessamire::assets
