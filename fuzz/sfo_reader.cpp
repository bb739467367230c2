// SfoReader over arbitrary file contents: load, walk, seek and touch every
// value byte handed out.
#include <cstdint>

#include "engine/data/SfoReader.h"
#include "fuzz/FuzzFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzzfile::Scratch scratch(data, size);
    if (!scratch.ok()) return 0;
    SfoReader reader;
    if (!reader.load(fuzzfile::path().c_str())) return 0;
    unsigned sum = 0;
    auto touch = [&]() {
        sum += static_cast<unsigned>(reader.valueType());
        const uint8_t* v = reader.value();
        const unsigned n = reader.valueLength();
        if (v) {
            for (unsigned i = 0; i < n; ++i) sum += v[i];
        }
    };
    // Reads the entry that is current right after load, before next moves on.
    touch();
    // The cap bounds the walk even if next keeps succeeding.
    for (int i = 0; i < 4096 && reader.next(); ++i) touch();
    reader.rewind();
    // Tries both ends and one past the last: a count of 3 seeks 0, 1, 2 and 3. With a count of 0,
    // count - 1 wraps to the largest unsigned value.
    for (unsigned i : {0u, 1u, static_cast<unsigned>(reader.count()) - 1, static_cast<unsigned>(reader.count())}) {
        if (reader.seek(i)) touch();
    }
    volatile unsigned sink = sum;
    (void)sink;
    return 0;
}
