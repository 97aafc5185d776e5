#include "TargetFile.h"

#include "WindowsPath.h"

#include <QRandomGenerator>
#include <QString>

#include <windows.h>

#include <aclapi.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

namespace tcoder::detail {

using windows::ApiPath;

namespace {

// A handle that closes itself.
class Handle {
public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    ~Handle() { close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            close();
            h_ = std::exchange(other.h_, INVALID_HANDLE_VALUE);
        }
        return *this;
    }

    HANDLE get() const { return h_; }
    bool isOpen() const { return h_ != INVALID_HANDLE_VALUE; }
    bool close() {
        if (!isOpen())
            return true;
        const bool ok = ::CloseHandle(h_) != 0;
        h_ = INVALID_HANDLE_VALUE;
        return ok;
    }

private:
    HANDLE h_;
};

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens only to ask what the file is: no access to its contents, a folder too.
HANDLE OpenToQuery(const std::wstring& path) {
    return ::CreateFileW(path.c_str(), 0, ShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

FileId IdOf(const BY_HANDLE_FILE_INFORMATION& info) {
    return FileId{info.dwVolumeSerialNumber,
                  (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

// The name a handle's file has once every symlink is followed, or none.
std::optional<std::wstring> FinalPath(HANDLE h) {
    std::wstring path(512, L'\0');
    for (int attempt = 0; attempt < 4; ++attempt) {
        const DWORD n = ::GetFinalPathNameByHandleW(h, path.data(), static_cast<DWORD>(path.size()),
                                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0)
            return std::nullopt;
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(n + 1);
    }
    return std::nullopt;
}

bool WriteAll(HANDLE h, const QByteArray& bytes) {
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<qsizetype>(left, 1 << 30));
        DWORD written = 0;
        if (!::WriteFile(h, p, chunk, &written, nullptr) || written == 0)
            return false;
        p += written;
        left -= written;
    }
    return true;
}

// Whether the file goes when its last handle closes, as it does if the process is killed.
bool DeleteOnClose(HANDLE h, bool yes) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = yes ? TRUE : FALSE;
    return ::SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition) !=
           0;
}

// What a user may set on a file by hand and ReplaceFileW carries over, given to the new file
// beforehand as well: Wine's ReplaceFileW keeps the new file's. Best effort: ReplaceFileW
// does it on Windows itself.
void TakeOver(const std::wstring& earlier, HANDLE replacement,
              const std::wstring& replacementName) {
    PSECURITY_DESCRIPTOR sd = nullptr;
    PACL dacl = nullptr;
    if (::GetNamedSecurityInfoW(earlier.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                nullptr, &dacl, nullptr, &sd) == ERROR_SUCCESS) {
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        const bool isProtected = ::GetSecurityDescriptorControl(sd, &control, &revision) &&
                                 (control & SE_DACL_PROTECTED);
        ::SetSecurityInfo(replacement, SE_FILE_OBJECT,
                          DACL_SECURITY_INFORMATION |
                              (isProtected ? PROTECTED_DACL_SECURITY_INFORMATION
                                           : UNPROTECTED_DACL_SECURITY_INFORMATION),
                          nullptr, nullptr, dacl, nullptr);
        ::LocalFree(sd);
    }
    constexpr DWORD Carried = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                              FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const DWORD attributes = ::GetFileAttributesW(earlier.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & Carried))
        ::SetFileAttributesW(replacementName.c_str(), attributes & Carried);
}

std::wstring TempName() {
    return L".tcoder-" + std::to_wstring(QRandomGenerator::global()->generate64());
}

} // namespace

struct TargetFile::State {
    FsPath path;
    TargetKind kind = TargetKind::Unreachable;
    std::wstring file; // where the bytes go: the real file behind symlinks, or the new name
    BY_HANDLE_FILE_INFORMATION info{}; // of an existing file
    std::optional<FileId> folder;      // of a new file
};

