// Lines, key names and value names of Wine's registry files, walked as
// UTF-16 code units with the files' escapes, as Wine stores them, so that
// escapes, surrogates and case folding behave as they do in Wine, and
// compared with the wanted ones as Wine compares them.
#include "wine/registry/reg_text.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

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

bool starts_with(const char *p, const char *end, const char *tag)
{
    size_t n = strlen(tag);
    // The length is compared first, so memcmp never reads past `end`; an empty tag matches
    // anywhere.
    return (size_t)(end - p) >= n && memcmp(p, tag, n) == 0;
}

bool read_reg_line(const char *p, const char *limit, reg_line *l)
{
    // On false `*l` stays as it was. A caller can therefore loop on `next`, which becomes `limit`
    // after a last line without '\n'.
    if (p >= limit)
        return false;
    const char *nl = (const char *)memchr(p, '\n', (size_t)(limit - p));
    const char *end = nl ? nl : limit;
    l->start = p;
    l->next = nl ? nl + 1 : limit;
    // Only one CR goes, and `next` is already set, so trimming never moves the start of the
    // following line.
    if (end > p && end[-1] == '\r')
        end--;
    // A line of blanks alone ends with `p == end`, which callers must test before reading `*p`.
    while (p < end && is_reg_blank((unsigned char)*p))
        p++;
    l->p = p;
    l->end = end;
    return true;
}

unsigned short *decode_caller_text(const char *text, bool path, size_t *count)
{
    size_t len = strlen(text), n = 0;
    // Each byte gives at most one unit; a 4-byte sequence gives two.
    unsigned short *units = (unsigned short *)malloc((len + 1) * sizeof *units);
    if (!units)
        return nullptr;
    reg_reader r = { (const unsigned char *)text, (const unsigned char *)text + len, 0, false };
    // No byte equals a stop of -1, so the loop ends only when the text runs out; malformed bytes
    // come through as U+FFFD.
    for (long u; (u = read_reg_unit(&r, -1)) >= 0;) {
        // With `path`, `\a\\b\` loses its first and third backslash here and its last one below,
        // giving `a\b`.
        if (path && u == '\\' && (n == 0 || units[n - 1] == '\\'))
            continue;
        units[n++] = (unsigned short)u;
    }
    // One test is enough: the loop never stores two backslashes in a row.
    if (path && n && units[n - 1] == '\\')
        n--;
    *count = n;
    return units;
}

bool match_units(const unsigned short *a, size_t n, const char *ascii)
{
    if (strlen(ascii) != n)
        return false;
    for (size_t i = 0; i < n; i++)
        if (fold_ascii(a[i]) != fold_ascii((unsigned char)ascii[i]))
            return false;
    return true;
}

// `i` counts the wanted units matched so far. For the wanted path `a\b`, a name decoding to
// `a\b\c` has i == n at the second separator, so `c` makes it key_below; `a\bc` meets `c` without
// a separator and is key_other.
int match_key_line(const char *p, const char *limit, const unsigned short *want, size_t n)
{
    reg_reader r = { (const unsigned char *)p + 1, (const unsigned char *)limit, 0, true };
    size_t i = 0;
    bool after_sep = true;  // drops leading and doubled separators
    for (;;) {
        long u = read_reg_unit(&r, ']');
        if (u == unit_bad)
            return key_malformed;
        // Trailing separators were skipped without moving `i`, so a name decoding to `a\b\` is
        // still key_exact for `a\b`.
        if (u == unit_stop)
            return i == n ? key_exact : key_other;
        if (u == '\\') {
            if (after_sep)
                continue;
            after_sep = true;
            if (i == n)
                continue;  // below the wanted key, unless only separators follow
        } else {
            if (i == n && after_sep) {
                // Below it, if the rest of the name is well-formed too.
                while ((u = read_reg_unit(&r, ']')) >= 0)
                    ;
                return u == unit_stop ? key_below : key_malformed;
            }
            after_sep = false;
        }
        // Testing `i == n` first keeps `want[i]` within the path.
        if (i == n || fold_ascii((unsigned)u) != fold_ascii(want[i]))
            return key_other;
        i++;
    }
}

