// File names compared as Wine compares them on a case-insensitive lookup:
// UTF-8 decoded and each character taken by its simple Unicode case folding.
#ifndef HOTFIX_WINE_FOLD_H
#define HOTFIX_WINE_FOLD_H

#include <stddef.h>
#include <stdint.h>

// Returns the simple case folding of code point `c` (one code point, so
// "ß" stays itself and "İ" does not become "i"); `c` itself when it has none.
uint32_t fold_code_point(uint32_t c);

// Returns whether names `a` (`a_length` bytes) and `b` (`b_length` bytes)
// are equal with each character folded. A byte that does not start a valid
// UTF-8 sequence stands for itself: it equals only the same byte, never a
// character. Never fails.
bool equal_folded(const char *a, size_t a_length, const char *b, size_t b_length);

#endif
