/*
 * Checks a hand-written result against the program's own run and words the verdict in Russian.
 * ReadStudentResult turns the bytes into codes by state number and an optional quality, or into an
 * error with its line. Compare sets these beside the Explanation of the run and fills a Verdict,
 * which VerdictLine puts into one line together with the same run and result. Compare needs at
 * least one code, and ReadStudentResult reports a file without any as an error.
 */
#include "Check.h"

#include "ResultFile.h"
#include "Utf8.h"
#include "Windows1251.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace tcoder::cli {

namespace {

// Counted in QString's UTF-16 units, not in bytes; the ellipsis comes on top.
constexpr qsizetype ShownLine = 60;

// Text as the student's editor saved it: UTF-8 when it is valid UTF-8, else the program's own
// Windows-1251.
QString Decode(const QByteArray& bytes) {
    // A copy, as the byte order mark is cut off before either decoder sees the text.
    QByteArray b = bytes;
    if (b.startsWith("\xEF\xBB\xBF"))
        b.remove(0, 3);
    return IsValidUtf8(std::string_view(b.constData(), static_cast<std::size_t>(b.size())))
               ? QString::fromUtf8(b)
               : DecodeWindows1251(b);
}

// The line as a terminal can show it: control characters as "?", a long one cut.
std::string Quoted(const QString& text) {
    QString shown = text.size() > ShownLine ? text.left(ShownLine) + u'…' : text;
    for (QChar& c : shown)
        if (c.category() == QChar::Other_Control)
            c = u'?';
    return "«" + shown.toStdString() + "»";
}

// "1,1110" and "1.111" alike, as the number they write.
std::string Normalised(std::string number) {
    // Works on the text, so no rounding comes in: "+1,1110" becomes "1.111", and "-0,0" becomes
    // "-0" and then "0".
    std::replace(number.begin(), number.end(), ',', '.');
    if (number.starts_with('+'))
        number.erase(0, 1);
    // Zeros are cut only behind a decimal point, or "10" would turn into "1". "2,00" loses its
    // zeros and then the bare point, leaving "2".
    if (number.find('.') != std::string::npos) {
        number.erase(number.find_last_not_of('0') + 1);
        if (number.ends_with('.'))
            number.pop_back();
    }
    if (number == "-0")
        number = "0";
    return number;
}

// What follows the program's code of a state: where explain shows the run choosing it.
std::string StepText(const Explanation& run, int32_t state) {
    // The texts begin with a colon or comma because they are appended directly to the code. Step 0
    // stands for the initial code; later steps count from 1, so step k is found at steps[k - 1].
    const std::optional<std::size_t> step = run.stepOf(state);
    if (!step)
        return ": программа не встречала это состояние";
    if (*step == 0)
        return ", начальный код разбора";
    const std::string k = std::to_string(*step);
    if (!run.steps[*step - 1].coded())
        return ": на шаге " + k + " разбора свободного кода не нашлось";
    return ", выбранный на шаге " + k + " разбора";
}

} // namespace

// A code may stand in a labelled line, in a numbered one such as "5: 010", or alone. Reading stops
// at the first error, whose line number counts from 1; 0 stands for the file as a whole.
std::variant<StudentResult, ResultError> ReadStudentResult(const QByteArray& bytes) {
    // The patterns are static and so compiled once. This one lets a remark in parentheses stand
    // between the number and the colon.
    static const QRegularExpression stateLine(
        "^" + QRegularExpression::escape(ResultStateLabel.trimmed()) +
        R"(\s+(\d+)(?:\s*\([^)]*\))?\s*:\s*(.*)$)");
    static const QRegularExpression qualityLine(
        "^" + QRegularExpression::escape(ResultQualityLabel.trimmed()) + R"(\s*(.*)$)");
    // Takes any text after the colon, so that a mistyped code is reported as a bad code and not as
    // an unknown line.
    static const QRegularExpression numberedLine(R"(^(\d+)\s*:\s*(.*)$)");
    static const QRegularExpression code(R"(^[01_]+$)");
    static const QRegularExpression number(R"(^[+-]?\d+(?:[.,]\d+)?$)");

    StudentResult r;
    // Remembers where each state was given, so that the message about a repeated one can name the
    // earlier line.
    std::map<int32_t, std::size_t> lineOf;
    std::size_t qualityAt = 0;
    int32_t last = 0;
    const QStringList lines = Decode(bytes).split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto at = static_cast<std::size_t>(i + 1);
        // Trimming also removes the carriage return that Windows line ends leave after the split.
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line == ResultTitle)
            continue;
        if (const auto q = qualityLine.match(line); q.hasMatch()) {
            const QString value = q.captured(1).trimmed();
            // A second quality is an error even if it repeats the first. Line numbers start at 1,
            // so 0 means that none has been seen.
            if (qualityAt != 0)
                return ResultError{at, "качество уже было в строке " + std::to_string(qualityAt)};
            if (!number.match(value).hasMatch())
                return ResultError{at, Quoted(value) + " — не число: качество пишется как 1,1111"};
            r.quality = value.toStdString();
            qualityAt = at;
            continue;
        }
        // Stays empty for a bare code, which is numbered by its place further down.
        QString state;
        QString text = line;
        if (const auto s = stateLine.match(line); s.hasMatch()) {
            state = s.captured(1);
            text = s.captured(2).trimmed();
        } else if (const auto n = numberedLine.match(line); n.hasMatch()) {
            state = n.captured(1);
            text = n.captured(2).trimmed();
        } else if (!code.match(line).hasMatch()) {
            return ResultError{at, "строка не похожа ни на код состояния, ни на строку файла "
                                   "результата: " +
                                       Quoted(line)};
        }
        if (!code.match(text).hasMatch())
            return ResultError{at, Quoted(text) + " — не код состояния: код пишется из 0 и 1"};
        bool ok = true;
        // A bare code follows on from the state before it: after "5: 010" a line "011" belongs to
        // state 6, and at the start of the file to state 1. A number too large for an int clears
        // ok and is refused.
        const int32_t n = state.isEmpty() ? last + 1 : state.toInt(&ok);
        if (!ok || n < 1 || n > MaxRows)
            return ResultError{at, "номер состояния " + state.toStdString() + " не из 1…" +
                                       std::to_string(MaxRows)};
        if (const auto seen = lineOf.find(n); seen != lineOf.end())
            return ResultError{at, "состояние " + std::to_string(n) + " уже было в строке " +
                                       std::to_string(seen->second)};
        lineOf[n] = at;
        r.codes[n] = text.toStdString();
        last = n;
    }
    if (r.codes.empty())
        return ResultError{0, "в файле нет ни одного кода состояния"};
    return r;
}

