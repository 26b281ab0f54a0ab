#pragma once
// The test dump: one JSON object describing what a tester needs to see.
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace vessamire {

class Main;

// Scenes that have state worth dumping implement this.
class Dumpable {
public:
    virtual ~Dumpable() = default;
    virtual void dump(nlohmann::json& out) const = 0;
};

namespace dump {
// Adds a top-level key computed at each dump; a later add of the same key replaces it.
void add(const std::string& key, std::function<nlohmann::json()> fn);
nlohmann::json state(Main& game);
}  // namespace dump

}  // namespace vessamire
