/*
 * Hands the host its file-backed services through one small factory class and names what a POSIX
 * process can run with. Each method of Files builds a new object for the path or source it is
 * given and passes ownership to the caller; the Saving mode chosen at construction affects only
 * the store.
 */
#include "PosixFiles.hpp"

#include "engine/storage/FileKeyValueStore.hpp"
#include "platform/services/JsonLinesFile.hpp"
#include "platform/services/LeaderboardFile.hpp"
#include "platform/services/LocalRemoteConfig.hpp"

namespace qvr {
namespace {

class Files final : public HostFiles {
public:
    explicit Files(FileKeyValueStore::Saving saving) : saving_(saving) {}
    std::unique_ptr<KeyValueStore> Store(const std::string& path) const override {
        return std::make_unique<FileKeyValueStore>(path, saving_);
    }
    std::unique_ptr<LineSink> EventFile(const std::string& path) const override {
        return std::make_unique<JsonLinesFile>(path);
    }
    std::unique_ptr<LeaderboardStorage> Leaderboard(const std::string& path) const override {
        return std::make_unique<LeaderboardFile>(path);
    }
    std::unique_ptr<HeldRemoteConfigService> RemoteConfig(const std::string& source,
                                                          const std::string& cachePath,
                                                          bool waitForNetwork) const override {
        RemoteConfigOptions options;
        options.cachePath = cachePath;
        options.waitForNetwork = waitForNetwork;
        return std::make_unique<LocalRemoteConfig>(source, options);
    }

private:
    FileKeyValueStore::Saving saving_;
};

}  // namespace

const HostFiles& PosixFiles(FileKeyValueStore::Saving saving) {
    // Both factories are built on the first call and live until the process exits, so the returned
    // reference stays valid and repeated calls share the same two objects.
    static const Files inBackground(FileKeyValueStore::Saving::InBackground),
        waited(FileKeyValueStore::Saving::Waited);
    return saving == FileKeyValueStore::Saving::Waited ? waited : inBackground;
}

HostRuntime PosixRuntime() { return {&MakeHandOffThread, CallocPages::Lazy}; }

}  // namespace qvr
