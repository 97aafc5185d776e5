// UTF-8 as names and state names need it: whether bytes are valid, and a way to carry the
// bytes of one that is not.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tcoder {

// The length of the UTF-8 sequence at text[i], or 0 when no valid one starts there (no
// overlong forms, no surrogates, nothing above U+10FFFF).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i);

bool IsValidUtf8(std::string_view text);

// The bytes of text as lowercase hexadecimal, two digits a byte, when text is not valid
// UTF-8: JSON can carry such a name only with U+FFFD in it, which no caller can match back.
std::optional<std::string> HexUnlessUtf8(std::string_view text);

} // namespace tcoder
