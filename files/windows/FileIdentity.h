// Which file an open handle's information describes, for both halves of the Windows file
// layer: its volume and its index there.
#pragma once

#include "NativeFile.h"

#include <windows.h>

#include <cstdint>

namespace tcoder::windows {

inline FileId IdOf(const BY_HANDLE_FILE_INFORMATION& info) {
    return FileId{info.dwVolumeSerialNumber,
                  (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

} // namespace tcoder::windows
