// The pass over a hive file. The file is read with read() in chunks into a
// buffer the tool owns, line by line. Only key lines are looked at
// closely; the lines of the wanted key are copied as they go by. A line
// that runs on past hive_line_cap bytes is passed over without being
// kept, so memory follows the wanted key, not the file nor its longest
// line. Such a line could only be damage (Wine wraps its hex data and
// limits names): a key line past the cap is never the wanted key, and
// where one would decide more, as a line of the wanted key or one that
// hex data may go on from, the pass finds nothing.
//
// Wine's loader takes a key written twice as one: a later value stands.
// So the pass reads the whole file and keeps every stretch of the wanted
// key's lines.
//
// Wine takes the line after hex data ending in a backslash as more data,
// even when it starts with '['. Whether a '[' line is swallowed so is
// worked out only when it matters: for the run of backslash-ended lines
// just before it. When the buffer moves on, a run in progress is settled
// first, so the run's lines need not stay in memory.
//
// Wine saves a hive in place when the file is a link, so the file may
// change under the pass. The pass then notices that the file's size or
// times moved, or that the copied lines are no longer where they were, and
// reads it again; it gives up after a few tries. A file caught while Wine
// writes it mostly ends inside a line: a last line without its line end is
// not read, so that hex data cut short is not taken for a shorter value.
#include "wine/hive.h"
#include "wine/reg_text.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The fuzz build makes these small, so that its short inputs reach the
// buffer's edges and the caps.
#ifndef HOTFIX_HIVE_CHUNK_SIZE
#define HOTFIX_HIVE_CHUNK_SIZE ((size_t)1 << 17)
#endif
#ifndef HOTFIX_HIVE_CAP
#define HOTFIX_HIVE_CAP ((size_t)1 << 20)
#endif

const size_t chunk_size = HOTFIX_HIVE_CHUNK_SIZE;
const int read_tries = 3;

// What read_next_line found: a whole line, the end of the file, or a line
// longer than it was asked to read.
enum { got_line, got_end, got_long_line };

// The pass's state: the buffer holds file bytes [base, base + len); the
// search for key lines goes on at `pos`.
struct scan {
    int fd;
    char *buf;
    size_t cap, len, pos, step;
    size_t base;
    bool eof;
    size_t unfinished;  // bytes of a last line without its line end

    // The current key line (at key_at in the buffer while key_ok is
    // unknown): key_ok is 1 or 0 once checked, -1 before.
    bool have_key;
    size_t key_at;
    int key_ok;

    // The earliest line a run of backslash-ended lines may start from (the
    // line after the last '[' line, or the start of the buffer), and
    // whether that line is itself swallowed.
    size_t floor;
    bool floor_in;

    // While in the wanted key: from where its lines are still to be copied.
    bool in_key;
    size_t copy_from;
};

// Whether the line before the one starting at `at` (above the floor) ends
// with a backslash.
bool follows_backslash(const scan *s, size_t at)
{
    size_t e = at - 1;  // its '\n'
    if (e > s->floor && s->buf[e - 1] == '\r')
        e--;
    return e > s->floor && s->buf[e - 1] == '\\';
}

// Whether the line starting at `at` in the buffer is swallowed as more hex
// data. Only the lines from the floor on can take part; each is looked at
// only when a '[' line or the end of the buffer follows its run.
bool is_swallowed(scan *s, size_t at)
{
    if (at == s->floor)
        return s->floor_in;
    if (!s->have_key || !follows_backslash(s, at))
        return false;
    if (s->key_ok < 0)
        s->key_ok = check_key_line(s->buf + s->key_at, s->buf + s->len);
    if (!s->key_ok)
        return false;  // Wine reads no values outside a key
    size_t start = at;  // first line of the run that could go on
    while (start > s->floor && follows_backslash(s, start)) {
        size_t p = start - 1;
        while (p > s->floor && s->buf[p - 1] != '\n')
            p--;
        start = p;
    }
    bool swallowed = start == s->floor && s->floor_in;
    reg_line m;
    for (size_t p = start; p < at && read_reg_line(s->buf + p, s->buf + at, &m);
         p = (size_t)(m.next - s->buf))
        swallowed = continues_hex(&m, swallowed);
    return swallowed;
}

