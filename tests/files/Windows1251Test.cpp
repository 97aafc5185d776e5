#include "Windows1251.h"

#include <QStringEncoder>
#include <gtest/gtest.h>

namespace tcoder {
namespace {

// The code page's upper half, bytes 0x80 to 0xFF in order, spelled out so that the encoder's
// own table is not its own judge. 0x98 is the control character U+0098.
const QString UpperHalf = QString::fromUtf16(
    u"ЂЃ‚ѓ„…†‡€‰Љ‹ЊЌЋЏђ‘’“”•–—\u0098™љ›њќћџ\u00A0ЎўЈ¤Ґ¦§Ё©Є«¬\u00AD®Ї°±Ііґµ¶·ё№є»јЅѕї"
    u"АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюя");

TEST(Windows1251, EveryByteOfTheCodePageBothWays) {
    ASSERT_EQ(UpperHalf.size(), 128);
    QString all;
    QByteArray bytes;
    for (int b = 0; b < 256; ++b) {
        const QChar c = b < 0x80 ? QChar(b) : UpperHalf[b - 0x80];
        EXPECT_EQ(EncodeWindows1251(QString(c)), QByteArray(1, char(b)))
            << "U+" << std::hex << unsigned(c.unicode());
        all += c;
        bytes += char(b);
    }
    EXPECT_EQ(EncodeWindows1251(all), bytes);
    EXPECT_EQ(DecodeWindows1251(bytes), all);
}

// What ICU writes for a character the code page lacks.
const QByteArray Sub(1, '\x1a');

struct LackingCase {
    const char* name;
    QString text;
    QByteArray bytes;
    friend void PrintTo(const LackingCase& c, std::ostream* os) { *os << c.name; }
};

class Windows1251Lacking : public ::testing::TestWithParam<LackingCase> {};

TEST_P(Windows1251Lacking, WritesAsBefore) {
    EXPECT_EQ(EncodeWindows1251(GetParam().text), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Windows1251Lacking,
    ::testing::Values(
        LackingCase{"latin_accent", QString::fromUtf16(u"1é2"), "1" + Sub + "2"},
        LackingCase{"arabic_decimal_separator", QString::fromUtf16(u"1\u066B5"), "1" + Sub + "5"},
        LackingCase{"cjk_and_replacement", QString::fromUtf16(u"中\uFFFD"), Sub + Sub},
        LackingCase{"astral_pair_is_one_character", QString::fromUtf16(u"a😀b"), "a" + Sub + "b"},
        LackingCase{"zero_width_and_bom_left_out", QString::fromUtf16(u"\uFEFFa\u200Bb\u2060"),
                    "ab"},
        LackingCase{"astral_tag_left_out", QString::fromUtf16(u"x\U000E0041y"), "xy"},
        // fromUtf16 takes a leading U+FEFF for a byte-order mark: this one reaches the encoder.
        LackingCase{"bom_inside_text_left_out", QString::fromUtf16(u"a\uFEFFb"), "ab"},
        LackingCase{"soft_hyphen_is_in_the_code_page", QString::fromUtf16(u"\u00AD"), "\xad"},
        LackingCase{"lone_low_surrogate", QString(QChar(0xDC00)) + "A", Sub + "A"},
        LackingCase{"lone_high_surrogate", "A" + QString(QChar(0xD800)) + "B", "A" + Sub + "B"}),
    [](const auto& row) { return row.param.name; });

// Where the build machine's Qt has ICU, the table must give ICU's bytes for every code point.
TEST(Windows1251, SameBytesAsIcuForEveryCodePoint) {
    QStringEncoder icu("windows-1251");
    if (!icu.isValid())
        GTEST_SKIP() << "no windows-1251 codec in this Qt";
    int mismatches = 0;
    for (char32_t c = 0; c <= 0x10FFFF && mismatches < 10; ++c) {
        if (QChar::isSurrogate(c))
            continue;
        const QString text = QString::fromUcs4(&c, 1);
        const QByteArray expected = icu.encode(text);
        const QByteArray actual = EncodeWindows1251(text);
        if (actual != expected) {
            ++mismatches;
            ADD_FAILURE() << "U+" << std::hex << unsigned(c) << ": " << actual.toHex().constData()
                          << " instead of " << expected.toHex().constData();
        }
    }
}

} // namespace
} // namespace tcoder
