// The scene's built-in player, as a front-end drives it: what it would press in the coming frame. The
// front-ends see only this; the bot itself lives with the game scene.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/ui/Input.hpp"

namespace qvr {

class Bot;
class Engine;

class BotPlayer {
public:
    // `skill` is the chance that a shot is well timed.
    static BotPlayer WithSkill(uint64_t seed, float skill);
    // A perfect aim pressed off the moment by a normal error of `timingSpreadMs` (standard deviation).
    static BotPlayer WithTiming(uint64_t seed, float timingSpreadMs);
    BotPlayer(BotPlayer&&) noexcept;
    BotPlayer& operator=(BotPlayer&&) noexcept;
    ~BotPlayer();

    // Its input for the coming frame (merged with any other input by the caller).
    InputFrame Decide(const Engine& engine);

private:
    explicit BotPlayer(std::unique_ptr<Bot> bot);
    std::unique_ptr<Bot> bot_;
};

}  // namespace qvr
