// One fuzz input: the bytes of a KISS2 file, read as the command-line tool reads it and
// then encoded.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tcoder::cli {

// Aborts (so the fuzzer or the replay test reports it) when the reader breaks its contract:
// anything but a machine within the limits or a Kiss2Error at a line. Any other exception
// escapes, and that is reported too.
void FuzzKiss2(const uint8_t* data, std::size_t size);

} // namespace tcoder::cli
