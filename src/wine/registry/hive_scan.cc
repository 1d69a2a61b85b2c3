// The scan of a hive file's keys. Only key lines are looked at closely;
// the lines of the wanted key are copied as they go by. A line that runs
// on past hive_line_cap bytes is passed over without being kept, and the
// copy stops at hive_key_cap, so memory follows neither the file nor its
// longest line nor how often the key is written. Such a line could only
// be damage (Wine wraps its hex data and limits names):
// a key line past the cap is never the wanted key, and where one would
// decide more, as a line of the wanted key or one that hex data may go on
// from, the pass finds nothing.
//
// Wine takes the line after hex data ending in a backslash as more data,
// even when it starts with '['. Whether a '[' line is swallowed so is
// worked out only when it matters: for the run of backslash-ended lines
// just before it. Before the buffer moves on, a run in progress is
// settled, so the run's lines need not stay in memory.
#include "wine/registry/hive_scan.h"

#include <stdlib.h>
#include <string.h>

namespace {

// Whether the line before the one starting at `at` (above the floor) ends
// with a backslash.
bool follows_backslash(const hive_scan *s, size_t at)
{
    size_t e = at - 1;  // its '\n'
    if (e > s->floor && s->in.bytes[e - 1] == '\r')
        e--;
    return e > s->floor && s->in.bytes[e - 1] == '\\';
}

// Whether the line starting at `at` in the buffer is swallowed as more hex
// data. Only the lines from the floor on can take part; each is looked at
// only when a '[' line or the end of the buffer follows its run.
bool is_swallowed(hive_scan *s, size_t at)
{
    if (at == s->floor)
        return s->floor_in;
    if (!s->have_key || !follows_backslash(s, at))
        return false;
    if (s->key_ok < 0)
        s->key_ok = check_key_line(s->in.bytes + s->key_at, s->in.bytes + s->in.len);
    if (!s->key_ok)
        return false;  // Wine reads no values outside a key
    size_t start = at;  // first line of the run that could go on
    while (start > s->floor && follows_backslash(s, start)) {
        size_t p = start - 1;
        while (p > s->floor && s->in.bytes[p - 1] != '\n')
            p--;
        start = p;
    }
    bool swallowed = start == s->floor && s->floor_in;
    reg_line m;
    for (size_t p = start; p < at && read_reg_line(s->in.bytes + p, s->in.bytes + at, &m);
         p = (size_t)(m.next - s->in.bytes))
        swallowed = continues_hex(&m, swallowed);
    return swallowed;
}

// Copies the wanted key's lines up to `at` in the buffer and ends its
// stretch there. Returns what append_key_text returns.
int end_key_section(hive_scan *s, size_t at, hive_key *k)
{
    int rc = append_key_text(k, s->in.bytes + s->copy_from, at - s->copy_from);
    if (rc != wine_ok)
        return rc;
    k->sections[k->count - 1].end = k->len;
    s->in_key = false;
    return wine_ok;
}

}  // namespace

// Passes over the line starting at `start` in the buffer, which has run on
// past the cap without its end, keeping none of it: the buffer then holds
// what follows the line, or nothing at the end of the file (the line was
// an unfinished last one). A key line is never the wanted key, but its
// form is settled as it goes by (a ']' outside an escape), since whether
// hex data below it may go on depends on it. With `keys` false (before
// the first key) a key line is not expected. Returns wine_ok;
// wine_not_found when the line is one of the wanted key's, a key line
// before the first key, or data that ends in a backslash below a
// well-formed key (Wine could take the next line as more hex data); or
// when reading fails.
int pass_long_line(hive_scan *s, size_t start, bool keys)
{
    if (s->in_key)
        return wine_not_found;
    // A key line's form is settled before the buffer lets go of it, so one
    // still unsettled is in the buffer: this line, or one above it.
    bool own_key = s->have_key && s->key_ok < 0 && s->key_at >= start;
    if (s->have_key && s->key_ok < 0 && !own_key)
        s->key_ok = check_key_line(s->in.bytes + s->key_at, s->in.bytes + s->in.len);
    // A '[' after blanks alone makes a key line, unless hex data goes on
    // into the line.
    bool blank = !own_key;
    bool swallowed = blank && (start == s->floor
                                   ? s->floor_in
                                   : follows_backslash(s, start) && is_swallowed(s, start));
    bool escaped = false;   // in the key line, after an unpaired backslash
    char tail[2] = {0, 0};  // the line's last two bytes
    size_t from = own_key ? s->key_at + 1 : start;
    for (;;) {
        const char *nl = (const char *)memchr(s->in.bytes + from, '\n', s->in.len - from);
        size_t end = nl ? (size_t)(nl - s->in.bytes) : s->in.len;
        for (size_t i = from; i < end && (blank || (own_key && s->key_ok < 0)); i++) {
            char c = s->in.bytes[i];
            if (blank && c == '[' && !swallowed) {
                if (!keys)
                    return wine_not_found;
                blank = false;
                own_key = s->have_key = true;
                s->key_ok = -1;
            } else if (blank) {
                blank = is_reg_blank((unsigned char)c);
            } else if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == ']') {
                s->key_ok = 1;
            }
        }
        if (end - from >= 2) {
            tail[0] = s->in.bytes[end - 2];
            tail[1] = s->in.bytes[end - 1];
        } else if (end > from) {
            tail[0] = tail[1];
            tail[1] = s->in.bytes[end - 1];
        }
        if (nl) {
            if (own_key && s->key_ok < 0)
                s->key_ok = 0;  // the name ends before its ']'
            bool backslash = tail[1] == '\\' || (tail[1] == '\r' && tail[0] == '\\');
            if (!own_key && s->have_key && s->key_ok > 0 && backslash)
                return wine_not_found;
            drop_hive_bytes(&s->in, end + 1);
            break;
        }
        drop_hive_bytes(&s->in, s->in.len);
        from = 0;
        size_t got;
        if (read_hive_step(&s->in, &got) != wine_ok)
            return wine_not_found;
        if (got == 0)
            break;
    }
    // No run of hex data goes on past it.
    s->pos = 0;
    s->floor = 0;
    s->floor_in = false;
    s->key_at = 0;
    return wine_ok;
}

