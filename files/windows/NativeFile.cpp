#include "NativeFile.h"

#include "FileIdentity.h"
#include "WindowsPath.h"

#include <QString>

#include <windows.h>

#include <algorithm>
#include <climits>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

namespace tcoder {

namespace windows {

namespace {

std::wstring WithBackslashes(std::wstring path) {
    for (wchar_t& c : path)
        if (c == L'/')
            c = L'\\';
    return path;
}

bool IsAsciiDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// The base of a name as Windows reads it for devices: up to the first dot, less trailing
// spaces, dots and colons ("nul.txt", "NUL .txt" and "COM1:" are devices).
std::wstring DeviceBase(const std::wstring& name) {
    std::wstring base = name.substr(0, name.find(L'.'));
    while (!base.empty() && (base.back() == L' ' || base.back() == L'.' || base.back() == L':'))
        base.pop_back();
    for (wchar_t& c : base)
        if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - L'a' + L'A');
    return base;
}

bool IsReservedName(const std::wstring& name) {
    const std::wstring base = DeviceBase(name);
    if (base == L"CON" || base == L"PRN" || base == L"AUX" || base == L"NUL" || base == L"CONIN$" ||
        base == L"CONOUT$")
        return true;
    if (base.size() == 4 && (base.starts_with(L"COM") || base.starts_with(L"LPT"))) {
        const wchar_t n = base[3];
        return IsAsciiDigit(n) || n == L'\u00B9' || n == L'\u00B2' || n == L'\u00B3';
    }
    return false;
}

bool IsDriveLetter(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

} // namespace

std::wstring ApiPath(const FsPath& path) {
    std::wstring p = WithBackslashes(path.native());
    // Room for a file name of our own in the same folder.
    if (p.size() < MAX_PATH - 40 || p.starts_with(L"\\\\?\\") || p.starts_with(L"\\\\.\\"))
        return p;
    std::error_code ec;
    const std::wstring full =
        WithBackslashes(std::filesystem::absolute(path, ec).lexically_normal().native());
    if (ec)
        return p;
    if (full.starts_with(L"\\\\"))
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

bool IsDevicePath(const FsPath& path) {
    const std::wstring p = WithBackslashes(path.native());
    if (p.starts_with(L"\\\\.\\") || p.starts_with(L"\\??\\"))
        return true;
    std::wstring rest = p;
    if (p.starts_with(L"\\\\?\\")) {
        rest = p.substr(4);
        const bool drive = rest.size() >= 2 && IsDriveLetter(rest[0]) && rest[1] == L':';
        if (!drive && !rest.starts_with(L"UNC\\"))
            return true;
    }
    for (const FsPath& part : FsPath(rest))
        if (IsReservedName(part.native()))
            return true;
    return false;
}

bool IsNullDevice(const FsPath& path) {
    const std::wstring p = WithBackslashes(path.native());
    std::wstring name = FsPath(p).filename().native();
    if (p.starts_with(L"\\\\.\\") || p.starts_with(L"\\\\?\\"))
        name = p.substr(4);
    return DeviceBase(name) == L"NUL";
}

std::string Utf8(const std::wstring& text) {
    return QString::fromStdWString(text).toStdString();
}

std::wstring Utf16(const std::string& utf8) {
    return QString::fromStdString(utf8).toStdWString();
}

} // namespace windows

using windows::ApiPath;
using windows::IdOf;
using windows::IsDevicePath;

FsPath ToFsPath(const QString& path) {
    return FsPath(path.toStdWString());
}

FsPath ArgumentPath(const std::string& argument) {
    return FsPath(windows::Utf16(argument));
}

std::string ArgumentText(const FsPath& path) {
    return windows::Utf8(path.native());
}

std::vector<std::string> CommandLineArguments(int, char**) {
    // The arguments as the system has them, in UTF-16: argv holds them in the ANSI code page,
    // which lacks most of what a name may hold.
    std::vector<std::string> args;
    int count = 0;
    if (LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i)
            args.push_back(windows::Utf8(wide[i]));
        ::LocalFree(wide);
    }
    return args;
}

bool FileHandle::close() {
    if (fd_ < 0)
        return true;
    return ::_close(std::exchange(fd_, -1)) == 0;
}

namespace {

// What an open handle is: a file on disk, and not a folder; the identity when it is.
std::optional<FileId> DiskFileId(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (h == INVALID_HANDLE_VALUE || ::GetFileType(h) != FILE_TYPE_DISK ||
        !::GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    return IdOf(info);
}

} // namespace

FileHandle OpenRegularFile(const FsPath& path) {
    // A device is never opened: a serial port or a console could wait for ever.
    if (IsDevicePath(path))
        return FileHandle();
    HANDLE h = ::CreateFileW(ApiPath(path).c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return FileHandle();
    if (!DiskFileId(h)) {
        ::CloseHandle(h);
        return FileHandle();
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
    if (fd < 0)
        ::CloseHandle(h);
    return FileHandle(fd);
}

long ReadSome(int fd, char* into, std::size_t size) {
    return ::_read(fd, into, static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
}

namespace {

// Set once standard output takes a file's bytes unchanged (BinaryStandardOutput).
bool rawStandardOutput = false;

} // namespace

long WriteSome(int fd, const char* from, std::size_t size) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    DWORD mode = 0;
    const int count = static_cast<int>(std::min<std::size_t>(size, INT_MAX / 2));
    if (handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode) ||
        (fd == 1 && rawStandardOutput))
        // A file or a pipe: the C runtime's text mode writes each LF as CR LF.
        return ::_write(fd, from, static_cast<unsigned>(count));
    // A console shows the bytes through its output code page, which cannot hold every
    // character and which a program should leave as the user set it: the characters go as
    // UTF-16 instead. What is not UTF-8 shows as U+FFFD.
    const int wide = ::MultiByteToWideChar(CP_UTF8, 0, from, count, nullptr, 0);
    if (wide <= 0)
        return -1;
    std::wstring text(static_cast<std::size_t>(wide), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, from, count, text.data(), wide);
    for (std::size_t done = 0; done < text.size();) {
        std::size_t chunk = std::min<std::size_t>(text.size() - done, 8192);
        // Never half a surrogate pair.
        if (chunk > 1 && done + chunk < text.size() && IS_HIGH_SURROGATE(text[done + chunk - 1]))
            --chunk;
        DWORD written = 0;
        if (!::WriteConsoleW(handle, text.data() + done, static_cast<DWORD>(chunk), &written,
                             nullptr) ||
            written == 0)
            return -1;
        done += written;
    }
    return count;
}

void IgnoreFileSizeSignal() {
    // Windows has no file-size limit that kills a process.
}

void PrepareStandardStreams() {
    // A table read from standard input is bytes: no CR LF translation, no end at Ctrl+Z.
    ::_setmode(0, _O_BINARY);
}

std::optional<FileId> StandardInputFileId() {
    return DiskFileId(reinterpret_cast<HANDLE>(::_get_osfhandle(0)));
}

std::optional<FileId> StandardOutputFileId() {
    return DiskFileId(reinterpret_cast<HANDLE>(::_get_osfhandle(1)));
}

void BinaryStandardOutput() {
    ::_setmode(1, _O_BINARY);
    rawStandardOutput = true;
}

} // namespace tcoder
