/*
 * Turns UTF-8 bytes into code points and back. DecodeUtf8 gets a length and a range for the second
 * byte from the lead byte, then folds in six bits from each later byte; AppendUtf8 does the
 * reverse split. Bad input is reported in the result with a length of at least 1, so a loop that
 * adds the length to its index moves on.
 */
#include "engine/text/Utf8.hpp"

namespace qvr {

Utf8Char DecodeUtf8(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return {lead, 1, true};
    uint32_t length = 0;
    char32_t codePoint = 0;
    // The range the second byte must lie in; later ones are always 80..BF.
    unsigned lo = 0x80, hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0Fu;
        if (lead == 0xE0) lo = 0xA0;  // no overlong forms
        if (lead == 0xED) hi = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07u;
        if (lead == 0xF0) lo = 0x90;  // no overlong forms
        if (lead == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
        return {kReplacementCharacter, 1, false};  // a continuation byte, C0, C1 or F5..FF: never a start
    }
    for (uint32_t k = 1; k < length; ++k) {
        // Here k counts the bytes accepted so far. A byte that fails is left out, so the next call
        // can start on it: F0 9F 98 before an "a" gives length 3.
        if (at + k >= text.size()) return {kReplacementCharacter, k, false};
        const auto next = static_cast<unsigned char>(text[at + k]);
        if (next < lo || next > hi) return {kReplacementCharacter, k, false};
        // For E2 82 AC the value goes 0x2, 0x82, 0x20AC.
        codePoint = codePoint << 6 | (next & 0x3Fu);
        lo = 0x80;
        hi = 0xBF;
    }
    return {codePoint, length, true};
}

// The limits are what 7, 11 and 16 payload bits can hold. U+1F600 needs more, and is written F0 9F
// 98 80. The value is not checked here.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace qvr
