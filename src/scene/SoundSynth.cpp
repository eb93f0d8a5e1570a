// Sections: helpers (sine table, noise, notes, echo, level) - theme - one-shot sounds - baking over frames.
#include "scene/SoundSynth.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/Math.hpp"
#include "engine/core/Random.hpp"

namespace qvr {

namespace {

// ---- helpers ---------------------------------------------------------------------------------------------

constexpr float kRate = static_cast<float>(kSynthSampleRate);

int Samples(float seconds) { return static_cast<int>(std::lround(seconds * kRate)); }

float MidiHz(int note) { return 440.0f * std::pow(2.0f, static_cast<float>(note - 69) / 12.0f); }

// One period of a sine plus a guard entry for interpolation. A lookup costs a fraction of std::sin, which
// keeps synthesising every clip at start-up down to a few milliseconds.
constexpr int kTableSize = 2048;

const float* SineTable() {
    static const std::array<float, kTableSize + 1> table = [] {
        std::array<float, kTableSize + 1> t{};
        for (int i = 0; i <= kTableSize; ++i)
            t[i] = std::sin(2.0f * kPi * static_cast<float>(i) / kTableSize);
        return t;
    }();
    return table.data();
}

// `phase` in cycles, 0 <= phase < 1.
inline float Sine(const float* table, float phase) {
    float x = phase * kTableSize;
    int i = std::min(static_cast<int>(x), kTableSize - 1);
    float f = x - static_cast<float>(i);
    return table[i] + (table[i + 1] - table[i]) * f;
}

inline float Wrap01(float phase) { return phase - std::floor(phase); }

// White noise in -1..1 from a fixed seed: the same on every platform.
float NextNoise(XorShift32& noise) { return noise.Uniform(-1.0f, 1.0f); }

struct Partial {
    float ratio;  // of the note's frequency
    float gain;
};

struct Envelope {
    float attack = 0.005f;  // linear rise, seconds
    float decay = 0;        // time constant of an exponential fall, seconds; 0 holds the level
    float release = 0.01f;  // linear fade over the note's last seconds, so no note ends in a click
};

// A note of up to kMaxPartials sine partials under an envelope, added into a buffer a slice at a time.
// The partials come from rotating phasors (no table, no std::sin per sample). Samples are dealt to kLanes
// interleaved phasors that each step kLanes samples at once, so no long chain of dependent multiplies limits
// the loop: the theme's long notes are most of the synthesis. The decay runs from the note's first sample,
// under the attack ramp, which keeps every factor a closed form per lane.
class NoteWriter {
public:
    static constexpr int kMaxPartials = 4;
    static constexpr int kLanes = 4;

    // From sample `start` of a buffer of `size` samples (at `rate`) for `length` samples. With `wrap` the
    // part past the end continues at the start of the buffer, else it is dropped.
    NoteWriter(int size, int start, int length, float freq, float gain, const Envelope& env,
               const Partial* partials, int partialCount, bool wrap, float rate)
        : length_(length), gain_(gain), wrap_(wrap) {
        double omega[kMaxPartials] = {};
        for (int p = 0; p < partialCount; ++p) {
            float f = freq * partials[p].ratio;
            if (count_ == kMaxPartials || f >= rate * 0.5f) continue;  // above Nyquist it would only alias
            omega[count_] = 2.0 * 3.14159265358979323846 * f / rate;
            amp_[count_] = partials[p].gain;
            ++count_;
        }
        // Float phasors drift in amplitude by about 1e-7 per step: well under 1% over the longest note here.
        for (int k = 0; k < count_; ++k) {
            for (int l = 0; l < kLanes; ++l) {
                re_[k][l] = static_cast<float>(std::cos(l * omega[k]));
                im_[k][l] = static_cast<float>(std::sin(l * omega[k]));
            }
            c_[k] = static_cast<float>(std::cos(kLanes * omega[k]));
            s_[k] = static_cast<float>(std::sin(kLanes * omega[k]));
        }
        const float perSample = env.decay > 0 ? std::exp(-1.0f / (env.decay * rate)) : 1.0f;
        decay_[0] = 1;
        for (int l = 1; l < kLanes; ++l) decay_[l] = decay_[l - 1] * perSample;
        perStep_ = decay_[kLanes - 1] * perSample;
        attackStep_ = 1.0f / std::max(1.0f, std::round(env.attack * rate));
        releaseStep_ = 1.0f / std::max(1.0f, std::round(env.release * rate));
        if (size == 0 || count_ == 0 || (start >= size && !wrap)) {
            done_ = 0;
            length_ = 0;
        }
        at_ = size > 0 ? start % size : 0;
    }

