/*
 * Shows the current frame rate and the session's average in two labels. Outside the test app
 * OnStart switches the object off and never starts the sampling task.
 */
#include "presentation/FPSLogger.hpp"

#include "engine/Engine.hpp"
#include "engine/text/NumberText.hpp"
#include "presentation/PlaySession.hpp"
#include "services/SessionGate.hpp"

namespace qvr {

void FPSLogger::OnStart() {
    if (!SessionGate::IsTestApp()) {
        Object().SetActive(false);
        return;
    }
    StartTask(fpsLogger());
}

Task FPSLogger::fpsLogger() {
    const Time& time = GetEngine().time;
    while (true) {
        if (!currentFPS) {
            // Yields a frame before trying again; without this the loop would spin forever while
            // the label is unset.
            co_await NextFrame{};
            continue;
        }
        double dt = time.DeltaTime();
        // A zero-length frame has no finite rate; it shows the last value rather than a bogus one.
        if (dt > 0 && 1.0 / dt < 2147483647.0)
            currentFPS->text = IntText(static_cast<int32_t>(1.0 / dt)).View();
        co_await Seconds{0.2f};
    }
}

void FPSLogger::OnFrame() {
    const auto& session = PlaySession::Current();
    if (!session || !avgFPS) return;
    int64_t average = session->SessionAverageFPS();
    // The text is rebuilt only on a change; shownAverage_ starts at -1, so a first average of 0
    // still clears the label.
    if (average == shownAverage_) return;
    shownAverage_ = average;
    if (average != 0) {
        avgFPS->text = "AVG: ";
        avgFPS->text += IntText(average).View();
    } else {
        avgFPS->text.clear();
    }
}

}  // namespace qvr
