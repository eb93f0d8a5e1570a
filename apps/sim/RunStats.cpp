#include "RunStats.hpp"

#include <cmath>

#include "platform/Engine.hpp"
#include "platform/Trace.hpp"
#include "presentation/Menu.hpp"
#include "session/GameManager.hpp"

namespace qvr::sim {

void RunStats::AfterFrame(const Engine& engine) {
    const auto& gm = GameManager::Instance();
    if (!gm) return;
    if (engine.scene.LoadCount() != loadCount_) {
        // A scene load: every run but the first begins with the reset that ended the one before.
        if (!runs_.empty()) runs_.back().ended = true;
        runs_.emplace_back();
        loadCount_ = engine.scene.LoadCount();
        lastScore_ = 0;
        lastLooseCount_ = 0;
        lastPlusRockets_ = gm->GetPlusRockets();
        gameOverShown_ = false;
        nextSample_ = 0;
        return;  // the new scene has not played a frame yet: its start steps run in the next one
    }
    RunRecord& run = runs_.back();
    if (gm->getScore() > lastScore_) {
        ++run.landings;
        ++landings_;
    }
    lastScore_ = gm->getScore();
    if (gm->LooseCount() > lastLooseCount_) {
        run.losses += gm->LooseCount() - lastLooseCount_;
        losses_ += gm->LooseCount() - lastLooseCount_;
    }
    lastLooseCount_ = gm->LooseCount();
    if (gm->GetPlusRockets() > lastPlusRockets_) ++run.giftsTaken;
    if (gm->GetPlusRockets() < lastPlusRockets_) ++run.plusRocketsSpent;
    lastPlusRockets_ = gm->GetPlusRockets();

    // The game-over panel's main button is the offer to watch a video when it makes one.
    Ref<Button> main = gm->menu ? gm->menu->MainButton() : Ref<Button>();
    const bool offer = main && main.Get() == gm->menu->whatAdButton.Get();
    const bool gameOver = offer || (main && main.Get() == gm->menu->gameOverPlayAgainBtn.Get());
    if (gameOver && !gameOverShown_ && offer) ++run.offers;
    gameOverShown_ = gameOver;

    if (gm->IsLoosed() || gm->IsMenuOpen()) return;
    run.seconds += engine.time.DeltaTime();
    for (; run.seconds >= nextSample_; nextSample_ += kSpeedSampleSeconds)
        run.speeds.push_back(gm->CurrentRotatorSpeed);
}

std::string RunStats::Json(const std::vector<RunRecord>& runs) {
    std::string out = "[";
    for (const RunRecord& r : runs) {
        if (out.size() > 1) out.push_back(',');
        std::string speeds = "[";
        for (int32_t s : r.speeds) {
            if (speeds.size() > 1) speeds.push_back(',');
            speeds += std::to_string(s);
        }
        out += JsonObject()
                   .Num("seconds", std::round(r.seconds * 100) / 100)
                   .Bool("ended", r.ended)
                   .Int("landings", r.landings)
                   .Int("losses", r.losses)
                   .Int("offers", r.offers)
                   .Int("giftsTaken", r.giftsTaken)
                   .Int("plusRocketsSpent", r.plusRocketsSpent)
                   .Raw("speeds", speeds + "]")
                   .Close();
    }
    return out + "]";
}

}  // namespace qvr::sim
