// Ends a test run that would read the prefixes make-wine-prefix.sh builds
// when they are not there.
#include "support/wine_fixture_gate.h"

#include <fnmatch.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

// The exit status that SKIP_RETURN_CODE names in tests/CMakeLists.txt.
const int skipped_status = 77;

// Returns true when make-wine-prefix.sh has finished both prefixes in `dir`.
bool check_prefixes_made(const std::string &dir)
{
    struct stat st;
    return stat((dir + "/ready").c_str(), &st) == 0;
}

// Returns true when `name` (suite.test) matches one of `patterns`.
bool check_wine_made(const std::string &patterns, const std::string &name)
{
    size_t from = 0;
    for (;;) {
        size_t colon = patterns.find(':', from);
        std::string pattern =
            patterns.substr(from, colon == std::string::npos ? colon : colon - from);
        if (fnmatch(pattern.c_str(), name.c_str(), 0) == 0)
            return true;
        if (colon == std::string::npos)
            return false;
        from = colon + 1;
    }
}

// Returns true when a test that `patterns` names is among those chosen to
// run.
bool check_prefixes_wanted(const std::string &patterns)
{
    const testing::UnitTest *unit = testing::UnitTest::GetInstance();
    for (int i = 0; i < unit->total_test_suite_count(); i++) {
        const testing::TestSuite *suite = unit->GetTestSuite(i);
        for (int j = 0; j < suite->total_test_count(); j++) {
            const testing::TestInfo *test = suite->GetTestInfo(j);
            if (test->should_run() &&
                check_wine_made(patterns, std::string(suite->name()) + "." + test->name()))
                return true;
        }
    }
    return false;
}

// Runs after the filter has chosen the tests and before the first starts.
struct fixture_gate : testing::Environment {
    std::string dir, patterns;

    fixture_gate(const char *dir, const char *patterns) : dir(dir), patterns(patterns)
    {
    }

    void SetUp() override
    {
        if (!check_prefixes_wanted(patterns) || check_prefixes_made(dir))
            return;
        printf("The Wine-made prefixes in %s are missing: the tests %s are skipped.\n"
               "tests/locate/make-wine-prefix.sh makes them when Wine is installed; "
               "--gtest_filter=-%s runs the other tests.\n",
               dir.c_str(), patterns.c_str(), patterns.c_str());
        fflush(stdout);
        _exit(skipped_status);
    }
};

}  // namespace

testing::Environment *add_wine_fixture_gate(const char *fixture_dir, const char *wine_made_tests)
{
    return testing::AddGlobalTestEnvironment(new fixture_gate(fixture_dir, wine_made_tests));
}
