// Console output helpers, and the UTF-8 rule of which text shows as itself.
#include "common/console.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

void print_text(const char *text)
{
    fputs(text, stdout);
    fflush(stdout);
}

void print_line(const char *text)
{
    fputs(text, stdout);
    fputc('\n', stdout);
    fflush(stdout);
}

void print_escaped(const char *text)
{
    while (*text) {
        size_t length;
        if (scan_console_character(text, &length)) {
            fwrite(text, 1, length, stdout);
        } else {
            for (size_t i = 0; i < length; i++)
                printf("\\x%02x", (unsigned char)text[i]);
        }
        text += length;
    }
    fflush(stdout);
}

namespace {

bool is_continuation(unsigned char c) { return (c & 0xc0) == 0x80; }

}  // namespace

// A byte that is not part of well-formed UTF-8 is escaped too: a terminal
// that is not in UTF-8 mode takes 0x9b alone as CSI.
bool scan_utf8_character(const char *text, size_t *length)
{
    const unsigned char *s = (const unsigned char *)text;
    *length = 1;
    if (s[0] < 0x80)
        return s[0] >= 0x20 && s[0] != 0x7f;

    // The lead byte gives the length and the smallest code point that may
    // use it; anything shorter is an overlong form.
    size_t count;
    uint32_t code, least;
    if (s[0] >= 0xc2 && s[0] <= 0xdf) {
        count = 2, code = s[0] & 0x1f, least = 0x80;
    } else if (s[0] >= 0xe0 && s[0] <= 0xef) {
        count = 3, code = s[0] & 0x0f, least = 0x800;
    } else if (s[0] >= 0xf0 && s[0] <= 0xf4) {
        count = 4, code = s[0] & 0x07, least = 0x10000;
    } else {
        return false;
    }
    for (size_t i = 1; i < count; i++) {
        if (!is_continuation(s[i]))
            return false;
        code = code << 6 | (s[i] & 0x3f);
    }
    if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return false;
    *length = count;
    return code > 0x9f;
}

void fail_out_of_memory(const char *message)
{
    print_line(message);
    exit(-1);
}
