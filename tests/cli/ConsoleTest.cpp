// The tool in a Windows console: its Russian text reaches the screen as characters whatever
// the console's code pages, and the code pages are as the user left them once it ends.
#include "CliTestSupport.h"

#include <QString>

#include <windows.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace tcoder::cli::test {
namespace {

// The two code pages are separate because a console keeps one for input and one for output, and
// they can differ, as in the Western row below. The name becomes the suffix of the test's name.
struct CodePages {
    const char* name;
    UINT input;
    UINT output;
};

// A console of the test's own, and the test's standard handles kept where ctest reads them:
// Windows points them at a console it makes, and Wine closes them when the console goes.
class OwnConsole {
public:
    // A failure is recorded in made_ instead of being thrown, so a test has to check made() before
    // it runs anything.
    explicit OwnConsole(const CodePages& pages) {
        // A process can be attached to one console at a time, so AllocConsole fails if there is
        // one already. In that case the process leaves it and asks again.
        made_ = ::AllocConsole() || (::FreeConsole() && ::AllocConsole());
        restoreStandardHandles();
        SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        // CONOUT$ names the console's screen even when the standard handles point elsewhere. Read
        // access is needed for lines(), and the inheritable attribute lets the tool's process use
        // the handle.
        screen_ = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0,
                                nullptr);
        keys_ = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0,
                              nullptr);
        made_ = made_ && screen_ != INVALID_HANDLE_VALUE && keys_ != INVALID_HANDLE_VALUE &&
                ::SetConsoleCP(pages.input) && ::SetConsoleOutputCP(pages.output);
    }
    OwnConsole(const OwnConsole&) = delete;
    OwnConsole& operator=(const OwnConsole&) = delete;
    ~OwnConsole() {
        ::CloseHandle(screen_);
        ::CloseHandle(keys_);
        // The standard handles are cleared before the console is freed, so that freeing it finds
        // none of the kept handles to close. They are put back afterwards, still valid.
        for (const DWORD which : Standard)
            ::SetStdHandle(which, nullptr);
        ::FreeConsole();
        restoreStandardHandles();
    }

    bool made() const { return made_; }

    // Runs the tool with its standard streams on this console; its exit status.
    DWORD run(const std::string& arguments) const {
        // CreateProcessW may write into the command line, so it has to be a modifiable string.
        // Only the tool's path is quoted here; callers quote their own arguments where needed.
        std::wstring line = L"\"" + QString::fromUtf8(TCODER_CLI_PATH).toStdWString() + L"\" " +
                            QString::fromStdString(arguments).toStdWString();
        STARTUPINFOW start{};
        start.cb = sizeof(start);
        // Without this flag Windows ignores the three handles set below.
        start.dwFlags = STARTF_USESTDHANDLES;
        start.hStdInput = keys_;
        start.hStdOutput = screen_;
        start.hStdError = screen_;
        PROCESS_INFORMATION process{};
        if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                              &start, &process))
            return DWORD(-1);
        ::WaitForSingleObject(process.hProcess, INFINITE);
        DWORD status = DWORD(-1);
        ::GetExitCodeProcess(process.hProcess, &status);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
        return status;
    }

    // What the screen shows, one line a row, without the spaces that fill a row.
    std::vector<std::string> lines() const {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        std::vector<std::string> rows;
        if (!::GetConsoleScreenBufferInfo(screen_, &info))
            return rows;
        const SHORT width = info.dwSize.X;
        std::wstring row(static_cast<std::size_t>(width), L' ');
        // The cursor stands where the output ended, so its row is the last one to read.
        for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
            // The wide call returns UTF-16 characters, so what is read back does not pass through
            // the code page under test.
            DWORD read = 0;
            ::ReadConsoleOutputCharacterW(screen_, row.data(), DWORD(width), COORD{0, y}, &read);
            rows.push_back(QString::fromWCharArray(row.data(), int(read)).trimmed().toStdString());
        }
        return rows;
    }

private:
    static constexpr DWORD Standard[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};

    void restoreStandardHandles() const {
        for (std::size_t i = 0; i < std::size(Standard); ++i)
            ::SetStdHandle(Standard[i], standard_[i]);
    }

    // Member initializers run before the constructor's body, so these are the handles from before
    // AllocConsole. Their order must match Standard, since restoreStandardHandles pairs the two by
    // index.
    const HANDLE standard_[3] = {::GetStdHandle(STD_INPUT_HANDLE),
                                 ::GetStdHandle(STD_OUTPUT_HANDLE),
                                 ::GetStdHandle(STD_ERROR_HANDLE)};
    bool made_ = false;
    HANDLE screen_ = INVALID_HANDLE_VALUE;
    HANDLE keys_ = INVALID_HANDLE_VALUE;
};

class Console : public ::testing::TestWithParam<CodePages> {};

// Both runs write to the same screen, one below the other, and it is read once after them.
TEST_P(Console, ShowsTheTextAndLeavesTheCodePages) {
    const CodePages pages = GetParam();
    TempFolder dir;
    const std::string table = dir.put("таблица.prs", TableBytes(1, 2, {{1, 2, 1}}));
    OwnConsole console(pages);
    ASSERT_TRUE(console.made());

    EXPECT_EQ(console.run("encode \"" + table + "\""), DWORD(ExitCoded));
    EXPECT_EQ(console.run("encode нет.prs"), DWORD(ExitFileOrRunFailure));

    const std::vector<std::string> shown = console.lines();
    std::string screen;
    for (const std::string& row : shown)
        screen += row + '\n';
    // A line has to equal a whole row, so garbled or wrapped text does not count as shown.
    for (const std::string& line :
         {std::string("Результирующая таблица для T-триггера"), std::string("Состояние 1: 1"),
          std::string("Состояние 2: 0"), std::string("нет.prs: Ошибка открытия файла")})
        EXPECT_TRUE(std::find(shown.begin(), shown.end(), line) != shown.end())
            << "no line \"" << line << "\" on the screen:\n"
            << screen;
    // The code pages belong to the console, which is still open here, so a change the tool failed
    // to undo would show.
    EXPECT_EQ(::GetConsoleCP(), pages.input);
    EXPECT_EQ(::GetConsoleOutputCP(), pages.output);
}

// Code pages 850 and 1252 have no Cyrillic letters, so the Western row passes only if the text
// bypasses them. 65001 is UTF-8.
INSTANTIATE_TEST_SUITE_P(CodePagesOfTheUser, Console,
                         ::testing::Values(CodePages{"Russian", 866, 866},
                                           CodePages{"Western", 850, 1252},
                                           CodePages{"Utf8", 65001, 65001}),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace tcoder::cli::test
