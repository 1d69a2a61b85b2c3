// The data of registry values: quoted text, dword: and the hex lists of
// every other type, decoded into a sink that makes UTF-8 only at the end,
// as Wine hands text out; and what a line makes of the next, which hangs on
// whether a value's hex list goes on.
#include "wine/registry/reg_text.h"

#include <string.h>

namespace {

// The bytes a quoted string holds as they are: printable ASCII, which is
// the same in UTF-8, but for the quote and the escape.
const unsigned char plain_in_string[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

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

line_state follow_line(line_state st, const reg_line *l)
{
    if (st != line_more_hex && l->p < l->end && *l->p == '[')
        return check_key_line(l->p, l->next) ? line_values : line_no_values;
    if (st == line_no_values)
        return line_no_values;
    return continues_hex(l, st == line_more_hex) ? line_more_hex : line_values;
}

reg_sink make_reg_sink(unsigned char *out, size_t cap)
{
    reg_sink s = { out, out ? cap : 0, 0, 0, -1 };
    return s;
}

wine_status decode_value(const char *p, reg_line l, const char *limit, reg_sink *s,
                         unsigned long *type)
{
    const char *end = l.end;
    static const struct {
        const char *tag;
        unsigned long type;
    } strings[] = {
        { "\"", reg_text_sz },
        { "str:\"", reg_text_sz },
        { "str(2):\"", reg_text_expand_sz },
        { "str(7):\"", reg_text_multi_sz },
    };
    for (size_t i = 0; i < sizeof strings / sizeof *strings; i++) {
        if (!starts_with(p, end, strings[i].tag))
            continue;
        reg_reader r = { (const unsigned char *)p + strlen(strings[i].tag),
                         (const unsigned char *)end, 0, true };
        long u;
        do {
            // Runs of plain bytes are copied whole.
            const unsigned char *q = r.p;
            if (!r.low && !s->high)
                while (q < r.end && plain_in_string[*q])
                    q++;
            put_bytes(s, r.p, (size_t)(q - r.p));
            r.p = q;
            if ((u = read_reg_unit(&r, '"')) >= 0)
                put_unit(s, (unsigned)u);
        } while (u >= 0);
        if (u == unit_bad)
            return wine_not_found;
        put_unit(s, 0);  // Wine keeps the terminator with the text
        *type = strings[i].type;
        return wine_ok;
    }

    unsigned long hex_type, v;
    if (starts_with(p, end, "dword:")) {
        p += 6;
        if (!parse_number(&p, end, 0xfffffffful, &v))
            return wine_not_found;
        for (int i = 0; i < 4; i++)
            put_byte(s, v >> (8 * i) & 0xff);
        *type = reg_text_dword;
        return wine_ok;
    }
    if (!(p = skip_hex_tag(p, end, &hex_type)))
        return wine_not_found;
    bool text =
        hex_type == reg_text_sz || hex_type == reg_text_expand_sz || hex_type == reg_text_multi_sz;
    s->odd = -1;
    for (;;) {
        if (!(p = read_hex_list(p, end, s, text)))
            return wine_not_found;
        if (p == end)
            break;
        if (p != end - 1 || *p != '\\' || !read_reg_line(l.next, limit, &l))
            return wine_not_found;
        p = l.p;
        end = l.end;
    }
    end_units(s);
    *type = hex_type;
    return wine_ok;
}