// Where the last line in the buffer starts: the first byte the buffer
// must keep when it moves on.
size_t find_last_line_start(const scan *s)
{
    const char *nl = (const char *)memrchr(s->buf, '\n', s->len);
    return nl ? (size_t)(nl + 1 - s->buf) : 0;
}

int append_text(hive_key *k, const char *p, size_t n);

// Reads at most one step of the file onto the end of the buffer, which
// has room. Returns the number of bytes, 0 at the end of the file (then
// s->eof is set), or -1 when reading fails.
ssize_t read_chunk(scan *s)
{
    size_t room = s->cap - s->len;
    for (;;) {
        ssize_t n = read(s->fd, s->buf + s->len, room < s->step ? room : s->step);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            s->eof = true;
        if (n > 0)
            s->len += (size_t)n;
        return n;
    }
}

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
int pass_long_line(scan *s, size_t start, bool keys)
{
    if (s->in_key)
        return wine_not_found;
    // A key line's form is settled before the buffer lets go of it, so one
    // still unsettled is in the buffer: this line, or one above it.
    bool own_key = s->have_key && s->key_ok < 0 && s->key_at >= start;
    if (s->have_key && s->key_ok < 0 && !own_key)
        s->key_ok = check_key_line(s->buf + s->key_at, s->buf + s->len);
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
        const char *nl = (const char *)memchr(s->buf + from, '\n', s->len - from);
        size_t end = nl ? (size_t)(nl - s->buf) : s->len;
        for (size_t i = from; i < end && (blank || (own_key && s->key_ok < 0)); i++) {
            char c = s->buf[i];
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
            tail[0] = s->buf[end - 2];
            tail[1] = s->buf[end - 1];
        } else if (end > from) {
            tail[0] = tail[1];
            tail[1] = s->buf[end - 1];
        }
        if (nl) {
            if (own_key && s->key_ok < 0)
                s->key_ok = 0;  // the name ends before its ']'
            bool backslash = tail[1] == '\\' || (tail[1] == '\r' && tail[0] == '\\');
            if (!own_key && s->have_key && s->key_ok > 0 && backslash)
                return wine_not_found;
            size_t next = end + 1;
            memmove(s->buf, s->buf + next, s->len - next);
            s->len -= next;
            s->base += next;
            break;
        }
        s->base += s->len;
        s->len = 0;
        from = 0;
        ssize_t n = read_chunk(s);
        if (n < 0)
            return wine_not_found;
        if (n == 0)
            break;
    }
    // No run of hex data goes on past it.
    s->pos = 0;
    s->floor = 0;
    s->floor_in = false;
    s->key_at = 0;
    return wine_ok;
}

// Drops the buffer's bytes before `keep` (a line start) and reads more,
// growing the buffer when the kept line fills half of it. What the dropped lines still
// decide is settled first: the current key line's form, the wanted key's
// lines, whether the line at `keep` is swallowed.
int refill(scan *s, size_t keep, hive_key *k)
{
    // The key line at `keep` and after is kept, perhaps not yet whole.
    if (s->have_key && s->key_ok < 0 && s->key_at < keep)
        s->key_ok = check_key_line(s->buf + s->key_at, s->buf + s->len);
    s->key_at -= s->key_at < keep ? s->key_at : keep;
    if (s->in_key) {
        if (append_text(k, s->buf + s->copy_from, keep - s->copy_from) != wine_ok)
            return wine_no_memory;
        s->copy_from = 0;
    }
    s->floor_in = is_swallowed(s, keep);
    s->floor = 0;
    memmove(s->buf, s->buf + keep, s->len - keep);
    s->len -= keep;
    s->base += keep;
    s->pos = s->pos > keep ? s->pos - keep : 0;
    // The kept bytes fill at most half of the buffer, and once they are
    // more than a chunk, a refill reads at least as many as it kept: a long
    // line is moved and looked at again only a few times, not once per
    // chunk. Below that, small steps still end the buffer anywhere.
    while (s->len > s->cap / 2) {
        if (s->cap > (size_t)-1 / 2)
            return wine_no_memory;
        char *b = (char *)realloc(s->buf, 2 * s->cap);
        if (!b)
            return wine_no_memory;
        s->buf = b;
        s->cap *= 2;
    }
    size_t want = s->len > chunk_size ? s->len : s->step, got = 0;
    while (got < want && s->len < s->cap && !s->eof) {
        ssize_t n = read_chunk(s);
        if (n < 0)
            return wine_not_found;
        got += (size_t)n;
    }
    if (s->eof && s->len > 0 && s->buf[s->len - 1] != '\n') {
        // Wine may be writing that line right now: it is not read.
        size_t end = find_last_line_start(s);
        s->unfinished = s->len - end;
        s->len = end;
        if (s->pos > end)
            s->pos = end;
    }
    return wine_ok;
}

