// Console output helpers, and the UTF-8 rule of which text shows as itself.
#include "common/console.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "common/utf8.h"

void print_text(const char *text)
{
    write_output(text, strlen(text));
    flush_output();
}

void print_line(const char *text)
{
    write_output(text, strlen(text));
    write_output("\n", 1);
    flush_output();
}

void write_escaped(const char *text)
{
    // What shows as itself goes out in runs, one write each: a write per
    // character cost a path of 50 characters some 7,000 instructions.
    const char *run = text;
    while (*text) {
        size_t length;
        if (scan_console_character(text, &length)) {
            text += length;
            continue;
        }
        if (text > run)
            write_output(run, (size_t)(text - run));
        for (size_t i = 0; i < length; i++) {
            char escape[5];
            snprintf(escape, sizeof escape, "\\x%02x", (unsigned char)text[i]);
            write_output(escape, 4);
        }
        text += length;
        run = text;
    }
    if (text > run)
        write_output(run, (size_t)(text - run));
}

void print_escaped(const char *text)
{
    write_escaped(text);
    flush_output();
}

bool is_shown_text(const char *text)
{
    while (*text) {
        size_t length;
        if (!scan_console_character(text, &length))
            return false;
        text += length;
    }
    return true;
}

// A byte that is not part of well-formed UTF-8 is escaped too: a terminal
// that is not in UTF-8 mode takes 0x9b alone as CSI.
bool scan_utf8_character(const char *text, size_t *length)
{
    // Most text is ASCII, whose one byte needs no count of those after it.
    unsigned char first = (unsigned char)text[0];
    if (first < 0x80) {
        *length = 1;
        return is_shown_code_point(first);
    }
    uint32_t c;
    size_t n = decode_utf8((const unsigned char *)text, strnlen(text, 4), &c);
    *length = n ? n : 1;
    return n > 0 && is_shown_code_point(c);
}

bool is_shown_code_point(uint32_t c)
{
    if (c < 0xa0)
        return c >= 0x20 && c != 0x7f && c < 0x80;
    bool bidi = c == 0x061c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) ||
                (c >= 0x2066 && c <= 0x2069);
    return !bidi;
}

void fail_out_of_memory(sentence_id line)
{
    print_sentence(line);
    exit(-1);
}
