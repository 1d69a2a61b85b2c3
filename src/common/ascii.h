// ASCII letters folded to lower case, the one fold of the tool for text
// that is matched regardless of case byte by byte: registry names and
// escapes, launchers' keys, Wine's device names. File names are matched
// by Wine's own table instead (wine/host/fold.h).
#ifndef HOTFIX_COMMON_ASCII_H
#define HOTFIX_COMMON_ASCII_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

// Returns `u` with an ASCII capital letter made small; any other value,
// a byte beyond ASCII included, stays itself. Always inline, also where
// the build asks for small code: a call would cost more than the fold.
[[gnu::always_inline]] inline unsigned fold_ascii(unsigned u)
{
    return u - 'A' < 26u ? u + ('a' - 'A') : u;
}

// Returns the 8 bytes of `w` each folded as fold_ascii folds it: a byte's
// top bit is set in `upper` when its low seven bits are 'A' to 'Z' and its
// own top bit is clear, and 0x80 >> 2 is the case bit. No sum carries
// into the next byte.
[[gnu::always_inline]] inline uint64_t fold_ascii_word(uint64_t w)
{
    const uint64_t ones = 0x0101010101010101u;
    uint64_t low = w & (0x7f * ones);
    uint64_t from_a = low + (0x80 - 'A') * ones;
    uint64_t past_z = low + (0x80 - 'Z' - 1) * ones;
    uint64_t upper = from_a & ~past_z & ~w & (0x80 * ones);
    return w | (upper >> 2);
}

// The word compare below finds the first differing byte as the lowest
// set bit: the first byte in memory is the word's low byte on the hosts
// the tool is built for (x86 and x86-64).
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "count_folded_prefix reads words");

// Returns how many of the first `n` bytes at `text` equal those at
// `lower`, text that is already folded, with ASCII capitals of `text`
// made small; `n` when all do. Eight bytes at a time: the registry scan
// asks it at every key line.
inline size_t count_folded_prefix(const char *text, const char *lower, size_t n)
{
    size_t i = 0;
    for (; n - i >= 8; i += 8) {
        uint64_t a, b;
        memcpy(&a, text + i, 8);
        memcpy(&b, lower + i, 8);
        uint64_t diff = fold_ascii_word(a) ^ b;
        if (diff)
            return i + (size_t)__builtin_ctzll(diff) / 8;
    }
    while (i < n && fold_ascii((unsigned char)text[i]) == (unsigned char)lower[i])
        i++;
    return i;
}

// Returns whether the `n` bytes at `a` and at `b` are equal with ASCII
// letters folded. Never fails.
inline bool match_ascii_folded(const char *a, const char *b, size_t n)
{
    for (size_t i = 0; i < n; i++)
        if (fold_ascii((unsigned char)a[i]) != fold_ascii((unsigned char)b[i]))
            return false;
    return true;
}

#endif
