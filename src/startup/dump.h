#pragma once
// The test dump: one JSON object describing what a tester needs to see. Parts
// add to it through context/dumpable.h.
#include <nlohmann/json.hpp>

#include "context/dumpable.h"

namespace vessamire {

class Main;

namespace dump {
nlohmann::json state(Main& game);
}  // namespace dump

}  // namespace vessamire
