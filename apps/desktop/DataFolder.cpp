#include "DataFolder.hpp"

#include <filesystem>
#include <system_error>

#include "platform/Log.hpp"

namespace qvr::desktop {
namespace fs = std::filesystem;

std::string DataFolder::Locate(const char* xdgDataHome, const char* home) {
    if (xdgDataHome && xdgDataHome[0] == '/') return (fs::path(xdgDataHome) / "qvr").string();
    if (home && home[0] != '\0') return (fs::path(home) / ".local" / "share" / "qvr").string();
    return {};
}

DataFolder DataFolder::Prepare(const char* xdgDataHome, const char* home) {
    std::string path = Locate(xdgDataHome, home);
    if (path.empty()) {
        Log::Warning(
            "No data folder (neither XDG_DATA_HOME nor HOME is set): progress is kept in memory only");
        return {};
    }
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec || !fs::is_directory(path, ec)) {
        Log::Warning("Cannot create the data folder " + path + " (" + (ec ? ec.message() : "not a folder") +
                     "): progress is kept in memory only");
        return {};
    }
    return DataFolder{path};
}

void DataFolder::Apply(HostConfig& config) const {
    if (path.empty()) return;
    config.storePath = (fs::path(path) / "store.txt").string();
    config.dataDir = path;
    std::error_code ec;
    fs::path remote = fs::path(path) / "remote-config.json";
    if (fs::is_regular_file(remote, ec)) config.remoteConfigPath = remote.string();
}

}  // namespace qvr::desktop
