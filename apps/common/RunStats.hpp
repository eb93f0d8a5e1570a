// What the host counts of the runs of the game, a run lasting from one scene load to the next:
// its landings and real losses, and what the trace does not carry: its time in play, the continues the
// game-over panel offered, the gift rockets taken, the plus rockets spent and the rotation speed over time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvr {
class Engine;
struct SessionSnapshot;
}  // namespace qvr

namespace qvr {

// [a,b,...]: a JSON array of whole numbers.
template <class Int>
std::string JsonIntArray(const std::vector<Int>& values) {
    std::string out = "[";
    for (Int v : values) {
        if (out.size() > 1) out.push_back(',');
        out += std::to_string(v);
    }
    return out + "]";
}

struct RunRecord {
    double seconds = 0;      // game time in play: no panel showing and the run not lost
    bool ended = false;      // a reset followed, so the run is over
    int32_t score = 0;       // its score at its end (or as it stands, while it goes on)
    int64_t landings = 0;    // frames on which the score rose
    int64_t losses = 0;      // real losses, not the ones a plus rocket took
    int32_t offers = 0;      // game-over panels that offered a video to continue
    int32_t giftsTaken = 0;  // gift rockets picked up
    int32_t plusRocketsSpent = 0;
    std::vector<int32_t> speeds;  // the rotation speed at every kSpeedSampleSeconds of play, from 0 on
};

class RunStats {
public:
    static constexpr double kSpeedSampleSeconds = 5;

    // With records, one RunRecord per run (their lists grow as a run goes on); without, only the totals,
    // and a frame in play allocates nothing.
    explicit RunStats(bool keepRecords = false) : keepRecords_(keepRecords) {}

    // Looks at the session after each frame.
    void AfterFrame(const Engine& engine, const SessionSnapshot& session);

    const std::vector<RunRecord>& Runs() const { return runs_; }
    int64_t Landings() const { return landings_; }
    int64_t Losses() const { return losses_; }
    // [{"seconds":..,"ended":..,"score":..,"landings":..,"losses":..,"offers":..,"giftsTaken":..,
    //   "plusRocketsSpent":..,"speeds":[..]}, ...]
    static std::string Json(const std::vector<RunRecord>& runs);

private:
    bool keepRecords_;
    int loadCount_ = 0;  // the scene load of the run being counted
    int32_t lastScore_ = 0;
    int32_t lastLooseCount_ = 0;
    int32_t lastPlusRockets_ = 0;
    bool gameOverShown_ = false;
    double nextSample_ = 0;
    int64_t landings_ = 0;
    int64_t losses_ = 0;
    std::vector<RunRecord> runs_;
};

}  // namespace qvr
