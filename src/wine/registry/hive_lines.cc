// The hive reader's lines, over a buffer whose kept bytes fill at most
// half of its room: once they are more than a chunk, a refill reads at
// least as many as it kept, so a long line is moved and looked at again
// only a few times, not once per chunk. Below that, small steps still end
// the buffer anywhere, which the tests use to put its edges everywhere in
// a file.
//
// Wine takes the line after hex data ending in a backslash as more data,
// even when it starts with '['. When the reader jumps from '[' to '[', it
// works that out only for a '[' line that follows a backslash, from the
// floor on; before the buffer lets go of lines, it settles the state of
// the first line it keeps, so the lines above need not stay in memory.
#include "wine/registry/hive_lines.h"

#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "common/grow.h"
#include "wine/registry/hive.h"

namespace {

// Reads at most one step onto the end, into the room there is. Returns
// wine_ok with *got bytes (0 at the end of the file, which sets eof), or
// wine_not_found when reading fails.
wine_status read_step(hive_lines *in, size_t *got)
{
    size_t room = in->cap - in->len;
    for (;;) {
        ssize_t n = read(in->fd, in->bytes + in->len, room < in->step ? room : in->step);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return wine_not_found;
        if (n == 0)
            in->eof = true;
        in->len += (size_t)n;
        *got = (size_t)n;
        return wine_ok;
    }
}

// Drops the bytes before `keep`.
void drop_bytes(hive_lines *in, size_t keep)
{
    memmove(in->bytes, in->bytes + keep, in->len - keep);
    in->len -= keep;
    in->base += keep;
}

// Where the last line in the buffer starts.
size_t find_last_line_start(const hive_lines *in)
{
    const char *nl = (const char *)memrchr(in->bytes, '\n', in->len);
    return nl ? (size_t)(nl + 1 - in->bytes) : 0;
}

// Whether the line above the one starting at `at` (after the floor) ends
// with a backslash, a CR aside.
bool follows_backslash(const hive_lines *in, size_t at)
{
    size_t e = at - 1;  // its '\n'
    if (e > in->floor && in->bytes[e - 1] == '\r')
        e--;
    return e > in->floor && in->bytes[e - 1] == '\\';
}

// Whether the line starting at `at` may go on from hex data: it is the
// floor, which knows, or the line above ends in a backslash or in a CR
// (that may follow one); find_line_state decides those. Inline: asked at
// every key line, and most follow neither.
[[gnu::always_inline]] inline bool may_follow_hex(const hive_lines *in, size_t at)
{
    if (at == in->floor)
        return in->floor_state == line_more_hex;
    if (at < in->floor + 2)
        return false;  // the line above is empty
    char last = in->bytes[at - 2];
    return last == '\\' || last == '\r';
}

// The state of the line starting at `at`, at or after the floor: the lines
// from the floor are read only when the line above ends in a backslash.
// Below the floor line, which may be a key line, the key stays the same.
line_state find_line_state(const hive_lines *in, size_t at)
{
    line_state st = in->floor_state;
    if (at == in->floor)
        return st;
    reg_line l;
    if (!follows_backslash(in, at)) {
        read_reg_line(in->bytes + in->floor, in->bytes + at, &l);
        return follow_line(st, &l) == line_no_values ? line_no_values : line_values;
    }
    for (size_t p = in->floor; p < at; p = (size_t)(l.next - in->bytes)) {
        read_reg_line(in->bytes + p, in->bytes + at, &l);
        st = follow_line(st, &l);
    }
    return st;
}

// Settles the state of the line at `keep` (a line start, with no key line
// between the floor and it), drops the bytes before it and reads more,
// growing the room when the kept bytes fill half of it; at the end of the
// file an unfinished last line is let go of. Returns wine_ok;
// wine_not_found when reading fails; wine_no_memory when memory runs out.
wine_status move_on(hive_lines *in, size_t keep)
{
    in->floor_state = find_line_state(in, keep);
    in->floor = 0;
    in->pos = in->pos > keep ? in->pos - keep : 0;
    drop_bytes(in, keep);
    if (in->len > SIZE_MAX / 2 ||
        !grow_room((void **)&in->bytes, &in->cap, 1, 2 * in->len, in->step, SIZE_MAX))
        return wine_no_memory;
    size_t want = in->len > hive_chunk_size ? in->len : in->step, got = 0;
    while (got < want && in->len < in->cap && !in->eof) {
        size_t n;
        wine_status rc = read_step(in, &n);
        if (rc != wine_ok)
            return rc;
        got += n;
    }
    if (in->eof && in->len > 0 && in->bytes[in->len - 1] != '\n') {
        // Wine may be writing that line right now: it is not read.
        in->len = find_last_line_start(in);
        if (in->pos > in->len)
            in->pos = in->len;
    }
    return wine_ok;
}

// Whether the '[' at `q` starts a key line, with only blanks before it on
// its line; sets *at to where the line starts. Most start right after a
// line end.
[[gnu::always_inline]] inline bool starts_key_line(const hive_lines *in, const char *q, size_t *at)
{
    if (q > in->bytes && q[-1] == '\n') {
        *at = (size_t)(q - in->bytes);
        return true;
    }
    const char *t = q;
    while (t > in->bytes && is_reg_blank((unsigned char)t[-1]))
        t--;
    *at = (size_t)(t - in->bytes);
    return t == in->bytes || t[-1] == '\n';
}

// Hands out the whole line at `at`, ending at `nl`, in state `st`, and puts
// the floor at the next line. Returns got_line or got_more_hex.
int hand_out_line(hive_lines *in, size_t at, const char *nl, line_state st, reg_line *l)
{
    read_reg_line(in->bytes + at, nl + 1, l);
    in->floor = in->pos = (size_t)(l->next - in->bytes);
    in->floor_state = follow_line(st, l);
    return st == line_more_hex ? got_more_hex : got_line;
}

}  // namespace