// The next whole line of the file, in the buffer, for the lines before the
// first key, read one by one. Returns wine_ok with *got set: got_line with
// the line in *l, got_end at the end of the file, or got_long_line for a
// line longer than `most` bytes, found without reading it whole. Fails as
// refill does.
int read_next_line(scan *s, reg_line *l, size_t most, int *got)
{
    size_t looked = s->pos;
    for (;;) {
        const char *nl = (const char *)memchr(s->buf + looked, '\n', s->len - looked);
        if (nl) {
            read_reg_line(s->buf + s->pos, nl + 1, l);
            s->pos = (size_t)(l->next - s->buf);
            *got = got_line;
            return wine_ok;
        }
        *got = s->eof ? got_end : got_long_line;
        if (s->eof || s->len - s->pos > most)
            return wine_ok;
        looked = s->len - s->pos;
        int rc = refill(s, s->pos, nullptr);
        if (rc != wine_ok)
            return rc;
        if (looked > s->len)
            looked = s->len;  // the unfinished last line was dropped
    }
}

size_t measure_component(const unsigned short *a, size_t n)
{
    size_t i = 0;
    while (i < n && a[i] != '\\')
        i++;
    return i;
}

// A 32-bit program on 64-bit Windows sees HKLM\Software\X at
// Software\Wow6432Node\X. Returns wine_ok, or wine_no_memory when memory
// runs out.
int redirect_to_wow64(unsigned short **path, size_t *count)
{
    static const char node[] = "\\Wow6432Node";
    unsigned short *a = *path;
    size_t n = *count, first = measure_component(a, n);
    if (!match_units(a, first, "Software"))
        return wine_ok;
    if (first < n) {
        size_t second = measure_component(a + first + 1, n - first - 1);
        if (match_units(a + first + 1, second, "Wow6432Node"))
            return wine_ok;
    }
    size_t extra = sizeof node - 1;
    unsigned short *b = (unsigned short *)malloc((n + extra) * sizeof *b);
    if (!b)
        return wine_no_memory;
    memcpy(b, a, first * sizeof *b);
    for (size_t i = 0; i < extra; i++)
        b[first + i] = (unsigned short)node[i];
    memcpy(b + first + extra, a + first, (n - first) * sizeof *b);
    free(a);
    *path = b;
    *count = n + extra;
    return wine_ok;
}

int append_text(hive_key *k, const char *p, size_t n)
{
    if (k->text_cap - k->len < n) {
        size_t cap = k->text_cap ? k->text_cap : 256;
        while (cap - k->len < n) {
            if (cap > (size_t)-1 / 2)
                return wine_no_memory;
            cap *= 2;
        }
        char *t = (char *)realloc(k->text, cap);
        if (!t)
            return wine_no_memory;
        k->text = t;
        k->text_cap = cap;
    }
    memcpy(k->text + k->len, p, n);
    k->len += n;
    return wine_ok;
}

int add_section(hive_key *k, size_t file_at)
{
    if (k->count == k->sections_cap) {
        size_t cap = k->sections_cap ? 2 * k->sections_cap : 4;
        if (cap > (size_t)-1 / sizeof *k->sections)
            return wine_no_memory;
        hive_section *a = (hive_section *)realloc(k->sections, cap * sizeof *a);
        if (!a)
            return wine_no_memory;
        k->sections = a;
        k->sections_cap = cap;
    }
    k->sections[k->count++] = {k->len, k->len, file_at};
    return wine_ok;
}

