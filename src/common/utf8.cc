// UTF-8 decoded by the rules of RFC 3629: no overlong forms, no
// surrogates, nothing past U+10FFFF.
#include "common/utf8.h"

size_t decode_utf8(const unsigned char *s, size_t n, uint32_t *c)
{
    if (s[0] < 0x80) {
        *c = s[0];
        return 1;
    }
    // The lead byte gives the length and the smallest code point that may
    // use it; anything smaller is an overlong form.
    size_t length;
    uint32_t value, least;
    if ((s[0] & 0xe0) == 0xc0) {
        length = 2, value = s[0] & 0x1f, least = 0x80;
    } else if ((s[0] & 0xf0) == 0xe0) {
        length = 3, value = s[0] & 0x0f, least = 0x800;
    } else if ((s[0] & 0xf8) == 0xf0) {
        length = 4, value = s[0] & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (length > n)
        return 0;
    for (size_t i = 1; i < length; i++) {
        if ((s[i] & 0xc0) != 0x80)
            return 0;
        value = value << 6 | (s[i] & 0x3f);
    }
    if (value < least || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
        return 0;
    *c = value;
    return length;
}
