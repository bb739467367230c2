#include "tools/reswriter/ResWriter.h"

#include <cstdio>

int resWriterMain(int, char**) {
    std::printf("Usage: /resWriter -f=ARCHIVE [-a=PROPERTIES]\n");
    return 0;
}
