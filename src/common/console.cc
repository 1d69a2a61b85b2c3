// Console output helpers.
#include "common/console.h"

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

void fail_out_of_memory(const char *message)
{
    print_line(message);
    exit(-1);
}
