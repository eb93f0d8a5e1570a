// UTF-8, read one way everywhere: the JSON reader, every JSON text written (the trace, event files, the
// kept settings copy), the terminal's escapes and the stroke font's characters all use this decoder.
//
// Well-formed is what RFC 3629 allows: no overlong forms, no surrogates (U+D800..U+DFFF), nothing above
// U+10FFFF. Ill-formed bytes are taken a maximal subpart at a time (Unicode, chapter 3, "U+FFFD
// Substitution of Maximal Subparts", as browsers decode): the longest start of a well-formed sequence
// there, else one byte. So "\xE2\x82" before an "a" is one bad character and then the "a", and an
// encoded surrogate "\xED\xA0\x80" is three. Written JSON puts one U+FFFD for each; the terminal shows
// each of its bytes as "\xNN" (Log::Printable).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qvr {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;
inline constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

struct Utf8Char {
    char32_t codePoint = 0;  // kReplacementCharacter for an ill-formed part
    uint32_t length = 1;     // bytes it takes: 1 to 4 (an ill-formed part, 1 to 3)
    bool wellFormed = true;
};

// The character that starts at text[at] (which must be inside the text).
Utf8Char DecodeUtf8(std::string_view text, std::size_t at);

// Appends `codePoint` (a scalar value: not a surrogate, at most U+10FFFF) as UTF-8.
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace qvr
