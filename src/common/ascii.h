// ASCII letters folded to lower case, the one fold of the tool for text
// that is matched regardless of case byte by byte: registry names and
// escapes, launchers' keys, Wine's device names. File names are matched
// by Wine's own table instead (wine/host/fold.h).
#ifndef HOTFIX_COMMON_ASCII_H
#define HOTFIX_COMMON_ASCII_H

#include <stddef.h>

// Returns `u` with an ASCII capital letter made small; any other value,
// a byte beyond ASCII included, stays itself.
inline unsigned fold_ascii(unsigned u)
{
    return u - 'A' < 26u ? u + ('a' - 'A') : u;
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
