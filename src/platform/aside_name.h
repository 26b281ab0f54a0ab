#pragma once
// The name a damaged store is kept under beside its own, so it is never overwritten:
// NAME.damaged-YYYYMMDD-HHMMSS (UTC), then -2, -3, ... after it while that name is taken.
// The desktop asks its disk and the browser its local storage whether a name is taken.
#include <functional>
#include <string>

namespace vessamire {

std::string asideName(const std::string& name, const std::function<bool(const std::string&)>& taken);

}  // namespace vessamire
