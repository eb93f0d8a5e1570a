// Achievement and leaderboard reports. Unlocks and increments never fail toward the caller: their
// errors go to the crash reporter. Test builds report nothing, but the leaderboard screen still opens.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Platform.hpp"

namespace qvr {

class GameServicesManager {
public:
    static void UnlockFirs10Score();
    static void UnlockThree10ScoresInRow();
    static void UnlockTen10ScoresInRow();
    static void UnlockTwenty10ScoresInRow();
    static void UnlockFirstAdWatch();
    static void Increment10ScoreChallengeProgress(int32_t progress);
    static void IncrementAdWatchChallengeProgress(int32_t progress);
    static void ReportHighScore(int32_t highScore);
    // The score a run has reached, for a board that lists runs (the local stand-in's): at its real losses
    // and when it ends. `run` tells the game's runs apart; the same run's later report replaces it.
    static void ReportRunScore(uint64_t run, int32_t score);
    static void OpenScoreboard();
    // The leaderboard's identifier on `platform` (iOS knows it by its name).
    static std::string LeaderboardId(RuntimePlatform platform);

private:
    static void Unlock(const std::string& id, const char* iosName);
    static void Increment(const std::string& id, int32_t steps);
};

}  // namespace qvr
