// The tool started as a child on Windows, and the descriptors the tests hand it.
#include "CliTestSupport.h"
#include "SkipReasons.h"

#include <QLocale>

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <psapi.h>
#include <sys/stat.h>
#include <thread>

namespace tcoder::cli::test {

namespace {

// A handle the child inherits, closed here once the child has it.
class Inherited {
public:
    Inherited() = default;
    // Makes an inheritable duplicate and leaves the original as it was. Without a handle to copy,
    // h_ stays INVALID_HANDLE_VALUE, which is what the child then gets for a closed stream.
    explicit Inherited(HANDLE from) {
        if (from != INVALID_HANDLE_VALUE && from != nullptr)
            ::DuplicateHandle(::GetCurrentProcess(), from, ::GetCurrentProcess(), &h_, 0, TRUE,
                              DUPLICATE_SAME_ACCESS);
    }
    ~Inherited() {
        if (h_ != INVALID_HANDLE_VALUE)
            ::CloseHandle(h_);
    }
    // A copy would close the same handle a second time.
    Inherited(const Inherited&) = delete;
    Inherited& operator=(const Inherited&) = delete;
    HANDLE get() const { return h_; }

private:
    HANDLE h_ = INVALID_HANDLE_VALUE;
};

// For a bad descriptor _get_osfhandle gives -1, the same value as INVALID_HANDLE_VALUE.
HANDLE HandleOf(int fd) {
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

// One word of a command line as CommandLineToArgvW and the C runtime take it apart.
std::wstring Quoted(const std::wstring& word) {
    // An empty word must be quoted too, or it would vanish from the command line and shift the
    // arguments after it.
    if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return word;
    std::wstring q = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : word) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count as escapes just before a quote, so there they are doubled and one more
        // is added for the quote itself: one backslash and a quote become three backslashes and a
        // quote. Before other characters they go out as they came.
        q.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        q.push_back(c);
    }
    // The closing quote follows, so trailing backslashes are doubled, or the last one would escape
    // it.
    q.append(2 * backslashes, L'\\');
    q.push_back(L'"');
    return q;
}

std::wstring Wide(const std::string& utf8) {
    return PathOf(utf8).wstring();
}

// Everything that comes through the pipe until its writers are gone.
void ReadAll(HANDLE h, std::string* sink) {
    // ReadFile fails once the last write end is closed. RunProgram must therefore close its own
    // outWrite and errWrite first, or this loop would wait without end.
    char buf[4096];
    DWORD n = 0;
    while (::ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0)
        sink->append(buf, n);
}

} // namespace

