// The widget names that a script or a recording clicks, each kept once: a frame's input points at its
// name here, and a file cannot make the table grow past a small size, however many lines it has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>

namespace qvr {

class WidgetNames {
public:
    static constexpr size_t kMaxNames = 1024;
    static constexpr size_t kMaxLength = 128;

    // The number of `name` (1 or more), adding it when new; 0 when the name is too long or the table is
    // full, with the reason in `error`.
    uint16_t Add(const std::string& name, std::string& error);
    // The name of a number from Add; null for 0.
    const std::string* Get(uint16_t id) const { return id == 0 ? nullptr : &names_[id - 1]; }

private:
    std::deque<std::string> names_;  // a deque: the addresses inputs hold stay put while it grows
    std::unordered_map<std::string, uint16_t> ids_;
};

}  // namespace qvr
