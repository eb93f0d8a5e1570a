/*
 * Turns option text into numbers, platforms and flavours, and walks an argument list with two
 * positions: at_ for the option in hand, next_ for the argument after it. Next must succeed before
 * Option, Value or the typed readers are used. A refusal runs through Refuse, which stores the
 * reason and returns false, so a reader can hand its result straight back.
 */
#include "CommandLine.hpp"

#include <cmath>

#include "engine/text/NumberText.hpp"

namespace qvr {

// The empty test is needed because zero characters used would equal a size of zero and pass as a
// number.
bool ParseWholeNumber(const std::string& text, int64_t& out) {
    const std::string_view seen = UpToNul(text);
    const auto [v, used, outOfRange] = ReadInt(seen);
    if (text.empty() || used != seen.size() || outOfRange) return false;
    out = v;
    return true;
}

bool ParseFiniteFloat(const std::string& text, float& out) {
    const std::string_view seen = UpToNul(text);
    const auto [v, used, outOfRange] = ReadFloat(seen);
    // NaN has to stop here: it compares false with both bounds, so the range test in ReadNumber
    // would let it through.
    if (text.empty() || used != seen.size() || outOfRange || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool ParsePlatformWord(const std::string& word, RuntimePlatform& out) {
    for (RuntimePlatform p : {RuntimePlatform::Android, RuntimePlatform::IPhone, RuntimePlatform::Other})
        if (word == Platform::Name(p)) {
            out = p;
            return true;
        }
    return false;
}

bool ParseFlavorWord(const std::string& word, bool& cafebazaar) {
    if (word != FlavorWord(false) && word != FlavorWord(true)) return false;
    cafebazaar = word == FlavorWord(true);
    return true;
}

bool OptionReader::Next() {
    if (next_ >= args_.size()) return false;
    at_ = next_++;
    return true;
}

// Moves next_ but not at_, so Option still names the option in later refusals. With "--frames 10
// --seed 5", Next leaves at_ 0 and next_ 1, Value takes "10" and leaves next_ 2, and the following
// Next lands on "--seed".
bool OptionReader::Value(std::string& out) {
    if (next_ >= args_.size()) return Refuse(Option() + " needs a value");
    out = args_[next_++];
    return true;
}

namespace {

template <class T>
bool ReadNumber(OptionReader& in, bool (*parse)(const std::string&, T&), T& out, const char* refusal, T min,
                T max) {
    std::string text;
    T v{};
    if (!in.Value(text)) return false;
    // Both bounds are allowed values.
    if (!parse(text, v) || v < min || v > max) return in.Refuse(refusal);
    out = v;
    return true;
}

}  // namespace

bool OptionReader::WholeNumber(int64_t& out, const char* refusal, int64_t min, int64_t max) {
    return ReadNumber(*this, ParseWholeNumber, out, refusal, min, max);
}

bool OptionReader::FiniteFloat(float& out, const char* refusal, float min, float max) {
    return ReadNumber(*this, ParseFiniteFloat, out, refusal, min, max);
}

bool OptionReader::Refuse(std::string reason) {
    error_ = std::move(reason);
    return false;
}

bool OptionReader::RefuseWord(const std::string& word, const std::vector<const char*>& words) {
    std::string list;
    for (size_t i = 0; i < words.size(); ++i) {
        // With three words, i = 1 adds ", " and i = 2, the last, adds " or ", giving "a, b or c".
        if (i > 0) list += i + 1 == words.size() ? " or " : ", ";
        list += words[i];
    }
    return Refuse(Option() + " takes " + list + ", not '" + word + "'");
}

}  // namespace qvr
