// Sections: helpers (sine table, noise, notes, echo) - theme - one-shot sounds.
#include "scene/SoundSynth.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/Math.hpp"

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

// xorshift32: tiny, fixed-seed, and the same on every platform.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state_(seed) {}
    float Next() {  // -1..1
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<float>(state_ >> 8) * (2.0f / 16777216.0f) - 1.0f;
    }

private:
    std::uint32_t state_;
};

struct Partial {
    float ratio;  // of the note's frequency
    float gain;
};

struct Envelope {
    float attack = 0.005f;  // linear rise, seconds
    float decay = 0;        // time constant of an exponential fall, seconds; 0 holds the level
    float release = 0.01f;  // linear fade over the note's last seconds, so no note ends in a click
};

// Sums N sine partials from rotating phasors (no table, no std::sin per sample) under the envelope.
// Samples are dealt to kLanes interleaved phasors that each step kLanes samples at once, so no long chain of
// dependent multiplies limits the loop: the theme's long notes are most of the start-up cost. The decay runs
// from the note's first sample, under the attack ramp, which keeps every factor a closed form per lane.
template <int N>
void RenderNote(std::vector<float>& buf, float rate, int start, int length, float gain, const Envelope& env,
                const double* omega, const float* amp, bool wrap) {
    constexpr int kLanes = 4;
    // Float phasors drift in amplitude by about 1e-7 per step: well under 1% over the longest note here.
    float re[N][kLanes], im[N][kLanes], c[N], s[N];
    for (int k = 0; k < N; ++k) {
        for (int l = 0; l < kLanes; ++l) {
            re[k][l] = static_cast<float>(std::cos(l * omega[k]));
            im[k][l] = static_cast<float>(std::sin(l * omega[k]));
        }
        c[k] = static_cast<float>(std::cos(kLanes * omega[k]));
        s[k] = static_cast<float>(std::sin(kLanes * omega[k]));
    }
    const float perSample = env.decay > 0 ? std::exp(-1.0f / (env.decay * rate)) : 1.0f;
    float decay[kLanes];
    decay[0] = 1;
    for (int l = 1; l < kLanes; ++l) decay[l] = decay[l - 1] * perSample;
    const float perStep = decay[kLanes - 1] * perSample;
    const float attackStep = 1.0f / std::max(1.0f, std::round(env.attack * rate));
    const float releaseStep = 1.0f / std::max(1.0f, std::round(env.release * rate));

    const int size = static_cast<int>(buf.size());
    if (size == 0) return;
    if (start >= size) {
        if (!wrap) return;
        start %= size;
    }
    float* data = buf.data();
    int at = start;
    for (int i = 0; i < length; i += kLanes) {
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
                if (!wrap) return;
                at = 0;  // a loop rendered this way has no seam: its last notes ring on into its start
            }
        }
    }
}

// Adds a note made of sine partials into `buf` (sampled at `rate`) from sample `start` for `length` samples.
// With `wrap` the part past the end continues at the start of the buffer, else it is dropped.
void AddNote(std::vector<float>& buf, int start, int length, float freq, float gain, const Envelope& env,
             std::initializer_list<Partial> partials, bool wrap, float rate = kRate) {
    constexpr int kMaxPartials = 4;
    double omega[kMaxPartials] = {};
    float amp[kMaxPartials] = {};
    int count = 0;
    for (const Partial& p : partials) {
        float f = freq * p.ratio;
        if (count == kMaxPartials || f >= rate * 0.5f) continue;  // above Nyquist it would only alias
        omega[count] = 2.0 * 3.14159265358979323846 * f / rate;
        amp[count] = p.gain;
        ++count;
    }
    switch (count) {
        case 1: RenderNote<1>(buf, rate, start, length, gain, env, omega, amp, wrap); break;
        case 2: RenderNote<2>(buf, rate, start, length, gain, env, omega, amp, wrap); break;
        case 3: RenderNote<3>(buf, rate, start, length, gain, env, omega, amp, wrap); break;
        case 4: RenderNote<4>(buf, rate, start, length, gain, env, omega, amp, wrap); break;
        default: break;
    }
}

// Feedback echo over a loop: each repeat is darker (one-pole low-pass in the loop) and quieter. It runs
// twice around the buffer so the echoes of the last bars are already present when the loop restarts; the
// error of the first lap has faded by feedback^(size/delay) by then. `out(i, wet)` takes the second lap's
// samples. Each sample only looks `delay` samples back, so a ring of that length holds all it needs.
template <typename Out>
void LoopEcho(const std::vector<float>& dry, int delay, float feedback, float damping, Out&& out) {
    const int size = static_cast<int>(dry.size());
    std::vector<float> ring(static_cast<std::size_t>(delay));
    float lp = 0;
    int slot = 0;  // where the sample `delay` samples back is, and where this one goes
    for (int lap = 0; lap < 2; ++lap) {
        for (int i = 0; i < size; ++i) {
            // Early in the first lap, what lies a delay back is the loop's end, not yet echoed.
            const float back = lap == 0 && i < delay ? dry[i - delay + size] : ring[slot];
            lp += damping * (back - lp);
            const float wet = dry[i] + feedback * lp;
            ring[slot] = wet;
            if (++slot == delay) slot = 0;
            if (lap == 1) out(i, wet);
        }
    }
}

