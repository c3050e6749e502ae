// The editor and file tool's "msg" command (tools/edtool/msg.cpp): a text's marked spans turned into
// a stored message's bytes, and a message's bytes shown as editor text, on the command line.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ui/edtool_path.h"

namespace {

// The tool's "msg" command prints what the routines give, in UTF-8 and hexadecimal.
std::string RunEdtool(const std::string& args) {
    const std::string cmd = std::string(TOLVERN_EDTOOL) + " msg " + args + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[256];
    while (p && fgets(buf, sizeof buf, p)) out += buf;
    if (p) pclose(p);
    return out;
}

TEST(EdtoolMsg, ConvertsAndExpandsOnTheCommandLine) {
    struct Case {
        std::string args;
        std::string output;
    } cases[] = {
        {"convert '«ROLL-DICE(6)»'", "a5 08 06\n"},
        {"convert 'x«SWITCH-USER-AREA(3)»«NO-SUCH-NAME»'", "78 a5 4c 03 3c 4e 4f 2d 53 55 43 48 2d 4e 41 4d 45 3e\n"},
        {"expand 'a5 08 06'", "«ROLL-DICE(6)»\n"},
        {"expand a50806410d", "«ROLL-DICE(6)»A\r\n\n"},
        {"expand zz", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(RunEdtool(c.args), c.output) << c.args;
}

}  // namespace
