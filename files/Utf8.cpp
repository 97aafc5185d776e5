/*
 * Checks text one UTF-8 sequence at a time: IsValidUtf8 advances by the lengths Utf8SequenceLength
 * returns, and HexUnlessUtf8 converts only text that fails this walk.
 */
#include "Utf8.h"

namespace tcoder {

// i must be below text.size(), as the first byte is read before any length check.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
    const auto byte = [&text](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b = byte(i);
    if (b < 0x80)
        return 1;
    std::size_t n = 0;
    unsigned char min = 0x80, max = 0xBF; // the range of the second byte
    // C0 and C1 could only begin overlong forms, so they end in the last else, like stray
    // continuation bytes and F5 to FF.
    if (b >= 0xC2 && b <= 0xDF)
        n = 2;
    else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        min = b == 0xE0 ? 0xA0 : 0x80; // no overlong forms
        max = b == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        min = b == 0xF0 ? 0x90 : 0x80;
        max = b == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
    } else
        return 0;
    // The length test must come first: it keeps byte(i + 1) within the text when a sequence is cut
    // off.
    if (i + n > text.size() || byte(i + 1) < min || byte(i + 1) > max)
        return 0;
    for (std::size_t k = i + 2; k < i + n; ++k)
        if (byte(k) < 0x80 || byte(k) > 0xBF)
            return 0;
    return n;
}

bool IsValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = Utf8SequenceLength(text, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

std::optional<std::string> HexUnlessUtf8(std::string_view text) {
    if (IsValidUtf8(text))
        return std::nullopt;
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * text.size());
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        // b is unsigned, so both indexes stay within 0..15: byte E9 gives "e9".
        hex += digits[b >> 4];
        hex += digits[b & 0xF];
    }
    return hex;
}

} // namespace tcoder
