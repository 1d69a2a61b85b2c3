// Ends a test run that would read the prefixes make-wine-prefix.sh builds
// when they are not there (Wine is not installed, so it could not make
// them): the run stops with status 77, which CTest reports as skipped,
// instead of failing on files that were never written. The tests that read
// them are those WINE_MADE_TESTS names, a GoogleTest filter of patterns
// joined by ':' that tests/CMakeLists.txt also hands to CTest.
#include <gtest/gtest.h>

#include <fnmatch.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#if !defined(WINE_FIXTURE_DIR) || !defined(WINE_MADE_TESTS)
#error "WINE_FIXTURE_DIR and WINE_MADE_TESTS must name the prefixes' folder and their tests"
#endif

namespace {

// The exit status that SKIP_RETURN_CODE names in tests/CMakeLists.txt.
const int skipped_status = 77;

// Returns true when make-wine-prefix.sh has finished both prefixes.
bool check_prefixes_made()
{
    struct stat st;
    return stat(WINE_FIXTURE_DIR "/ready", &st) == 0;
}

// Returns true when `name` (suite.test) matches a pattern of WINE_MADE_TESTS.
bool check_wine_made(const std::string &name)
{
    const std::string patterns = WINE_MADE_TESTS;
    size_t from = 0;
    for (;;) {
        size_t colon = patterns.find(':', from);
        std::string pattern = patterns.substr(from, colon == std::string::npos ? colon : colon - from);
        if (fnmatch(pattern.c_str(), name.c_str(), 0) == 0)
            return true;
        if (colon == std::string::npos)
            return false;
        from = colon + 1;
    }
}

// Returns true when a test that reads the prefixes is among those chosen
// to run.
bool check_prefixes_wanted()
{
    const testing::UnitTest *unit = testing::UnitTest::GetInstance();
    for (int i = 0; i < unit->total_test_suite_count(); i++) {
        const testing::TestSuite *suite = unit->GetTestSuite(i);
        for (int j = 0; j < suite->total_test_count(); j++) {
            const testing::TestInfo *test = suite->GetTestInfo(j);
            if (test->should_run() &&
                check_wine_made(std::string(suite->name()) + "." + test->name()))
                return true;
        }
    }
    return false;
}

// Runs after the filter has chosen the tests and before the first starts.
struct fixture_gate : testing::Environment {
    void SetUp() override
    {
        if (!check_prefixes_wanted() || check_prefixes_made())
            return;
        printf("The Wine-made prefixes in %s are missing: the tests %s are skipped.\n"
               "tests/locate/make-wine-prefix.sh makes them when Wine is installed; "
               "--gtest_filter=-%s runs the other tests.\n",
               WINE_FIXTURE_DIR, WINE_MADE_TESTS, WINE_MADE_TESTS);
        fflush(stdout);
        _exit(skipped_status);
    }
};

testing::Environment *const gate = testing::AddGlobalTestEnvironment(new fixture_gate);

}  // namespace
