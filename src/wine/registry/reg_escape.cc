// Registry text walked as UTF-16 code units, as Wine stores it, so that
// escapes, surrogates and case folding behave as they do in Wine.
#include "wine/registry/reg_escape.h"

#include <stdint.h>

#include "common/utf8.h"

namespace {

// Decodes one UTF-8 sequence at *pp and moves past it; a malformed one
// counts as one byte of U+FFFD.
unsigned take_utf8(const unsigned char **pp, const unsigned char *end)
{
    uint32_t cp;
    size_t n = decode_utf8(*pp, (size_t)(end - *pp), &cp);
    *pp += n ? n : 1;
    return n ? cp : 0xfffd;
}

}  // namespace

int decode_hex_digit(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

long read_reg_unit(reg_reader *r, int stop)
{
    if (r->low) {
        unsigned u = r->low;
        r->low = 0;
        return u;
    }
    if (r->p >= r->end)
        return unit_bad;
    unsigned c = *r->p;
    if (c == '\n' && r->escapes)
        return unit_bad;  // file text never runs past its line
    if (c == (unsigned)stop) {
        r->p++;
        return unit_stop;
    }
    if (c == '\\' && r->escapes) {
        if (r->end - r->p < 2 || r->p[1] == '\n')
            return unit_bad;
        c = r->p[1];
        r->p += 2;
        switch (c) {
        case 'a':
            return '\a';
        case 'b':
            return '\b';
        case 'e':
            return 0x1b;
        case 'f':
            return '\f';
        case 'n':
            return '\n';
        case 'r':
            return '\r';
        case 't':
            return '\t';
        case 'v':
            return '\v';
        case 'x': {
            unsigned v = 0;
            int n = 0;
            while (n < 4 && r->p < r->end && decode_hex_digit(*r->p) >= 0) {
                v = v * 16 + (unsigned)decode_hex_digit(*r->p++);
                n++;
            }
            return n ? (long)v : 'x';
        }
        default:
            if (c >= '0' && c <= '7') {
                unsigned v = c - '0';
                for (int n = 1; n < 3 && r->p < r->end && *r->p >= '0' && *r->p <= '7'; n++)
                    v = v * 8 + (unsigned)(*r->p++ - '0');
                return v;
            }
            if (c < 0x80)
                return c;
            r->p--;  // an escaped non-ASCII character is itself, in UTF-8
            break;
        }
    }
    unsigned cp = take_utf8(&r->p, r->end);
    if (cp >= 0x10000) {
        cp -= 0x10000;
        r->low = 0xdc00 | (cp & 0x3ff);
        return 0xd800 | cp >> 10;
    }
    return cp;
}
