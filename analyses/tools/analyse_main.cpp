// vextor4-analyse: the engines of the analyses on a data file (a development aid).
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "analyses/tools/AnalyseTool.h"

int main(int argc, char** argv) {
    // The views point into argv, which outlives them; argv[0], the program name, is left out.
    std::vector<std::string_view> args(argv + 1, argv + argc);
    vx::TAnalyseArgs parsed;
    std::string error;
    if (!vx::ParseAnalyseArgs(args, parsed, error)) {
        std::fprintf(stderr, "vextor4-analyse: %s\n%s", error.c_str(), vx::AnalyseUsage().c_str());
        return 2;
    }
    if (parsed.Help) {
        std::fputs(vx::AnalyseUsage().c_str(), stdout);
        return 0;
    }
    std::string out;
    const int rc = vx::RunAnalyse(parsed, out, error);
    // Printed before rc is looked at, so text gathered ahead of a failure still reaches stdout,
    // while the error itself goes to stderr.
    std::fputs(out.c_str(), stdout);
    if (rc != 0) std::fprintf(stderr, "vextor4-analyse: %s\n", error.c_str());
    return rc;
}
