#pragma once
// The way from one scene to another. A scene asks for the next one by name and
// the game object (startup/) makes it, so no scene constructs another and the
// folders of the game keep pointing one way. Each call makes the scene at once
// and switches to it at the end of the frame, as Engine::setWorld does.
#include <string>

namespace vessamire {

class Scenes {
public:
    virtual ~Scenes() = default;
    virtual void menu() = 0;
    // The verse that opens the game, or with `outro` the epitaph that closes the story.
    virtual void intro(bool outro) = 0;
    // Level `id` of the pack `mode`; past its last level, the closing card.
    virtual void level(int id, const std::string& mode) = 0;
};

}  // namespace vessamire
