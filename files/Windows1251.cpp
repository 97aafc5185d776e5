/*
 * Converts between UTF-16 text and Windows-1251 bytes, with UpperHalf as the single source for
 * both directions. Decoding indexes it by byte, and encoding searches a copy sorted by character
 * at compile time, so a change to the table reaches both. Values below 0x80 are the same on both
 * sides and skip the table. Any byte survives decoding and encoding again, but text with
 * characters outside the table does not survive the opposite trip.
 */
#include "Windows1251.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tcoder {

namespace {

constexpr char Substitute = 0x1A;

// Bytes 0x80 to 0xFF. 0x98 has no character in the code page; like ICU, it stands for the
// control character U+0098.
// clang-format off
constexpr char16_t UpperHalf[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, // F8
};
// clang-format on

// The upper half by character, for a binary search.
constexpr auto ByCharacter = [] {
    std::array<std::pair<char16_t, unsigned char>, 128> pairs{};
    for (std::size_t i = 0; i < 128; ++i)
        pairs[i] = {UpperHalf[i], static_cast<unsigned char>(0x80 + i)};
    // Pairs compare by character first, which is the order the binary search in EncodeWindows1251
    // relies on.
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}();

// The default-ignorable code points that ICU leaves out instead of substituting.
constexpr std::pair<char32_t, char32_t> Ignorable[] = {
    {0x034F, 0x034F}, {0x061C, 0x061C},   {0x115F, 0x1160},   {0x17B4, 0x17B5},
    {0x180B, 0x180F}, {0x200B, 0x200F},   {0x202A, 0x202E},   {0x2060, 0x206F},
    {0x3164, 0x3164}, {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},
    {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
};

// Both ends of a range count. It takes a whole code point, since the last ranges lie above 0xFFFF.
bool IsIgnorable(char32_t c) {
    return std::any_of(std::begin(Ignorable), std::end(Ignorable),
                       [c](const auto& range) { return range.first <= c && c <= range.second; });
}

} // namespace

QByteArray EncodeWindows1251(QStringView text) {
    QByteArray bytes;
    // Enough for any text, as each UTF-16 unit yields at most one byte.
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (c < 0x80) {
            bytes.append(static_cast<char>(c));
            continue;
        }
        // A surrogate pair is joined and its low half consumed by ++i, so U+1F600 gives one
        // substitute byte, not two. An unpaired half goes on unchanged, matches nothing below and
        // is substituted.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), text[++i].unicode());
        // lower_bound stops at the first character not below c, which may be a larger one or the
        // end, hence the equality test. U+042F is found and gives 0xDF; U+0100 stops at U+0401 and
        // becomes 0x1A.
        const auto found =
            std::lower_bound(ByCharacter.begin(), ByCharacter.end(), c,
                             [](const auto& pair, char32_t key) { return pair.first < key; });
        if (found != ByCharacter.end() && found->first == c)
            bytes.append(static_cast<char>(found->second));
        else if (!IsIgnorable(c))
            bytes.append(Substitute);
    }
    return bytes;
}

QString DecodeWindows1251(QByteArrayView bytes) {
    QString text;
    text.reserve(bytes.size());
    for (const char b : bytes) {
        // char may be signed, and a negative value would break both the comparison and the index.
        // Byte 0xDF reads entry 95, U+042F.
        const auto u = static_cast<unsigned char>(b);
        text.append(QChar(u < 0x80 ? char16_t{u} : UpperHalf[u - 0x80]));
    }
    return text;
}

} // namespace tcoder
