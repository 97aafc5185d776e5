// The KISS2 fuzz target's entry, for libFuzzer and for the corpus replay.
#include "Kiss2Fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tcoder::cli::FuzzKiss2(data, size);
    return 0;
}
