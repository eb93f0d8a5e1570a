// The words and numbers that the front-ends' options and the recordings share, parsed in one place, and the
// options both front-ends take, read and refused in one place so qvr and qvr-sim cannot drift apart.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Platform.hpp"

namespace qvr {

// Each returns false (leaving `out` alone) when the text is not exactly one of its forms.
bool ParseWholeNumber(const std::string& text, int64_t& out);
bool ParseFiniteFloat(const std::string& text, float& out);
bool ParsePlatformWord(const std::string& word, RuntimePlatform& out);  // android | ios | other
bool ParseFlavorWord(const std::string& word, bool& cafebazaar);        // googleplay | cafebazaar
inline const char* FlavorWord(bool cafebazaar) { return cafebazaar ? "cafebazaar" : "googleplay"; }

// Walks a front-end's arguments (without the program name) one option at a time. Every reader below returns
// false once it has refused the option, with the reason in `error`; the output it was given is then unusable.
class OptionReader {
public:
    OptionReader(const std::vector<std::string>& args, std::string& error) : args_(args), error_(error) {}

    // Moves to the next option; false once there is none left.
    bool Next();
    const std::string& Option() const { return args_[at_]; }

    // The argument after the option, whatever it looks like: "<option> needs a value" when there is none.
    bool Value(std::string& out);
    // The value as a number from `min` to `max`, else refused with `refusal`.
    bool WholeNumber(int64_t& out, const char* refusal, int64_t min = std::numeric_limits<int64_t>::min(),
                     int64_t max = std::numeric_limits<int64_t>::max());
    bool FiniteFloat(float& out, const char* refusal, float min = std::numeric_limits<float>::lowest(),
                     float max = std::numeric_limits<float>::max());
    // The value as one of the words in `choices`, setting `out` to its partner; any other word is refused
    // with "<option> takes a, b or c, not '<word>'".
    template <class T>
    bool Choice(std::initializer_list<std::pair<const char*, T>> choices, T& out);

    bool Refuse(std::string reason);
    bool Unknown() { return Refuse("unknown option '" + Option() + "' (see --help)"); }

private:
    bool RefuseWord(const std::string& word, const std::vector<const char*>& words);

    const std::vector<std::string>& args_;
    std::string& error_;
    size_t at_ = 0, next_ = 0;
};

template <class T>
bool OptionReader::Choice(std::initializer_list<std::pair<const char*, T>> choices, T& out) {
    std::string word;
    if (!Value(word)) return false;
    std::vector<const char*> words;
    for (const auto& [choice, value] : choices) {
        if (word == choice) {
            out = value;
            return true;
        }
        words.push_back(choice);
    }
    return RefuseWord(word, words);
}

enum class OptionRead { Taken, NotMine, Refused };

// The options both front-ends take; each front-end keeps its own defaults. `Options` has the fields frames
// (int64_t), session (SessionSettings: seed, platform, debugBuild, cafebazaar, testAds, effects) and help,
// and may have seed (std::optional<uint64_t>, where no seed means "pick one"), which then takes --seed.
template <class Options>
OptionRead ReadCommonOption(OptionReader& in, Options& o) {
    const std::string& a = in.Option();
    bool ok = true;
    if (a == "--help" || a == "-h") {
        o.help = true;
    } else if (a == "--frames") {
        ok = in.WholeNumber(o.frames, "--frames takes a whole number of frames, 0 or more", 0);
    } else if (a == "--seed") {
        int64_t seed = 0;
        ok = in.WholeNumber(seed, "--seed takes a whole number");
        if (ok) {  // negative seeds wrap, as they always have
            if constexpr (requires { o.seed; })
                o.seed = static_cast<uint64_t>(seed);
            else
                o.session.seed = static_cast<uint64_t>(seed);
        }
    } else if (a == "--platform") {
        ok = in.Choice({{Platform::Name(RuntimePlatform::Android), RuntimePlatform::Android},
                        {Platform::Name(RuntimePlatform::IPhone), RuntimePlatform::IPhone},
                        {Platform::Name(RuntimePlatform::Other), RuntimePlatform::Other}},
                       o.session.platform);
    } else if (a == "--debug-build") {
        o.session.debugBuild = true;
    } else if (a == "--flavor") {
        ok = in.Choice({{FlavorWord(false), false}, {FlavorWord(true), true}}, o.session.cafebazaar);
    } else if (a == "--test-ads") {
        o.session.testAds = true;
    } else if (a == "--no-effects") {
        o.session.effects = false;
    } else {
        return OptionRead::NotMine;
    }
    return ok ? OptionRead::Taken : OptionRead::Refused;
}

// Reads all of `args` into a default `Options`: the common options, then each other one through `readOwn`,
// which refuses what it does not take with in.Unknown(). Nothing, with `error` set, at the first refusal.
template <class Options>
std::optional<Options> ReadOptions(const std::vector<std::string>& args, std::string& error,
                                   bool (*readOwn)(OptionReader& in, Options& o)) {
    Options o;
    OptionReader in(args, error);
    while (in.Next()) {
        const OptionRead read = ReadCommonOption(in, o);
        if (read == OptionRead::Refused || (read == OptionRead::NotMine && !readOwn(in, o)))
            return std::nullopt;
    }
    return o;
}

}  // namespace qvr
