#include "Kiss2.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tcoder {
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TTransition. A failed comparison then shows (2,1,2) instead of raw bytes.
inline void PrintTo(const TTransition& t, std::ostream* os) {
    *os << '(' << t.FromState << ',' << t.ToState << ',' << t.Weight << ')';
}
} // namespace tcoder

namespace tcoder::cli {
namespace {

Kiss2Machine Parse(const std::string& text) {
    std::istringstream in(text);
    return ParseKiss2(in);
}

TEST(Kiss2, NumbersStatesAndCountsRowsPerDirectedPair) {
    const auto m = Parse("# a comment line\r\n"
                         ".i 1 \r\n"
                         ".o 1\t\n"
                         ".s 3\n"
                         ".r b\n"
                         "0 a b 1   # trailing comment\n"
                         "1 a b 0\n"
                         "- b a 1\n"
                         "0 c c 1\n"
                         "1 a c -\n"
                         "0 b a 0\n"
                         ".e\n"
                         "this is after the end and is not read\n");
    EXPECT_EQ(m.names, (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(m.rows, (std::vector<TTransition>{{2, 1, 2}, {1, 2, 2}, {3, 3, 1}, {2, 3, 1}}));
    EXPECT_TRUE(m.notes.empty());
    EXPECT_TRUE(m.hasReset);
    EXPECT_FALSE(Parse(".i 1\n.o 1\n0 a b 1\n").hasReset);
}

TEST(Kiss2, TextAsEditorsOnOtherSystemsWriteIt) {
    // A byte-order mark, CRs anywhere in a line, a name in Cyrillic, no LF at the end; a line
    // of the longest length allowed, and after .e a longer one that is never read.
    const std::string start = "\xD1\x81\xD1\x82\xD0\xB0\xD1\x80\xD1\x82"; // "старт"
    // Exactly 65536 bytes without its LF, so this line must pass; the invalid cases below hold one
    // that is a byte longer and must fail.
    std::string longest(64 * 1024, 'x');
    longest[0] = '#';
    const auto m =
        Parse("\xEF\xBB\xBF.i 1\r\r\n.o\r1\r\n" + longest + "\n0 " + start + " b\r\r1\r\n1\rb\r" +
              start + " 0\r\n.e\n" + std::string(100 * 1024, 'y') + "\n");
    EXPECT_EQ(m.names, (std::vector<std::string>{start, "b"}));
    EXPECT_EQ(m.rows, (std::vector<TTransition>{{1, 2, 1}, {2, 1, 1}}));
    EXPECT_EQ(Parse(".i 0\n.o 0\na b").rows, (std::vector<TTransition>{{1, 2, 1}}));
}

TEST(Kiss2, EveryBlankSeparatesFields) {
    EXPECT_EQ(Parse(".i 1\n.o 1\n0\va\fb\t1\r\n0 b  a 1\n").rows,
              (std::vector<TTransition>{{1, 2, 1}, {2, 1, 1}}));
}

TEST(Kiss2, TheLastLineMayBeOfTheLongestLengthWithoutALineEnd) {
    // Built in place: GCC 12 at -O3 takes "#" + a long string for overlapping copies.
    std::string longest(64 * 1024, 'x');
    longest[0] = '#';
    EXPECT_EQ(Parse(".i 1\n.o 1\n0 a b 1\n" + longest).rows, (std::vector<TTransition>{{1, 2, 1}}));
}

TEST(Kiss2, UnspecifiedStates) {
    // "*" as next state leaves the row out; as present state it stands for every state,
    // including states first named further down.
    const auto m = Parse(".i 1\n.o 1\n"
                         "1 * x 0\n"
                         "0 x y 1\n"
                         "1 y ANY 0\n"
                         "0 z x 1\n");
    EXPECT_EQ(m.names, (std::vector<std::string>{"x", "y", "z"}));
    // The "*" row comes first, so its expansion to x, y and z leads the list even though y and z
    // are named later. Pair 3 to 1 has weight 2: one from "*" and one from z's own row. The row to
    // ANY adds nothing.
    EXPECT_EQ(m.rows, (std::vector<TTransition>{{1, 1, 1}, {2, 1, 1}, {3, 1, 2}, {1, 2, 1}}));
    // ASSERT rather than EXPECT, since the indexing below would run past the end if there were
    // fewer notes.
    ASSERT_EQ(m.notes.size(), 2u);
    EXPECT_EQ(m.notes[0].line, 3);
    EXPECT_EQ(m.notes[1].line, 5);
    EXPECT_NE(m.notes[1].text.find("skipped"), std::string::npos);
}

TEST(Kiss2, NoInputsOrOutputsMeansNoCubeField) {
    const auto m = Parse(".i 0\n.o 0\na b\nb a\n.end_kiss\n");
    EXPECT_EQ(m.rows, (std::vector<TTransition>{{1, 2, 1}, {2, 1, 1}}));
}

// The .p and .s counts can be judged only once the rows are read (here 1 row against 5, and 2
// states against 4), yet the notes carry the header's own line and come in line order.
TEST(Kiss2, ForeignHeaderLinesAndDisagreeingCountsAreNotedAtTheirLine) {
    const auto m = Parse(".i 1\n.o 1\n.type fr\n.p 5\n.s 4\n0 a b 1\n");
    EXPECT_EQ(m.rows, (std::vector<TTransition>{{1, 2, 1}}));
    ASSERT_EQ(m.notes.size(), 3u);
    EXPECT_EQ(m.notes[0].line, 3);
    EXPECT_NE(m.notes[0].text.find(".type"), std::string::npos);
    EXPECT_EQ(m.notes[1].line, 4);
    EXPECT_EQ(m.notes[2].line, 5);
}

std::string ManyStates(int n) {
    std::string t = ".i 1\n.o 1\n";
    // The states form a ring, i % n + 1 leading the last one back to s1, so n rows name exactly n
    // states. Each row after the first names one new state, except the last, which names none.
    for (int i = 1; i <= n; ++i)
        t += "0 s" + std::to_string(i) + " s" + std::to_string(i % n + 1) + " 1\n";
    return t;
}

TEST(Kiss2, ThirtyTwoStatesAreTheLimit) {
    EXPECT_EQ(Parse(ManyStates(32)).names.size(), 32u);
    try {
        Parse(ManyStates(33));
        FAIL() << "33 states accepted";
    } catch (const Kiss2Error& e) {
        EXPECT_EQ(e.line(), 2 + 32); // s33 is first named in row 32 (s32 -> s33)
        EXPECT_EQ(std::string(e.what()), "more than 32 states (\"s33\" would be state 33)");
    }
}

TEST(Kiss2, ThousandDistinctTransitionsAreTheLimit) {
    // 32 states, all 1024 ordered pairs: the 1001st pair does not fit a table.
    std::string t = ".i 1\n.o 1\n";
    for (int a = 1; a <= 32; ++a)
        for (int b = 1; b <= 32; ++b)
            t += "0 s" + std::to_string(a) + " s" + std::to_string(b) + " 1\n";
    try {
        Parse(t);
        FAIL() << "more than 1000 transitions accepted";
    } catch (const Kiss2Error& e) {
        // Two header lines, then one new pair per row; the 1001st is s32 to s9, since 31 * 32 + 9
        // = 1001.
        EXPECT_EQ(e.line(), 2 + 1001);
    }
}

// One rejected input: the line the error must name and a fragment its message must contain.
struct BadCase {
    std::string text;
    int line;
    const char* says;
    friend void PrintTo(const BadCase& c, std::ostream* os) {
        // Cut to 60 characters because one case holds a mebibyte of text; '|' for LF keeps the
        // printed parameter on one line.
        for (const char p : c.text.substr(0, 60))
            *os << (p == '\n' ? '|' : p);
    }
};

class Kiss2Invalid : public testing::TestWithParam<BadCase> {};

TEST_P(Kiss2Invalid, NamesTheLine) {
    const BadCase& c = GetParam();
    try {
        Parse(c.text);
        FAIL() << "accepted: " << c.text;
    } catch (const Kiss2Error& e) {
        EXPECT_EQ(e.line(), c.line) << e.what();
        EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Kiss2Invalid,
    testing::Values(
        BadCase{".i x\n", 1, "non-negative number"}, BadCase{".i 1 2\n", 1, "one number"},
        BadCase{".i -1\n", 1, "non-negative number"}, BadCase{".i 1\n.i 1\n", 2, "second .i"},
        // Each header number, whole: the message names the line and the word.
        BadCase{".i 1x\n", 1, ".i takes a non-negative number, not \"1x\""},
        BadCase{".i\n", 1, ".i takes one number"},
        BadCase{".i 1\n.o +1\n", 2, ".o takes a non-negative number, not \"+1\""},
        BadCase{".o 1\n.i 2147483648\n", 2, ".i takes a non-negative number, not \"2147483648\""},
        BadCase{".p 1 2\n", 1, ".p takes one number"}, BadCase{".s\n", 1, ".s takes one number"},
        BadCase{".o 1\n.o 1\n", 2, "second .o line"}, BadCase{".p 2\n.p 2\n", 2, "second .p line"},
        BadCase{".s 2\n.s 2\n", 2, "second .s line"}, BadCase{".r\n", 1, ".r takes one state name"},
        BadCase{".r a b\n", 1, ".r takes one state name"},
        BadCase{".r a\n.r a\n", 2, "second .r line"},
        BadCase{".i 1\n.o 1\n.r ANY\n", 3, "the reset state cannot be \"ANY\""},
        BadCase{".i 1\n0 a b 1\n", 2, "before the .i and .o"},
        BadCase{".i 1\n.o 1\n0 a b\n", 3, "needs 4 fields"},
        BadCase{".i 2\n.o 1\n\n0 a b 1\n", 4, "input \"0\" has 1 bits"},
        BadCase{".i 1\n.o 2\n0 a b 1x\n", 3, "other than 0, 1 and -"},
        BadCase{".i 1\n.o 1\n0 a b 1\n.s 2\n", 4, "after the first transition"},
        BadCase{".i 1\n.o 1\n.r *\n", 3, "reset state"},
        BadCase{".i 1\n.o 1\n.e 3\n", 3, ".e takes nothing"},
        BadCase{".i 1\n.o 1\n# only a comment\n", 3, "no transitions"},
        BadCase{".i 1\n.o 1\n0 a * 1\n", 3, "no transitions"}, BadCase{"", 1, "no transitions"},
        BadCase{std::string(".i 1\n.o 1\n0 a\0b b 1\n", 20), 3,
                "\"a\\x00b\" holds a control character"},
        BadCase{".i 1\n.o 1\n0 a b\x1b[2J 1\n", 3, "\"b\\x1B[2J\" holds a control character"},
        // The field is shown up to its end, not with the tab after it.
        BadCase{".i 1\n.o 1\n0 a\x01"
                "b\tb 1\n",
                3, "\"a\\x01b\" holds a control character"},
        // The last line counts without a line end too.
        BadCase{".i 1\n.o 1\n0 a b 12", 3, "output \"12\" has 2 bits, the header says 1"},
        BadCase{".i 1\n.o 1\n0 \xCF\xF0\xEE\xE1\xE0 b 1\n", 3,
                "\"\\xCF\\xF0\\xEE\\xE1\\xE0\" is not valid UTF-8"},
        BadCase{".i 1\n.o 1\n0 a \xED\xA0\x80 1\n", 3, "not valid UTF-8"}, // surrogate
        BadCase{".i 1\n.o 1\n0 a b 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15\n", 3,
                "more than 16 fields"},
        BadCase{".i 1\n" + std::string(64 * 1024 + 1, 'x') + "\n0 a b 1\n", 2,
                "line longer than 65536 bytes"},
        BadCase{".i 1\n.o 1\n" + std::string(1 << 20, 'x'), 3, "line longer than 65536 bytes"}));

// Notes go on a buffer at a time: 64 KiB, and not before.
TEST(Kiss2NoteWriter, HandsOnEach64KiBAtOnce) {
    std::ostringstream err;
    Kiss2NoteWriter notes(err, "f");
    const Kiss2Note note{1, "abcd"}; // "f:1: note: abcd\n", 16 bytes
    for (int i = 1; i < 4096; ++i)
        notes(note);
    EXPECT_EQ(err.str(), "");
    notes(note);
    EXPECT_EQ(err.str().size(), 64u * 1024);
    notes(note);
    notes.flush();
    EXPECT_EQ(err.str().size(), 64u * 1024 + 16);
    EXPECT_EQ(err.str().substr(0, 16), "f:1: note: abcd\n");
}

} // namespace
} // namespace tcoder::cli

namespace tcoder::cli {
namespace {

// The header, then more empty lines than an int counts, then a row that is noted and one
// that is wrong: made as it is read, a block at a time.
class PastTwoToThe31 : public std::streambuf {
public:
    static constexpr int64_t EmptyLines = (int64_t{1} << 31) + 5;

protected:
    // Called when the reader has used up the current block. It hands out head, empty lines and
    // tail in that order, and returns the first character without consuming it, as streambuf
    // requires.
    int_type underflow() override {
        if (!head_.empty())
            return Give(head_);
        if (emptyLeft_ > 0) {
            const auto n = static_cast<std::size_t>(
                std::min<int64_t>(emptyLeft_, static_cast<int64_t>(block_.size())));
            emptyLeft_ -= static_cast<int64_t>(n);
            // The same block of LFs serves every time, so memory stays at 1 MiB: 2048 full blocks,
            // then a last one of 5.
            setg(block_.data(), block_.data(), block_.data() + n);
            return '\n';
        }
        if (!tail_.empty())
            return Give(tail_);
        return traits_type::eof();
    }

private:
    int_type Give(std::string& part) {
        // The get area points into given_, so the text must live in a member that outlasts this
        // call.
        given_ = std::move(part);
        // A moved-from string has no guaranteed content; clearing it is what makes underflow go on
        // to the next part.
        part.clear();
        setg(given_.data(), given_.data(), given_.data() + given_.size());
        return traits_type::to_int_type(given_[0]);
    }

    std::string head_ = ".i 1\n.o 1\n";
    int64_t emptyLeft_ = EmptyLines;
    std::string tail_ = "1 a * 0\n0 a b 1 extra\n";
    std::string given_;
    std::vector<char> block_ = std::vector<char>(1 << 20, '\n');
};

TEST(Kiss2, LinesPastTwoToThe31AreCountedRight) {
    PastTwoToThe31 source;
    std::istream in(&source);
    std::vector<Kiss2Note> notes;
    // 2 header lines, 2147483653 empty ones and the first tail row make 2147483656, which a 32-bit
    // int cannot hold.
    const int64_t noted = 2 + PastTwoToThe31::EmptyLines + 1;
    try {
        // The parse ends in an exception and returns no machine, so the note can be seen only
        // through the callback.
        ParseKiss2(in,
                   {.keepTable = false, .note = [&](const Kiss2Note& n) { notes.push_back(n); }});
        FAIL() << "the wrong row was accepted";
    } catch (const Kiss2Error& e) {
        EXPECT_EQ(e.line(), noted + 1) << e.what();
    }
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].line, noted);
}

// Without the table the reader keeps only the first appearance of each pair, yet the rows,
// their order and their weights are those of every row counted: "*" rows before and after a
// pair's own rows, states named after the "*" row, repeats.
TEST(Kiss2, CountsAsEveryRowWithoutKeepingThem) {
    std::string text = ".i 1\n.o 1\n";
    for (int round = 0; round < 1000; ++round)
        text += "0 b c 1\n"
                "1 * c 0\n"
                "0 a b 1\n"
                "1 c c 0\n"
                "- d a 1\n"
                "0 * a 0\n";
    std::istringstream in(text);
    const Kiss2Machine m = ParseKiss2(in, {.keepTable = false, .note = [](const Kiss2Note&) {}});
    EXPECT_EQ(m.names, (std::vector<std::string>{"b", "c", "a", "d"}));
    // Each round adds one to a pair per matching row: 1 to 2 gets "0 b c" and "1 * c", hence 2000,
    // while 3 to 2 gets only the "*" row, hence 1000. Pairs 3 to 2 and 4 to 2 precede 3 to 1
    // because they take the place of the "*" row.
    EXPECT_EQ(m.rows, (std::vector<TTransition>{{1, 2, 2000},
                                                {2, 2, 2000},
                                                {3, 2, 1000},
                                                {4, 2, 1000},
                                                {3, 1, 1000},
                                                {4, 3, 2000},
                                                {1, 3, 1000},
                                                {2, 3, 1000},
                                                {3, 3, 1000}}));
    EXPECT_TRUE(m.table.empty());
    // The "*" rows do raise notes, but with a callback set they go there and not into the machine.
    EXPECT_TRUE(m.notes.empty());
    std::istringstream again(text);
    EXPECT_EQ(ParseKiss2(again).rows, m.rows);
}

// The table that writing the machine out needs is bounded: the row beyond the limit is an
// error at its line, unless the table is not kept.
TEST(Kiss2, KeptTableHasALimit) {
    std::string text = ".i 1\n.o 1\n";
    for (std::size_t i = 0; i <= MaxKeptRows; ++i)
        text += "0 a b 1\n";
    std::istringstream unkept(text);
    EXPECT_EQ(ParseKiss2(unkept, {.keepTable = false, .note = {}}).rows,
              (std::vector<TTransition>{{1, 2, static_cast<int32_t>(MaxKeptRows) + 1}}));
    std::istringstream kept(text);
    try {
        ParseKiss2(kept);
        FAIL() << "a table beyond the limit was kept";
    } catch (const Kiss2Error& e) {
        EXPECT_EQ(e.line(), 2 + static_cast<int64_t>(MaxKeptRows) + 1);
        EXPECT_EQ(std::string(e.what()), "more than 100000 transition rows to write out");
    }
    // Exactly the bytes allowed are kept.
    const std::string exact(MaxKeptCubeBytes >> 10, '1');
    std::string full = ".i " + std::to_string(exact.size()) + "\n.o 0\n";
    for (int i = 0; i < 1024; ++i)
        full += exact + " a b\n";
    std::istringstream fullIn(full);
    EXPECT_EQ(ParseKiss2(fullIn).table.size(), 1024u);
    const std::string cube((MaxKeptCubeBytes >> 10) + 1, '1');
    std::string wide = ".i " + std::to_string(cube.size()) + "\n.o 0\n";
    for (int i = 0; i < 1024; ++i)
        wide += cube + " a b\n";
    std::istringstream wideIn(wide);
    try {
        ParseKiss2(wideIn);
        FAIL() << "more than the bytes allowed were kept";
    } catch (const Kiss2Error& e) {
        EXPECT_EQ(e.line(), 2 + 1024);
        EXPECT_EQ(std::string(e.what()), "more than 16 MiB of transition rows to write out");
    }
}

} // namespace
} // namespace tcoder::cli