    bool Finished() const { return done_ >= length_; }

    // Adds at most `budget` more samples (whole steps of kLanes, so at least kLanes) into `buf`; returns how
    // many it added.
    int Write(std::vector<float>& buf, int budget) {
        switch (count_) {
            case 1: return WriteSteps<1>(buf, budget);
            case 2: return WriteSteps<2>(buf, budget);
            case 3: return WriteSteps<3>(buf, budget);
            case 4: return WriteSteps<4>(buf, budget);
            default: return 0;
        }
    }

private:
    template <int N>
    int WriteSteps(std::vector<float>& buf, int budget) {
        // The state lives in locals for the loop: stores into the buffer could alias members, which would
        // then be reloaded on every sample.
        float re[N][kLanes], im[N][kLanes], decay[kLanes], c[N], s[N], amp[N];
        for (int k = 0; k < N; ++k) {
            std::copy_n(re_[k], kLanes, re[k]);
            std::copy_n(im_[k], kLanes, im[k]);
        }
        std::copy(decay_, decay_ + kLanes, decay);
        std::copy(c_, c_ + N, c);
        std::copy(s_, s_ + N, s);
        std::copy(amp_, amp_ + N, amp);
        const float perStep = perStep_, attackStep = attackStep_, releaseStep = releaseStep_, gain = gain_;
        const bool wrap = wrap_;
        int length = length_;
        const int size = static_cast<int>(buf.size());
        float* data = buf.data();
        const int from = done_;
        int end = std::min(length, from + std::max(budget, kLanes) / kLanes * kLanes);
        int at = at_;
        int i = from;
        for (; i < end; i += kLanes) {
            float x[kLanes] = {};
            for (int k = 0; k < N; ++k) {
                for (int l = 0; l < kLanes; ++l) {
                    x[l] += amp[k] * im[k][l];
                    float r = re[k][l] * c[k] - im[k][l] * s[k];
                    im[k][l] = re[k][l] * s[k] + im[k][l] * c[k];
                    re[k][l] = r;
                }
            }
            for (int l = 0; l < kLanes && i + l < length; ++l) {
                const int n = i + l;
                float e = std::min(1.0f, static_cast<float>(n) * attackStep) *
                          std::min(1.0f, static_cast<float>(length - n) * releaseStep) * decay[l];
                decay[l] *= perStep;
                data[at] += gain * e * x[l];
                if (++at == size) {
                    if (!wrap) {
                        length = end = n + 1;  // the rest falls past the end
                        break;
                    }
                    at = 0;  // a loop rendered this way has no seam: its last notes ring on into its start
                }
            }
        }
        done_ = std::min(i, length);
        length_ = length;
        at_ = at;
        for (int k = 0; k < N; ++k) {
            std::copy_n(re[k], kLanes, re_[k]);
            std::copy_n(im[k], kLanes, im_[k]);
        }
        std::copy(decay, decay + kLanes, decay_);
        return done_ - from;
    }

