// Local game services: the client, the social interface and the crash reporter record every call into
// the trace. The social interface keeps achievement progress and the best scores in a file when given one.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/services/GameServices.hpp"

namespace qvr {

class LocalGameServicesClient : public GameServicesClient {
public:
    SignInStatus signInResult = SignInStatus::Success;
    void Initialize() override;
    void SetDebugLogging(bool on) override;
    void Activate() override;
    void Authenticate(SignInMode mode, std::function<void(SignInStatus)> completion) override;
    void IncrementAchievement(const std::string& id, int32_t steps, std::function<void(bool)> completion) override;
};

class LocalSocialInterface : public SocialInterface {
public:
    static constexpr size_t kTopScores = 10;
    // With a path, progress and scores are read at construction and written after every report
    // (a missing or unreadable file starts empty, with one log line when unreadable).
    explicit LocalSocialInterface(std::string path = {});

    void ReportProgress(const std::string& id, double percent, std::function<void(bool)> completion) override;
    void ReportScore(int64_t score, const std::string& board, std::function<void(bool)> completion) override;
    void ShowLeaderboardUI() override;
    std::vector<int64_t> TopScores(const std::string& board) const override;
    double Progress(const std::string& id) const;

private:
    bool Save() const;
    void Load();
    std::string path_;
    std::map<std::string, double> progress_;
    std::map<std::string, std::vector<int64_t>> scores_;
};

class LocalCrashReporter : public CrashReporter {
public:
    explicit LocalCrashReporter(std::string reportsFile = {}) : file_(std::move(reportsFile)) {}
    void LogException(const std::string& message) override;

private:
    std::string file_;
};

}  // namespace qvr
