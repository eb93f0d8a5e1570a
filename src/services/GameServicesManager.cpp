/*
 * Passes achievements, scores and the leaderboard screen on to the running engine's social and
 * game-services interfaces. The named methods pair an achievement with its identifier and go
 * through Unlock or Increment, whose work runs inside Guarded. Score reports are quieter: without
 * a social interface they return with no error. Nothing is stored here; SessionGate is asked at
 * each report whether this is a test build.
 */
#include "services/GameServicesManager.hpp"

#include <exception>
#include <stdexcept>

#include "engine/Engine.hpp"
#include "engine/core/Log.hpp"
#include "services/GameServiceIds.hpp"
#include "services/SessionGate.hpp"

namespace qvr {
namespace {
// A static façade that any part of the game reports through, with no component of its own to reach the
// engine by: the running engine's services.
Engine& Running() { return Engine::Current(); }

// With no session open the gate answers false, so a report made before GameManager opens it goes
// out as a real one.
bool IsTestApp() { return SessionGate::IsTestApp(); }
bool OnIos() { return Running().platform.runtime == RuntimePlatform::IPhone; }

// Also catches the errors thrown below for a missing service, which therefore become crash
// reports. It covers the call itself, not a callback that runs later. Without a crash reporter the
// error is dropped.
template <class Fn>
void Guarded(Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        if (auto* c = Running().services.crashReporter) c->LogException(e.what());
    } catch (...) {
        if (auto* c = Running().services.crashReporter) c->LogException("unknown error");
    }
}
}  // namespace

// The iPhone uses iosName and other platforms use id, so both must be given. The callback ignores
// its result: a refused unlock leaves no trace here.
void GameServicesManager::Unlock(const std::string& id, const char* iosName) {
    if (IsTestApp()) return;
    Guarded([&] {
        auto* social = Running().services.social;
        if (!social) throw std::runtime_error("no social interface");
        social->ReportProgress(OnIos() ? std::string(iosName) : id, 100.0, [](bool) {});
    });
}

// Goes to the game-services client, not the social interface, with the same identifier on every
// platform. Without a client, each call in a normal build produces one crash report.
void GameServicesManager::Increment(const std::string& id, int32_t steps) {
    if (IsTestApp()) return;
    Guarded([&] {
        auto* client = Running().services.gameServices;
        if (!client) throw std::runtime_error("no game-services client");
        client->IncrementAchievement(id, steps, [](bool) {});
    });
}

void GameServicesManager::UnlockFirs10Score() {
    Unlock(GameServiceIds::achievement_first_10_score, "first_ten_score");
}
void GameServicesManager::UnlockThree10ScoresInRow() {
    Unlock(GameServiceIds::achievement_three_10_scores_in_a_row, "three_10_score_in_a_row");
}
void GameServicesManager::UnlockTen10ScoresInRow() {
    Unlock(GameServiceIds::achievement_ten_10_scores_in_a_row, "ten_10_scores_in_a_row");
}
void GameServicesManager::UnlockTwenty10ScoresInRow() {
    Unlock(GameServiceIds::achievement_twenty_10_scores_in_a_row, "twenty_10_scores_in_a_row");
}
void GameServicesManager::UnlockFirstAdWatch() {
    Unlock(GameServiceIds::achievement_first_ad_watched, "first_ad_watched");
}

void GameServicesManager::Increment10ScoreChallengeProgress(int32_t progress) {
    Increment(GameServiceIds::achievement_10_score_challange, progress);
}
// One step per watched ad, whatever the argument says.
void GameServicesManager::IncrementAdWatchChallengeProgress(int32_t /*progress*/) {
    Increment(GameServiceIds::achievement_100_ads_watch_challenge, 1);
}

// Shared by both kinds of score report, so they land on the same board.
std::string GameServicesManager::LeaderboardId(RuntimePlatform platform) {
    return platform == RuntimePlatform::IPhone ? std::string("QVR_top_scores")
                                               : GameServiceIds::leaderboard_top_scores;
}

void GameServicesManager::ReportHighScore(int32_t highScore) {
    if (IsTestApp()) return;
    auto* social = Running().services.social;
    if (!social) return;
    int64_t score = highScore;
    // The score is captured by value because the answer may come after this method has returned.
    social->ReportScore(score, LeaderboardId(Running().platform.runtime), [score](bool ok) {
        Log::Info("SSSSS/ leaderboard highScore(" + std::to_string(score) +
                  ") update: " + (ok ? "True" : "False"));
    });
}

// Held back in a test build like every report: the local board stands in for the platform's, which a
// test build never reaches.
void GameServicesManager::ReportRunScore(uint64_t run, int32_t score) {
    if (IsTestApp()) return;
    if (auto* social = Running().services.social)
        social->ReportRunScore(LeaderboardId(Running().platform.runtime), run, score);
}

void GameServicesManager::OpenScoreboard() {
    if (auto* social = Running().services.social) social->ShowLeaderboardUI();
}

}  // namespace qvr
