// Fuzz target for the answer reader: the input is standard input, read
// answer after answer. Each answer must be what the rule gives: the first
// character after white space decides, 'y' or 'Y' is yes, the rest of its
// line is thrown away, and the end of input is no.
#include <ctype.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "front/dialogue.h"

namespace {

// More questions than the run asks, so the end of input is reached too.
const int max_questions = 64;

// The answer the rule gives at `*pos`, moving `*pos` past it.
bool expected_answer(const uint8_t *data, size_t size, size_t *pos)
{
    size_t p = *pos;
    while (p < size && isspace(data[p]))
        p++;
    if (p == size) {
        *pos = p;
        return false;
    }
    int c = data[p++];
    while (p < size && data[p++] != '\n')
        ;
    *pos = p;
    return c == 'y' || c == 'Y';
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    if (!freopen("/dev/null", "w", stdout))
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // fmemopen refuses an empty buffer; an empty file is the same input.
    FILE *in = size ? fmemopen((void *)data, size, "rb") : fopen("/dev/null", "rb");
    if (!in)
        abort();
    size_t pos = 0;
    for (int i = 0; i < max_questions; i++)
        if (ask_yes_no(in) != expected_answer(data, size, &pos))
            abort();
    fclose(in);
    return 0;
}
