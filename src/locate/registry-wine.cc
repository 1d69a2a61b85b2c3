// POSIX backend of the registry seam: answers lookups from the registry
// files of the Wine prefix (user.reg for HKEY_CURRENT_USER, system.reg for
// HKEY_LOCAL_MACHINE), read straight from disk without a running Wine.
//
// reg_open_key maps the hive file and walks it once, looking only at key
// lines, and remembers where the wanted key's value lines are; the queries
// then parse just those lines. Text is handled as UTF-16 code units, as Wine
// stores it, and handed back as UTF-8.
#include "locate/registry.h"
#include "wine/prefix.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// Windows codes for a bad handle and a bad argument, beyond those the
// header names.
enum { reg_bad_handle = 6, reg_bad_argument = 87 };

// Byte range of the file holding the lines of one section of the key.
struct span {
    size_t begin, end;
};

// One value line of the key: where it starts, and where its section ends
// (hex data may run on up to there).
struct value_line {
    size_t start, limit;
};

// What an open key holds: the file mapping (kept only when the key has
// values) and its value lines, in file order. The sections are needed only
// while the key is being opened.
struct wine_key {
    char *map;
    size_t map_len;
    struct span *spans;
    size_t span_count;
    struct value_line *values;
    size_t count;
};

// One line of the file: `p` is its first non-blank byte, `end` where its
// text ends (before any CR), `next` the start of the following line.
struct line {
    const char *start, *p, *end, *next;
};

// A walk over escaped registry text, yielding UTF-16 code units. `low`
// holds the second half of a surrogate pair still to be given out.
struct reader {
    const unsigned char *p, *end;
    unsigned low;
    bool escapes;
};

enum { unit_stop = -1, unit_bad = -2 };

// Collects UTF-8 (or raw) bytes; with `out` null it only counts them.
// `high` is a lead surrogate waiting for its pair, `odd` a lone byte of a
// UTF-16LE unit waiting for its other half.
struct sink {
    unsigned char *out;
    size_t len;
    unsigned high;
    int odd;
};