wine_status open_hive_lines(hive_lines *in, int fd, size_t step)
{
    *in = {};
    in->fd = fd;
    in->step = step ? step : 1;
    in->cap = in->step;
    in->floor_state = line_no_values;
    in->bytes = (char *)malloc(in->cap);
    return in->bytes ? wine_ok : wine_no_memory;
}

void free_hive_lines(hive_lines *in)
{
    free(in->bytes);
    in->bytes = nullptr;
}

wine_status read_next_line(hive_lines *in, size_t most, reg_line *l, int *got)
{
    // The floor is at `pos`: a line handed out puts it at the next.
    size_t looked = in->pos;
    for (;;) {
        const char *nl = (const char *)memchr(in->bytes + looked, '\n', in->len - looked);
        if (nl) {
            *got = hand_out_line(in, in->pos, nl, in->floor_state, l);
            return wine_ok;
        }
        *got = in->eof ? got_end : got_long_line;
        if (in->eof || in->len - in->pos > most)
            return wine_ok;
        looked = in->len - in->pos;
        wine_status rc = move_on(in, in->pos);
        if (rc != wine_ok)
            return rc;
        if (looked > in->len)
            looked = in->len;  // the unfinished last line was let go of
    }
}

wine_status find_key_line(hive_lines *in, const char *spell, size_t len, reg_line *l, int *got)
{
    for (;;) {
        const char *q = (const char *)memchr(in->bytes + in->pos, '[', in->len - in->pos);
        if (!q && in->eof) {
            *got = got_end;
            return wine_ok;
        }
        if (!q) {
            // Past the buffer's last line, when that runs on past the cap,
            // else keeping it.
            size_t last = find_last_line_start(in);
            in->pos = in->len;  // searched up to the end
            if (in->len - last > hive_line_cap) {
                in->pos = last;
                *got = got_long_line;
                return wine_ok;
            }
            wine_status rc = move_on(in, last);
            if (rc != wine_ok)
                return rc;
            continue;
        }
        in->pos = (size_t)(q + 1 - in->bytes);
        size_t at;
        if (!starts_key_line(in, q, &at))
            continue;
        // Most key lines differ from the wanted path within their first
        // bytes (their end is never looked for) and follow no hex data:
        // such a line is taken here, as it comes.
        int m = spell ? quick_match_key_line(q, in->bytes + in->len, spell, len) : key_undecided;
        bool swallowed = may_follow_hex(in, at) && find_line_state(in, at) == line_more_hex;
        in->floor = at;
        in->floor_state = swallowed ? line_more_hex : line_values;
        if (m == key_other || swallowed)
            continue;
        const char *nl = (const char *)memchr(q, '\n', (size_t)(in->bytes + in->len - q));
        if (nl) {
            *got = hand_out_line(in, at, nl, line_values, l);
            return wine_ok;
        }
        // Looked at again once whole, or passed over.
        in->pos = at;
        if (in->len - at > hive_line_cap) {
            *got = got_long_line;
            return wine_ok;
        }
        wine_status rc = move_on(in, at);
        if (rc != wine_ok)
            return rc;
    }
}

wine_status pass_long_line(hive_lines *in, bool key_only, bool *key)
{
    line_state st = find_line_state(in, in->pos);
    // A '[' after blanks alone makes a key line, unless hex data goes on
    // into the line. A key line's name is well-formed when it ends at a
    // ']' outside an escape.
    bool blank = st != line_more_hex, formed = false, escaped = false;
    *key = false;
    char tail[2] = { 0, 0 };  // the line's last two bytes
    size_t from = in->pos;
    for (;;) {
        const char *nl = (const char *)memchr(in->bytes + from, '\n', in->len - from);
        size_t end = nl ? (size_t)(nl - in->bytes) : in->len;
        for (size_t i = from; i < end && (blank || (*key && !formed)); i++) {
            char c = in->bytes[i];
            if (blank && c == '[') {
                blank = false;
                *key = true;
            } else if (blank) {
                blank = is_reg_blank((unsigned char)c);
            } else if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == ']') {
                formed = true;
            }
        }
        if (key_only && !blank && !*key)
            return wine_not_found;
        if (end - from >= 2) {
            tail[0] = in->bytes[end - 2];
            tail[1] = in->bytes[end - 1];
        } else if (end > from) {
            tail[0] = tail[1];
            tail[1] = in->bytes[end - 1];
        }
        if (nl) {
            bool backslash = tail[1] == '\\' || (tail[1] == '\r' && tail[0] == '\\');
            if (!*key && st != line_no_values && backslash)
                return wine_not_found;
            drop_bytes(in, end + 1);
            break;
        }
        // An unfinished last line is let go of.
        drop_bytes(in, in->len);
        from = 0;
        size_t got;
        if (read_step(in, &got) != wine_ok)
            return wine_not_found;
        if (got == 0)
            break;
    }
    in->pos = in->floor = 0;
    if (*key)
        in->floor_state = formed ? line_values : line_no_values;
    else
        in->floor_state = st == line_no_values ? line_no_values : line_values;
    return wine_ok;
}
