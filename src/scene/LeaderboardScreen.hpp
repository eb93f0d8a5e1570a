// The local leaderboard screen: the best runs on the game's board, one row each, with a close button; the
// row of the player's own best is picked out.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/CallbackList.hpp"
#include "engine/render/Graphics.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/ui/UI.hpp"
#include "platform/Platform.hpp"
#include "platform/services/GameServices.hpp"

namespace qvr {

class LeaderboardScreen : public Component {
public:
    Ref<SceneObject> panel;
    // One line per place: the rank on the left, the score on the right.
    std::vector<Ref<TextLabel>> ranks, scores;
    Ref<Image> bestRowMark;  // behind the row of the player's best
    Ref<TextLabel> emptyText;
    Ref<Button> closeButton;

    void OnStart() override;
    void OnDestroy() override;
    void Show();
    void Close();
    bool IsOpen() const { return panel && panel->ActiveSelf(); }
    // The row picked out as the player's best when the screen was last shown; -1 for none.
    int BestRow() const { return bestRow_; }

    static constexpr Color kRankColor{0.78f, 0.74f, 0.95f, 1};
    static constexpr Color kScoreColor{1, 1, 1, 1};
    static constexpr Color kBestColor{1, 0.76f, 0.18f, 1};

private:
    CallbackToken showRequests_ = 0;
    int bestRow_ = -1;
};

// What the screen lists: the scores on the game's board (by its name on `platform`), best first.
std::vector<int64_t> TopScoresListed(const SocialInterface& social, RuntimePlatform platform);

// Builds the (hidden) screen on the canvas.
LeaderboardScreen& BuildLeaderboardScreen(Scene& scene, SceneObject& canvas);

}  // namespace qvr