    float re_[kMaxPartials][kLanes] = {}, im_[kMaxPartials][kLanes] = {};
    float c_[kMaxPartials] = {}, s_[kMaxPartials] = {}, amp_[kMaxPartials] = {};
    float decay_[kLanes] = {};
    float perStep_ = 1, attackStep_ = 1, releaseStep_ = 1;
    int count_ = 0;
    int length_;
    int done_ = 0;
    int at_ = 0;
    float gain_;
    bool wrap_;
};

// Adds a whole note made of sine partials into `buf` (sampled at `rate`); see NoteWriter.
void AddNote(std::vector<float>& buf, int start, int length, float freq, float gain, const Envelope& env,
             std::initializer_list<Partial> partials, bool wrap, float rate = kRate) {
    NoteWriter note(static_cast<int>(buf.size()), start, length, freq, gain, env, partials.begin(),
                    static_cast<int>(partials.size()), wrap, rate);
    while (!note.Finished()) note.Write(buf, length);
}

// Feedback echo over a loop, a slice at a time: each repeat is darker (one-pole low-pass in the loop) and
// quieter. It runs twice around the buffer so the echoes of the last bars are already present when the loop
// restarts; the error of the first lap has faded by feedback^(size/delay) by then. Only the second lap's
// samples come out. Each sample only looks `delay` samples back, so a ring of that length holds all it needs.
class LoopEcho {
public:
    LoopEcho(int delay, float feedback, float damping)
        : ring_(static_cast<std::size_t>(delay)), feedback_(feedback), damping_(damping) {}

    bool Finished() const { return lap_ == 2; }

    // Runs at most `budget` samples of `dry`, calling `out(i, wet)` for each one of the second lap.
    template <typename Out>
    int Run(const std::vector<float>& dry, int budget, Out&& out) {
        // Locals for the loop, as `out` stores into a buffer the compiler cannot tell from the members.
        const int size = static_cast<int>(dry.size());
        const int delay = static_cast<int>(ring_.size());
        const float feedback = feedback_, damping = damping_;
        float* ring = ring_.data();
        float lp = lp_;
        int slot = slot_, lap = lap_, i = i_;
        auto echo = [&](float back) {
            lp += damping * (back - lp);
            const float wet = dry[i] + feedback * lp;
            ring[slot] = wet;
            if (++slot == delay) slot = 0;
            return wet;
        };
        int made = 0;
        while (lap < 2 && made < budget) {
            const int stop = std::min(size, i + (budget - made));
            made += stop - i;
            if (lap == 0) {
                // Early in the first lap, what lies a delay back is the loop's end, not yet echoed.
                for (; i < stop; ++i) echo(i < delay ? dry[i - delay + size] : ring[slot]);
            } else {
                for (; i < stop; ++i) out(i, echo(ring[slot]));
            }
            if (i == size) {
                i = 0;
                ++lap;
            }
        }
        lp_ = lp;
        slot_ = slot;
        lap_ = lap;
        i_ = i;
        return made;
    }

private:
    std::vector<float> ring_;
    float feedback_, damping_;
    float lp_ = 0;
    int slot_ = 0;  // where the sample `delay` samples back is, and where this one goes
    int lap_ = 0;
    int i_ = 0;
};

// Scales a clip to a peak level, a slice at a time: one pass finds the loudest sample, a second scales.
class Leveller {
public:
    explicit Leveller(float peak) : peak_(peak) {}

    bool Finished() const { return pass_ == 2; }

    int Run(std::vector<float>& s, int budget) {
        const int size = static_cast<int>(s.size());
        int made = 0;
        while (pass_ < 2 && made < budget) {
            const int from = i_;
            const int end = std::min(size, i_ + (budget - made));
            float* data = s.data();
            if (pass_ == 0) {
                float loudest = loudest_;
                for (int i = from; i < end; ++i) loudest = std::max(loudest, std::fabs(data[i]));
                loudest_ = loudest;
            } else {
                const float scale = scale_;
                for (int i = from; i < end; ++i) data[i] *= scale;
            }
            i_ = end;
            made += end - from;
            if (i_ == size) NextPass();
        }
        return made;
    }

private:
    void NextPass() {
        i_ = 0;
        ++pass_;
        if (pass_ == 1) {
            if (loudest_ <= 0) {
                pass_ = 2;  // silence stays silence
                return;
            }
            scale_ = peak_ / loudest_;
        }
    }

