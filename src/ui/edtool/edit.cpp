/*
 * Prints a message to stderr and returns 1, whatever the arguments.
 */
#include <cstdio>

#include "ui/edtool/edtool.h"

namespace edtool {

int Edit(int, char**) {
    fputs("edtool: not built yet\n", stderr);
    return 1;
}

}  // namespace edtool
