// The pass over a hive file: its header, then the scan of its keys
// (wine/registry/hive_scan.h), over a buffer read with read() in chunks
// (wine/registry/hive_buffer.h).
//
// Wine's loader takes a key written twice as one: a later value stands.
// So the pass reads the whole file and keeps every stretch of the wanted
// key's lines, up to hive_key_cap for all of them: a key written so often
// that it passes the cap is taken as damage, as a line past the line cap
// is, and nothing is found.
//
// Only a regular file is opened: the type is checked with stat() before
// the open, since opening some devices acts on them (a serial line raises
// DTR, which resets many boards; a tape drive rewinds on the close that
// follows), and with fstat() after it, in case the name was changed in
// between.
//
// Wine saves a hive in place when the file is a link, so the file may
// change under the pass. The pass then notices that the file's size or
// times moved, or that the copied lines are no longer where they were, and
// reads it again; it gives up after a few tries. A file caught while Wine
// writes it mostly ends inside a line: a last line without its line end is
// not read, so that hex data cut short is not taken for a shorter value.
#include "wine/registry/hive.h"
#include "wine/registry/hive_scan.h"
#include "wine/registry/reg_text.h"

#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/regular_file.h"

namespace {

const int read_tries = 3;

// What read_next_line found: a whole line, the end of the file, or a line
// longer than it was asked to read.
enum { got_line, got_end, got_long_line };

// The next whole line of the file, in the buffer, for the lines before the
// first key, read one by one. Returns wine_ok with *got set: got_line with
// the line in *l, got_end at the end of the file, or got_long_line for a
// line longer than `most` bytes, found without reading it whole. Fails as
// move_scan_on does.
wine_status read_next_line(hive_scan *s, reg_line *l, size_t most, int *got)
{
    size_t looked = s->pos;
    for (;;) {
        const char *nl = (const char *)memchr(s->in.bytes + looked, '\n', s->in.len - looked);
        if (nl) {
            read_reg_line(s->in.bytes + s->pos, nl + 1, l);
            s->pos = (size_t)(l->next - s->in.bytes);
            *got = got_line;
            return wine_ok;
        }
        *got = s->in.eof ? got_end : got_long_line;
        if (s->in.eof || s->in.len - s->pos > most)
            return wine_ok;
        looked = s->in.len - s->pos;
        wine_status rc = move_scan_on(s, s->pos, nullptr);
        if (rc != wine_ok)
            return rc;
        if (looked > s->in.len)
            looked = s->in.len;  // the unfinished last line was dropped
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
wine_status redirect_to_wow64(unsigned short **path, size_t *count)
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

// The wanted path `path`, redirected to the 32-bit view with `redirect`.
// Returns wine_ok, or wine_no_memory.
wine_status make_wanted(const char *path, bool redirect, hive_wanted *w)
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
wine_status read_header(hive_scan *s, reg_line *l, bool *any, int *arch)
{
    static const char header[] = "WINE REGISTRY Version 2";
    // Any longer first line (a CR aside) is no header: a file of one long
    // line is not read into memory whole.
    int got;
    wine_status rc = read_next_line(s, l, sizeof header, &got);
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
            while (p < s->in.len && is_reg_blank((unsigned char)s->in.bytes[p]))
                p++;
            if (p < s->in.len && s->in.bytes[p] == '[') {
                // A long first key line: the keys' pass sees to it.
                l->start = s->in.bytes + s->pos;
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
wine_status read_once(int fd, const char *path, bool wow64_view, size_t step, hive_key *k,
                      bool *changed)
{
    *changed = false;
    struct stat before, after;
    if (fstat(fd, &before) != 0 || !S_ISREG(before.st_mode) || lseek(fd, 0, SEEK_SET) != 0)
        return wine_not_found;
    hive_scan s = {};
    if (open_hive_buffer(&s.in, fd, step) != wine_ok)
        return wine_no_memory;
    reg_line l;
    bool any = false;
    int arch = 0;
    wine_status rc = read_header(&s, &l, &any, &arch);
    hive_wanted w = {};
    if (rc == wine_ok)
        rc = make_wanted(path, wow64_view && arch == 64, &w);
    if (rc == wine_ok) {
        s.pos = (size_t)(l.start - s.in.bytes);
        if (any)
            rc = scan_keys(&s, &w, k);
        else
            rc = w.n == 0 ? wine_ok : wine_not_found;
        free(w.spell);
        free(w.units);
    }
    size_t total = s.in.base + s.in.len + s.in.unfinished;
    bool whole = s.in.eof;
    free_hive_buffer(&s.in);
    if (rc == wine_no_memory)
        return rc;
    // What was copied of a key that is not found (damaged, or past its
    // cap part way through a stretch) is of no use, nor checked.
    if (rc != wine_ok)
        free_hive_key(k);
    // A file that moved under the pass may have given a mix of versions.
    if (fstat(fd, &after) != 0 || !is_same_file_state(&before, &after) ||
        (whole && total != (size_t)after.st_size) || !check_sections_unchanged(fd, k))
        *changed = true;
    return rc;
}

}  // namespace

wine_status read_hive_key(const char *file, const char *path, bool wow64_view, hive_key *key)
{
    return read_hive_key_stepwise(file, path, wow64_view, hive_chunk_size, key);
}

wine_status read_hive_key_stepwise(const char *file, const char *path, bool wow64_view, size_t step,
                                   hive_key *key)
{
    *key = {};
    // read_once checks the type again at each pass.
    struct stat named, opened;
    int fd;
    regular_file_status rf = open_regular_file(file, UINT64_MAX, &fd, &named, &opened);
    if (rf != regular_file_ok)
        return rf == regular_file_no_memory ? wine_no_memory : wine_not_found;
    wine_status rc = wine_not_found;
    bool changed = true;
    for (int i = 0; i < read_tries && changed; i++) {
        free_hive_key(key);
        rc = read_once(fd, path, wow64_view, step, key, &changed);
    }
    close(fd);
    // A key past its cap is damage, as the line cap's is.
    if ((changed && rc != wine_no_memory) || rc == wine_too_large)
        rc = wine_not_found;
    if (rc != wine_ok)
        free_hive_key(key);
    return rc;
}
