// Value data of every kind as Wine's registry files spell it, and what it
// reads as: one table, run on the text decoder (tests/wine/registry/reg_text_test.cc)
// and on the hive reader over whole files (tests/wine/registry/hive_test.cc).
#ifndef HOTFIX_TESTS_SUPPORT_REG_VALUE_CASES_H
#define HOTFIX_TESTS_SUPPORT_REG_VALUE_CASES_H

#include <string>
#include <vector>

// The value types the cases name: the registry's own numbers, and -1 for
// data that is malformed, which no layer may read as a value.
enum {
    value_malformed = -1,
    value_sz = 1,
    value_expand_sz = 2,
    value_binary = 3,
    value_dword = 4,
    value_multi_sz = 7,
};

struct reg_value_case {
    const char *data;  // what follows '=' in a value line, with any lines below
    long type;         // the value's type, or value_malformed
    std::string bytes;
};

extern const std::vector<reg_value_case> reg_value_cases;

#endif
