// Feeds arbitrary bytes to the TGA memory reader.
#include "fuzz/ImageReaderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzImageReader(data, size, IMAGE_TYPE_TGA);
}
