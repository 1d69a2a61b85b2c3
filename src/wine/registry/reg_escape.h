// The walk over registry text as UTF-16 code units, with the escapes of
// Wine's registry files, shared by the key and value name code
// (reg_text.cc) and the value data code (reg_value.cc).
#ifndef HOTFIX_WINE_REG_ESCAPE_H
#define HOTFIX_WINE_REG_ESCAPE_H

#include <stddef.h>

#include "common/ascii.h"

// A walk over registry text, yielding UTF-16 code units, with the file's
// escapes when `escapes` is set. `low` holds the second half of a
// surrogate pair still to be given out.
struct reg_reader {
    const unsigned char *p, *end;
    unsigned low;
    bool escapes;
};

// What read_reg_unit gives besides a unit.
enum { unit_stop = -1, unit_bad = -2 };

// Returns the next code unit of `r`; unit_stop at an unescaped `stop` byte
// (consumed; -1 for none), or unit_bad when the text ends first. Escapes
// are read when r->escapes is set; a malformed UTF-8 sequence gives one
// U+FFFD per byte.
long read_reg_unit(reg_reader *r, int stop);

// Returns the value of hex digit `c`, or -1 when it is none.
int decode_hex_digit(int c);

#endif
