#include "platform/services/LocalGameServices.hpp"

#include <cstdio>

#include "platform/Trace.hpp"

namespace qvr {

const char* SignInStatusName(SignInStatus s) {
    switch (s) {
        case SignInStatus::Success: return "Success";
        case SignInStatus::Canceled: return "Canceled";
        case SignInStatus::Failed: return "Failed";
        case SignInStatus::NotAuthenticated: return "NotAuthenticated";
        case SignInStatus::UiSignInRequired: return "UiSignInRequired";
    }
    return "Failed";
}

namespace {
void Call(const char* what, JsonObject fields = {}) {
    if (auto* t = Trace::Active()) t->Record(what, fields);
}
}  // namespace

void LocalGameServicesClient::Initialize() { Call("game_services", JsonObject().Str("call", "initialize")); }
void LocalGameServicesClient::SetDebugLogging(bool on) {
    Call("game_services", JsonObject().Str("call", "debug_logging").Bool("on", on));
}
void LocalGameServicesClient::Activate() { Call("game_services", JsonObject().Str("call", "activate")); }
void LocalGameServicesClient::Authenticate(SignInMode mode, std::function<void(SignInStatus)> completion) {
    const char* m = mode == SignInMode::NoPrompt ? "no_prompt" : mode == SignInMode::PromptAlways ? "prompt_always" : "prompt_once";
    Call("sign_in", JsonObject().Str("mode", m).Str("status", SignInStatusName(signInResult)));
    if (completion) completion(signInResult);
}
void LocalGameServicesClient::IncrementAchievement(const std::string& id, int32_t steps,
                                                   std::function<void(bool)> completion) {
    Call("increment", JsonObject().Str("id", id).Int("steps", steps));
    if (completion) completion(true);
}

void LocalSocialInterface::ReportProgress(const std::string& id, double percent, std::function<void(bool)> completion) {
    Call("achievement", JsonObject().Str("id", id).Num("percent", percent));
    if (completion) completion(true);
}
void LocalSocialInterface::ReportScore(int64_t score, const std::string& board, std::function<void(bool)> completion) {
    Call("score", JsonObject().Str("board", board).Int("value", score));
    auto& best = scores_[board];
    if (score > best) best = score;
    if (completion) completion(true);
}
void LocalSocialInterface::ShowLeaderboardUI() {
    Call("show_leaderboard");
    if (onShowLeaderboard) onShowLeaderboard();
}

void LocalCrashReporter::LogException(const std::string& message) {
    Call("crash_report", JsonObject().Str("message", message));
    if (file_.empty()) return;
    if (std::FILE* f = std::fopen(file_.c_str(), "ab")) {
        std::fprintf(f, "%s\n", JsonObject().Str("message", message).Close().c_str());
        std::fclose(f);
    }
}

}  // namespace qvr
