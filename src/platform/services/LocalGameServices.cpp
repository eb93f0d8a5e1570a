#include "platform/services/LocalGameServices.hpp"

#include <cstdint>
#include <random>

#include "engine/core/Trace.hpp"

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
// Without an active trace the record is dropped and the calling method carries on as usual.
void Call(const char* what, const JsonObject& fields = {}) {
    if (auto* t = Trace::Active()) t->Record(what, fields);
}
}  // namespace

void LocalGameServicesClient::Initialize() { Call("game_services", JsonObject().Str("call", "initialize")); }
void LocalGameServicesClient::SetDebugLogging(bool on) {
    Call("game_services", JsonObject().Str("call", "debug_logging").Bool("on", on));
}
void LocalGameServicesClient::Activate() { Call("game_services", JsonObject().Str("call", "activate")); }
void LocalGameServicesClient::Authenticate(SignInMode mode, Function<void(SignInStatus)> completion) {
    // Any mode other than the first two is traced as prompt_once.
    const char* m = mode == SignInMode::NoPrompt       ? "no_prompt"
                    : mode == SignInMode::PromptAlways ? "prompt_always"
                                                       : "prompt_once";
    Call("sign_in", JsonObject().Str("mode", m).Str("status", SignInStatusName(signInResult)));
    if (completion) completion(signInResult);
}
void LocalGameServicesClient::IncrementAchievement(const std::string& id, int32_t steps,
                                                   Function<void(bool)> completion) {
    Call("increment", JsonObject().Str("id", id).Int("steps", steps));
    // No step count is kept here, so the increment has nothing that could fail.
    if (completion) completion(true);
}

namespace {
// Sixteen hex digits from the system's entropy: two copies, or two runs of the game, never share one.
std::string RandomCopyId() {
    std::random_device entropy;
    const uint64_t bits = (static_cast<uint64_t>(entropy()) << 32) | entropy();
    std::string id(16, '0');
    for (size_t i = 0; i < id.size(); ++i) id[i] = "0123456789abcdef"[(bits >> (60 - 4 * i)) & 0xf];
    return id;
}
}  // namespace

LocalSocialInterface::LocalSocialInterface(std::unique_ptr<LeaderboardStorage> storage, std::string copyId)
    : storage_(std::move(storage)), copyId_(copyId.empty() ? RandomCopyId() : std::move(copyId)) {
    if (storage_) storage_->Load(board_);
}

// A report that changes nothing needs no write (the start reports the best score it read), unless an
// earlier save failed and the board still holds what it could not store.
bool LocalSocialInterface::Save(bool changed) {
    // Having no storage counts as success. If saving a score of 50 failed, reporting 50 again
    // changes nothing on the board, yet unsaved_ still forces another write.
    if (!storage_ || (!changed && !unsaved_)) return true;
    unsaved_ = !storage_->Save(board_);
    return !unsaved_;
}

void LocalSocialInterface::ReportProgress(const std::string& id, double percent,
                                          Function<void(bool)> completion) {
    Call("achievement", JsonObject().Str("id", id).Num("percent", percent));
    // ok tells whether the board is stored, not whether this report improved anything; an
    // unchanged board with no failed save pending also gives true.
    bool ok = Save(board_.ReportProgress(id, percent));
    if (completion) completion(ok);
}

void LocalSocialInterface::ReportScore(int64_t score, const std::string& board,
                                       Function<void(bool)> completion) {
    Call("score", JsonObject().Str("board", board).Int("value", score));
    if (completion) completion(Save(false));
}

void LocalSocialInterface::ReportRunScore(const std::string& board, uint64_t run, int64_t score) {
    Call("run_score",
         JsonObject().Str("board", board).Int("run", static_cast<int64_t>(run)).Int("value", score));
    Save(board_.ReportRun(board, copyId_ + "-" + std::to_string(run), score));
}

void LocalSocialInterface::ShowLeaderboardUI() {
    Call("show_leaderboard");
    // Raised after the trace record, so anything the handlers trace comes later in the log.
    onShowLeaderboard.Raise();
}

void LocalCrashReporter::LogException(const std::string& message) {
    Call("crash_report", JsonObject().Str("message", message));
    if (reports_) reports_->Append(JsonObject().Str("message", message).Close());
}

}  // namespace qvr
