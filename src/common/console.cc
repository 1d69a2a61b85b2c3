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

void fail_out_of_memory(const char *message)
{
    print_line(message);
    exit(-1);
}
