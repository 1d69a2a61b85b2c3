// Which bytes show as themselves on a POSIX terminal. The tool's text there
// is UTF-8 (registry text is converted to it, and paths are shown as the
// file system holds them), so the C1 controls are the code points U+0080 to
// U+009F.
#include "common/console.h"

bool scan_console_character(const char *text, size_t *length)
{
    return scan_utf8_character(text, length);
}
