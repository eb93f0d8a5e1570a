// The remote settings as the former reader, nlohmann_json, made of a text: the yardstick for the game's
// own reader in the tests and the fuzz target.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/services/RemoteConfigText.hpp"

namespace qvr::test {

// What the settings reader made of a text with nlohmann_json: the values, the ignored keys and why, or an
// error. The error's wording is the reader's own, so only its presence is compared.
inline RemoteConfigSettings ReferenceRemoteConfig(const std::string& text) {
    RemoteConfigSettings s;
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception&) {
        s.error = "invalid";
        return s;
    }
    if (!doc.is_object()) {
        s.error = std::string("holds a JSON ") + doc.type_name() + ", not an object of settings";
        return s;
    }
    constexpr int64_t kMin = std::numeric_limits<int32_t>::min(), kMax = std::numeric_limits<int32_t>::max();
    for (auto& [key, v] : doc.items()) {
        std::string why;
        if (v.is_number_unsigned()) {
            if (v.get<uint64_t>() <= static_cast<uint64_t>(kMax)) {
                s.values[key] = static_cast<int>(v.get<uint64_t>());
                continue;
            }
            why = "outside the 32-bit range";
        } else if (v.is_number_integer()) {
            if (v.get<int64_t>() >= kMin && v.get<int64_t>() <= kMax) {
                s.values[key] = static_cast<int>(v.get<int64_t>());
                continue;
            }
            why = "outside the 32-bit range";
        } else if (v.is_number_float()) {
            double d = v.get<double>();
            if (std::trunc(d) != d) {
                why = "not a whole number";
            } else if (d < static_cast<double>(kMin) || d > static_cast<double>(kMax)) {
                why = "outside the 32-bit range";
            } else {
                s.values[key] = static_cast<int>(d);
                continue;
            }
        } else {
            why = std::string("a ") + v.type_name() + ", not a number";
        }
        s.ignored.emplace_back(key, why);
    }
    return s;
}

}  // namespace qvr::test
