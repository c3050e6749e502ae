#include "crt.h"

#include <cstdio>
#include <cstring>

#include "platform/trace.h"

namespace frame {

void AssertFailed(const char* expression, const char* file, int line) {
    const char* base = strrchr(file, '/');
    base = base ? base + 1 : file;
    fprintf(stderr, "assertion failed: %s (%s, line %d)\n", expression, base, line);
    plat::trace("assert", "%s %s %d", expression, base, line);
}

}  // namespace frame
