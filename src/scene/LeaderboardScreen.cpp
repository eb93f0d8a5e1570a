#include "scene/LeaderboardScreen.hpp"

#include <string>

#include "engine/Engine.hpp"
#include "presentation/PlaySession.hpp"
#include "scene/CanvasLabel.hpp"
#include "services/GameServicesManager.hpp"

namespace qvr {

void LeaderboardScreen::OnStart() {
    if (auto* social = GetEngine().services.social)
        showRequests_ = social->onShowLeaderboard.Add(this, &LeaderboardScreen::Show);
    if (closeButton) closeButton->onClick.Add(this, &LeaderboardScreen::Close);
}

void LeaderboardScreen::OnDestroy() {
    if (auto* social = GetEngine().services.social) social->onShowLeaderboard.Remove(showRequests_);
}

std::vector<int64_t> TopScoresListed(const SocialInterface& social, RuntimePlatform platform) {
    return social.TopScores(GameServicesManager::LeaderboardId(platform));
}

void LeaderboardScreen::Show() {
    auto* social = GetEngine().services.social;
    const std::vector<int64_t> best =
        social ? TopScoresListed(*social, GetEngine().platform.runtime) : std::vector<int64_t>();
    const auto& session = PlaySession::Current();
    const int64_t own = session ? session->getHighScore() : 0;
    bestRow_ = -1;
    for (size_t i = 0; i < ranks.size() && i < scores.size(); ++i) {
        const bool shown = i < best.size();
        // The player's best is one row: the first of the runs that reached it.
        const bool mine = shown && bestRow_ < 0 && best[i] == own;
        if (mine) bestRow_ = static_cast<int>(i);
        if (ranks[i]) {
            ranks[i]->text = shown ? std::to_string(i + 1) + "." : "";
            ranks[i]->color = mine ? kBestColor : kRankColor;
        }
        if (scores[i]) {
            scores[i]->text = shown ? std::to_string(best[i]) : "";
            scores[i]->color = mine ? kBestColor : kScoreColor;
        }
    }
    if (bestRowMark) {
        bestRowMark->Object().SetActive(bestRow_ >= 0 && scores[bestRow_]);
        if (bestRow_ >= 0 && scores[bestRow_]) bestRowMark->center.y = scores[bestRow_]->center.y;
    }
    if (emptyText) emptyText->text = best.empty() ? "NO SCORES YET" : "";
    if (panel) panel->SetActive(true);
}

void LeaderboardScreen::Close() {
    if (panel) panel->SetActive(false);
}

LeaderboardScreen& BuildLeaderboardScreen(Scene& scene, SceneObject& canvas) {
    auto& root = scene.CreateObject("Leaderboard", &canvas);
    auto& screen = root.AddComponent<LeaderboardScreen>();
    // A scrim over everything behind (a tap on it closes the screen) and the card with the scores on it.
    // Over every panel it may open from (the game-over panel's buttons draw at 90 and 91), under the
    // scene transition's cover (100).
    constexpr int kOrder = 95;
    auto& scrim =
        AddFullScreenPanel(scene, &root, "leaderboardPanel", Color(0.01f, 0.01f, 0.05f, 0.78f), kOrder);
    auto& panel = scrim.Object();
    auto& cardObject = scene.CreateObject("leaderboardCard", &panel);
    auto& card = cardObject.AddComponent<Image>();
    card.center = {540, 960};
    card.size = {920, 1520};
    card.cornerRadius = 56;
    card.color = Color(0.08f, 0.06f, 0.19f, 0.98f);
    card.sortingOrder = kOrder + 1;
    const float inner = card.size.x - 120;  // the card less its margins
    auto label = [&](const char* name, Vec2 c, Vec2 box, float size, const char* text,
                     Color color) -> TextLabel& {
        return AddCanvasLabel(scene, &cardObject, name, c, size, text, color, kOrder + 2,
                              {box.x, size * 1.5f});
    };
    constexpr Color kDim = LeaderboardScreen::kRankColor;
    label("LeaderboardTitle", {540, 330}, {inner, 0}, 84, "TOP SCORES", LeaderboardScreen::kBestColor);
    // A soft pill behind the player's best row, drawn over the card and under the text.
    auto& markObject = scene.CreateObject("leaderboardBestRow", &cardObject);
    auto& mark = markObject.AddComponent<Image>();
    mark.center = {540, 0};
    mark.size = {inner + 48, 88};
    mark.cornerRadius = 44;
    mark.color = Color(1, 0.76f, 0.18f, 0.16f);
    mark.sortingOrder = kOrder + 1;
    markObject.SetActive(false);
    screen.bestRowMark = RefTo(mark);
    // Two columns over the card's inner width: ranks flush left, scores flush right.
    const float left = 540 - inner / 2, rankWidth = 180, scoreWidth = inner - rankWidth;
    for (int i = 0; i < 10; ++i) {
        const float y = 480.0f + 96.0f * static_cast<float>(i);
        auto& rank = label("Rank", {left + rankWidth / 2, y}, {rankWidth, 0}, 56, "", kDim);
        rank.alignment = TextAlignment::Left;
        auto& score = label("Score", {left + rankWidth + scoreWidth / 2, y}, {scoreWidth, 0}, 56, "",
                            LeaderboardScreen::kScoreColor);
        score.alignment = TextAlignment::Right;
        screen.ranks.push_back(RefTo(rank));
        screen.scores.push_back(RefTo(score));
    }
    screen.emptyText = RefTo(label("LeaderboardEmpty", {540, 760}, {inner, 0}, 56, "", kDim));
    auto& close = AddTextButton(scene, &cardObject, "leaderboardCloseBtn", {540, 1580}, {460, 130},
                                Color(1, 1, 1, 0.14f), "CLOSE", 54, colors::White, kOrder + 3);

    // The screen takes every press: a tap off the card and Escape (the back button) close it; Space does
    // nothing here (and, taken by the screen, nothing behind it either).
    scrim.tapPresses = scrim.backPresses = RefTo(close);

    screen.panel = panel.GetRef();
    screen.closeButton = RefTo(close);
    panel.SetActive(false);
    return screen;
}

}  // namespace qvr