// Lets the buffer drop its bytes before `keep` (a line start) and read
// more. What the dropped lines still decide is settled first, by the scan
// itself: the current key line's form, the wanted key's lines copied so
// far, whether the line at `keep` is swallowed. Returns what
// refill_hive_buffer or append_key_text returns.
int move_scan_on(hive_scan *s, size_t keep, hive_key *k)
{
    // The key line at `keep` and after is kept, perhaps not yet whole.
    if (s->have_key && s->key_ok < 0 && s->key_at < keep)
        s->key_ok = check_key_line(s->in.bytes + s->key_at, s->in.bytes + s->in.len);
    s->key_at -= s->key_at < keep ? s->key_at : keep;
    if (s->in_key) {
        int rc = append_key_text(k, s->in.bytes + s->copy_from, keep - s->copy_from);
        if (rc != wine_ok)
            return rc;
        s->copy_from = 0;
    }
    s->floor_in = is_swallowed(s, keep);
    s->floor = 0;
    s->pos = s->pos > keep ? s->pos - keep : 0;
    int rc = refill_hive_buffer(&s->in, keep);
    if (s->pos > s->in.len)
        s->pos = s->in.len;  // the unfinished last line was let go of
    return rc;
}

int scan_keys(hive_scan *s, const hive_wanted *w, hive_key *k)
{
    bool found = w->n == 0;
    s->have_key = false;
    s->in_key = false;
    s->floor = s->pos;
    s->floor_in = false;
    for (;;) {
        const char *q = (const char *)memchr(s->in.bytes + s->pos, '[', s->in.len - s->pos);
        if (!q) {
            if (s->in.eof)
                break;
            s->pos = s->in.len;  // searched up to the end
            size_t last = find_last_line_start(&s->in);
            int rc = s->in.len - last > hive_line_cap ? pass_long_line(s, last, true)
                                                   : move_scan_on(s, last, k);
            if (rc != wine_ok)
                return rc;
            continue;
        }
        const char *t = q;
        while (t > s->in.bytes && is_reg_blank((unsigned char)t[-1]))
            t--;
        s->pos = (size_t)(q + 1 - s->in.bytes);
        if (t > s->in.bytes && t[-1] != '\n')
            continue;  // a '[' inside a line
        size_t at = (size_t)(t - s->in.bytes);
        // Most key lines differ from the wanted path within their first
        // bytes: their end is never looked for.
        const char *limit = s->in.bytes + s->in.len;
        int m = w->spell ? quick_match_key_line(q, limit, w->spell, w->spell_len) : key_undecided;
        if (m == key_undecided) {
            const char *nl = (const char *)memchr(q, '\n', (size_t)(limit - q));
            if (!nl && !s->in.eof && s->in.len - at > hive_line_cap) {
                // A key line past the cap: never the wanted key, but it
                // ends the wanted key's lines unless hex data goes on into it.
                bool swallowed = at == s->floor ? s->floor_in
                                                : follows_backslash(s, at) && is_swallowed(s, at);
                if (!swallowed && s->in_key) {
                    int rc = end_key_section(s, at, k);
                    if (rc != wine_ok)
                        return rc;
                }
                if (!swallowed) {
                    s->have_key = true;
                    s->key_at = (size_t)(q - s->in.bytes);
                    s->key_ok = -1;
                }
                int rc = pass_long_line(s, at, true);
                if (rc != wine_ok)
                    return rc;
                continue;
            }
            if (!nl && !s->in.eof) {
                s->pos = at;  // looked at again once whole
                int rc = move_scan_on(s, find_last_line_start(&s->in), k);
                if (rc != wine_ok)
                    return rc;
                continue;
            }
            if (nl)
                limit = nl + 1;
        }
        // Most key lines follow no backslash; a run is looked at only
        // when one does.
        bool swallowed = at == s->floor ? s->floor_in
                                        : follows_backslash(s, at) && is_swallowed(s, at);
        // A run of lines going on starts below a '[' line, never on it.
        s->floor = at;
        s->floor_in = false;
        if (swallowed)
            continue;
        if (s->in_key) {
            int rc = end_key_section(s, at, k);
            if (rc != wine_ok)
                return rc;
        }
        if (m == key_undecided)
            m = match_key_line(q, limit, w->units, w->n);
        s->have_key = true;
        s->key_at = (size_t)(q - s->in.bytes);
        s->key_ok = m == key_other ? -1 : m != key_malformed;
        s->in_key = m == key_exact;
        found |= m == key_exact || m == key_below;
        if (s->in_key) {
            int rc = add_key_section(k, s->in.base + at);
            if (rc != wine_ok)
                return rc;
            s->copy_from = at;
        }
    }
    if (s->in_key) {
        int rc = end_key_section(s, s->in.len, k);
        if (rc != wine_ok)
            return rc;
    }
    return found ? wine_ok : wine_not_found;
}