// What the lines after the header need: the wanted path, redirected as
// the view asks, and its spelling for the quick look at key lines.
struct wanted {
    unsigned short *units;
    size_t n;
    char *spell;
    size_t spell_len;
};

int make_wanted(const char *path, bool redirect, wanted *w)
{
    w->units = decode_caller_text(path, true, &w->n);
    if (!w->units)
        return wine_no_memory;
    if ((redirect && redirect_to_wow64(&w->units, &w->n) != wine_ok) ||
        spell_key_path(w->units, w->n, &w->spell, &w->spell_len) != wine_ok) {
        free(w->units);
        return wine_no_memory;
    }
    return wine_ok;
}

// The header and the options before the first key: returns wine_ok with
// the first key line in *l (*any false when there is none) and *arch 32,
// 64 or 0 when the file does not say.
int read_header(scan *s, reg_line *l, bool *any, int *arch)
{
    static const char header[] = "WINE REGISTRY Version 2";
    // Any longer first line (a CR aside) is no header: a file of one long
    // line is not read into memory whole.
    int got;
    int rc = read_next_line(s, l, sizeof header, &got);
    if (rc != wine_ok || got != got_line)
        return rc != wine_ok ? rc : wine_not_found;
    if ((size_t)(l->end - l->start) != sizeof header - 1 ||
        memcmp(l->start, header, sizeof header - 1) != 0)
        return wine_not_found;
    *arch = 0;
    // Wine reads #arch only before the first key.
    for (;;) {
        rc = read_next_line(s, l, hive_line_cap, &got);
        if (rc != wine_ok || got == got_end)
            break;
        if (got == got_long_line) {
            size_t p = s->pos;
            while (p < s->len && is_reg_blank((unsigned char)s->buf[p]))
                p++;
            if (p < s->len && s->buf[p] == '[') {
                // A long first key line: the keys' pass sees to it.
                l->start = s->buf + s->pos;
                break;
            }
            if ((rc = pass_long_line(s, s->pos, false)) != wine_ok)
                break;
            continue;
        }
        if (l->p == l->end)
            continue;
        if (*l->p == '[')
            break;
        if (starts_with(l->p, l->end, "#arch=")) {
            // An unknown or contradicting architecture makes Wine drop the file.
            size_t len = (size_t)(l->end - l->p);
            int a = len == 11 && !memcmp(l->p, "#arch=win32", 11)   ? 32
                    : len == 11 && !memcmp(l->p, "#arch=win64", 11) ? 64
                                                                     : -1;
            if (a < 0 || (*arch && a != *arch))
                return wine_not_found;
            *arch = a;
        }
    }
    if (rc != wine_ok)
        return rc;
    *any = got != got_end;
    return wine_ok;
}

