// The run as the presentation shows it and the menu steers it. The session controller implements it and
// publishes itself as Current() at its creation; the menu holds it as its `gameManager`.
#pragma once

#include <cstdint>

#include "engine/core/CallbackList.hpp"
#include "engine/core/Math.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/Task.hpp"

namespace qvr {

// What the run tells its onlookers (the effects, the first-steps hint) as it happens. Raised after the
// session has done its own work, so a listener never sees a half-scored landing.
struct Landing {
    Vec2 where;   // the planet landed on
    Color color;  // its glow
    int32_t gained = 0;
    int32_t tensInRow = 0;  // 0 unless this was a "+10"
    int32_t previousScore = 0, score = 0;
};

struct PlayFeedback {
    CallbackList<const Landing&> OnLanded;
    CallbackList<Vec2> OnRocketLost;   // where a rocket hit an older planet or ran out of flight
    CallbackList<Vec2> OnRocketSaved;  // a plus rocket took the loss; the new rocket stands here
    // The HUD's score now reads this: behind the score while a landing's points count up.
    CallbackList<int32_t> OnScoreShown;
};

class PlaySession {
public:
    static const Ref<PlaySession>& Current() { return current_; }

    virtual int32_t getScore() const = 0;
    virtual int32_t getHighScore() const = 0;
    virtual int64_t SessionAverageFPS() const = 0;
    virtual bool IsMenuOpen() const = 0;
    // A reward has continued the run and it is not yet back in play.
    virtual bool IsContinuing() const = 0;
    // A rewarded video is on screen.
    virtual bool IsWatchingAd() const = 0;
    // A press on the offer's watch button does something: a video is ready to show, or none is on its way
    // and the press asks for one (a debug build continues without one).
    virtual bool CanWatchAd() const = 0;

    // The planet the rocket stands on (it turns with it), or none between runs.
    virtual const SceneObject* ActivePlanet() const = 0;

    PlayFeedback feedback;

    virtual void TrackStartSession() = 0;
    virtual void TrackPauseSession() = 0;
    virtual void TrackResumeSession() = 0;
    virtual void WatchAdAndResume() = 0;
    virtual Task ResetGame(bool showHome) = 0;

protected:
    ~PlaySession() = default;
    static void Publish(Ref<PlaySession> session) { current_ = std::move(session); }

private:
    static inline Ref<PlaySession> current_;
};

}  // namespace qvr
