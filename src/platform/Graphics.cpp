/*
 * Looks up a material's colour by name, white when unset.
 */
#include "platform/Graphics.hpp"

namespace qvr {

Color Material::GetColor(const std::string& name) const {
    auto it = colors_.find(name);
    return it == colors_.end() ? colors::White : it->second;
}

}  // namespace qvr
