/*
 * Keeps a scene Bot behind a move-only handle: both factories build it on the heap, Decide
 * forwards to it, and the special members are defaulted here because destroying it needs Bot's
 * full definition.
 */
#include "BotPlayer.hpp"

#include "scene/Bot.hpp"

namespace qvr {

BotPlayer::BotPlayer(std::unique_ptr<Bot> bot) : bot_(std::move(bot)) {}
BotPlayer::BotPlayer(BotPlayer&&) noexcept = default;
BotPlayer& BotPlayer::operator=(BotPlayer&&) noexcept = default;
BotPlayer::~BotPlayer() = default;

BotPlayer BotPlayer::WithSkill(uint64_t seed, float skill) {
    return BotPlayer(std::make_unique<Bot>(seed, skill));
}

BotPlayer BotPlayer::WithTiming(uint64_t seed, float timingSpreadMs) {
    return BotPlayer(std::make_unique<Bot>(Bot::WithTiming(seed, timingSpreadMs)));
}

InputFrame BotPlayer::Decide(const Engine& engine) { return bot_->Decide(engine); }

}  // namespace qvr
