// Decoding of registry file text. Text is walked as UTF-16 code units, as
// Wine stores it, so that escapes, surrogates and case folding behave as
// they do in Wine; UTF-8 is made only at the end, in the sink.
#include "wine/reg_text.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "common/utf8.h"

namespace {

// A walk over registry text, yielding UTF-16 code units, with the file's
// escapes when `escapes` is set. `low` holds the second half of a
// surrogate pair still to be given out.
struct reader {
    const unsigned char *p, *end;
    unsigned low;
    bool escapes;
};

enum { unit_stop = -1, unit_bad = -2 };

// The bytes a quoted string holds as they are: printable ASCII, which is
// the same in UTF-8, but for the quote and the escape.
const unsigned char plain_in_string[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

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

// Folds ASCII capitals to lower case; every other unit stays as it is.
unsigned fold_ascii(unsigned u)
{
    return u - 'A' < 26u ? u + ('a' - 'A') : u;
}

// Decodes one UTF-8 sequence at *pp and moves past it; a malformed one
// counts as one byte of U+FFFD.
unsigned take_utf8(const unsigned char **pp, const unsigned char *end)
{
    uint32_t cp;
    size_t n = decode_utf8(*pp, (size_t)(end - *pp), &cp);
    *pp += n ? n : 1;
    return n ? cp : 0xfffd;
}

// Next code unit, unit_stop at an unescaped `stop` byte (consumed), or
// unit_bad when the text ends first.
long read_unit(reader *r, int stop)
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
        case 'a': return '\a';
        case 'b': return '\b';
        case 'e': return 0x1b;
        case 'f': return '\f';
        case 'n': return '\n';
        case 'r': return '\r';
        case 't': return '\t';
        case 'v': return '\v';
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

void put_byte(reg_sink *s, unsigned b)
{
    if (s->len < s->cap)
        s->out[s->len] = (unsigned char)b;
    s->len++;
}

void put_bytes(reg_sink *s, const unsigned char *p, size_t n)
{
    if (s->len < s->cap)
        memcpy(s->out + s->len, p, n < s->cap - s->len ? n : s->cap - s->len);
    s->len += n;
}

void put_code_point(reg_sink *s, unsigned cp)
{
    if (cp < 0x80) {
        put_byte(s, cp);
    } else if (cp < 0x800) {
        put_byte(s, 0xc0 | cp >> 6);
        put_byte(s, 0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        put_byte(s, 0xe0 | cp >> 12);
        put_byte(s, 0x80 | (cp >> 6 & 0x3f));
        put_byte(s, 0x80 | (cp & 0x3f));
    } else {
        put_byte(s, 0xf0 | cp >> 18);
        put_byte(s, 0x80 | (cp >> 12 & 0x3f));
        put_byte(s, 0x80 | (cp >> 6 & 0x3f));
        put_byte(s, 0x80 | (cp & 0x3f));
    }
}

// Unpaired surrogates come out as U+FFFD, as the host's converter does.
void put_unit(reg_sink *s, unsigned u)
{
    if (s->high) {
        unsigned high = s->high;
        s->high = 0;
        if (u >= 0xdc00 && u <= 0xdfff) {
            put_code_point(s, 0x10000 + ((high - 0xd800) << 10) + (u - 0xdc00));
            return;
        }
        put_code_point(s, 0xfffd);
    }
    if (u >= 0xd800 && u <= 0xdbff)
        s->high = u;
    else
        put_code_point(s, u >= 0xdc00 && u <= 0xdfff ? 0xfffd : u);
}

void end_units(reg_sink *s)
{
    if (s->high) {
        s->high = 0;
        put_code_point(s, 0xfffd);
    }
}

// UTF-16LE bytes of a text value stored as hex; an odd last byte is lost.
void put_text_byte(reg_sink *s, unsigned b)
{
    if (s->odd < 0) {
        s->odd = (int)b;
    } else {
        put_unit(s, (unsigned)s->odd | b << 8);
        s->odd = -1;
    }
}

// Parses a run of hex digits as one number, at most `max`; false if none.
bool parse_number(const char **pp, const char *end, unsigned long max, unsigned long *value)
{
    const char *p = *pp;
    unsigned long v = 0;
    while (p < end && decode_hex_digit((unsigned char)*p) >= 0) {
        v = v * 16 + (unsigned long)decode_hex_digit((unsigned char)*p++);
        if (v > max)
            return false;
    }
    if (p == *pp)
        return false;
    *pp = p;
    *value = v;
    return true;
}

// Where the bytes of hex data begin ("hex:" or "hex(N):"), setting *type;
// null when `p` starts no hex data.
const char *skip_hex_tag(const char *p, const char *end, unsigned long *type)
{
    if (starts_with(p, end, "hex:")) {
        *type = reg_text_binary;
        return p + 4;
    }
    if (!starts_with(p, end, "hex("))
        return nullptr;
    p += 4;
    if (!parse_number(&p, end, 0xfffffffful, type) || !starts_with(p, end, "):"))
        return nullptr;
    return p + 2;
}

// Reads comma-separated hex bytes into `s` (with `s` null, only checks
// them). Returns where the list ends, blanks skipped, or null when a number
// is above 0xff.
const char *read_hex_list(const char *p, const char *end, reg_sink *s, bool text)
{
    unsigned long v;
    while (p < end) {
        // Wine writes two digits and a comma; the general case follows.
        int hi, lo;
        if (end - p >= 3 && p[2] == ',' && (hi = decode_hex_digit((unsigned char)p[0])) >= 0 &&
            (lo = decode_hex_digit((unsigned char)p[1])) >= 0) {
            v = (unsigned long)(hi << 4 | lo);
            p += 3;
        } else if (!parse_number(&p, end, 0xff, &v)) {
            if (decode_hex_digit((unsigned char)*p) < 0)
                break;
            return nullptr;
        } else {
            while (p < end && is_reg_blank((unsigned char)*p))
                p++;
            if (p < end && *p == ',')
                p++;
        }
        if (s && text)
            put_text_byte(s, (unsigned)v);
        else if (s)
            put_byte(s, (unsigned)v);
        while (p < end && is_reg_blank((unsigned char)*p))
            p++;
    }
    return p;
}

}  // namespace

bool starts_with(const char *p, const char *end, const char *tag)
{
    size_t n = strlen(tag);
    return (size_t)(end - p) >= n && memcmp(p, tag, n) == 0;
}

bool is_reg_blank(int c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

bool read_reg_line(const char *p, const char *limit, reg_line *l)
{
    if (p >= limit)
        return false;
    const char *nl = (const char *)memchr(p, '\n', (size_t)(limit - p));
    const char *end = nl ? nl : limit;
    l->start = p;
    l->next = nl ? nl + 1 : limit;
    if (end > p && end[-1] == '\r')
        end--;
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
    reader r = {(const unsigned char *)text, (const unsigned char *)text + len, 0, false};
    for (long u; (u = read_unit(&r, -1)) >= 0;) {
        if (path && u == '\\' && (n == 0 || units[n - 1] == '\\'))
            continue;
        units[n++] = (unsigned short)u;
    }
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

int match_key_line(const char *p, const char *limit, const unsigned short *want, size_t n)
{
    reader r = {(const unsigned char *)p + 1, (const unsigned char *)limit, 0, true};
    size_t i = 0;
    bool after_sep = true;  // drops leading and doubled separators
    for (;;) {
        long u = read_unit(&r, ']');
        if (u == unit_bad)
            return key_malformed;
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
                while ((u = read_unit(&r, ']')) >= 0)
                    ;
                return u == unit_stop ? key_below : key_malformed;
            }
            after_sep = false;
        }
        if (i == n || fold_ascii((unsigned)u) != fold_ascii(want[i]))
            return key_other;
        i++;
    }
}

bool check_key_line(const char *p, const char *limit)
{
    reader r = {(const unsigned char *)p + 1, (const unsigned char *)limit, 0, true};
    long u;
    while ((u = read_unit(&r, ']')) >= 0)
        ;
    return u == unit_stop;
}

int spell_key_path(const unsigned short *want, size_t n, char **spell_out, size_t *len)
{
    *spell_out = nullptr;
    *len = 0;
    for (size_t i = 0; i < n; i++)
        if (want[i] < 0x20 || want[i] > 0x7e)
            return wine_ok;
    char *spell = (char *)malloc(2 * n + 1);
    if (!spell)
        return wine_no_memory;
    size_t k = 0;
    for (size_t i = 0; i < n; i++) {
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
    size_t i = 0, n = (size_t)(limit - line) < len ? (size_t)(limit - line) : len;
    // Most bytes are spelled as asked; only capitals need folding.
    for (const unsigned char *a = (const unsigned char *)line, *b = (const unsigned char *)spell;
         i < n; i++) {
        unsigned c = a[i], want = b[i];
        if (c != want && !(c - 'A' < 26u && c + ('a' - 'A') == want))
            break;
    }
    const char *q = line + i;
    // A backslash may be an escape, the name may end or go on below the
    // key, and the root has every key below it: the full compare decides.
    if (q == limit || *q == '\\' || *q == '\n' || (i == len && *q == ']') || len == 0)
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
        reader r = {(const unsigned char *)p + 1, (const unsigned char *)l->end, 0, true};
        size_t i = 0;
        for (;;) {
            long u = read_unit(&r, '"');
            if (u == unit_stop)
                break;
            if (u == unit_bad)
                return nullptr;
            if (want && (i >= n || fold_ascii((unsigned)u) != fold_ascii(want[i])))
                return nullptr;
            i++;
        }
        if (want && i != n)
            return nullptr;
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
    return p;
}

bool continues_hex(const reg_line *l, bool inside)
{
    if (l->end == l->p || l->end[-1] != '\\')
        return false;
    const char *p = l->p;
    unsigned long type;
    if (!inside && (!(p = find_value_data(l, nullptr, 0)) || !(p = skip_hex_tag(p, l->end, &type))))
        return false;
    return read_hex_list(p, l->end, nullptr, false) == l->end - 1;
}

reg_sink make_reg_sink(unsigned char *out, size_t cap)
{
    reg_sink s = {out, out ? cap : 0, 0, 0, -1};
    return s;
}

long decode_value(const char *p, reg_line l, const char *limit, reg_sink *s)
{
    const char *end = l.end;
    static const struct {
        const char *tag;
        long type;
    } strings[] = {
        {"\"", reg_text_sz},
        {"str:\"", reg_text_sz},
        {"str(2):\"", reg_text_expand_sz},
        {"str(7):\"", reg_text_multi_sz},
    };
    for (size_t i = 0; i < sizeof strings / sizeof *strings; i++) {
        if (!starts_with(p, end, strings[i].tag))
            continue;
        reader r = {(const unsigned char *)p + strlen(strings[i].tag),
                    (const unsigned char *)end, 0, true};
        long u;
        do {
            // Runs of plain bytes are copied whole.
            const unsigned char *q = r.p;
            if (!r.low && !s->high)
                while (q < r.end && plain_in_string[*q])
                    q++;
            put_bytes(s, r.p, (size_t)(q - r.p));
            r.p = q;
            if ((u = read_unit(&r, '"')) >= 0)
                put_unit(s, (unsigned)u);
        } while (u >= 0);
        if (u == unit_bad)
            return -1;
        put_unit(s, 0);  // Wine keeps the terminator with the text
        return strings[i].type;
    }

    unsigned long type, v;
    if (starts_with(p, end, "dword:")) {
        p += 6;
        if (!parse_number(&p, end, 0xfffffffful, &v))
            return -1;
        for (int i = 0; i < 4; i++)
            put_byte(s, v >> (8 * i) & 0xff);
        return reg_text_dword;
    }
    if (!(p = skip_hex_tag(p, end, &type)))
        return -1;
    bool text = type == reg_text_sz || type == reg_text_expand_sz || type == reg_text_multi_sz;
    s->odd = -1;
    for (;;) {
        if (!(p = read_hex_list(p, end, s, text)))
            return -1;
        if (p == end)
            break;
        if (p != end - 1 || *p != '\\' || !read_reg_line(l.next, limit, &l))
            return -1;
        p = l.p;
        end = l.end;
    }
    end_units(s);
    return (long)type;
}
