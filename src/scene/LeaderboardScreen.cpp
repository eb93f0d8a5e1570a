#include "scene/LeaderboardScreen.hpp"

#include <string>

#include "platform/Engine.hpp"
#include "scene/CanvasLabel.hpp"
#include "services/GameServiceIds.hpp"

namespace qvr {

void LeaderboardScreen::OnStart() {
    if (auto* social = Engine::Current().services.social) social->onShowLeaderboard.Add(this, &LeaderboardScreen::Show);
    if (closeButton) closeButton->onClick.Add(this, &LeaderboardScreen::Close);
}

void LeaderboardScreen::OnDestroy() {
    if (auto* social = Engine::Current().services.social)
        social->onShowLeaderboard.Remove(this, &LeaderboardScreen::Show);
}

void LeaderboardScreen::Show() {
    auto* social = Engine::Current().services.social;
    const std::string board = Engine::Current().platform.runtime == RuntimePlatform::IPhone
                                  ? std::string("QVR_top_scores")
                                  : GameServiceIds::leaderboard_top_scores;
    std::vector<int64_t> scores = social ? social->TopScores(board) : std::vector<int64_t>();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i]) continue;
        rows[i]->text = i < scores.size() ? std::to_string(i + 1) + ".   " + std::to_string(scores[i]) : "";
    }
    if (emptyText) emptyText->text = scores.empty() ? "NO SCORES YET" : "";
    if (panel) panel->SetActive(true);
}

void LeaderboardScreen::Close() {
    if (panel) panel->SetActive(false);
}

LeaderboardScreen& BuildLeaderboardScreen(Scene& scene, SceneObject& canvas) {
    auto& root = scene.CreateObject("Leaderboard", &canvas);
    auto& screen = root.AddComponent<LeaderboardScreen>();
    auto& panel = scene.CreateObject("leaderboardPanel", &root);
    auto& bg = panel.AddComponent<Image>();
    bg.fullScreen = true;
    bg.color = Color(0.02f, 0.02f, 0.08f, 0.93f);
    bg.sortingOrder = 80;
    auto label = [&](const char* name, Vec2 c, float size, const char* text, Color color) -> TextLabel& {
        return AddCanvasLabel(scene, &panel, name, c, size, text, color, 81, 900);
    };
    label("LeaderboardTitle", {540, 330}, 96, "TOP SCORES", Color(1, 0.76f, 0.18f, 1));
    for (int i = 0; i < 10; ++i)
        screen.rows.push_back(RefTo(label("Row", {540, 520.0f + 105.0f * static_cast<float>(i)}, 62, "", colors::White)));
    screen.emptyText = RefTo(label("LeaderboardEmpty", {540, 760}, 56, "", Color(0.78f, 0.74f, 0.95f, 1)));

    auto& closeObject = scene.CreateObject("leaderboardCloseBtn", &panel);
    auto& close = closeObject.AddComponent<Button>();
    close.center = {540, 1660};
    close.size = {460, 140};
    close.sortingOrder = 82;
    auto& closeBg = closeObject.AddComponent<Image>();
    closeBg.center = close.center;
    closeBg.size = close.size;
    closeBg.color = Color(1, 1, 1, 0.14f);
    closeBg.cornerRadius = 70;
    closeBg.sortingOrder = 82;
    closeBg.blocksPointer = false;
    auto& cl = scene.CreateObject("Caption", &closeObject).AddComponent<TextLabel>();
    cl.center = close.center;
    cl.size = close.size;
    cl.fontSize = 54;
    cl.text = "CLOSE";
    cl.sortingOrder = 83;

    screen.panel = panel.GetRef();
    screen.closeButton = RefTo(close);
    panel.SetActive(false);
    return screen;
}

}  // namespace qvr
