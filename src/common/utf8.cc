// UTF-8 decoded by the rules of RFC 3629: no overlong forms, no
// surrogates, nothing past U+10FFFF.
#include "common/utf8.h"

namespace {

// Reads the lead byte `b` of a sequence of more than one byte: its length,
// the bits it holds, and the smallest code point that may use that length
// (anything smaller is an overlong form). Returns false for any other byte.
bool read_lead(unsigned char b, size_t *length, uint32_t *value, uint32_t *least)
{
    if ((b & 0xe0) == 0xc0) {
        *length = 2, *value = b & 0x1f, *least = 0x80;
    } else if ((b & 0xf0) == 0xe0) {
        *length = 3, *value = b & 0x0f, *least = 0x800;
    } else if ((b & 0xf8) == 0xf0) {
        *length = 4, *value = b & 0x07, *least = 0x10000;
    } else {
        return false;
    }
    return true;
}

}  // namespace

size_t decode_utf8(const unsigned char *s, size_t n, uint32_t *c)
{
    if (s[0] < 0x80) {
        *c = s[0];
        return 1;
    }
    size_t length;
    uint32_t value, least;
    if (!read_lead(s[0], &length, &value, &least) || length > n)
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

size_t count_cut_utf8_tail(const unsigned char *s, size_t n)
{
    // A sequence is at most four bytes: its lead is at most three back.
    for (size_t back = 1; back <= 3 && back <= n; back++) {
        unsigned char b = s[n - back];
        if ((b & 0xc0) == 0x80)
            continue;
        size_t length;
        uint32_t value, least;
        return read_lead(b, &length, &value, &least) && length > back ? back : 0;
    }
    return 0;
}
