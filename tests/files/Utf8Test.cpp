/*
 * Checks Utf8SequenceLength, IsValidUtf8 and HexUnlessUtf8 against one table of byte strings. For
 * each row the test walks the text with Utf8SequenceLength, stepping by each length it returns,
 * and compares the lengths with the row's list. Whether that walk ended in a 0 then decides what
 * the other two must answer, so the three functions are held to one verdict.
 */
#include "Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace tcoder {
namespace {

struct Utf8Case {
    const char* name;
    // Built from a plain literal, which ends at its first zero byte: a row with \x00 inside would
    // need an explicit size.
    std::string bytes;
    std::size_t length; // the text is the first length bytes, as a field inside a longer line
    // The sequence lengths from the text's start on; a 0 ends them: the text is not UTF-8.
    std::vector<std::size_t> sequences;
    // Found by GoogleTest through the argument's namespace, so a failure shows the row's name
    // rather than a dump of its members.
    friend void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }
};

// Two lowercase digits per byte, high half first: "a\xBF" gives "61bf".
std::string HexOf(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : bytes) {
        // Where char is signed, \xBF is negative and would index before the digits; as unsigned
        // char it gives 11, then 15.
        hex += digits[static_cast<unsigned char>(c) >> 4];
        hex += digits[static_cast<unsigned char>(c) & 0xF];
    }
    return hex;
}

class Utf8Sequences : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Sequences, AreMeasuredAndJudgedAtEveryBoundary) {
    const Utf8Case& c = GetParam();
    // substr cuts a count past the end down to what is there, so All takes the whole string.
    const std::string_view text = std::string_view(c.bytes).substr(0, c.length);
    std::vector<std::size_t> got;
    // A 0 must stop the walk, since adding it would measure the same place for ever. "a\xBF" gives
    // 1 at 0, then 0 at 1, and ends as {1, 0}.
    for (std::size_t i = 0; i < text.size() && (got.empty() || got.back() != 0); i += got.back())
        got.push_back(Utf8SequenceLength(text, i));
    EXPECT_EQ(got, c.sequences);
    // Empty text measures nothing and counts as valid.
    const bool valid = got.empty() || got.back() != 0;
    EXPECT_EQ(IsValidUtf8(text), valid);
    if (valid)
        EXPECT_EQ(HexUnlessUtf8(text), std::nullopt);
    else
        EXPECT_EQ(HexUnlessUtf8(text), HexOf(text));
}

constexpr std::size_t All = std::string::npos;

// Many rows sit on either side of a limit: ED 9F BF (U+D7FF) passes, ED A0 80 (U+D800) does not.
// Names become part of the test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Sequences,
    ::testing::Values(
        Utf8Case{"empty", "", All, {}}, Utf8Case{"ascii_to_its_last", "a\x7F", All, {1, 1}},
        Utf8Case{"two_bytes_first_and_last", "\xC2\x80\xDF\xBF", All, {2, 2}},
        Utf8Case{"three_bytes_first", "\xE0\xA0\x80", All, {3}},
        Utf8Case{"three_bytes_last", "\xEF\xBF\xBF", All, {3}},
        Utf8Case{"three_bytes_around_the_surrogates", "\xED\x9F\xBF\xEE\x80\x80", All, {3, 3}},
        Utf8Case{"three_bytes_inside_text",
                 "z\xE2\x82\xAC"
                 "z",
                 All,
                 {1, 3, 1}},
        Utf8Case{"four_bytes_first", "\xF0\x90\x80\x80", All, {4}},
        Utf8Case{"four_bytes_middle", "\xF1\x80\x80\x80\xF3\xBF\xBF\xBF", All, {4, 4}},
        Utf8Case{"four_bytes_last", "\xF4\x8F\xBF\xBF", All, {4}},
        Utf8Case{"four_bytes_after_text", "ab\xF0\x9F\x98\x80", All, {1, 1, 4}},
        Utf8Case{"lead_byte_missing", "\x80", All, {0}},
        Utf8Case{"continuation_byte_last_as_lead", "a\xBF", All, {1, 0}},
        Utf8Case{"lead_byte_above_four_bytes", "\xF5\x80\x80\x80", All, {0}},
        Utf8Case{"byte_ff", "\xFF", All, {0}}, Utf8Case{"overlong_two_bytes", "\xC0\x80", All, {0}},
        Utf8Case{"overlong_two_bytes_last", "\xC1\xBF", All, {0}},
        Utf8Case{"overlong_three_bytes", "\xE0\x9F\xBF", All, {0}},
        Utf8Case{"overlong_four_bytes", "\xF0\x8F\xBF\xBF", All, {0}},
        Utf8Case{"surrogate", "\xED\xA0\x80", All, {0}},
        Utf8Case{"above_u10ffff", "\xF4\x90\x80\x80", All, {0}},
        Utf8Case{"bad_second_byte_below", "\xC2\x7F", All, {0}},
        Utf8Case{"bad_second_byte_above", "\xDF\xC0", All, {0}},
        Utf8Case{"three_bytes_bad_second_byte_above", "\xE1\xC0\x80", All, {0}},
        Utf8Case{"four_bytes_bad_second_byte_above", "\xF1\xC0\x80\x80", All, {0}},
        Utf8Case{"bad_third_byte_below", "\xE1\x80\x7F", All, {0}},
        Utf8Case{"bad_third_byte_above", "\xEC\xBF\xC0", All, {0}},
        Utf8Case{"bad_fourth_byte_below", "\xF1\x80\x80\x7F", All, {0}},
        Utf8Case{"bad_fourth_byte_above", "\xF3\xBF\xBF\xC0", All, {0}},
        // The bytes past the text would complete the sequence: they are not the text's.
        Utf8Case{"two_bytes_cut_at_the_end", "a\xC3\xA9", 2, {1, 0}},
        Utf8Case{"three_bytes_cut_after_two", "\xE2\x82\xAC", 2, {0}},
        Utf8Case{"four_bytes_cut_after_three", "\xF0\x9F\x98\x80", 3, {0}},
        Utf8Case{"four_bytes_cut_after_one", "\xF0\x9F\x98\x80", 1, {0}},
        Utf8Case{"valid_text_before_a_bad_byte", "ab\xFF", 2, {1, 1}}),
    [](const auto& row) { return row.param.name; });

} // namespace
} // namespace tcoder