// The lines from the first key line (at s->pos) on: copies each stretch of
// the wanted key's lines into *k. Returns wine_ok when the key exists
// (perhaps only as the parent of others). The pass jumps from '[' to '['.
int scan_keys(scan *s, const wanted *w, hive_key *k)
{
    bool found = w->n == 0;
    s->have_key = false;
    s->in_key = false;
    s->floor = s->pos;
    s->floor_in = false;
    for (;;) {
        const char *q = (const char *)memchr(s->buf + s->pos, '[', s->len - s->pos);
        if (!q) {
            if (s->eof)
                break;
            s->pos = s->len;  // searched up to the end
            size_t last = find_last_line_start(s);
            int rc = s->len - last > hive_line_cap ? pass_long_line(s, last, true)
                                                   : refill(s, last, k);
            if (rc != wine_ok)
                return rc;
            continue;
        }
        const char *t = q;
        while (t > s->buf && is_reg_blank((unsigned char)t[-1]))
            t--;
        s->pos = (size_t)(q + 1 - s->buf);
        if (t > s->buf && t[-1] != '\n')
            continue;  // a '[' inside a line
        size_t at = (size_t)(t - s->buf);
        // Most key lines differ from the wanted path within their first
        // bytes: their end is never looked for.
        const char *limit = s->buf + s->len;
        int m = w->spell ? quick_match_key_line(q, limit, w->spell, w->spell_len) : key_undecided;
        if (m == key_undecided) {
            const char *nl = (const char *)memchr(q, '\n', (size_t)(limit - q));
            if (!nl && !s->eof && s->len - at > hive_line_cap) {
                // A key line past the cap: never the wanted key, but it
                // ends the wanted key's lines unless hex data goes on into it.
                bool swallowed = at == s->floor ? s->floor_in
                                                : follows_backslash(s, at) && is_swallowed(s, at);
                if (!swallowed && s->in_key) {
                    if (append_text(k, s->buf + s->copy_from, at - s->copy_from) != wine_ok)
                        return wine_no_memory;
                    k->sections[k->count - 1].end = k->len;
                    s->in_key = false;
                }
                if (!swallowed) {
                    s->have_key = true;
                    s->key_at = (size_t)(q - s->buf);
                    s->key_ok = -1;
                }
                int rc = pass_long_line(s, at, true);
                if (rc != wine_ok)
                    return rc;
                continue;
            }
            if (!nl && !s->eof) {
                s->pos = at;  // looked at again once whole
                int rc = refill(s, find_last_line_start(s), k);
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
            if (append_text(k, s->buf + s->copy_from, at - s->copy_from) != wine_ok)
                return wine_no_memory;
            k->sections[k->count - 1].end = k->len;
            s->in_key = false;
        }
        if (m == key_undecided)
            m = match_key_line(q, limit, w->units, w->n);
        s->have_key = true;
        s->key_at = (size_t)(q - s->buf);
        s->key_ok = m == key_other ? -1 : m != key_malformed;
        s->in_key = m == key_exact;
        found |= m == key_exact || m == key_below;
        if (s->in_key) {
            if (add_section(k, s->base + at) != wine_ok)
                return wine_no_memory;
            s->copy_from = at;
        }
    }
    if (s->in_key) {
        if (append_text(k, s->buf + s->copy_from, s->len - s->copy_from) != wine_ok)
            return wine_no_memory;
        k->sections[k->count - 1].end = k->len;
    }
    return found ? wine_ok : wine_not_found;
}

// Whether the copied sections are still what the file holds where they
// were read, each at the start of a line.
bool check_sections_unchanged(int fd, const hive_key *k)
{
    char buf[4096];
    for (size_t i = 0; i < k->count; i++) {
        const hive_section *sec = &k->sections[i];
        size_t at = sec->file_at - 1, done = 0, want = sec->end - sec->begin + 1;
        while (done < want) {
            size_t n = want - done < sizeof buf ? want - done : sizeof buf;
            ssize_t got = pread(fd, buf, n, (off_t)(at + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            const char *copy = k->text + sec->begin + done - 1;
            if (done == 0 ? buf[0] != '\n' || memcmp(buf + 1, copy + 1, (size_t)got - 1) != 0
                          : memcmp(buf, copy, (size_t)got) != 0)
                return false;
            done += (size_t)got;
        }
    }
    return true;
}

bool is_same_file_state(const struct stat *a, const struct stat *b)
{
    return a->st_dev == b->st_dev && a->st_ino == b->st_ino && a->st_size == b->st_size &&
           a->st_mtim.tv_sec == b->st_mtim.tv_sec && a->st_mtim.tv_nsec == b->st_mtim.tv_nsec &&
           a->st_ctim.tv_sec == b->st_ctim.tv_sec && a->st_ctim.tv_nsec == b->st_ctim.tv_nsec;
}

// One read of the file, start to end. Returns its status, with *changed
// set when the file changed while it was read (what it found then may mix
// versions).
int read_once(int fd, const char *path, bool wow64_view, size_t step, hive_key *k,
              bool *changed)
{
    *changed = false;
    struct stat before, after;
    if (fstat(fd, &before) != 0 || !S_ISREG(before.st_mode) || lseek(fd, 0, SEEK_SET) != 0)
        return wine_not_found;
    scan s = {};
    s.fd = fd;
    s.step = step;
    s.cap = step;
    s.buf = (char *)malloc(s.cap);
    if (!s.buf)
        return wine_no_memory;
    reg_line l;
    bool any = false;
    int arch = 0;
    int rc = read_header(&s, &l, &any, &arch);
    wanted w = {};
    if (rc == wine_ok)
        rc = make_wanted(path, wow64_view && arch == 64, &w);
    if (rc == wine_ok) {
        s.pos = (size_t)(l.start - s.buf);
        if (any)
            rc = scan_keys(&s, &w, k);
        else
            rc = w.n == 0 ? wine_ok : wine_not_found;
        free(w.spell);
        free(w.units);
    }
    size_t total = s.base + s.len + s.unfinished;
    free(s.buf);
    if (rc == wine_no_memory)
        return rc;
    // A file that moved under the pass may have given a mix of versions.
    if (fstat(fd, &after) != 0 || !is_same_file_state(&before, &after) ||
        (s.eof && total != (size_t)after.st_size) || !check_sections_unchanged(fd, k))
        *changed = true;
    return rc;
}

}  // namespace

const size_t hive_line_cap = HOTFIX_HIVE_CAP, hive_value_cap = HOTFIX_HIVE_CAP;

int read_hive_key(const char *file, const char *path, bool wow64_view, hive_key *key)
{
    return read_hive_key_stepwise(file, path, wow64_view, chunk_size, key);
}

int read_hive_key_stepwise(const char *file, const char *path, bool wow64_view, size_t step,
                           hive_key *key)
{
    *key = {};
    // Not blocking on a FIFO put where the file should be.
    int fd = open(file, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOMEM ? wine_no_memory : wine_not_found;
    int rc = wine_not_found;
    bool changed = true;
    for (int i = 0; i < read_tries && changed; i++) {
        free_hive_key(key);
        rc = read_once(fd, path, wow64_view, step ? step : 1, key, &changed);
    }
    close(fd);
    if (changed && rc != wine_no_memory)
        rc = wine_not_found;
    if (rc != wine_ok)
        free_hive_key(key);
    return rc;
}

int read_hive_value(const hive_key *k, const char *name, unsigned long *type,
                    unsigned char *data, size_t cap, size_t *len)
{
    size_t n;
    unsigned short *want = decode_caller_text(name, false, &n);
    if (!want)
        return wine_no_memory;
    // The last well-formed line of the value wins. Lines that go on from
    // hex data above are no value lines. Checking a line's data measures
    // it, which answers a query for the size alone.
    const char *best = nullptr, *best_limit = nullptr;
    reg_line best_line = {};
    long best_type = -1;
    size_t best_len = 0;
    for (size_t i = 0; i < k->count; i++) {
        const char *limit = k->text + k->sections[i].end;
        reg_line l;
        if (!read_reg_line(k->text + k->sections[i].begin, limit, &l))
            continue;  // an empty section holds no key line
        bool swallowed = false;
        for (const char *p = l.next; read_reg_line(p, limit, &l); p = l.next) {
            bool inside = swallowed;
            swallowed = continues_hex(&l, inside);
            if (inside)
                continue;
            const char *data_at = find_value_data(&l, want, n);
            if (!data_at)
                continue;
            reg_sink count = make_reg_sink(nullptr, 0);
            long t = decode_value(data_at, l, limit, &count);
            if (t >= 0) {
                best = data_at;
                best_line = l;
                best_limit = limit;
                best_type = t;
                best_len = count.len;
            }
        }
    }
    free(want);
    if (!best || best_len > hive_value_cap)
        return wine_not_found;
    if (cap > 0) {
        reg_sink s = make_reg_sink(data, cap);
        if (decode_value(best, best_line, best_limit, &s) != best_type || s.len != best_len)
            return wine_not_found;  // the copy is the key's own: never here
    }
    *type = (unsigned long)best_type;
    *len = best_len;
    return wine_ok;
}

void free_hive_key(hive_key *key)
{
    free(key->text);
    free(key->sections);
    *key = {};
}
