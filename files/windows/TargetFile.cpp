#include "TargetFile.h"

#include "FileIdentity.h"
#include "WindowsPath.h"

#include <QRandomGenerator>
#include <QString>

#include <windows.h>

#include <aclapi.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tcoder::detail {

using windows::ApiPath;
using windows::IdOf;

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

// Whether the file goes when its last handle closes, as it does when the process is killed.
bool DeleteOnClose(HANDLE h, bool yes) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = yes ? TRUE : FALSE;
    return ::SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition) !=
           0;
}

// What a replaced file keeps, given to the new file through its handle before it takes the
// earlier one's place: the ACL (inherited or protected, as it was), the marks a user may set
// by hand and the creation time, as ReplaceFileW would have kept them. Best effort: a
// file system without ACLs (FAT) still gets the new file.
void TakeOver(const std::wstring& earlier, const BY_HANDLE_FILE_INFORMATION& info,
              HANDLE replacement) {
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
    FILE_BASIC_INFO basic{}; // the times left 0 stay as they are
    basic.CreationTime.LowPart = info.ftCreationTime.dwLowDateTime;
    basic.CreationTime.HighPart = static_cast<LONG>(info.ftCreationTime.dwHighDateTime);
    basic.FileAttributes = (info.dwFileAttributes & Carried) != 0 ? info.dwFileAttributes & Carried
                                                                  : FILE_ATTRIBUTE_NORMAL;
    ::SetFileInformationByHandle(replacement, FileBasicInfo, &basic, sizeof basic);
}

// Gives the open file the name target, in place of whatever file has it: one rename, so that
// the target is never missing, and by the handle, so that the file renamed is the one written.
bool RenameOver(HANDLE h, const std::wstring& target) {
    const std::size_t nameBytes = target.size() * sizeof(wchar_t);
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(nameBytes);
    std::memcpy(rename->FileName, target.c_str(), nameBytes + sizeof(wchar_t));
    return ::SetFileInformationByHandle(h, FileRenameInfo, rename,
                                        static_cast<DWORD>(buffer.size())) != 0;
}

// Renames the complete file, pending deletion, over target. The pending deletion would follow
// the file to the target's name: it is taken back right before each try and given back when
// the try fails. A file that some program has open cannot be replaced (another writer looking
// at it, a virus scanner): tried again for a second.
bool PutInPlace(HANDLE h, const std::wstring& target) {
    const ULONGLONG until = ::GetTickCount64() + 1000;
    for (DWORD wait = 1;; wait = std::min<DWORD>(2 * wait, 50)) {
        if (DeleteOnClose(h, false) && RenameOver(h, target))
            return true;
        const DWORD error = ::GetLastError();
        DeleteOnClose(h, true);
        if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) ||
            ::GetTickCount64() > until)
            return false;
        ::Sleep(wait);
    }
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
    std::optional<FileId> written;     // once writeNewFile has put its file in place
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
    state_->written.reset();
    // Beside the target, so that the rename stays on one volume.
    const FsPath folder = FsPath(s.file).parent_path();
    Handle h;
    for (int attempt = 0; attempt < 100 && !h.isOpen(); ++attempt) {
        // The file goes with its last handle from the moment it exists, also when the process
        // is killed: it is made delete-on-close by a handle that closes at once, leaving it
        // pending deletion, and is written through a second one.
        const std::wstring temp = (folder / TempName()).native();
        Handle creator(::CreateFileW(temp.c_str(), DELETE, FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
        if (!creator.isOpen() && ::GetLastError() != ERROR_FILE_EXISTS)
            return WriteOutcome::CannotCreate;
        if (creator.isOpen()) {
            h = Handle(::ReOpenFile(creator.get(), GENERIC_WRITE | DELETE | WRITE_DAC,
                                    FILE_SHARE_DELETE, 0));
            if (!h.isOpen())
                return WriteOutcome::CannotCreate; // the creator takes the file with it
        }
    }
    if (!h.isOpen())
        return WriteOutcome::CannotCreate;
    if (s.kind == TargetKind::Regular)
        TakeOver(s.file, s.info, h.get());
    bool ok =
        WriteAll(h.get(), bytes) && ::FlushFileBuffers(h.get()) && PutInPlace(h.get(), s.file);
    BY_HANDLE_FILE_INFORMATION info{};
    if (ok && ::GetFileInformationByHandle(h.get(), &info))
        state_->written = IdOf(info);
    ok = h.close() && ok;
    return ok ? WriteOutcome::Written : WriteOutcome::CannotWrite;
}

// Windows matches names to files itself (case, short names): the file's identity says all.
std::optional<NotedFile> TargetFile::existing() const {
    const State& s = *state_;
    if (s.kind != TargetKind::Regular || (s.info.nFileIndexHigh == 0 && s.info.nFileIndexLow == 0))
        return std::nullopt;
    return NotedFile{IdOf(s.info), std::nullopt, {}};
}

std::optional<NotedFile> TargetFile::written() const {
    if (!state_->written)
        return std::nullopt;
    return NotedFile{*state_->written, std::nullopt, {}};
}

bool TargetFile::listedByItsName() const {
    return true;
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
