// The parts of a file's protection that a replaced file keeps, as each system has them, set
// as a user would set them by hand: the mode bits and the ACL (POSIX), the attributes and
// the ACL (Windows).
#pragma once

#include "NonRegularFiles.h"

#include <QByteArray>
#include <QString>

#include <filesystem>
#include <vector>
#ifdef _WIN32
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>
#else
#include "Attributes.h"

#include <pwd.h>
#include <sys/stat.h>
#endif

namespace tcoder::test {

// POSIX: the mode bits. Windows: the attributes hidden and system.
using Permissions = unsigned long;

#ifndef _WIN32
// The user and group nobody, who stands for another user.
inline uid_t NobodyUid() {
    const passwd* pw = ::getpwnam("nobody");
    return pw ? pw->pw_uid : 65534;
}

inline gid_t NobodyGid() {
    const passwd* pw = ::getpwnam("nobody");
    return pw ? pw->pw_gid : 65534;
}
#endif

#ifdef _WIN32
inline constexpr DWORD UserAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

inline std::vector<Permissions> PermissionsToKeep() {
    return {0, FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM};
}

inline bool SetPermissions(const std::filesystem::path& path, Permissions p) {
    return ::SetFileAttributesW(path.c_str(), p == 0 ? FILE_ATTRIBUTE_NORMAL : p) != 0;
}

inline Permissions PermissionsOf(const std::filesystem::path& path) {
    const DWORD a = ::GetFileAttributesW(path.c_str());
    return a == INVALID_FILE_ATTRIBUTES ? ~Permissions{0} : (a & UserAttributes);
}

inline bool ShareWithAnotherUser(const std::filesystem::path& path) {
    PSECURITY_DESCRIPTOR sd = nullptr;
    // Everyone may read and write, the owner's group only read; inherited entries dropped.
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(
            L"D:P(A;;FRFW;;;WD)(A;;FR;;;BU)(A;;FA;;;OW)", SDDL_REVISION_1, &sd, nullptr))
        return false;
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    const bool ok =
        ::GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted) &&
        ::SetNamedSecurityInfoW(const_cast<LPWSTR>(path.c_str()), SE_FILE_OBJECT,
                                DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                nullptr, nullptr, dacl, nullptr) == ERROR_SUCCESS &&
        ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN);
    ::LocalFree(sd);
    return ok;
}

inline QByteArray ProtectionOf(const std::filesystem::path& path) {
    QByteArray out;
    PSECURITY_DESCRIPTOR sd = nullptr;
    PACL dacl = nullptr;
    LPWSTR text = nullptr;
    if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                nullptr, &dacl, nullptr, &sd) == ERROR_SUCCESS &&
        ::ConvertSecurityDescriptorToStringSecurityDescriptorW(
            sd, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr))
        out = QString::fromWCharArray(text).toUtf8();
    else
        out = "<no ACL>";
    if (text)
        ::LocalFree(text);
    if (sd)
        ::LocalFree(sd);
    return out + " attributes " + QByteArray::number(PermissionsOf(path), 16);
}
#else
inline std::vector<Permissions> PermissionsToKeep() {
    // The set-ID bits show that the mode is set after the owner. Read-only modes need root
    // (see ReadOnlyFileStaysForAnOrdinaryUser).
    std::vector<Permissions> modes{0600, 0640, 0604, 0660, 0755, 04755, 02750};
    if (IsRoot())
        modes.insert(modes.end(), {0444, 0400, 0});
    return modes;
}

inline bool SetPermissions(const std::filesystem::path& path, Permissions p) {
    return ::chmod(path.c_str(), static_cast<mode_t>(p)) == 0;
}

inline Permissions PermissionsOf(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : ~Permissions{0};
}

inline bool ShareWithAnotherUser(const std::filesystem::path& path) {
    return ::chmod(path.c_str(), 0600) == 0 &&
           SetAttribute(path, "system.posix_acl_access",
                        OwnerAndUserMayReadAndWrite(static_cast<uint32_t>(NobodyUid()))) &&
           SetAttribute(path, "user.origin", "lab 3");
}

inline QByteArray ProtectionOf(const std::filesystem::path& path) {
    return "ACL " + AttributeOf(path, "system.posix_acl_access").toHex() + " origin " +
           AttributeOf(path, "user.origin") + " mode " +
           QByteArray::number(static_cast<qulonglong>(PermissionsOf(path)), 8);
}
#endif

} // namespace tcoder::test
