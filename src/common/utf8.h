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

// Returns how many of the last bytes of the `n` at `s` start a sequence
// that the end cuts short: a lead byte and fewer continuation bytes than
// it calls for. Returns 0 when the text ends on a whole sequence, or on
// bytes that no more bytes could make well formed.
size_t count_cut_utf8_tail(const unsigned char *s, size_t n);

#endif