    float peak_;
    float loudest_ = 0;
    float scale_ = 1;
    int pass_ = 0;
    int i_ = 0;
};

void Normalize(std::vector<float>& s, float peak) {
    Leveller level(peak);
    while (!level.Finished()) level.Run(s, static_cast<int>(s.size()) + 1);
}

AudioClip MakeClip(const char* name, std::vector<float> samples) {
    AudioClip clip;
    clip.name = name;
    clip.sampleRate = kSynthSampleRate;
    clip.samples = std::move(samples);
    return clip;
}

// ---- theme -----------------------------------------------------------------------------------------------

// A sixteenth note at about 96 BPM, in whole samples so that every bar and the loop itself line up exactly.
constexpr int kStep = 3445;
constexpr int kStepsPerBar = 16;
constexpr int kBars = 4;

struct Chord {
    int bass;                // MIDI note
    std::array<int, 4> pad;  // held chord
    std::array<int, 4> arp;  // arpeggio tones, an octave above the pad
};

// i - VI - III - VII in A minor.
constexpr std::array<Chord, kBars> kChords = {{
    {45, {57, 60, 64, 71}, {69, 72, 76, 81}},  // Am(add9)
    {41, {53, 57, 60, 64}, {65, 69, 72, 77}},  // Fmaj7
    {48, {55, 60, 64, 67}, {67, 72, 76, 79}},  // C
    {43, {55, 59, 62, 67}, {67, 71, 74, 79}},  // G
}};

struct BassNote {
    int step, steps, interval;
};
constexpr std::array<BassNote, 5> kBassLine = {{{0, 6, 0}, {6, 2, 0}, {8, 4, 7}, {12, 2, 0}, {14, 2, 12}}};

constexpr std::array<int, 8> kArpPattern = {0, 1, 2, 3, 1, 2, 3, 2};  // eighth notes, indices into Chord::arp

constexpr int kBar = kStep * kStepsPerBar;
constexpr int kTotal = kBar * kBars;
// The pad is slow and below 1 kHz, and its long notes would be most of the work: it is rendered at a quarter
// of the rate and interpolated up, which leaves its images more than 40 dB down.
constexpr int kPadDivider = 4;
static_assert(kBar % kPadDivider == 0, "bars must fall on whole pad samples");
constexpr float kPadRate = kRate / kPadDivider;

// One piece of the score: a note into one of the theme's buffers, or an off-beat hat.
struct ThemeEvent {
    enum class Into { Pad, Mix, Arp } into;
    bool hat;
    int start, length;
    float freq, gain;
    Envelope env;
    std::array<Partial, NoteWriter::kMaxPartials> partials;
    int partialCount;
    float rate;
};

ThemeEvent Hat(int start, int length) {
    ThemeEvent e{};
    e.into = ThemeEvent::Into::Mix;
    e.hat = true;
    e.start = start;
    e.length = length;
    return e;
}

// The score in the order its events are added: the sums are then the same, bit for bit, however the
// synthesis is sliced.
std::vector<ThemeEvent> ThemeScore() {
    std::vector<ThemeEvent> score;
    auto note = [&](ThemeEvent::Into into, int start, int length, float freq, float gain, const Envelope& env,
                    std::initializer_list<Partial> partials, float rate) {
        ThemeEvent e{into, false, start, length, freq, gain, env, {}, 0, rate};
        for (const Partial& p : partials) e.partials[e.partialCount++] = p;
        score.push_back(e);
    };
    for (int b = 0; b < kBars; ++b) {
        const Chord& chord = kChords[b];
        const int barStart = b * kBar;

        // Pad: a slightly detuned pair of sines per chord tone; each chord fades out under the next one.
        const Envelope pad{0.6f, 0.0f, 0.8f};
        for (int tone : chord.pad) {
            float f = MidiHz(tone);
            for (float detune : {0.997f, 1.003f}) {
                note(ThemeEvent::Into::Pad, barStart / kPadDivider, (kBar + Samples(0.6f)) / kPadDivider,
                     f * detune, 0.045f, pad, {{1, 1}, {2, 0.12f}}, kPadRate);
            }
        }

        // Bass: soft plucked sine with a little body from the 2nd and 3rd harmonics.
        const Envelope bass{0.008f, 0.35f, 0.03f};
        for (const BassNote& n : kBassLine) {
            note(ThemeEvent::Into::Mix, barStart + n.step * kStep, n.steps * kStep,
                 MidiHz(chord.bass + n.interval), 0.22f, bass, {{1, 1}, {2, 0.35f}, {3, 0.12f}}, kRate);
        }

        // Arpeggio on eighths; the dotted-eighth echo fills in the sixteenths.
        const Envelope pluck{0.004f, 0.12f, 0.05f};
        for (int e = 0; e < static_cast<int>(kArpPattern.size()); ++e) {
            note(ThemeEvent::Into::Arp, barStart + e * 2 * kStep, Samples(0.4f),
                 MidiHz(chord.arp[kArpPattern[e]]), 0.18f, pluck, {{1, 1}, {2, 0.25f}, {3, 0.1f}}, kRate);
        }

        // Off-beat hats: a whisper of high-passed noise.
        for (int step = 2; step < kStepsPerBar; step += 4)
            score.push_back(Hat(barStart + step * kStep, Samples(0.05f)));
    }
    return score;
}

// A hat being written: noise through a one-pole high-pass under an exponential fall.
struct HatWriter {
    int start, length;
    int i = 0;
    float level = 0.05f, lp = 0;

