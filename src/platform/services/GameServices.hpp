// Achievements and the leaderboard: the game-services client, the social interface and the crash reporter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/CallbackList.hpp"
#include "engine/core/Function.hpp"

namespace qvr {

enum class SignInMode { NoPrompt, PromptAlways, PromptOnce };
enum class SignInStatus { Success, Canceled, Failed, NotAuthenticated, UiSignInRequired };
const char* SignInStatusName(SignInStatus s);

class GameServicesClient {
public:
    virtual ~GameServicesClient() = default;
    virtual void Initialize() = 0;  // with the default client configuration
    virtual void SetDebugLogging(bool on) = 0;
    virtual void Activate() = 0;  // becomes the social interface's provider
    virtual void Authenticate(SignInMode mode, Function<void(SignInStatus)> completion) = 0;
    virtual void IncrementAchievement(const std::string& id, int32_t steps,
                                      Function<void(bool)> completion) = 0;
};

class SocialInterface {
public:
    virtual ~SocialInterface() = default;
    virtual void ReportProgress(const std::string& id, double percent, Function<void(bool)> completion) = 0;
    virtual void ReportScore(int64_t score, const std::string& board, Function<void(bool)> completion) = 0;
    virtual void ShowLeaderboardUI() = 0;
    // A local board lists the player's runs where a platform's lists players' bests: the score run `run`
    // (a number the game gives each run) has reached, a later report of the same run replacing it.
    // Platforms have no such call and take only ReportScore.
    virtual void ReportRunScore(const std::string& /*board*/, uint64_t /*run*/, int64_t /*score*/) {}
    // The scores a board lists, best first (what a leaderboard screen shows).
    virtual std::vector<int64_t> TopScores(const std::string& /*board*/) const { return {}; }
    // Raised when the leaderboard screen is asked for; whoever draws it subscribes.
    CallbackList<> onShowLeaderboard;
};

class CrashReporter {
public:
    virtual ~CrashReporter() = default;
    virtual void LogException(const std::string& message) = 0;
};

}  // namespace qvr