FileHandle OpenToRead(const std::string& path) {
    return FileHandle(::_wopen(Wide(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT));
}

FileHandle OpenToWrite(const std::string& path) {
    return FileHandle(::_wopen(Wide(path).c_str(),
                               _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                               _S_IREAD | _S_IWRITE));
}

FileHandle OpenFolder(const std::string& path) {
    // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS, which is why _wopen is not
    // used here.
    const HANDLE h = ::CreateFileW(Wide(path).c_str(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return FileHandle();
    // On success the descriptor owns the handle and closes it with itself, so the handle is closed
    // directly only when this call fails.
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
    if (fd < 0)
        ::CloseHandle(h);
    return FileHandle(fd);
}

Pipe MakePipe() {
    int fds[2] = {-1, -1};
    if (::_pipe(fds, 1 << 16, _O_BINARY | _O_NOINHERIT) != 0)
        ADD_FAILURE() << "pipe";
    return Pipe{FileHandle(fds[0]), FileHandle(fds[1])};
}

qsizetype WriteSome(int fd, const char* p, qsizetype n) {
    // _write takes an unsigned count and returns an int, so one call is cut to 1 MiB. Callers must
    // go by the returned count: of 3 MiB at most 1048576 bytes are written.
    return ::_write(fd, p, static_cast<unsigned>(std::min<qsizetype>(n, 1 << 20)));
}

bool CanLimitFileSize() {
    return false;
}

ProgramRun RunProgram(const std::vector<std::string>& args, const ProgramSetup& setup) {
    ProgramRun r;
    if (setup.fileSizeLimit >= 0) {
        ADD_FAILURE() << tcoder::test::skip::NoFileSizeLimit;
        return r;
    }
    const std::wstring program = Wide(TCODER_CLI_PATH);
    std::wstring command = Quoted(program);
    for (const std::string& a : args)
        command += L" " + Quoted(Wide(a));

    // Pipes whose ends here are not inherited, and an empty one for standard input.
    HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
    HANDLE inRead = nullptr, inWrite = nullptr;
    if (!::CreatePipe(&outRead, &outWrite, nullptr, 0) ||
        !::CreatePipe(&errRead, &errWrite, nullptr, 0) ||
        !::CreatePipe(&inRead, &inWrite, nullptr, 0)) {
        ADD_FAILURE() << "CreatePipe";
        return r;
    }
    ::CloseHandle(inWrite);
    const auto stream = [](ProgramSetup::Output how, int given, HANDLE captured) {
        switch (how) {
        case ProgramSetup::Output::Captured:
            return captured;
        case ProgramSetup::Output::Given:
            return HandleOf(given);
        case ProgramSetup::Output::Closed:
            break;
        }
        return INVALID_HANDLE_VALUE;
    };
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    PROCESS_INFORMATION child{};
    bool started = false;
    {
        // The inheritable copies live just for this block. Left open, the copies of the write ends
        // would keep ReadAll from seeing the end of the pipes.
        const Inherited in(setup.stdinFd >= 0 ? HandleOf(setup.stdinFd) : inRead);
        const Inherited out(stream(setup.output, setup.stdoutFd, outWrite));
        const Inherited err(stream(setup.error, setup.stderrFd, errWrite));
        startup.hStdInput = in.get();
        startup.hStdOutput = out.get();
        startup.hStdError = err.get();
        // CreateProcessW may write into the command line, so it gets the string's own buffer and
        // not a constant.
        started = ::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE,
                                   CREATE_NO_WINDOW, nullptr, nullptr, &startup, &child) != 0;
    }
    ::CloseHandle(inRead);
    ::CloseHandle(outWrite);
    ::CloseHandle(errWrite);
    if (started) {
        // One thread for each stream, so that the child cannot block on a full error pipe while
        // its output is being read. The threads fill different strings, and the join comes before
        // r is used further.
        std::thread errors(ReadAll, errRead, &r.err);
        ReadAll(outRead, &r.out);
        errors.join();
    }
    ::CloseHandle(outRead);
    ::CloseHandle(errRead);
    if (!started) {
        ADD_FAILURE() << "cannot start " << TCODER_CLI_PATH << ": error " << ::GetLastError();
        return r;
    }
    ::WaitForSingleObject(child.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(child.hProcess, &code);
    // Wine forgets the counters once the process is gone, and gives zeros.
    PROCESS_MEMORY_COUNTERS memory{};
    // The process has ended, but its open handle still lets the counters be read, so this must
    // come before the handle is closed.
    if (::GetProcessMemoryInfo(child.hProcess, &memory, sizeof memory) &&
        memory.PeakWorkingSetSize > 0)
        r.maxResidentKiB = static_cast<long>(memory.PeakWorkingSetSize / 1024);
    ::CloseHandle(child.hThread);
    ::CloseHandle(child.hProcess);
    r.exited = true;
    // Codes above the int range turn negative: 0xC0000005 becomes -1073741819.
    r.status = static_cast<int>(code);
    return r;
}

std::string ProgramDecimalSeparator() {
    return QLocale::system().decimalPoint().toStdString();
}

// Gives the text as a text-mode stream writes it. A carriage return already there is kept, so the
// input should hold bare line feeds.
std::string ProgramText(const std::string& text) {
    std::string crlf;
    for (const char c : text) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    return crlf;
}

} // namespace tcoder::cli::test
