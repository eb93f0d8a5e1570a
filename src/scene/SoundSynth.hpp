// The game's sounds, synthesised at start-up: no audio files ship with the game.
// Every clip is deterministic (fixed-seed noise, no clock), mono, at kSynthSampleRate.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "engine/sound/AudioClip.hpp"

namespace qvr {

constexpr int kSynthSampleRate = 22050;

// The theme made a slice at a time, so that making it never holds up a frame for long. The clip comes out
// the same, bit for bit, however it is sliced.
class ThemeSynth {
public:
    ThemeSynth();
    ~ThemeSynth();
    ThemeSynth(ThemeSynth&&) noexcept;
    ThemeSynth& operator=(ThemeSynth&&) noexcept;

    // Does at most max(budget, 4) samples of work (a sample written by a note, the echo or the level pass);
    // returns how many, 0 once finished.
    int Step(int budget);
    bool Finished() const;
    AudioClip Take();  // the clip once finished (once only; empty otherwise)

private:
    struct State;
    std::unique_ptr<State> state_;
};

AudioClip MakeThemeClip();  // 10 s ambient loop in A minor: bass, pad, echoing arpeggio; loops seamlessly
AudioClip MakeLooseClip();  // 0.8 s descending tone
AudioClip MakeHit1Clip();   // landing blips, higher, richer and louder from 1 to 3
AudioClip MakeHit2Clip();
AudioClip MakeHit3Clip();
AudioClip MakeGainRocketClip();  // rising bell arpeggio with an echo
AudioClip MakeTakeOffClip();  // 0.6 s noise whoosh with a rising filter; silent at both ends so it can loop

// Makes a list of clips a bounded piece per Step, so that no frame pays for all of them: a short clip whole,
// or a slice of the theme. Each clip is there as soon as it is complete.
class ClipBakery {
public:
    using Maker = AudioClip (*)();
    // A slice costs no more than the largest short clip (some 4M instructions), and the theme is ready
    // about a second after the first mix.
    static constexpr int kThemeSlice = 32768;

    // Made in the order given; MakeThemeClip is run in slices of `themeSlice` samples of work.
    explicit ClipBakery(std::vector<Maker> order, int themeSlice = kThemeSlice);

    // Makes the next piece; returns the samples it made (0 once finished).
    int Step();
    bool Finished() const { return next_ == order_.size(); }
    std::size_t Size() const { return order_.size(); }
    Maker MakerOf(std::size_t i) const { return order_[i]; }
    // Null until made.
    const std::shared_ptr<const AudioClip>& Clip(std::size_t i) const { return clips_[i]; }

private:
    std::vector<Maker> order_;
    std::vector<std::shared_ptr<const AudioClip>> clips_;
    std::optional<ThemeSynth> theme_;
    std::size_t next_ = 0;
    int themeSlice_;
};

}  // namespace qvr
