/*
 * Picks and creates the per-user folder, then points the host's configuration into it. Prepare
 * comes first and returns a DataFolder whose path is either an existing folder or empty. Apply and
 * RemoteConfigUrl both test for the empty path and then change and return nothing. Apply asks
 * RemoteConfigUrl where the remote settings come from.
 */
#include "DataFolder.hpp"

#include <filesystem>
#include <system_error>

#include "PosixFiles.hpp"
#include "UserDataFolder.hpp"
#include "engine/core/Log.hpp"
#include "engine/text/Text.hpp"
#include "platform/services/RemoteConfigHttp.hpp"

namespace qvr::desktop {
namespace fs = std::filesystem;

std::string DataFolder::Locate(const char* xdgDataHome, const char* home) {
    return LocateUserDataFolder(xdgDataHome, home);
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
    // An existing folder is no error to create_directories, so a second run gets through; the
    // second test refuses a path that is not a folder.
    if (ec || !fs::is_directory(path, ec)) {
        Log::Warning("Cannot create the data folder " + path + " (" + (ec ? ec.message() : "not a folder") +
                     "): progress is kept in memory only");
        return {};
    }
    return DataFolder{path};
}

void DataFolder::Apply(HostConfig& config) const {
    if (path.empty()) return;
    config.files = &PosixFiles();
    config.storePath = (fs::path(path) / "store.txt").string();
    config.dataDir = path;
    std::error_code ec;
    fs::path remote = fs::path(path) / "remote-config.json";
    if (fs::is_regular_file(remote, ec)) config.remoteConfigPath = remote.string();
    // Set last, so a URL wins over the JSON file when both exist.
    if (std::string url = RemoteConfigUrl(); !url.empty()) config.remoteConfigPath = url;
}

std::string DataFolder::RemoteConfigUrl() const {
    fs::path file = fs::path(path) / "remote-config-url";
    std::error_code ec;
    std::string text;
    if (path.empty() || !fs::is_regular_file(file, ec) || !ReadFileText(file.string(), text, 4096)) return {};
    std::string line;
    LineReader lines(text);
    // Blank lines are skipped and the first line with text decides, trimmed so that a CRLF ending
    // does not stay in the URL; lines after it are not looked at.
    while (lines.Next(line)) {
        size_t begin = line.find_first_not_of(" \t\r"), end = line.find_last_not_of(" \t\r");
        if (begin == std::string::npos) continue;
        line = line.substr(begin, end - begin + 1);
        if (IsRemoteConfigUrl(line)) return line;
        break;
    }
    Log::Warning(file.string() + " holds no http:// or https:// URL on its first line; it is ignored");
    return {};
}

}  // namespace qvr::desktop