static bool is_blank(int c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

static int hex_digit(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

static unsigned fold(unsigned u)
{
    return u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u;
}

// fold() applied to each of eight bytes at once, without carries from one
// byte into the next.
static uint64_t fold8(uint64_t w)
{
    const uint64_t ones = 0x0101010101010101u, high = ones * 0x80;
    uint64_t low = w & ~high;
    uint64_t from_a = low + ones * (0x80 - 'A');      // top bit: at least 'A'
    uint64_t past_z = low + ones * (0x80 - 'Z' - 1);  // top bit: above 'Z'
    uint64_t upper = (from_a ^ past_z) & ~w & high;
    return w | upper >> 2;
}

static bool get_line(const char *p, const char *limit, struct line *l)
{
    if (p >= limit)
        return false;
    const char *nl = (const char *)memchr(p, '\n', (size_t)(limit - p));
    const char *end = nl ? nl : limit;
    l->start = p;
    l->next = nl ? nl + 1 : limit;
    if (end > p && end[-1] == '\r')
        end--;
    while (p < end && is_blank((unsigned char)*p))
        p++;
    l->p = p;
    l->end = end;
    return true;
}

static bool ends_with_backslash(const struct line *l)
{
    return l->end > l->p && l->end[-1] == '\\';
}

// Decodes one UTF-8 sequence; a malformed one counts as one byte of U+FFFD.
static unsigned utf8_decode(const unsigned char **pp, const unsigned char *end)
{
    const unsigned char *p = *pp;
    unsigned c = *p++, cp, n;
    *pp = p;
    if (c < 0x80)
        return c;
    if (c >= 0xc2 && c <= 0xdf) {
        cp = c & 0x1f;
        n = 1;
    } else if (c >= 0xe0 && c <= 0xef) {
        cp = c & 0x0f;
        n = 2;
    } else if (c >= 0xf0 && c <= 0xf4) {
        cp = c & 0x07;
        n = 3;
    } else {
        return 0xfffd;
    }
    if ((size_t)(end - p) < n)
        return 0xfffd;
    for (unsigned i = 0; i < n; i++) {
        if ((p[i] & 0xc0) != 0x80)
            return 0xfffd;
        cp = cp << 6 | (p[i] & 0x3f);
    }
    if ((n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10ffff ||
        (cp >= 0xd800 && cp <= 0xdfff))
        return 0xfffd;
    *pp = p + n;
    return cp;
}

// Next code unit, unit_stop at an unescaped `stop` byte (consumed), or
// unit_bad when the text ends first.
static long next_unit(struct reader *r, int stop)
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
            while (n < 4 && r->p < r->end && hex_digit(*r->p) >= 0) {
                v = v * 16 + (unsigned)hex_digit(*r->p++);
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
    unsigned cp = utf8_decode(&r->p, r->end);
    if (cp >= 0x10000) {
        cp -= 0x10000;
        r->low = 0xdc00 | (cp & 0x3ff);
        return 0xd800 | cp >> 10;
    }
    return cp;
}

static void put_byte(struct sink *s, unsigned b)
{
    if (s->out)
        s->out[s->len] = (unsigned char)b;
    s->len++;
}

static void put_bytes(struct sink *s, const unsigned char *p, size_t n)
{
    if (s->out)
        memcpy(s->out + s->len, p, n);
    s->len += n;
}

static void put_code_point(struct sink *s, unsigned cp)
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
static void put_unit(struct sink *s, unsigned u)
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

static void end_units(struct sink *s)
{
    if (s->high) {
        s->high = 0;
        put_code_point(s, 0xfffd);
    }
}

// UTF-16LE bytes of a text value stored as hex; an odd last byte is lost.
static void put_text_byte(struct sink *s, unsigned b)
{
    if (s->odd < 0) {
        s->odd = (int)b;
    } else {
        put_unit(s, (unsigned)s->odd | b << 8);
        s->odd = -1;
    }
}

// The caller's text (UTF-8, no escapes) as code units in new storage, with
// separators normalised when `path` is set: no leading, trailing or doubled
// backslashes. Returns null when memory runs out.
static unsigned short *to_units(const char *text, bool path, size_t *count)
{
    size_t len = strlen(text), n = 0;
    // Each byte gives at most one unit; a 4-byte sequence gives two.
    unsigned short *units = (unsigned short *)malloc((len + 1) * sizeof *units);
    if (!units)
        return nullptr;
    struct reader r = {(const unsigned char *)text, (const unsigned char *)text + len, 0, false};
    for (long u; (u = next_unit(&r, -1)) >= 0;) {
        if (path && u == '\\' && (n == 0 || units[n - 1] == '\\'))
            continue;
        units[n++] = (unsigned short)u;
    }
    if (path && n && units[n - 1] == '\\')
        n--;
    *count = n;
    return units;
}

static bool units_equal(const unsigned short *a, size_t n, const char *ascii)
{
    if (strlen(ascii) != n)
        return false;
    for (size_t i = 0; i < n; i++)
        if (fold(a[i]) != fold((unsigned char)ascii[i]))
            return false;
    return true;
}

static size_t component_len(const unsigned short *a, size_t n)
{
    size_t i = 0;
    while (i < n && a[i] != '\\')
        i++;
    return i;
}

// A 32-bit program on 64-bit Windows sees HKLM\Software\X at
// Software\Wow6432Node\X. Returns false when memory runs out.
static bool redirect_to_wow64(unsigned short **path, size_t *count)
{
    static const char node[] = "\\Wow6432Node";
    unsigned short *a = *path;
    size_t n = *count, first = component_len(a, n);
    if (!units_equal(a, first, "Software"))
        return true;
    if (first < n) {
        size_t second = component_len(a + first + 1, n - first - 1);
        if (units_equal(a + first + 1, second, "Wow6432Node"))
            return true;
    }
    size_t extra = sizeof node - 1;
    unsigned short *b = (unsigned short *)malloc((n + extra) * sizeof *b);
    if (!b)
        return false;
    memcpy(b, a, first * sizeof *b);
    for (size_t i = 0; i < extra; i++)
        b[first + i] = (unsigned short)node[i];
    memcpy(b + first + extra, a + first, (n - first) * sizeof *b);
    free(a);
    *path = b;
    *count = n + extra;
    return true;
}

enum { key_other, key_malformed, key_exact, key_below };

// Compares the key line whose '[' is at `p` with the wanted path. Most
// lines differ in their first few units and are rejected there, so the
// line's end is never looked for.
static int match_key_line(const char *p, const char *limit, const unsigned short *want, size_t n)
{
    struct reader r = {(const unsigned char *)p + 1, (const unsigned char *)limit, 0, true};
    size_t i = 0;
    bool after_sep = true;  // drops leading and doubled separators
    for (;;) {
        long u = next_unit(&r, ']');
        if (u == unit_bad)
            return key_malformed;
        if (u == unit_stop)
            return i == n ? key_exact : key_other;
        if (u == '\\') {
            if (after_sep)
                continue;
            after_sep = true;
            if (i == n) {
                // Below the wanted key, unless only separators follow.
                while ((u = next_unit(&r, ']')) == '\\')
                    ;
                if (u == unit_bad)
                    return key_malformed;
                return u == unit_stop ? key_exact : key_below;
            }
        } else {
            after_sep = false;
        }
        if (i == n || fold((unsigned)u) != fold(want[i]))
            return key_other;
        i++;
    }
}

// Whether the key line whose '[' is at `p` has a well-formed name.
static bool key_line_ok(const char *p, const char *limit)
{
    struct reader r = {(const unsigned char *)p + 1, (const unsigned char *)limit, 0, true};
    long u;
    while ((u = next_unit(&r, ']')) >= 0)
        ;
    return u == unit_stop;
}

// The wanted path as Wine spells it in a key line, folded to lower case, so
// that most key lines are compared byte by byte. Sets *spell to null when
// the path has units that need other escapes; returns false when memory
// runs out.
static bool key_spelling(const unsigned short *want, size_t n, char **spell_out, size_t *len)
{
    *spell_out = nullptr;
    for (size_t i = 0; i < n; i++)
        if (want[i] < 0x20 || want[i] > 0x7e)
            return true;
    char *spell = (char *)malloc(2 * n + 1);
    if (!spell)
        return false;
    size_t k = 0;
    for (size_t i = 0; i < n; i++) {
        if (want[i] == '\\' || want[i] == '[' || want[i] == ']')
            spell[k++] = '\\';
        spell[k++] = (char)fold(want[i]);
    }
    *len = k;
    *spell_out = spell;
    return true;
}

// Compares a key line with the spelling of the wanted path. Returns
// key_other when the first difference settles it, else -1 for the full
// comparison (escapes, separators, the end of the line).
static int quick_match(const char *p, const char *limit, const char *spell, size_t len)
{
    const char *q = p + 1;
    size_t i = 0;
    // Keys under the same parent share long prefixes with the wanted path:
    // compare those eight bytes at a time, and leave it to the byte loop to
    // find where the two differ.
    while (i + 8 <= len && limit - q >= 8) {
        uint64_t text, want;
        memcpy(&text, q, 8);
        memcpy(&want, spell + i, 8);
        if (fold8(text) != want)
            break;
        q += 8;
        i += 8;
    }
    while (i < len && q < limit && (char)fold((unsigned char)*q) == spell[i]) {
        q++;
        i++;
    }
    if (q == limit || *q == '\\' || *q == '\n' || (i == len && *q == ']'))
        return -1;
    size_t slashes = 0;
    while (slashes < i && spell[i - 1 - slashes] == '\\')
        slashes++;
    return slashes % 2 ? -1 : key_other;  // an odd count: inside an escape
}

// Skips a value line's name and '='; returns where its data starts, or
// null when the line is malformed or, with `want` given, names another
// value. An empty name and '@' both stand for the default value.
static const char *value_data(const struct line *l, const unsigned short *want, size_t n)
{
    const char *p = l->p;
    if (*p == '@') {
        if (want && n)
            return nullptr;
        p++;
    } else {
        struct reader r = {(const unsigned char *)p + 1, (const unsigned char *)l->end, 0, true};
        size_t i = 0;
        for (;;) {
            long u = next_unit(&r, '"');
            if (u == unit_stop)
                break;
            if (u == unit_bad)
                return nullptr;
            if (want && (i >= n || fold((unsigned)u) != fold(want[i])))
                return nullptr;
            i++;
        }
        if (want && i != n)
            return nullptr;
        p = (const char *)r.p;
    }
    while (p < l->end && is_blank((unsigned char)*p))
        p++;
    if (p == l->end || *p != '=')
        return nullptr;
    p++;
    while (p < l->end && is_blank((unsigned char)*p))
        p++;
    return p;
}

static bool starts_with(const char *p, const char *end, const char *tag)
{
    size_t n = strlen(tag);
    return (size_t)(end - p) >= n && memcmp(p, tag, n) == 0;
}

// Parses a run of hex digits as one number, at most `max`; false if none.
static bool parse_number(const char **pp, const char *end, unsigned long max, unsigned long *value)
{
    const char *p = *pp;
    unsigned long v = 0;
    while (p < end && hex_digit((unsigned char)*p) >= 0) {
        v = v * 16 + (unsigned long)hex_digit((unsigned char)*p++);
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
static const char *hex_tag(const char *p, const char *end, unsigned long *type)
{
    if (starts_with(p, end, "hex:")) {
        *type = 3;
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
static const char *hex_list(const char *p, const char *end, struct sink *s, bool text)
{
    unsigned long v;
    while (p < end) {
        // Wine writes two digits and a comma; the general case follows.
        int hi, lo;
        if (end - p >= 3 && p[2] == ',' && (hi = hex_digit((unsigned char)p[0])) >= 0 &&
            (lo = hex_digit((unsigned char)p[1])) >= 0) {
            v = (unsigned long)(hi << 4 | lo);
            p += 3;
        } else if (!parse_number(&p, end, 0xff, &v)) {
            if (hex_digit((unsigned char)*p) < 0)
                break;
            return nullptr;
        } else {
            while (p < end && is_blank((unsigned char)*p))
                p++;
            if (p < end && *p == ',')
                p++;
        }
        if (s && text)
            put_text_byte(s, (unsigned)v);
        else if (s)
            put_byte(s, (unsigned)v);
        while (p < end && is_blank((unsigned char)*p))
            p++;
    }
    return p;
}

// Whether line `l` ends in hex data that goes on to the next line: a value
// line, or with `inside` a line that already continues hex data. Wine
// swallows the next line whatever it holds, even a key line.
static bool goes_on(const struct line *l, bool inside)
{
    if (!ends_with_backslash(l))
        return false;
    const char *p = l->p;
    unsigned long type;
    if (!inside && (*p != '"' && *p != '@'))
        return false;
    if (!inside && (!(p = value_data(l, nullptr, 0)) || !(p = hex_tag(p, l->end, &type))))
        return false;
    return hex_list(p, l->end, nullptr, false) == l->end - 1;
}

// Decodes the data of a value (starting at `p` on line `l`; hex data may go
// on up to `limit`) into `s`. Returns the value's type, or -1 when the data
// is malformed.
static long decode_value(const char *p, struct line l, const char *limit, struct sink *s)
{
    const char *end = l.end;
    static const struct {
        const char *tag;
        long type;
    } strings[] = {
        {"\"", reg_type_sz},
        {"str:\"", reg_type_sz},
        {"str(2):\"", reg_type_expand_sz},
        {"str(7):\"", reg_type_multi_sz},
    };
    for (size_t i = 0; i < sizeof strings / sizeof *strings; i++) {
        if (!starts_with(p, end, strings[i].tag))
            continue;
        struct reader r = {(const unsigned char *)p + strlen(strings[i].tag),
                           (const unsigned char *)end, 0, true};
        long u;
        do {
            // Printable ASCII is the same in UTF-8: copy runs of it whole.
            const unsigned char *q = r.p;
            if (!r.low && !s->high)
                while (q < r.end && *q >= 0x20 && *q < 0x7f && *q != '\\' && *q != '"')
                    q++;
            put_bytes(s, r.p, (size_t)(q - r.p));
            r.p = q;
            if ((u = next_unit(&r, '"')) >= 0)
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
        return 4;
    }
    if (!(p = hex_tag(p, end, &type)))
        return -1;
    bool text = type == reg_type_sz || type == reg_type_expand_sz || type == reg_type_multi_sz;
    s->odd = -1;
    for (;;) {
        if (!(p = hex_list(p, end, s, text)))
            return -1;
        if (p == end)
            break;
        if (p != end - 1 || *p != '\\' || !get_line(l.next, limit, &l))
            return -1;
        p = l.p;
        end = l.end;
    }
    end_units(s);
    return (long)type;
}

static void free_key(struct wine_key *k)
{
    if (k->map)
        munmap(k->map, k->map_len);
    free(k->spans);
    free(k->values);
    free(k);
}

// Maps `file` when it is a non-empty regular file that can be read.
static char *map_file(const char *file, size_t *len)
{
    int fd = open(file, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    char *map = nullptr;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        void *m = mmap(nullptr, (size_t)st.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (m != MAP_FAILED) {
            map = (char *)m;
            *len = (size_t)st.st_size;
        }
    }
    close(fd);
    return map;
}

// The hive's file, or null with *error set.
static char *hive_file(reg_hive hive, long *error)
{
    errno = 0;
    char *prefix = find_wine_prefix();
    if (!prefix) {
        *error = errno == ENOMEM ? reg_no_memory : reg_not_found;
        return nullptr;
    }
    char *file = join_path(prefix, hive == reg_local_machine ? "system.reg" : "user.reg");
    free(prefix);
    if (!file)
        *error = reg_no_memory;
    return file;
}

// Makes room for one more element in a malloc'd array of `count`: returns
// the array, moved perhaps, or null when memory runs out (the old one
// stays).
static void *make_room(void *array, size_t *cap, size_t count, size_t size)
{
    if (count < *cap)
        return array;
    size_t n = *cap ? *cap * 2 : 8;
    if (n > (size_t)-1 / size)
        return nullptr;
    void *a = realloc(array, n * size);
    if (a)
        *cap = n;
    return a;
}

static bool add_span(struct wine_key *k, size_t *cap, size_t begin)
{
    void *a = make_room(k->spans, cap, k->span_count, sizeof *k->spans);
    if (!a)
        return false;
    k->spans = (struct span *)a;
    k->spans[k->span_count].begin = begin;
    k->spans[k->span_count].end = begin;
    k->span_count++;
    return true;
}

// Lists the value lines of the key's sections, passing over the lines that
// continue hex data, so that queries read only lines that hold values.
static bool index_values(struct wine_key *k)
{
    size_t cap = 0;
    for (size_t i = 0; i < k->span_count; i++) {
        const char *limit = k->map + k->spans[i].end;
        struct line l;
        bool swallowed = false;
        for (const char *p = k->map + k->spans[i].begin; get_line(p, limit, &l); p = l.next) {
            if (swallowed) {
                swallowed = goes_on(&l, true);
                continue;
            }
            if (l.p == l.end || (*l.p != '"' && *l.p != '@'))
                continue;
            void *a = make_room(k->values, &cap, k->count, sizeof *k->values);
            if (!a)
                return false;
            k->values = (struct value_line *)a;
            k->values[k->count].start = (size_t)(l.start - k->map);
            k->values[k->count].limit = k->spans[i].end;
            k->count++;
            swallowed = goes_on(&l, false);
        }
    }
    return true;
}

// Whether the previous line's text ends with a backslash; `s` starts a line
// after the first one.
static bool after_backslash(const char *text, const char *s)
{
    const char *e = s - 1;  // its '\n'
    if (e > text && e[-1] == '\r')
        e--;
    return e > text && e[-1] == '\\';
}

// Whether the '[' line starting at `s` is swallowed as the continuation of
// hex data above it, within the key whose '[' is at `key` (*key_ok: 1 or 0
// once that key line is checked, -1 before). Only the lines after the
// previous '[' line (at `last`) can take part, since no line goes on after
// a '[' line; each line is thus read here at most once over the whole file.
static bool continued(const char *text, const char *s, const char *last, const char *key,
                      int *key_ok, const char *limit)
{
    if (key && *key_ok < 0)
        *key_ok = key_line_ok(key, limit);
    if (!key || !*key_ok)
        return false;  // Wine reads no values outside a key
    const char *floor = last;
    while (*floor != '\n')
        floor++;
    floor++;
    const char *start = s;  // first line of the run that could go on
    while (start > floor && after_backslash(text, start)) {
        const char *p = start - 1;
        while (p > floor && p[-1] != '\n')
            p--;
        start = p;
    }
    bool swallowed = false;
    struct line l;
    for (const char *p = start; p < s && get_line(p, s, &l); p = l.next)
        swallowed = goes_on(&l, swallowed);
    return swallowed;
}

// The wanted key's path, redirected as the registry view asks.
static unsigned short *wanted_path(reg_hive hive, const char *path, int arch, size_t *n)
{
    unsigned short *want = to_units(path, true, n);
    if (want && hive == reg_local_machine && arch == 64 && !redirect_to_wow64(&want, n)) {
        free(want);
        want = nullptr;
    }
    return want;
}

// Gives back the pages of the mapping that the pass has left at least a
// step behind (`pos` bytes in), so that a large hive is not all resident at
// the end of the pass. The mapping is never written, so a page read again
// later (the wanted key's lines) simply faults back in from the file.
static void release_behind(char *map, size_t *released, size_t pos)
{
    const size_t step = (size_t)1 << 18;  // a multiple of the page size
    if (pos < *released + 2 * step)
        return;
    size_t end = (pos - step) & ~(step - 1);
    madvise(map + *released, end - *released, MADV_DONTNEED);
    *released = end;
}

// The one pass over the hive file: finds the sections of the wanted key
// and whether it exists at all (a key with only subkeys has no line of its
// own). Wine reads #arch only before the first key, so the header lines
// are read one by one; after that the pass jumps from '[' to '['.
static long scan_file(struct wine_key *k, reg_hive hive, const char *path)
{
    static const char header[] = "WINE REGISTRY Version 2";
    const char *text = k->map, *limit = k->map + k->map_len;
    struct line l;
    get_line(text, limit, &l);
    if ((size_t)(l.end - l.start) != sizeof header - 1 || memcmp(l.start, header, sizeof header - 1))
        return reg_not_found;

    int arch = 0;  // 32 or 64 once known
    bool any = false;
    for (const char *p = l.next; (any = get_line(p, limit, &l)); p = l.next) {
        if (l.p == l.end)
            continue;
        if (*l.p == '[')
            break;
        if (starts_with(l.p, l.end, "#arch=")) {
            // An unknown or contradicting architecture makes Wine drop the file.
            size_t len = (size_t)(l.end - l.p);
            int a = len == 11 && !memcmp(l.p, "#arch=win32", 11)   ? 32
                    : len == 11 && !memcmp(l.p, "#arch=win64", 11) ? 64
                                                                     : -1;
            if (a < 0 || (arch && a != arch))
                return reg_not_found;
            arch = a;
        }
    }
    size_t n, cap = 0;
    unsigned short *want = wanted_path(hive, path, arch, &n);
    if (!want)
        return reg_no_memory;
    size_t spell_len = 0;
    char *spell;
    if (!key_spelling(want, n, &spell, &spell_len)) {
        free(want);
        return reg_no_memory;
    }
    bool found = n == 0, in_key = false;
    size_t released = 0;
    const char *last = nullptr, *key = nullptr;
    int key_ok = -1;
    for (const char *s = l.start, *b = l.p; any;) {
        // s starts a line whose first non-blank byte is the '[' at b.
        if (!last || !after_backslash(text, s) || !continued(text, s, last, key, &key_ok, limit)) {
            if (in_key)
                k->spans[k->span_count - 1].end = (size_t)(s - text);
            int m = spell ? quick_match(b, limit, spell, spell_len) : -1;
            if (m < 0)
                m = match_key_line(b, limit, want, n);
            key = b;
            key_ok = m == key_other ? -1 : m != key_malformed;
            in_key = m == key_exact;
            found |= m == key_exact || m == key_below;
            if (in_key) {
                const char *nl = (const char *)memchr(b, '\n', (size_t)(limit - b));
                if (!add_span(k, &cap, nl ? (size_t)(nl + 1 - text) : k->map_len)) {
                    free(spell);
                    free(want);
                    return reg_no_memory;
                }
            }
        }
        last = s;
        release_behind(k->map, &released, (size_t)(s - text));
        any = false;
        for (const char *p = b + 1; p < limit;) {
            const char *q = (const char *)memchr(p, '[', (size_t)(limit - p));
            if (!q)
                break;
            const char *t = q;
            while (t > text && is_blank((unsigned char)t[-1]))
                t--;
            if (t > text && t[-1] == '\n') {
                s = t;
                b = q;
                any = true;
                break;
            }
            p = q + 1;
        }
    }
    if (in_key)
        k->spans[k->span_count - 1].end = k->map_len;
    free(spell);
    free(want);
    return found ? reg_ok : reg_not_found;
}

long reg_open_key(reg_hive hive, const char *path, reg_key *key)
{
    if (!key)
        return reg_bad_argument;
    *key = nullptr;
    long error = reg_not_found;
    char *file = hive_file(hive, &error);
    if (!file)
        return error;
    struct wine_key *k = (struct wine_key *)calloc(1, sizeof *k);
    if (!k) {
        free(file);
        return reg_no_memory;
    }
    k->map = map_file(file, &k->map_len);
    free(file);
    if (!k->map) {
        free_key(k);
        return reg_not_found;
    }
    error = scan_file(k, hive, path ? path : "");
    if (error == reg_ok && !index_values(k))
        error = reg_no_memory;
    if (error != reg_ok) {
        free_key(k);
        return error;
    }
    free(k->spans);
    k->spans = nullptr;
    if (!k->count) {
        munmap(k->map, k->map_len);
        k->map = nullptr;
    }
    *key = k;
    return reg_ok;
}

// Where the value's data is, for decoding it a second time.
struct found_value {
    const char *data, *limit;
    struct line l;
    long type;
    size_t len;
};

// Finds the last well-formed line of value `want` in the key.
static bool find_value(const struct wine_key *k, const unsigned short *want, size_t n,
                       struct found_value *v)
{
    bool found = false;
    for (size_t i = 0; i < k->count; i++) {
        const char *limit = k->map + k->values[i].limit;
        struct line l;
        get_line(k->map + k->values[i].start, limit, &l);
        const char *data = value_data(&l, want, n);
        if (!data)
            continue;
        struct sink s = {nullptr, 0, 0, -1};
        long type = decode_value(data, l, limit, &s);
        if (type >= 0) {
            *v = {data, limit, l, type, s.len};
            found = true;
        }
    }
    return found;
}

long reg_query_value(reg_key key, const char *name, uint32_t *type, unsigned char *data,
                     uint32_t *size)
{
    const struct wine_key *k = (const struct wine_key *)key;
    if (!k)
        return reg_bad_handle;
    if (data && !size)
        return reg_bad_argument;
    size_t n;
    unsigned short *want = to_units(name ? name : "", false, &n);
    if (!want)
        return reg_no_memory;
    struct found_value v;
    bool found = find_value(k, want, n, &v);
    free(want);
    if (!found)
        return reg_not_found;
    if (v.len > 0xffffffffu)
        return reg_no_memory;
    if (type)
        *type = (uint32_t)v.type;
    if (!size)
        return reg_ok;
    uint32_t capacity = *size;
    *size = (uint32_t)v.len;
    if (!data)
        return reg_ok;
    if (capacity < v.len)
        return reg_more_data;
    struct sink s = {data, 0, 0, -1};
    decode_value(v.data, v.l, v.limit, &s);
    return reg_ok;
}

void reg_close_key(reg_key key)
{
    if (key)
        free_key((struct wine_key *)key);
}
