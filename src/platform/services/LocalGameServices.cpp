#include "platform/services/LocalGameServices.hpp"

#include <algorithm>
#include <cstdio>
#include <functional>

#include "platform/Log.hpp"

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

LocalSocialInterface::LocalSocialInterface(std::string path) : path_(std::move(path)) { Load(); }

void LocalSocialInterface::Load() {
    if (path_.empty()) return;
    std::FILE* f = std::fopen(path_.c_str(), "rb");
    if (!f) return;  // nothing reported yet
    char kind[16], id[128];
    double value = 0;
    bool bad = false;
    int n;
    while ((n = std::fscanf(f, "%15s %127s %lf", kind, id, &value)) == 3) {
        if (std::string(kind) == "progress")
            progress_[id] = value;
        else if (std::string(kind) == "score")
            scores_[id].push_back(static_cast<int64_t>(value));
        else
            bad = true;
    }
    bad = bad || n != EOF;
    std::fclose(f);
    if (bad) {
        progress_.clear();
        scores_.clear();
        Log::Warning("Leaderboard file " + path_ + " is unreadable; starting with an empty leaderboard");
    }
}

bool LocalSocialInterface::Save() const {
    if (path_.empty()) return true;
    std::string tmp = path_ + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return false;
    for (auto& [id, p] : progress_) std::fprintf(f, "progress %s %.17g\n", id.c_str(), p);
    for (auto& [board, list] : scores_)
        for (int64_t v : list) std::fprintf(f, "score %s %lld\n", board.c_str(), static_cast<long long>(v));
    bool ok = std::fclose(f) == 0;
    return ok && std::rename(tmp.c_str(), path_.c_str()) == 0;
}

void LocalSocialInterface::ReportProgress(const std::string& id, double percent, std::function<void(bool)> completion) {
    Call("achievement", JsonObject().Str("id", id).Num("percent", percent));
    double& p = progress_[id];
    if (percent > p) p = percent;
    bool ok = Save();
    if (completion) completion(ok);
}

void LocalSocialInterface::ReportScore(int64_t score, const std::string& board, std::function<void(bool)> completion) {
    Call("score", JsonObject().Str("board", board).Int("value", score));
    auto& list = scores_[board];
    if (std::find(list.begin(), list.end(), score) == list.end()) {
        list.push_back(score);
        std::sort(list.begin(), list.end(), std::greater<>());
        if (list.size() > kTopScores) list.resize(kTopScores);
    }
    bool ok = Save();
    if (completion) completion(ok);
}

void LocalSocialInterface::ShowLeaderboardUI() {
    Call("show_leaderboard");
    onShowLeaderboard.Raise();
}

std::vector<int64_t> LocalSocialInterface::TopScores(const std::string& board) const {
    auto it = scores_.find(board);
    return it == scores_.end() ? std::vector<int64_t>() : it->second;
}

double LocalSocialInterface::Progress(const std::string& id) const {
    auto it = progress_.find(id);
    return it == progress_.end() ? 0 : it->second;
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
