// Extended attributes and ACLs of test files, read and written as the kernel holds them, so
// that no ACL library is needed.
#pragma once

#include <QByteArray>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <sys/xattr.h>

namespace tcoder::test {

// An attribute's value; "<none>" when the file has none of that name.
inline QByteArray AttributeOf(const std::filesystem::path& path, const char* name) {
    QByteArray value(4096, '\0');
    const ssize_t n =
        ::getxattr(path.c_str(), name, value.data(), static_cast<size_t>(value.size()));
    if (n < 0)
        return errno == ENODATA ? "<none>" : "<unreadable>";
    return value.left(n);
}

// False with errno ENOTSUP where the file system holds no attributes of that kind.
inline bool SetAttribute(const std::filesystem::path& path, const char* name,
                         const QByteArray& value) {
    return ::setxattr(path.c_str(), name, value.constData(), static_cast<size_t>(value.size()),
                      0) == 0;
}

// An ACL as the kernel stores it in system.posix_acl_access and system.posix_acl_default:
// version 2, then entries of tag, permissions and id, in tag order.
enum AclTag : uint16_t { UserObj = 0x01, User = 0x02, GroupObj = 0x04, Mask = 0x10, Other = 0x20 };
struct AclEntry {
    AclTag tag;
    uint16_t permissions;
    uint32_t id = UINT32_MAX; // the owner's entries name no one
};

inline QByteArray AclBytes(std::initializer_list<AclEntry> entries) {
    QByteArray out;
    const auto put = [&out](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    put(2, 4);
    for (const AclEntry& e : entries) {
        put(e.tag, 2);
        put(e.permissions, 2);
        put(e.id, 4);
    }
    return out;
}

// A 0600 file's ACL that lets the user with uid `other` read and write it too.
inline QByteArray OwnerAndUserMayReadAndWrite(uint32_t other) {
    return AclBytes({{UserObj, 6}, {User, 6, other}, {GroupObj, 0}, {Mask, 6}, {Other, 0}});
}

} // namespace tcoder::test
