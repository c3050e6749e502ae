// build/apptool: the small applications as tests and reviewers drive them (docs/tools.md).
//   apptool SUBCOMMAND ARGS...
#include <cstdio>
#include <cstring>

#include "apptool.h"

namespace {

struct AppToolCommand {
    const char* name;
    int (*run)(int argc, char** argv);   // argv[0] is the sub-command's name
    const char* usage;
};

constexpr AppToolCommand kAppToolCommands[] = {
    {"calc", apps::tool::Calc, "calc KEYS"},
    {"reminders", apps::tool::Reminders, "reminders FILE --at \"YYYY-MM-DD HH:MM:SS\""},
    {"notebooks", apps::tool::Notebooks, "notebooks ROOT AREA"},
};

int AppToolUsage() {
    fprintf(stderr, "usage:\n");
    for (const AppToolCommand& c : kAppToolCommands) fprintf(stderr, "  apptool %s\n", c.usage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return AppToolUsage();
    for (const AppToolCommand& c : kAppToolCommands)
        if (strcmp(argv[1], c.name) == 0) return c.run(argc - 1, argv + 1);
    fprintf(stderr, "apptool: unknown sub-command \"%s\"\n", argv[1]);
    return AppToolUsage();
}
