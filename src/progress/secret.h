#pragma once
// The constant appended to a record alert's message before it is hashed; a
// build setting (VESSAMIRE_ALERT_SALT) that the alert endpoint shares.
#ifndef VESSAMIRE_ALERT_SALT
#error "VESSAMIRE_ALERT_SALT comes from the build (src/progress/CMakeLists.txt)"
#endif

namespace vessamire {

class Secret {
public:
    static constexpr const char* SALT = VESSAMIRE_ALERT_SALT;
    static_assert(sizeof(VESSAMIRE_ALERT_SALT) == 25, "the alert constant has 24 characters");
};

}  // namespace vessamire
