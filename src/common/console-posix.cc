// Console output on POSIX hosts. A terminal shows the bytes the tool
// writes, which are UTF-8 (registry text is converted to it, and paths are
// shown as the file system holds them), so the C1 controls are the code
// points U+0080 to U+009F.
#include "common/console.h"

#include <stdio.h>

void write_output(const char *bytes, size_t length)
{
    fwrite(bytes, 1, length, stdout);
}

void flush_output(void)
{
    fflush(stdout);
}

bool scan_console_character(const char *text, size_t *length)
{
    return scan_utf8_character(text, length);
}