void Normalize(std::vector<float>& s, float peak) {
    float m = 0;
    for (float x : s) m = std::max(m, std::fabs(x));
    if (m <= 0) return;
    float k = peak / m;
    for (float& x : s) x *= k;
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

}  // namespace

AudioClip MakeThemeClip() {
    constexpr int kBar = kStep * kStepsPerBar;
    constexpr int kTotal = kBar * kBars;
    std::vector<float> mix(kTotal, 0.0f);
    std::vector<float> arp(kTotal, 0.0f);
    // The pad is slow and below 1 kHz, and its long notes would be most of the start-up work: it is rendered
    // at a quarter of the rate and interpolated up, which leaves its images more than 40 dB down.
    constexpr int kPadDivider = 4;
    static_assert(kBar % kPadDivider == 0, "bars must fall on whole pad samples");
    constexpr float kPadRate = kRate / kPadDivider;
    std::vector<float> padLow(kTotal / kPadDivider, 0.0f);
    Noise noise(0x51A7C0DEu);

    for (int b = 0; b < kBars; ++b) {
        const Chord& chord = kChords[b];
        const int barStart = b * kBar;

        // Pad: a slightly detuned pair of sines per chord tone; each chord fades out under the next one.
        const Envelope pad{0.6f, 0.0f, 0.8f};
        for (int note : chord.pad) {
            float f = MidiHz(note);
            for (float detune : {0.997f, 1.003f}) {
                AddNote(padLow, barStart / kPadDivider, (kBar + Samples(0.6f)) / kPadDivider, f * detune,
                        0.045f, pad, {{1, 1}, {2, 0.12f}}, true, kPadRate);
            }
        }

        // Bass: soft plucked sine with a little body from the 2nd and 3rd harmonics.
        const Envelope bass{0.008f, 0.35f, 0.03f};
        for (const BassNote& n : kBassLine) {
            AddNote(mix, barStart + n.step * kStep, n.steps * kStep, MidiHz(chord.bass + n.interval), 0.22f,
                    bass, {{1, 1}, {2, 0.35f}, {3, 0.12f}}, true);
        }

        // Arpeggio on eighths; the dotted-eighth echo below fills in the sixteenths.
        const Envelope pluck{0.004f, 0.12f, 0.05f};
        for (int e = 0; e < static_cast<int>(kArpPattern.size()); ++e) {
            AddNote(arp, barStart + e * 2 * kStep, Samples(0.4f), MidiHz(chord.arp[kArpPattern[e]]), 0.18f,
                    pluck, {{1, 1}, {2, 0.25f}, {3, 0.1f}}, true);
        }

        // Off-beat hats: a whisper of high-passed noise.
        for (int step = 2; step < kStepsPerBar; step += 4) {
            const int start = barStart + step * kStep;
            const int length = Samples(0.05f);
            const float decay = std::exp(-1.0f / (0.012f * kRate));
            float level = 0.05f, lp = 0;
            for (int i = 0; i < length; ++i, level *= decay) {
                float x = noise.Next();
                lp += 0.35f * (x - lp);
                mix[(start + i) % kTotal] += level * (x - lp);
            }
        }
    }

    const int padSize = static_cast<int>(padLow.size());
    LoopEcho(arp, 3 * kStep, 0.38f, 0.35f, [&](int i, float echoed) {
        int j = i / kPadDivider;
        float t = static_cast<float>(i % kPadDivider) / kPadDivider;
        float a = padLow[j], b = padLow[j + 1 < padSize ? j + 1 : 0];  // wraps: the pad loops too
        mix[i] += echoed + a + (b - a) * t;
    });
    Normalize(mix, 0.6f);
    return MakeClip("Theme", std::move(mix));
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
    Noise noise(0x7A4E0F1Bu);
    // Chamberlin state-variable filter swept from 250 Hz to 3.5 kHz (it stays stable well below a quarter of
    // the sample rate), plus a low rumble that rises an octave.
    const float kQ = 0.6f;  // damping: lower rings more
    float low = 0, band = 0, rumblePhase = 0;
    for (int i = 0; i < n; ++i) {
        float u = static_cast<float>(i) / static_cast<float>(n - 1);
        float cutoff = 250.0f * std::pow(14.0f, u);
        float f = 2.0f * Sine(table, cutoff / (2.0f * kRate));  // 2 sin(pi fc / rate)
        low += f * band;
        float high = noise.Next() - low - kQ * band;
        band += f * high;
        float rumble = Sine(table, rumblePhase);
        rumblePhase = Wrap01(rumblePhase + 70.0f * (1.0f + u) / kRate);
        float env = SmoothStep(0.0f, 0.12f, u) * (1.0f - SmoothStep(0.55f, 1.0f, u));
        s[i] = env * (0.9f * band + 0.2f * low + 0.25f * rumble);
    }
    Normalize(s, 0.7f);
    return MakeClip("TakeOff", std::move(s));
}

}  // namespace qvr
