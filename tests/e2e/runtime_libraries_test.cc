// The shared libraries the built program loads, as its dynamic section
// names them: libc and libyaml, and no C++ runtime. A function's static
// set up at run time, a throw or a typeid in the program's own code would
// each pull in libstdc++ (and with it libgcc_s): a megabyte more to map
// and relocate before the first line, and the demangler and the exception
// runtime in the static download.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"

namespace {

// Returns the NEEDED entries of `binary`'s dynamic section, from readelf;
// fails the test when readelf does not answer.
std::vector<std::string> read_needed(const std::string &binary)
{
    program_start start;
    start.argv = { "readelf", "--dynamic", "--wide", binary };
    run_result r = run_program(start, "", 30);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> needed;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        size_t open = line.find("(NEEDED)");
        size_t from = line.find('[', open), to = line.find(']', from);
        if (open != std::string::npos && from != std::string::npos && to != std::string::npos)
            needed.push_back(line.substr(from + 1, to - from - 1));
    }
    return needed;
}

TEST(ProgramLibraries, NoCxxRuntime)
{
    std::vector<std::string> needed = read_needed(HOTFIX_BINARY);
    // A program that names no library at all would be a failed read.
    bool has_libc = false;
    for (const std::string &name : needed) {
        SCOPED_TRACE(name);
        has_libc = has_libc || name.rfind("libc.so", 0) == 0;
        EXPECT_NE(name.rfind("libstdc++", 0), 0u);
        EXPECT_NE(name.rfind("libgcc_s", 0), 0u);
    }
    EXPECT_TRUE(has_libc);
}

}  // namespace
