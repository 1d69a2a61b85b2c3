// File names compared as Wine compares them on a case-insensitive lookup:
// UTF-8 decoded and each character taken by the uppercase table that Wine
// matches names by, one UTF-16 unit at a time.
#ifndef HOTFIX_WINE_FOLD_H
#define HOTFIX_WINE_FOLD_H

#include <stddef.h>
#include <stdint.h>

// Returns the uppercase of code point `c` by Wine's table (one code point,
// so "ß" stays itself); `c` itself when the table has none, as for every
// code point beyond U+FFFF.
uint32_t upcase_code_point(uint32_t c);

// Returns whether names `a` (`a_length` bytes) and `b` (`b_length` bytes)
// are equal with each character uppercased. A byte that does not start a
// valid UTF-8 sequence stands for itself: it equals only the same byte,
// never a character. Never fails.
bool match_upcased(const char *a, size_t a_length, const char *b, size_t b_length);

#endif
