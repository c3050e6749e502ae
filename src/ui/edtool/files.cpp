#include <cstdio>

#include "ui/edtool/edtool.h"

namespace edtool {

int Lines(int, char**) {
    fputs("edtool: not built yet\n", stderr);
    return 1;
}

int Write(int, char**) {
    fputs("edtool: not built yet\n", stderr);
    return 1;
}

int List(int, char**) {
    fputs("edtool: not built yet\n", stderr);
    return 1;
}

}  // namespace edtool