Verdict Compare(const Explanation& run, const StudentResult& result) {
    Verdict v;
    // The states that differ in the order the run coded them: the first is where the hand work
    // left the program's way; a state the run never met, or one the table lacks, comes last.
    std::vector<std::pair<std::size_t, int32_t>> differ;
    // Goes up to the higher of the two last states, so codes for states the table lacks are found
    // too. rbegin() needs a map that is not empty.
    const int32_t states = std::max(run.states, result.codes.rbegin()->first);
    for (int32_t s = 1; s <= states; ++s) {
        const auto given = result.codes.find(s);
        const std::string written = given == result.codes.end() ? std::string() : given->second;
        const std::string expected =
            s <= run.states ? run.codes[static_cast<std::size_t>(s - 1)] : std::string();
        // A code missing on either side is an empty string here. With 4 states in the run and
        // codes given for 1 to 4 and 6, state 5 is empty on both sides and passes, while 6 is
        // reported.
        if (written == expected)
            continue;
        const std::optional<std::size_t> step = s <= run.states ? run.stepOf(s) : std::nullopt;
        // States without a step get SIZE_MAX and so sort last; equal steps are ordered by state
        // number.
        differ.emplace_back(step ? *step : SIZE_MAX, s);
    }
    std::sort(differ.begin(), differ.end());
    // The first pair supplies the state, its two codes and the step text; the rest give just their
    // numbers. From (0, 3), (2, 5), (4, 2) the state is 3 and the others are 5 and 2.
    for (const auto& [step, s] : differ) {
        if (v.state) {
            v.others.push_back(s);
            continue;
        }
        v.state = s;
        const auto given = result.codes.find(s);
        v.given = given == result.codes.end() ? std::string() : given->second;
        v.expected = s <= run.states ? run.codes[static_cast<std::size_t>(s - 1)] : std::string();
        v.step = s <= run.states ? StepText(run, s) : std::string();
    }
    // Collected in the order of the steps, but listed to the reader by number.
    std::sort(v.others.begin(), v.others.end());
    v.givenQuality = result.quality.value_or("");
    // A result without a quality does not count as differing, so correct codes alone are enough
    // for a right verdict.
    v.qualityDiffers = result.quality && Normalised(*result.quality) != Normalised(run.qualityText);
    v.right = !v.state && !v.qualityDiffers;
    return v;
}

std::string VerdictLine(const Explanation& run, const StudentResult& result, const Verdict& v) {
    if (v.right)
        return "верно: коды " + std::to_string(run.states) + " состояний " +
               (result.quality ? "и качество " + run.qualityText + " совпадают с программой"
                               : "совпадают с программой (качества в файле нет)");
    std::string line = "неверно: ";
    if (v.state) {
        const std::string s = std::to_string(*v.state);
        // Compare records a state only when its two codes differ, so at most one of them is empty
        // here. An empty expected code is worded as a state beyond the table, an empty given one
        // as a code left out.
        if (v.expected.empty())
            line += "в таблице " + std::to_string(run.states) +
                    " состояний, а в результате есть "
                    "состояние " +
                    s;
        else if (v.given.empty())
            line += "нет кода состояния " + s + "; у программы " + v.expected + v.step;
        else
            line +=
                "состояние " + s + " — код " + v.given + ", а у программы " + v.expected + v.step;
        if (!v.others.empty()) {
            line += "; не совпадают ещё " +
                    std::string(v.others.size() == 1 ? "состояние " : "состояния ");
            for (std::size_t i = 0; i < v.others.size(); ++i)
                line += (i == 0 ? "" : ", ") + std::to_string(v.others[i]);
        }
    } else {
        // The verdict is wrong although no state differs, so the quality must, and the next step
        // completes the sentence with ", но ".
        line += "коды совпадают";
    }
    if (v.qualityDiffers)
        line += std::string(v.state ? "; " : ", но ") + "качество " + v.givenQuality +
                ", а у программы " + run.qualityText;
    return line;
}

} // namespace tcoder::cli
