// The game's sounds, synthesised at start-up: no audio files ship with the game.
// Every clip is deterministic (fixed-seed noise, no clock), mono, at kSynthSampleRate.
#pragma once

#include "platform/AudioClip.hpp"

namespace qvr {

constexpr int kSynthSampleRate = 22050;

AudioClip MakeThemeClip();  // 10 s ambient loop in A minor: bass, pad, echoing arpeggio; loops seamlessly
AudioClip MakeLooseClip();  // 0.8 s descending tone
AudioClip MakeHit1Clip();   // landing blips, higher, richer and louder from 1 to 3
AudioClip MakeHit2Clip();
AudioClip MakeHit3Clip();
AudioClip MakeGainRocketClip();  // rising bell arpeggio with an echo
AudioClip MakeTakeOffClip();  // 0.6 s noise whoosh with a rising filter; silent at both ends so it can loop

}  // namespace qvr
