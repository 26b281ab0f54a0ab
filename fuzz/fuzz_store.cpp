// Fuzz target: the game store's file, whatever its bytes. The game starts on it (the store
// loads, damaged files are moved aside, the defaults go in), wins level 0 (the record is
// written and flushed), and then:
//   - the file on disk reads back as exactly what the game holds in memory;
//   - a file the game could not use is kept aside byte for byte, never lost.
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_game.h"
#include "leveldata/md5.h"
#include "platform/file_store.h"
#include "progress/saved_data.h"
#include "puzzle/level.h"
#include "support/temp_dir.h"

using namespace vessamire;
namespace fs = std::filesystem;

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

void frames(Main& game, int n) {
    for (int i = 0; i < n; ++i) game.frame();
}

// Clicks the level's first cog where the game draws it, and lets the turn and the win run.
bool winFirstLevel(Main& game) {
    for (int i = 0; i < 600 && !(game.world() && game.world()->kind() == "Level"); ++i) game.frame();
    auto world = game.world();
    if (!world || world->kind() != "Level") return false;
    // The pointer off the toolbar, then any key takes the story away.
    game.deliverMouseMove(60, 50);
    frames(game, 2);
    KeyEvent down, up;
    down.code = up.code = keyFromName("Space");
    game.deliverKeyDown(down);
    game.deliverKeyUp(up);
    frames(game, 4);
    Entity* cog = world->typeFirst("cog");
    if (!cog) return false;
    const double x = cog->x - world->cameraX, y = cog->y - world->cameraY;
    game.deliverMouseMove(x, y);
    MouseEvent m;
    m.x = x;
    m.y = y;
    game.deliverMouseDown(m);
    frames(game, 1);
    game.deliverMouseUp(x, y);
    frames(game, 40);
    return true;
}

std::string damagedCopy(const std::string& dir) {
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("vessamire.json.damaged-", 0) == 0) return e.path().string();
    return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    testing::TempDir dir;
    testing::writeFile(dir.file("vessamire.json"), bytes);
    std::string hash;
    nlohmann::json held;
    {
        fuzzing::FuzzGame g(dir.path(), 0);
        check(winFirstLevel(*g.game));
        hash = md5Hex(Level::levelPacks.at("normal").levels.at(0));
        check(Main::so != nullptr);
        held = Main::so->data;
    }
    check(held[saved::LEVELS][hash][saved::COMPLETED] == true);

    FileStore reread(dir.path(), saved::GAME_STORE);
    check(reread.movedAside().empty());
    check(reread.data == held);

    const std::string aside = damagedCopy(dir.path());
    if (!aside.empty()) check(testing::readFile(aside) == bytes);
    return 0;
}
