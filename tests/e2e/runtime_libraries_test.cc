// The shared libraries the built program loads, as its dynamic section
// names them, and the symbols it takes from them: libc and libyaml, and
// nothing of the C++ runtime. A function's static set up at run time, a
// throw or a typeid in the program's own code would each pull in
// libstdc++ (and with it libgcc_s): a megabyte more to map and relocate
// before the first line, and the demangler and the exception runtime in
// the static download.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"

namespace {

// Returns the lines `argv` prints; fails the test when it does not answer.
std::vector<std::string> read_lines(const std::vector<std::string> &argv)
{
    program_start start;
    start.argv = argv;
    run_result r = run_program(start, "", 30);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Returns the NEEDED entries of `binary`'s dynamic section, from readelf.
std::vector<std::string> read_needed(const std::string &binary)
{
    std::vector<std::string> needed;
    for (const std::string &line : read_lines({ "readelf", "--dynamic", "--wide", binary })) {
        size_t open = line.find("(NEEDED)");
        size_t from = line.find('[', open), to = line.find(']', from);
        if (open != std::string::npos && from != std::string::npos && to != std::string::npos)
            needed.push_back(line.substr(from + 1, to - from - 1));
    }
    return needed;
}

TEST(ProgramLibraries, NoCxxRuntime)
{
    // The sanitizers' own runtime links libstdc++ and libgcc_s in: there
    // only what the program asks of them is checked, below.
    if (!HOTFIX_SANITIZED) {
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
    // No symbol the program takes from a shared library is one of the C++
    // runtime's (their versions: CXXABI_, GLIBCXX_, and GCC_ for libgcc_s).
    std::vector<std::string> asked =
        read_lines({ "nm", "--dynamic", "--undefined-only", HOTFIX_BINARY });
    EXPECT_FALSE(asked.empty());
    for (const std::string &symbol : asked) {
        SCOPED_TRACE(symbol);
        EXPECT_EQ(symbol.find("@CXXABI_"), std::string::npos);
        EXPECT_EQ(symbol.find("@GLIBCXX_"), std::string::npos);
        EXPECT_EQ(symbol.find("@GCC_"), std::string::npos);
    }
}

}  // namespace
