#pragma once
// What the test dump is made of, for the parts that add to it: a scene with
// state worth dumping implements Dumpable, and any part can add a top-level
// key. The dump itself is put together by the game object (startup/dump.h).
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace vessamire {

class Dumpable {
public:
    virtual ~Dumpable() = default;
    virtual void dump(nlohmann::json& out) const = 0;
};

namespace dump {
// Adds a top-level key computed at each dump; a later add of the same key replaces it.
void add(const std::string& key, std::function<nlohmann::json()> fn);
}  // namespace dump

}  // namespace vessamire
