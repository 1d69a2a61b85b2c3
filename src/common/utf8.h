// The one UTF-8 decoder of the tool, for the console's escaping and for
// the names and registry text that the Wine layer reads.
#ifndef HOTFIX_COMMON_UTF8_H
#define HOTFIX_COMMON_UTF8_H

#include <stddef.h>
#include <stdint.h>

// Returns the length of the well-formed UTF-8 sequence at `s` (of `n` > 0
// bytes) and stores its code point in *c; returns 0 when there is none: a
// stray or missing continuation byte, an overlong form, a surrogate or a
// code point beyond U+10FFFF.
size_t decode_utf8(const unsigned char *s, size_t n, uint32_t *c);

#endif