    int Write(std::vector<float>& mix, XorShift32& noise, int budget) {
        const float decay = std::exp(-1.0f / (0.012f * kRate));
        const int from = i;
        for (; i < length && i - from < budget; ++i, level *= decay) {
            float x = NextNoise(noise);
            lp += 0.35f * (x - lp);
            mix[(start + i) % kTotal] += level * (x - lp);
        }
        return i - from;
    }
    bool Finished() const { return i >= length; }
};

}  // namespace

struct ThemeSynth::State {
    std::vector<float> mix = std::vector<float>(kTotal, 0.0f);
    std::vector<float> arp = std::vector<float>(kTotal, 0.0f);
    std::vector<float> padLow = std::vector<float>(kTotal / kPadDivider, 0.0f);
    XorShift32 noise{0x51A7C0DEu};
    std::vector<ThemeEvent> score = ThemeScore();
    std::size_t next = 0;  // the score's next event to start
    std::optional<NoteWriter> note;
    std::optional<HatWriter> hat;
    LoopEcho echo{3 * kStep, 0.38f, 0.35f};
    Leveller level{0.6f};
    bool taken = false;

    std::vector<float>& Buffer(ThemeEvent::Into into) {
        return into == ThemeEvent::Into::Pad ? padLow : into == ThemeEvent::Into::Mix ? mix : arp;
    }

    // Works on the score; false once every event is written.
    int Score(int budget) {
        int made = 0;
        while (made + NoteWriter::kLanes <= budget) {
            if (note) {
                made += note->Write(Buffer(score[next - 1].into), budget - made);
                if (note->Finished()) note.reset();
            } else if (hat) {
                made += hat->Write(mix, noise, budget - made);
                if (hat->Finished()) hat.reset();
            } else if (next < score.size()) {
                const ThemeEvent& e = score[next++];
                if (e.hat)
                    hat.emplace(HatWriter{e.start, e.length});
                else
                    note.emplace(static_cast<int>(Buffer(e.into).size()), e.start, e.length, e.freq, e.gain,
                                 e.env, e.partials.data(), e.partialCount, true, e.rate);
            } else {
                break;
            }
        }
        return made;
    }

