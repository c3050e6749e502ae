// edtool's entry point: picks the command from the first argument, or prints the usage.
#include <cstdio>
#include <cstring>

#include "device/io.h"
#include "edtool.h"
#include "ui/toolkit_hooks.h"
#include "vocab/message_text.h"

namespace edtool {

int Usage() {
    fputs("usage: edtool lines FILE\n"
          "       edtool write FILE < LINES\n"
          "       edtool list ROOT DEVPATH [PATTERN...]\n"
          "       edtool msg convert TEXT | msg expand HEX\n"
          "       edtool edit [--kind K] < INPUT\n",
          stderr);
    return 2;
}

}  // namespace edtool

int main(int argc, char** argv) {
    if (argc < 2) return edtool::Usage();
    // The editor's calls up, as the program installs them: the device's buzz and input
    // dispatch, and a stored message's text with its function spans.
    device::InstallToolkitHooks();
    ui::ToolkitUpHooks().ExpandMessage = vocab::ExpandMessageText;
    static const struct {
        const char* name;
        int (*run)(int, char**);
    } commands[] = {{"lines", edtool::Lines}, {"write", edtool::Write}, {"list", edtool::List},
                    {"msg", edtool::Msg},     {"edit", edtool::Edit}};
    for (const auto& c : commands)
        if (strcmp(argv[1], c.name) == 0) return c.run(argc - 2, argv + 2);
    return edtool::Usage();
}