TargetFile::TargetFile(const FsPath& path) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.path = path;
    if (windows::IsDevicePath(path)) {
        s.kind = windows::IsNullDevice(path) ? TargetKind::Stream : TargetKind::Other;
        return;
    }
    s.file = ApiPath(path);
    if (path.filename().empty())
        return;
    Handle h(OpenToQuery(s.file));
    if (!h.isOpen()) {
        if (::GetLastError() != ERROR_FILE_NOT_FOUND)
            return; // no such folder, no access
        // A new file: its folder must be one.
        Handle folder(
            OpenToQuery(ApiPath(path.parent_path().empty() ? FsPath(L".") : path.parent_path())));
        BY_HANDLE_FILE_INFORMATION info{};
        if (folder.isOpen() && ::GetFileInformationByHandle(folder.get(), &info) &&
            (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            s.kind = TargetKind::New;
            s.folder = IdOf(info);
        }
        return;
    }
    if (::GetFileType(h.get()) != FILE_TYPE_DISK ||
        !::GetFileInformationByHandle(h.get(), &s.info) ||
        (s.info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        s.kind = TargetKind::Other;
        return;
    }
    s.kind = TargetKind::Regular;
    // The file itself is replaced, not the symlinks that lead to it.
    if (const std::optional<std::wstring> real = FinalPath(h.get()))
        s.file = *real;
}

TargetFile::~TargetFile() = default;

TargetKind TargetFile::kind() const {
    return state_->kind;
}

WriteTargetKey TargetFile::key() const {
    const State& s = *state_;
    switch (s.kind) {
    case TargetKind::New:
        // Windows compares names without regard to case.
        return {WriteTargetKey::Kind::New, *s.folder,
                QString::fromStdWString(s.path.filename().native()).toLower().toStdString()};
    case TargetKind::Regular:
    case TargetKind::Other:
        if (s.info.nFileIndexHigh != 0 || s.info.nFileIndexLow != 0)
            return {WriteTargetKey::Kind::Existing, IdOf(s.info), {}};
        break;
    case TargetKind::Stream:
    case TargetKind::Descriptor:
    case TargetKind::Unreachable:
        break;
    }
    return {WriteTargetKey::Kind::Unresolved, {}, windows::Utf8(s.path.native())};
}

bool TargetFile::mayReplace() const {
    const State& s = *state_;
    // A read-only file stays as it is; so does one that cannot be opened for writing (an ACL
    // that denies it, a program that holds it open without sharing).
    if (s.info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
        return false;
    Handle probe(::CreateFileW(s.file.c_str(), GENERIC_WRITE, ShareAll, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    return probe.isOpen();
}

WriteOutcome TargetFile::writeNewFile(const QByteArray& bytes) {
    const State& s = *state_;
    const bool replacing = s.kind == TargetKind::Regular;
    // Beside the target, so that the move stays on one volume.
    const FsPath folder = FsPath(s.file).parent_path();
    std::wstring temp;
    Handle h;
    for (int attempt = 0; attempt < 100 && !h.isOpen(); ++attempt) {
        temp = (folder / TempName()).native();
        h = Handle(::CreateFileW(temp.c_str(), GENERIC_WRITE | DELETE | WRITE_DAC, 0, nullptr,
                                 CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!h.isOpen() && ::GetLastError() != ERROR_FILE_EXISTS)
            return WriteOutcome::CannotCreate;
    }
    if (!h.isOpen())
        return WriteOutcome::CannotCreate;
    // Until it is complete the file goes with its handle, even when the process is killed.
    const bool vanishes = DeleteOnClose(h.get(), true);
    if (replacing)
        TakeOver(s.file, h.get(), temp);
    bool ok = WriteAll(h.get(), bytes) && ::FlushFileBuffers(h.get());
    ok = ok && (!vanishes || DeleteOnClose(h.get(), false));
    ok = h.close() && ok;
    if (ok && replacing)
        // Keeps the earlier file's ACL, attributes and streams.
        ok = ::ReplaceFileW(s.file.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                            nullptr, nullptr) != 0;
    else if (ok)
        ok = ::MoveFileExW(temp.c_str(), s.file.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!ok)
        ::DeleteFileW(temp.c_str());
    return ok ? WriteOutcome::Written : WriteOutcome::CannotWrite;
}

// NUL takes every byte and never blocks; no other device is opened.
WriteOutcome TargetFile::writeInto(const QByteArray& bytes) {
    Handle h(::CreateFileW(L"NUL", GENERIC_WRITE, ShareAll, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.isOpen())
        return WriteOutcome::CannotCreate;
    return WriteAll(h.get(), bytes) && h.close() ? WriteOutcome::Written
                                                 : WriteOutcome::CannotWrite;
}

// Windows has no names for a process's descriptors; nothing resolves to one.
WriteOutcome TargetFile::writeThrough(const QByteArray&) {
    return WriteOutcome::CannotCreate;
}

} // namespace tcoder::detail
