// The one linear fade behind every fade, glide and count-up. `begin()` runs on the task's first step and
// reads the start values; it returns `apply(t)`, which each step then calls with the progress t: t grows
// by frame time x time scale / seconds and is handed over clamped to 0..1, so apply gets exactly 1 on
// the step on which t reaches it (Lerp then writes the target itself). The task ends on the next step,
// after `then`, if one is given.
#pragma once

#include <algorithm>

#include "engine/core/Function.hpp"
#include "engine/core/Time.hpp"
#include "engine/scene/Task.hpp"

namespace qvr {

template <class Begin>
Task LinearFade(const Time& time, float seconds, Begin begin, Function<void()> then = nullptr) {
    auto apply = begin();
    float t = 0;
    while (t < 1) {
        t += time.DeltaTime() * (time.TimeScale() / seconds);
        apply(std::min(t, 1.0f));
        co_await NextFrame{};
    }
    if (then) then();
}

}  // namespace qvr
