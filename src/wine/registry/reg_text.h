// The text of Wine's registry files: lines, key names, value names and
// value data with their escapes, decoded to UTF-16 code units as Wine keeps
// them and handed out as UTF-8. Pure functions over bytes in memory; no
// file is read here.
#ifndef HOTFIX_WINE_REG_TEXT_H
#define HOTFIX_WINE_REG_TEXT_H

#include <stddef.h>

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
