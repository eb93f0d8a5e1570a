// A player for headless runs: it watches the rocket turn and presses Space when the shot it chose lines
// up, through the same input a player's press takes. `skill` is the chance that a shot is well timed; a
// mistimed shot goes off by a random angle.
//
// With a timing spread it errs as a person does instead: it aims perfectly and sees the line-up coming a
// reaction time ahead, but its press lands off the moment by a normally distributed error with that spread,
// so the faster the planet turns, the further off its shot goes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/Math.hpp"
#include "engine/core/Random.hpp"
#include "engine/ui/Input.hpp"
#include "engine/ui/UI.hpp"

namespace qvr {

class Engine;
class GameManager;
class Rocket;

class Bot {
public:
    // The sooner a line-up comes than this after the bot is ready to shoot, the later turn it takes.
    static constexpr float kReactionSeconds = 0.25f;

    Bot(uint64_t seed, float skill) : random_(seed), skill_(skill) {}
    // The person-like player: presses off by a normal error of `timingSpreadMs` (standard deviation).
    static Bot WithTiming(uint64_t seed, float timingSpreadMs);
    // The bot's input for the coming frame (merged with any scripted input by the caller).
    InputFrame Decide(const Engine& engine);

private:
    struct Plan {
        int32_t target = -1;      // registry index of the planet aimed at
        float offsetDegrees = 0;  // 0 for a well-timed shot
    };
    Ref<Button> PanelChoice(const GameManager& gm) const;  // the button to press on the panel shown
    int32_t LongestClearJump() const;                      // registry index of the planet to aim at, or -1
    bool ChoosePlan(const Engine& engine);
    bool PressOnTime(const Engine& engine, Vec2 centre, Vec2 up);
    float StandardNormal();
    Random random_;
    float skill_;
    std::optional<float> timingSpread_;  // seconds; set for the person-like player
    std::optional<float> pressAt_;       // its planned press, in game time
    Plan plan_;
    Ref<Rocket> plannedRocket_;  // a weak handle: a new rocket may reuse a gone one's address
    float readyAt_ = 0;
    // Aiming at coarse frame times: how far the rocket has turned without a shot, the closest line seen
    // since, and whether the bot now takes that line.
    float turned_ = 0;
    float bestMiss_ = 0;
    bool takeBest_ = false;
    // Panels: the bot presses the panel's choice a moment after it appears.
    Ref<Button> seenButton_;
    bool offerTaken_ = false;  // the watch button was pressed on the game-over panel showing
    float clickAt_ = 0;
    std::string clickName_;
};

}  // namespace qvr
