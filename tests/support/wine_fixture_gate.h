// A test program whose tests read the prefixes make-wine-prefix.sh builds
// ends with status 77, which CTest reports as skipped, when they are not
// there (Wine is not installed, so it could not make them), instead of
// failing on files that were never written.
#ifndef HOTFIX_TESTS_SUPPORT_WINE_FIXTURE_GATE_H
#define HOTFIX_TESTS_SUPPORT_WINE_FIXTURE_GATE_H

#include <gtest/gtest.h>

// Has the run end so, before its first test, when a test that
// `wine_made_tests` names is to run and `fixture_dir` holds no finished
// prefixes. `wine_made_tests` is a GoogleTest filter of patterns joined by
// ':', the one tests/CMakeLists.txt hands to CTest as WINE_MADE_TESTS.
// Returns the environment GoogleTest now owns.
testing::Environment *add_wine_fixture_gate(const char *fixture_dir, const char *wine_made_tests);

#endif
