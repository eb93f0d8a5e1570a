/*
 * Builds the folder's path from the two given values alone; it does not look at the disk or create
 * anything.
 */
#include "UserDataFolder.hpp"

#include <filesystem>

namespace qvr {
namespace fs = std::filesystem;

std::string LocateUserDataFolder(const char* xdgDataHome, const char* home) {
    if (xdgDataHome && xdgDataHome[0] == '/') return (fs::path(xdgDataHome) / "qvr").string();
    if (home && home[0] != '\0') return (fs::path(home) / ".local" / "share" / "qvr").string();
    return {};
}

}  // namespace qvr
