// Why a test cannot run on this system: one text each, so that the scripts' count of skipped
// tests groups every case of one reason together.
#pragma once

namespace tcoder::test::skip {

inline constexpr char NoFileSizeLimit[] = "this system has no file-size limit for a process";
inline constexpr char NoDescriptorNames[] =
    "this system has no names for a process's own descriptors";
inline constexpr char NoSymlinks[] = "this system cannot make symlinks";
inline constexpr char NoOwnerAndGroup[] =
    "this system's files have no owner and group that a test may give";
inline constexpr char NoFuseFat[] = "FAT through FUSE is a Linux file system";
inline constexpr char NoSystemCallStops[] = "this system cannot stop a process at a system call";

} // namespace tcoder::test::skip
