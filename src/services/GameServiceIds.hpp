// Identifiers the game services assigned to the achievements and the leaderboard. Build configuration:
// these defaults are the local services' identifiers; a store build sets its own before the scene loads.
#pragma once

#include <string>

namespace qvr {

struct GameServiceIds {
    static inline std::string achievement_first_10_score = "QVRach000000000001";
    static inline std::string achievement_three_10_scores_in_a_row = "QVRach000000000002";
    static inline std::string achievement_ten_10_scores_in_a_row = "QVRach000000000003";
    static inline std::string achievement_twenty_10_scores_in_a_row = "QVRach000000000004";
    static inline std::string achievement_10_score_challange = "QVRach000000000005";
    static inline std::string achievement_first_ad_watched = "QVRach000000000006";
    static inline std::string achievement_100_ads_watch_challenge = "QVRach000000000007";
    static inline std::string leaderboard_top_scores = "QVRlbd000000000001";
};

}  // namespace qvr
