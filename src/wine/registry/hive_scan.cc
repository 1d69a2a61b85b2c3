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

// Settles the current key line's form, when it is still unchecked. The
// line is then in the buffer, perhaps not yet whole.
void settle_key_line(hive_scan *s)
{
    if (s->have_key && s->key_form == form_unchecked)
        s->key_form = check_key_line(s->in.bytes + s->key_at, s->in.bytes + s->in.len)
                          ? form_well_formed
                          : form_malformed;
}

// Makes the key line whose '[' is at `bracket` in the buffer the current
// one, of form `form`.
[[gnu::always_inline]] inline void take_key_line(hive_scan *s, size_t bracket, key_line_form form)
{
    s->have_key = true;
    s->key_at = bracket;
    s->key_form = form;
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
    settle_key_line(s);
    if (s->key_form != form_well_formed)
        return false;   // Wine reads no values outside a key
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

// While in the wanted key, copies its lines up to `at` in the buffer and
// ends its stretch there. Returns wine_ok, or what append_key_text returns.
wine_status close_key_section(hive_scan *s, size_t at, hive_key *k)
{
    if (!s->in_key)
        return wine_ok;
    wine_status rc = append_key_text(k, s->in.bytes + s->copy_from, at - s->copy_from);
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
wine_status pass_long_line(hive_scan *s, size_t start, bool keys)
{
    if (s->in_key)
        return wine_not_found;
    // A key line's form is settled before the buffer lets go of it, so one
    // still unsettled is in the buffer: this line, or one above it.
    bool own_key = s->have_key && s->key_form == form_unchecked && s->key_at >= start;
    if (!own_key)
        settle_key_line(s);
    // A '[' after blanks alone makes a key line, unless hex data goes on
    // into the line.
    bool blank = !own_key;
    bool swallowed = blank && is_swallowed(s, start);
    bool escaped = false;     // in the key line, after an unpaired backslash
    char tail[2] = { 0, 0 };  // the line's last two bytes
    size_t from = own_key ? s->key_at + 1 : start;
    for (;;) {
        const char *nl = (const char *)memchr(s->in.bytes + from, '\n', s->in.len - from);
        size_t end = nl ? (size_t)(nl - s->in.bytes) : s->in.len;
        for (size_t i = from; i < end && (blank || (own_key && s->key_form == form_unchecked));
             i++) {
            char c = s->in.bytes[i];
            if (blank && c == '[' && !swallowed) {
                if (!keys)
                    return wine_not_found;
                blank = false;
                own_key = s->have_key = true;
                s->key_form = form_unchecked;
            } else if (blank) {
                blank = is_reg_blank((unsigned char)c);
            } else if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == ']') {
                s->key_form = form_well_formed;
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
            if (own_key && s->key_form == form_unchecked)
                s->key_form = form_malformed;  // the name ends before its ']'
            bool backslash = tail[1] == '\\' || (tail[1] == '\r' && tail[0] == '\\');
            if (!own_key && s->have_key && s->key_form == form_well_formed && backslash)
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
wine_status move_scan_on(hive_scan *s, size_t keep, hive_key *k)
{
    // The key line at `keep` and after is kept, perhaps not yet whole.
    if (s->key_at < keep)
        settle_key_line(s);
    s->key_at -= s->key_at < keep ? s->key_at : keep;
    if (s->in_key) {
        wine_status rc = append_key_text(k, s->in.bytes + s->copy_from, keep - s->copy_from);
        if (rc != wine_ok)
            return rc;
        s->copy_from = 0;
    }
    s->floor_in = is_swallowed(s, keep);
    s->floor = 0;
    s->pos = s->pos > keep ? s->pos - keep : 0;
    wine_status rc = refill_hive_buffer(&s->in, keep);
    if (s->pos > s->in.len)
        s->pos = s->in.len;  // the unfinished last line was let go of
    return rc;
}

namespace {

// Whether the '[' at `q` in the buffer starts a key line, with only blanks
// before it on its line; sets *at to where the line starts. Most start
// right after a line end.
[[gnu::always_inline]] inline bool starts_key_line(const hive_scan *s, const char *q, size_t *at)
{
    if (q > s->in.bytes && q[-1] == '\n') {
        *at = (size_t)(q - s->in.bytes);
        return true;
    }
    const char *t = q;
    while (t > s->in.bytes && is_reg_blank((unsigned char)t[-1]))
        t--;
    *at = (size_t)(t - s->in.bytes);
    return t == s->in.bytes || t[-1] == '\n';
}

// Moves the scan on once the buffer holds no more '[' (the file goes on):
// past its last line, when that runs on past the cap, else keeping it.
// Returns what pass_long_line or move_scan_on returns.
wine_status move_past_buffer(hive_scan *s, hive_key *k)
{
    s->pos = s->in.len;  // searched up to the end
    size_t last = find_last_line_start(&s->in);
    return s->in.len - last > hive_line_cap ? pass_long_line(s, last, true)
                                            : move_scan_on(s, last, k);
}

// Passes over the key line at `at` (its '[' at `q`), which runs on past
// the cap: never the wanted key, but it ends the wanted key's lines unless
// hex data goes on into it. Returns what close_key_section or
// pass_long_line returns.
wine_status pass_long_key_line(hive_scan *s, size_t at, const char *q, hive_key *k)
{
    if (!is_swallowed(s, at)) {
        wine_status rc = close_key_section(s, at, k);
        if (rc != wine_ok)
            return rc;
        take_key_line(s, (size_t)(q - s->in.bytes), form_unchecked);
    }
    return pass_long_line(s, at, true);
}

// Takes the whole key line at `at` (its '[' at `q`, its text up to
// `limit`) as the current one, `m` being what the quick look found: it ends
// the wanted key's lines, and starts a stretch of them when it is the
// wanted key. Sets *found when the key exists. Returns wine_ok, or what
// close_key_section or add_key_section returns.
wine_status enter_key_line(hive_scan *s, const hive_wanted *w, size_t at, const char *q,
                           const char *limit, int m, hive_key *k, bool *found)
{
    wine_status rc = close_key_section(s, at, k);
    if (rc != wine_ok)
        return rc;
    if (m == key_undecided)
        m = match_key_line(q, limit, w->units, w->n);
    take_key_line(s, (size_t)(q - s->in.bytes),
                  m == key_other       ? form_unchecked
                  : m == key_malformed ? form_malformed
                                       : form_well_formed);
    s->in_key = m == key_exact;
    *found |= m == key_exact || m == key_below;
    if (!s->in_key)
        return wine_ok;
    rc = add_key_section(k, s->in.base + at);
    if (rc != wine_ok)
        return rc;
    s->copy_from = at;
    return wine_ok;
}

// Whether the line starting at `at` in the buffer may be swallowed as more
// hex data: it is the floor, which knows, or the line above it ends in a
// backslash or in a CR (that may follow one); is_swallowed decides those.
// Inline: asked at every key line, and most follow neither.
[[gnu::always_inline]] inline bool may_be_swallowed(const hive_scan *s, size_t at)
{
    if (at == s->floor)
        return s->floor_in;
    if (at < s->floor + 2)
        return false;  // the line above is empty, or not the scan's to look at
    char last = s->in.bytes[at - 2];
    return last == '\\' || last == '\r';
}

// Looks at the key line at `at` (its '[' at `q`), `m` being what the quick
// look at it found: waits for the rest of a line that is not yet whole,
// passes over one past the cap, and enters one that hex data above does
// not swallow. Returns wine_ok with *found set when the key exists, or
// what the steps return.
wine_status look_at_key_line(hive_scan *s, const hive_wanted *w, size_t at, const char *q, int m,
                             hive_key *k, bool *found)
{
    const char *limit = s->in.bytes + s->in.len;
    if (m == key_undecided) {
        const char *nl = (const char *)memchr(q, '\n', (size_t)(limit - q));
        if (!nl && !s->in.eof && s->in.len - at > hive_line_cap)
            return pass_long_key_line(s, at, q, k);
        if (!nl && !s->in.eof) {
            s->pos = at;  // looked at again once whole
            return move_scan_on(s, find_last_line_start(&s->in), k);
        }
        if (nl)
            limit = nl + 1;
    }
    // Most key lines follow no backslash; a run is looked at only when one
    // does.
    bool swallowed = may_be_swallowed(s, at) && is_swallowed(s, at);
    // A run of lines going on starts below a '[' line, never on it.
    s->floor = at;
    s->floor_in = false;
    return swallowed ? wine_ok : enter_key_line(s, w, at, q, limit, m, k, found);
}

}  // namespace

wine_status scan_keys(hive_scan *s, const hive_wanted *w, hive_key *k)
{
    bool found = w->n == 0;
    s->have_key = false;
    s->in_key = false;
    s->floor = s->pos;
    s->floor_in = false;
    for (;;) {
        const char *q = (const char *)memchr(s->in.bytes + s->pos, '[', s->in.len - s->pos);
        if (!q && s->in.eof)
            break;
        wine_status rc = wine_ok;
        if (!q) {
            rc = move_past_buffer(s, k);
            if (rc != wine_ok)
                return rc;
            continue;
        }
        s->pos = (size_t)(q + 1 - s->in.bytes);
        size_t at;
        if (!starts_key_line(s, q, &at))
            continue;
        // Most key lines differ from the wanted path within their first
        // bytes (their end is never looked for), follow no hex data and
        // end no stretch of the wanted key's lines: such a line is taken
        // here, as it comes.
        int m = w->spell ? quick_match_key_line(q, s->in.bytes + s->in.len, w->spell, w->spell_len)
                         : key_undecided;
        if (m == key_other && !s->in_key && !may_be_swallowed(s, at)) {
            take_key_line(s, (size_t)(q - s->in.bytes), form_unchecked);
            s->floor = at;
            s->floor_in = false;
            continue;
        }
        rc = look_at_key_line(s, w, at, q, m, k, &found);
        if (rc != wine_ok)
            return rc;
    }
    wine_status rc = close_key_section(s, s->in.len, k);
    if (rc != wine_ok)
        return rc;
    return found ? wine_ok : wine_not_found;
}
