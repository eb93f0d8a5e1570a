// Test builds only: the current frame rate (five times a second) and the session's average.
#pragma once

#include "engine/render/Graphics.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/Task.hpp"

namespace qvr {

class FPSLogger : public Component {
public:
    Ref<TextLabel> currentFPS;
    Ref<TextLabel> avgFPS;
    void OnStart() override;
    void OnFrame() override;

private:
    Task fpsLogger();
    int64_t shownAverage_ = -1;
};

}  // namespace qvr