bool check_key_line(const char *p, const char *limit)
{
    reg_reader r = { (const unsigned char *)p + 1, (const unsigned char *)limit, 0, true };
    long u;
    // The walk gives unit_bad at '\n', so `limit` may lie beyond this line; an escaped ']' comes
    // back as a unit and does not end the name.
    while ((u = read_reg_unit(&r, ']')) >= 0)
        ;
    return u == unit_stop;
}

wine_status spell_key_path(const unsigned short *want, size_t n, char **spell_out, size_t *len)
{
    *spell_out = nullptr;
    *len = 0;
    for (size_t i = 0; i < n; i++)
        if (want[i] < 0x20 || want[i] > 0x7e)
            return wine_ok;
    // Every unit may need a backslash, hence 2 * n; the extra byte keeps the request above zero
    // for the root. The spelling has no terminator, so `*len` must go with it.
    char *spell = (char *)malloc(2 * n + 1);
    if (!spell)
        return wine_no_memory;
    size_t k = 0;
    for (size_t i = 0; i < n; i++) {
        // The path `a\b[1]` is spelled `a\\b\[1\]`.
        if (want[i] == '\\' || want[i] == '[' || want[i] == ']')
            spell[k++] = '\\';
        spell[k++] = (char)fold_ascii(want[i]);
    }
    *len = k;
    *spell_out = spell;
    return wine_ok;
}

int quick_match_key_line(const char *p, const char *limit, const char *spell, size_t len)
{
    const char *line = p + 1;
    size_t n = (size_t)(limit - line) < len ? (size_t)(limit - line) : len;
    size_t i = count_folded_prefix(line, spell, n);
    const char *q = line + i;
    // A backslash may be an escape, the name may end or go on below the
    // key, and the root has every key below it: the full compare decides.
    if (q == limit || *q == '\\' || *q == '\n' || (i == len && *q == ']') || len == 0)
        return key_undecided;
    // Nor does a difference inside an escape of the spelling, after an odd
    // run of backslashes. spell_key_path escapes every bracket and
    // backslash, so a run that ends before another byte is odd exactly
    // when that byte is a bracket, and one that ends the spelling is even:
    // only a difference on a backslash needs the run counted.
    if (i == len || (spell[i] != '\\' && spell[i] != '[' && spell[i] != ']'))
        return key_other;
    if (spell[i] != '\\')
        return key_undecided;
    size_t slashes = 0;
    while (slashes < i && spell[i - 1 - slashes] == '\\')
        slashes++;
    return slashes % 2 ? key_undecided : key_other;  // an odd count: inside an escape
}

const char *find_value_data(const reg_line *l, const unsigned short *want, size_t n)
{
    const char *p = l->p;
    if (p == l->end)
        return nullptr;
    if (*p == '@') {
        if (want && n)
            return nullptr;
        p++;
    } else if (*p == '"') {
        reg_reader r = { (const unsigned char *)p + 1, (const unsigned char *)l->end, 0, true };
        size_t i = 0;
        for (;;) {
            long u = read_reg_unit(&r, '"');
            if (u == unit_stop)
                break;
            if (u == unit_bad)
                return nullptr;
            // With `want` null the name is still walked, to find its closing quote.
            if (want && (i >= n || fold_ascii((unsigned)u) != fold_ascii(want[i])))
                return nullptr;
            i++;
        }
        // Catches a name that is only the beginning of the wanted one, such as `ab` for `abc`.
        if (want && i != n)
            return nullptr;
        // The closing quote was consumed by the read, so this is the byte after it.
        p = (const char *)r.p;
    } else {
        return nullptr;
    }
    while (p < l->end && is_reg_blank((unsigned char)*p))
        p++;
    if (p == l->end || *p != '=')
        return nullptr;
    p++;
    while (p < l->end && is_reg_blank((unsigned char)*p))
        p++;
    // May equal `l->end` when nothing follows the '='; that is still a non-null result.
    return p;
}