    bool ScoreWritten() const { return next == score.size() && !note && !hat; }

    // The arpeggio's echo over the loop, with the pad brought up to the full rate, into the mix.
    int Echo(int budget) {
        const int padSize = static_cast<int>(padLow.size());
        return echo.Run(arp, budget, [&](int i, float echoed) {
            int j = i / kPadDivider;
            float t = static_cast<float>(i % kPadDivider) / kPadDivider;
            float a = padLow[j], b = padLow[j + 1 < padSize ? j + 1 : 0];  // wraps: the pad loops too
            mix[i] += echoed + a + (b - a) * t;
        });
    }
};

ThemeSynth::ThemeSynth() : state_(std::make_unique<State>()) {}
ThemeSynth::~ThemeSynth() = default;
ThemeSynth::ThemeSynth(ThemeSynth&&) noexcept = default;
ThemeSynth& ThemeSynth::operator=(ThemeSynth&&) noexcept = default;

int ThemeSynth::Step(int budget) {
    State& s = *state_;
    budget = std::max(budget, NoteWriter::kLanes);
    int made = 0;
    if (!s.ScoreWritten()) made += s.Score(budget);
    if (s.ScoreWritten() && !s.echo.Finished()) made += s.Echo(budget - made);
    if (s.echo.Finished() && !s.level.Finished()) made += s.level.Run(s.mix, budget - made);
    return made;
}

bool ThemeSynth::Finished() const { return state_->level.Finished(); }

AudioClip ThemeSynth::Take() {
    if (!Finished() || state_->taken) return {};
    state_->taken = true;
    return MakeClip("Theme", std::move(state_->mix));
}

AudioClip MakeThemeClip() {
    ThemeSynth theme;
    while (!theme.Finished()) theme.Step(kTotal);
    return theme.Take();
}

// ---- one-shot sounds -------------------------------------------------------------------------------------

AudioClip MakeLooseClip() {
    const int n = Samples(0.8f);
    std::vector<float> s(n, 0.0f);
    const float* table = SineTable();
    // D5 down two octaves, exponentially so the fall sounds even; the vibrato deepens as it sinks.
    float freq = MidiHz(74);
    const float glide = std::pow(0.25f, 1.0f / static_cast<float>(n - 1));
    float phase = 0, subPhase = 0, vibPhase = 0;
    for (int i = 0; i < n; ++i) {
        float u = static_cast<float>(i) / static_cast<float>(n - 1);
        float vibrato = 1.0f + 0.015f * u * Sine(table, vibPhase);
        float f = freq * vibrato;
        float x = Sine(table, phase) + 0.35f * Sine(table, Wrap01(2 * phase)) +
                  0.12f * Sine(table, Wrap01(3 * phase)) + 0.3f * Sine(table, subPhase);
        float env =
            std::min(1.0f, static_cast<float>(i) / Samples(0.015f)) * (1.0f - SmoothStep(0.4f, 1.0f, u));
        s[i] = env * x;
        phase = Wrap01(phase + f / kRate);
        subPhase = Wrap01(subPhase + 0.5f * f / kRate);
        vibPhase = Wrap01(vibPhase + 5.5f / kRate);
        freq *= glide;
    }
    Normalize(s, 0.8f);
    return MakeClip("Loose", std::move(s));
}

namespace {

// A landing blip: `notes` start `spacing` seconds apart and ring to the end of the clip.
AudioClip MakeHitClip(const char* name, std::initializer_list<int> notes, float spacing, float seconds,
                      float decay, std::initializer_list<Partial> partials, float peak) {
    const int n = Samples(seconds);
    std::vector<float> s(n, 0.0f);
    const Envelope env{0.002f, decay, 0.02f};
    int k = 0;
    for (int note : notes) {
        int start = Samples(spacing * static_cast<float>(k++));
        AddNote(s, start, n - start, MidiHz(note), 1.0f, env, partials, false);
    }
    Normalize(s, peak);
    return MakeClip(name, std::move(s));
}

}  // namespace

AudioClip MakeHit1Clip() { return MakeHitClip("Hit1", {81}, 0.0f, 0.15f, 0.04f, {{1, 1}, {2, 0.2f}}, 0.55f); }

AudioClip MakeHit2Clip() {
    return MakeHitClip("Hit2", {85, 88}, 0.05f, 0.24f, 0.05f, {{1, 1}, {2, 0.3f}, {3, 0.12f}}, 0.65f);
}

AudioClip MakeHit3Clip() {
    return MakeHitClip("Hit3", {88, 93, 97}, 0.05f, 0.34f, 0.06f,
                       {{1, 1}, {2, 0.35f}, {3, 0.15f}, {4, 0.08f}}, 0.75f);
}

AudioClip MakeGainRocketClip() {
    constexpr std::array<int, 5> kNotes = {84, 88, 91, 96, 100};  // C major, up two octaves
    const float spacing = 0.045f, ring = 0.3f, echoDelay = 0.12f;
    const int n = Samples(spacing * (kNotes.size() - 1) + ring + echoDelay);
    std::vector<float> s(n, 0.0f);
    const Envelope bell{0.002f, 0.08f, 0.03f};
    for (int echo = 0; echo < 2; ++echo) {
        for (std::size_t k = 0; k < kNotes.size(); ++k) {
            int start = Samples(spacing * static_cast<float>(k) + (echo ? echoDelay : 0.0f));
            AddNote(s, start, Samples(ring), MidiHz(kNotes[k]), echo ? 0.35f : 1.0f, bell,
                    {{1, 1}, {2, 0.25f}, {4, 0.08f}}, false);
        }
    }
    Normalize(s, 0.7f);
    return MakeClip("GainRocket", std::move(s));
}

AudioClip MakeTakeOffClip() {
    const int n = Samples(0.6f);
    std::vector<float> s(n, 0.0f);
    const float* table = SineTable();
    XorShift32 noise(0x7A4E0F1Bu);
    // Chamberlin state-variable filter swept from 250 Hz to 3.5 kHz (it stays stable well below a quarter of
    // the sample rate), plus a low rumble that rises an octave.
    const float kQ = 0.6f;  // damping: lower rings more
    float low = 0, band = 0, rumblePhase = 0;
    for (int i = 0; i < n; ++i) {
        float u = static_cast<float>(i) / static_cast<float>(n - 1);
        float cutoff = 250.0f * std::pow(14.0f, u);
        float f = 2.0f * Sine(table, cutoff / (2.0f * kRate));  // 2 sin(pi fc / rate)
        low += f * band;
        float high = NextNoise(noise) - low - kQ * band;
        band += f * high;
        float rumble = Sine(table, rumblePhase);
        rumblePhase = Wrap01(rumblePhase + 70.0f * (1.0f + u) / kRate);
        float env = SmoothStep(0.0f, 0.12f, u) * (1.0f - SmoothStep(0.55f, 1.0f, u));
        s[i] = env * (0.9f * band + 0.2f * low + 0.25f * rumble);
    }
    Normalize(s, 0.7f);
    return MakeClip("TakeOff", std::move(s));
}

// ---- baking over frames ---------------------------------------------------------------------------------

ClipBakery::ClipBakery(std::vector<Maker> order, int themeSlice)
    : order_(std::move(order)), clips_(order_.size()), themeSlice_(themeSlice) {}

int ClipBakery::Step() {
    if (Finished()) return 0;
    const Maker make = order_[next_];
    if (make != MakeThemeClip) {
        clips_[next_] = std::make_shared<const AudioClip>(make());
        return static_cast<int>(clips_[next_++]->samples.size());
    }
    if (!theme_) theme_.emplace();
    const int made = theme_->Step(themeSlice_);
    if (theme_->Finished()) {
        clips_[next_++] = std::make_shared<const AudioClip>(theme_->Take());
        theme_.reset();
    }
    return made;
}

}  // namespace qvr
