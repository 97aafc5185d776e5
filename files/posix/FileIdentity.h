// Which file a stat describes, for both halves of the POSIX file layer.
#pragma once

#include "NativeFile.h"

#include <cstdint>
#include <sys/stat.h>

namespace tcoder::posix {

inline FileId IdOf(const struct stat& st) {
    return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

} // namespace tcoder::posix
