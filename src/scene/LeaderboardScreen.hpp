// The local leaderboard screen: the best scores reported to the game's board, with a close button.
#pragma once

#include <vector>

#include "platform/CallbackList.hpp"
#include "platform/Component.hpp"
#include "platform/Graphics.hpp"
#include "platform/SceneObject.hpp"
#include "platform/UI.hpp"

namespace qvr {

class LeaderboardScreen : public Component {
public:
    Ref<SceneObject> panel;
    // One line per place: the rank on the left, the score on the right.
    std::vector<Ref<TextLabel>> ranks, scores;
    Ref<TextLabel> emptyText;
    Ref<Button> closeButton;

    void OnStart() override;
    void OnDestroy() override;
    void Show();
    void Close();
    bool IsOpen() const { return panel && panel->ActiveSelf(); }

private:
    CallbackToken showRequests_ = 0;
};

// Builds the (hidden) screen on the canvas.
LeaderboardScreen& BuildLeaderboardScreen(Scene& scene, SceneObject& canvas);

}  // namespace qvr
