// One fuzz input: the bytes of a .prs file, read and then encoded.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tcoder {

// Aborts (so the fuzzer or the replay test reports it) when reading or the run breaks
// its contract; a RunFailure is an ordinary outcome.
void FuzzTableFile(const uint8_t* data, std::size_t size);

} // namespace tcoder
