// Local game services: the client, the social interface and the crash reporter record every call into
// the trace. The social interface keeps achievements and the best score in a file when given one.
#pragma once

#include <map>
#include <string>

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
    void ReportProgress(const std::string& id, double percent, std::function<void(bool)> completion) override;
    void ReportScore(int64_t score, const std::string& board, std::function<void(bool)> completion) override;
    void ShowLeaderboardUI() override;
    // Called when the leaderboard screen is asked for; a front-end may draw it.
    std::function<void()> onShowLeaderboard;
    const std::map<std::string, int64_t>& Scores() const { return scores_; }

private:
    std::map<std::string, int64_t> scores_;
};

class LocalCrashReporter : public CrashReporter {
public:
    explicit LocalCrashReporter(std::string reportsFile = {}) : file_(std::move(reportsFile)) {}
    void LogException(const std::string& message) override;

private:
    std::string file_;
};

}  // namespace qvr
