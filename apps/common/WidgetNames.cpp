/*
 * Numbers each distinct name by its 1-based place in the table, which leaves 0 free to mean a
 * refusal.
 */
#include "WidgetNames.hpp"

namespace qvr {

uint16_t WidgetNames::Add(const std::string& name, std::string& error) {
    // Looked up before the limits, so a known name still works when the table is full.
    if (auto it = ids_.find(name); it != ids_.end()) return it->second;
    if (name.size() > kMaxLength) {
        error = "a widget name is at most " + std::to_string(kMaxLength) + " characters";
        return 0;
    }
    if (names_.size() >= kMaxNames) {
        error = "more than " + std::to_string(kMaxNames) + " different widget names";
        return 0;
    }
    names_.push_back(name);
    const auto id = static_cast<uint16_t>(names_.size());
    ids_.emplace(name, id);
    return id;
}

}  // namespace qvr
