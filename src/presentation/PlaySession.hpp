// The run as the presentation shows it and the menu steers it. The session controller implements it and
// publishes itself as Current() at its creation; the menu holds it as its `gameManager`.
#pragma once

#include <cstdint>

#include "platform/Component.hpp"
#include "platform/Task.hpp"

namespace qvr {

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
