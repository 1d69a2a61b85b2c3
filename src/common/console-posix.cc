// Which bytes show as themselves on a POSIX terminal. The tool's text there
// is UTF-8 (registry text is converted to it, and paths are shown as the
// file system holds them), so the C1 controls are the code points U+0080 to
// U+009F. A byte that is not part of well-formed UTF-8 is escaped as well: a
// terminal that is not in UTF-8 mode would take 0x9b alone as CSI.
#include "common/console.h"

#include <stdint.h>

namespace {

bool is_continuation(unsigned char c) { return (c & 0xc0) == 0x80; }

}  // namespace

bool scan_console_character(const char *text, size_t *length)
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
