// Ends a test run that would read the prefixes make-wine-prefix.sh builds
// when they are not there (Wine is not installed, so it could not make
// them): the run stops with status 77, which CTest reports as skipped,
// instead of failing on files that were never written. Linked into the
// programs whose WineFixture tests read WINE_FIXTURE_DIR.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef WINE_FIXTURE_DIR
#error "WINE_FIXTURE_DIR must name the folder make-wine-prefix.sh fills"
#endif

namespace {

// The suite whose tests read the Wine-made prefixes.
const char fixture_suite[] = "WineFixture";

// The exit status that SKIP_RETURN_CODE names in tests/CMakeLists.txt.
const int skipped_status = 77;

// Returns true when make-wine-prefix.sh has finished both prefixes.
bool check_prefixes_made()
{
    struct stat st;
    return stat(WINE_FIXTURE_DIR "/ready", &st) == 0;
}

// Returns true when a test of the fixture suite is among those chosen to run.
bool check_fixture_wanted()
{
    const testing::UnitTest *unit = testing::UnitTest::GetInstance();
    for (int i = 0; i < unit->total_test_suite_count(); i++) {
        const testing::TestSuite *suite = unit->GetTestSuite(i);
        if (strcmp(suite->name(), fixture_suite) == 0 && suite->should_run())
            return true;
    }
    return false;
}

// Runs after the filter has chosen the tests and before the first starts.
struct fixture_gate : testing::Environment {
    void SetUp() override
    {
        if (!check_fixture_wanted() || check_prefixes_made())
            return;
        printf("The Wine-made prefixes in %s are missing: the %s tests are skipped.\n"
               "tests/locate/make-wine-prefix.sh makes them when Wine is installed; "
               "--gtest_filter=-%s.* runs the other tests.\n",
               WINE_FIXTURE_DIR, fixture_suite, fixture_suite);
        fflush(stdout);
        _exit(skipped_status);
    }
};

testing::Environment *const gate = testing::AddGlobalTestEnvironment(new fixture_gate);

}  // namespace
