// A player for headless runs: it watches the rocket turn and presses Space when the shot it chose lines
// up, through the same input a player's press takes. `skill` is the chance that a shot is well timed; a
// mistimed shot goes off by a random angle.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Input.hpp"
#include "platform/Random.hpp"
#include "platform/UI.hpp"

namespace qvr {

class Engine;
class Rocket;

class Bot {
public:
    Bot(uint64_t seed, float skill) : random_(seed), skill_(skill) {}
    // The bot's input for the coming frame (merged with any scripted input by the caller).
    InputFrame Decide(const Engine& engine);

private:
    struct Plan {
        int32_t target = -1;       // registry index of the planet aimed at
        float offsetDegrees = 0;   // 0 for a well-timed shot
    };
    bool ChoosePlan(const Engine& engine);
    Random random_;
    float skill_;
    Plan plan_;
    Ref<Rocket> plannedRocket_;  // a weak handle: a new rocket may reuse a gone one's address
    float readyAt_ = 0;
    // Aiming at coarse frame times: how far the rocket has turned without a shot, the closest line seen
    // since, and whether the bot now takes that line.
    float turned_ = 0;
    float bestMiss_ = 0;
    bool takeBest_ = false;
    // Panels: the bot presses the panel's main button a moment after it appears.
    Ref<Button> seenButton_;
    float clickAt_ = 0;
    std::string clickName_;
};

}  // namespace qvr
