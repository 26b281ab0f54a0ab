#include "progress/saved_data.h"

#include <cmath>
#include <cstdint>

#include "engine/host.h"

namespace vessamire {
namespace saved {

bool isFalsy(const nlohmann::json& data, const char* key) {
    if (!data.is_object()) return true;
    auto it = data.find(key);
    if (it == data.end() || it->is_null()) return true;
    if (it->is_boolean()) return !it->get<bool>();
    if (it->is_number_float()) {
        double d = it->get<double>();
        return d == 0 || std::isnan(d);
    }
    if (it->is_number()) return it->get<long long>() == 0;
    if (it->is_string()) return it->get_ref<const std::string&>().empty();
    return false;  // arrays and objects, even empty ones
}

long long readInt(const nlohmann::json& data, const char* key, long long fallback) {
    if (!data.is_object()) return fallback;
    auto it = data.find(key);
    if (it == data.end() || !it->is_number()) return fallback;
    if (it->is_number_float()) {
        double d = it->get<double>();
        // Out-of-range or NaN would be undefined to convert.
        if (!std::isfinite(d) || d > 9.0e18 || d < -9.0e18) return fallback;
        return static_cast<long long>(d);
    }
    if (it->is_number_unsigned()) {
        auto u = it->get<unsigned long long>();
        return u > static_cast<unsigned long long>(INT64_MAX) ? fallback : static_cast<long long>(u);
    }
    return it->get<long long>();
}

double readNumber(const nlohmann::json& data, const char* key, double fallback) {
    if (!data.is_object()) return fallback;
    auto it = data.find(key);
    if (it == data.end() || !it->is_number()) return fallback;
    double d = it->get<double>();
    return std::isfinite(d) ? d : fallback;
}

bool readBool(const nlohmann::json& data, const char* key, bool fallback) {
    if (!data.is_object()) return fallback;
    auto it = data.find(key);
    if (it == data.end() || !it->is_boolean()) return fallback;
    return it->get<bool>();
}

}  // namespace saved

void applyStoreDefaults(Store& store) {
    using namespace saved;
    // A store whose top level is not an object cannot hold our keys; start afresh in memory.
    if (!store.data.is_object()) store.data = nlohmann::json::object();
    auto& d = store.data;
    // Readers index into these two, so a value of another kind (a damaged or
    // hand-edited file) is replaced as if it were missing.
    if (isFalsy(d, LEVELS) || !d[LEVELS].is_object()) d[LEVELS] = nlohmann::json::object();
    if (isFalsy(d, TOTAL_SCORE)) d[TOTAL_SCORE] = 0;
    if (!d.contains(HTTP_QUEUE) || !d[HTTP_QUEUE].is_array()) d[HTTP_QUEUE] = nlohmann::json::array();
}

}  // namespace vessamire
