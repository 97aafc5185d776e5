// Names as the Windows API takes them, and the names it must never open as files.
#pragma once

#include "NativeFile.h"

#include <string>

namespace tcoder::windows {

// The path in UTF-16 with backslashes; a long absolute one with the \\?\ prefix, so that a
// folder deeper than MAX_PATH is reached as any other.
std::wstring ApiPath(const FsPath& path);

// A device rather than a file: a reserved name in any component (CON, PRN, AUX, NUL, COM0-9,
// LPT0-9 and their superscript forms, CONIN$, CONOUT$, with or without an extension), or a
// path in the device namespace (\\.\..., \\?\ other than a drive or UNC path).
bool IsDevicePath(const FsPath& path);

// NUL under any of its names: the one device that takes any write and never blocks.
bool IsNullDevice(const FsPath& path);

std::string Utf8(const std::wstring& text);
std::wstring Utf16(const std::string& utf8);

} // namespace tcoder::windows
