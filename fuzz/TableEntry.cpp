// The .prs fuzz target's entry, for libFuzzer and for the corpus replay.
#include "TableFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tcoder::FuzzTableFile(data, size);
    return 0;
}
