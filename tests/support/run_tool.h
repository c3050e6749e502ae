// Runs a program of the build as a shell command and keeps its exit status and its output,
// standard error included.
#pragma once
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace test_support {

struct ToolRun {
    int status;        // the exit status, -1 when it did not run or did not exit
    std::string out;   // what it wrote, standard output and error together
};

inline ToolRun RunTool(const std::string& program, const std::string& args) {
    const std::string cmd = program + " " + args + " 2>&1";
    ToolRun r{-1, {}};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace test_support
