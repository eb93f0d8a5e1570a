/*
 * Counts what happens in play by comparing each frame's session snapshot with the values kept from
 * the frame before. AfterFrame must see the frames in order; a changed scene load count starts a
 * new run and resets those values. The totals are kept in any case, the per-run records just when
 * asked for, and Json turns such records into text.
 */
#include "RunStats.hpp"

#include <cmath>

#include "engine/Engine.hpp"
#include "engine/core/Trace.hpp"
#include "scene/SessionProbe.hpp"

namespace qvr {

void RunStats::AfterFrame(const Engine& engine, const SessionSnapshot& session) {
    if (!session.live) return;
    if (engine.scene.LoadCount() != loadCount_) {
        // A scene load: every run but the first begins with the reset that ended the one before.
        if (keepRecords_) {
            if (!runs_.empty()) runs_.back().ended = true;
            runs_.emplace_back();
        }
        loadCount_ = engine.scene.LoadCount();
        lastScore_ = 0;
        lastLooseCount_ = 0;
        // Starts from the rockets already held, so that they are not counted as gifts in the next
        // frame.
        lastPlusRockets_ = session.plusRockets;
        gameOverShown_ = false;
        nextSample_ = 0;
        return;  // the new scene has not played a frame yet: its start steps run in the next one
    }
    RunRecord* run = keepRecords_ ? &runs_.back() : nullptr;
    if (session.score > lastScore_) {
        // One landing per frame, however far the score rose: from 3 to 8 still counts as one.
        ++landings_;
        if (run) ++run->landings;
    }
    lastScore_ = session.score;
    if (run) run->score = session.score;
    if (session.looseCount > lastLooseCount_) {
        losses_ += session.looseCount - lastLooseCount_;
        if (run) run->losses += session.looseCount - lastLooseCount_;
    }
    lastLooseCount_ = session.looseCount;
    if (!run) return;
    if (session.plusRockets > lastPlusRockets_) ++run->giftsTaken;
    if (session.plusRockets < lastPlusRockets_) ++run->plusRocketsSpent;
    lastPlusRockets_ = session.plusRockets;

    // Counted on the frame the panel appears, so an offer that shows up later under the same panel
    // is not.
    if (session.gameOverShown && !gameOverShown_ && session.offerShown) ++run->offers;
    gameOverShown_ = session.gameOverShown;

    if (session.loosed || session.menuOpen) return;
    run->seconds += engine.time.DeltaTime();
    // If one frame took the time from 4 to 11 seconds, the marks at 5 and 10 would both get its
    // speed.
    for (; run->seconds >= nextSample_; nextSample_ += kSpeedSampleSeconds)
        run->speeds.push_back(session.speed);
}

std::string RunStats::Json(const std::vector<RunRecord>& runs) {
    std::string out = "[";
    for (const RunRecord& r : runs) {
        if (out.size() > 1) out.push_back(',');
        out += JsonObject()
                   .Num("seconds", std::round(r.seconds * 100) / 100)
                   .Bool("ended", r.ended)
                   .Int("score", r.score)
                   .Int("landings", r.landings)
                   .Int("losses", r.losses)
                   .Int("offers", r.offers)
                   .Int("giftsTaken", r.giftsTaken)
                   .Int("plusRocketsSpent", r.plusRocketsSpent)
                   .Raw("speeds", JsonIntArray(r.speeds))
                   .Close();
    }
    return out + "]";
}

}  // namespace qvr
