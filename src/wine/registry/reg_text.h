// The text of Wine's registry files: lines, key names, value names and
// value data with their escapes, decoded to UTF-16 code units as Wine keeps
// them and handed out as UTF-8, and what each line makes of the next one.
// Pure functions over bytes in memory; no file is read here: reg_text.cc
// holds the escapes, lines and names, reg_value.cc the value data.
#ifndef HOTFIX_WINE_REG_TEXT_H
#define HOTFIX_WINE_REG_TEXT_H

#include <stddef.h>

#include "common/ascii.h"
#include "wine/status.h"

// Value types, as Windows numbers them: those that decode_value knows by
// their own spelling (hex(N) data may name any other).
enum {
    reg_text_sz = 1,
    reg_text_expand_sz = 2,
    reg_text_binary = 3,
    reg_text_dword = 4,
    reg_text_multi_sz = 7,
};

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

// One line of text: `p` is its first non-blank byte, `end` where its text
// ends (before any CR), `next` the start of the following line.
struct reg_line {
    const char *start, *p, *end, *next;
};

// Splits off the line starting at `p` (a line ends at '\n' or at `limit`).
// Returns false when `p` is at `limit`.
bool read_reg_line(const char *p, const char *limit, reg_line *l);

// Whether `c` is a blank that Wine skips at the start of a line. Inline:
// the pass asks it before every '[' of a file.
inline bool is_reg_blank(int c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

// Whether the text from `p` to `end` starts with `tag`.
bool starts_with(const char *p, const char *end, const char *tag);

// Returns the caller's text (UTF-8, no escapes) as UTF-16 code units in
// storage the caller frees, with *count set; with `path`, separators are
// normalised (no leading, trailing or doubled backslashes). Returns null
// when memory runs out.
unsigned short *decode_caller_text(const char *text, bool path, size_t *count);

// Whether the `n` units at `a` spell `ascii`, regardless of case.
bool match_units(const unsigned short *a, size_t n, const char *ascii);

// How a key line compares with a wanted key path; key_undecided only from
// the quick look, when the full compare must decide.
enum { key_other, key_malformed, key_exact, key_below, key_undecided };

// Compares the key line whose '[' is at `p` (text up to `limit`) with the
// wanted path of `n` units, regardless of case (an empty path is the root).
// Returns key_exact for the key itself, key_below for a well-formed key
// under it, key_other for any other key (its name may be malformed further
// on) and key_malformed when the name ends before its ']'.
int match_key_line(const char *p, const char *limit, const unsigned short *want, size_t n);

// Whether the key line whose '[' is at `p` has a well-formed name.
bool check_key_line(const char *p, const char *limit);

// The wanted path as Wine spells it in a key line, in lower case, in
// storage the caller frees, for a byte-wise first look at key lines. Sets
// *spell to null when the path has units that need other escapes. Returns
// wine_ok, or wine_no_memory when memory runs out.
wine_status spell_key_path(const unsigned short *want, size_t n, char **spell, size_t *len);

// Compares the key line whose '[' is at `p` with the spelling of the
// wanted path, as spell_key_path made it. Returns key_other when the first
// difference settles it, else key_undecided: match_key_line must decide.
int quick_match_key_line(const char *p, const char *limit, const char *spell, size_t len);

// Returns where the data of value line `l` starts, after its name and '=';
// null when the line is malformed or, with `want` given, names another
// value (regardless of case). An empty name and '@' both stand for the
// default value.
const char *find_value_data(const reg_line *l, const unsigned short *want, size_t n);

// Whether line `l` ends in hex data that goes on to the next line: a value
// line, or with `inside` a line that already continues hex data. Wine
// takes the next line as more data whatever it holds, even a key line.
bool continues_hex(const reg_line *l, bool inside);

// Where a line stands, as Wine's loader reads the lines in order: below no
// key or a malformed one, where no value is read; below a well-formed key;
// or going on from hex data above, which makes it more of that value
// whatever it holds.
enum line_state { line_no_values, line_values, line_more_hex };

// Returns the state of the line after `l`, whose own state is `st`. A key
// line (a '[' first, going on from no hex data) starts a key: values are
// read below it when its name is well-formed. The one rule of what a line
// makes of the next, for the pass over a file and for the key's copy.
line_state follow_line(line_state st, const reg_line *l);

// Where decoded bytes go: the first `cap` of them into `out` (which may be
// null with `cap` 0); `len` counts them all, so that len > cap says the
// data did not fit. `high` and `odd` carry a lead surrogate and a lone
// byte of a UTF-16LE unit.
struct reg_sink {
    unsigned char *out;
    size_t cap, len;
    unsigned high;
    int odd;
};

// Returns a sink writing into the `cap` bytes at `out`.
reg_sink make_reg_sink(unsigned char *out, size_t cap);

// Decodes the data of a value (starting at `p` on line `l`; hex data may go
// on over the following lines up to `limit`) into `s`. Returns wine_ok with
// *type set to the value's type, or wine_not_found when the data is
// malformed. Text comes out as UTF-8 with its terminator, as Wine keeps it.
wine_status decode_value(const char *p, reg_line l, const char *limit, reg_sink *s,
                         unsigned long *type);

#endif
