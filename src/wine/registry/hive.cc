// The pass over a hive file, in the shape of Wine's loader (load_keys):
// its header, then one loop over its lines (wine/registry/hive_lines.h),
// in which a key line starts a key and the lines of the wanted key are
// copied; and the values of that copy.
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
#include "wine/registry/hive_lines.h"
#include "wine/registry/reg_text.h"

#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/grow.h"
#include "common/regular_file.h"

namespace {

const int read_tries = 3;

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

// The wanted key: its path as units, and once the view is known, its
// spelling for the quick look at key lines (null when it has none).
struct hive_wanted {
    unsigned short *units;
    size_t n;
    char *spell;
    size_t spell_len;
};

// Redirects the wanted path to the 32-bit view with `redirect`, and spells
// it. Returns wine_ok, or wine_no_memory.
wine_status aim_wanted(hive_wanted *w, bool redirect)
{
    if (redirect && redirect_to_wow64(&w->units, &w->n) != wine_ok)
        return wine_no_memory;
    return spell_key_path(w->units, w->n, &w->spell, &w->spell_len);
}

// The copy of the key's lines, within hive_key_cap bytes for the lines
// and the stretches' records together.

// Grows the room at *items, of *cap items of `size` bytes, to hold `need`
// items: doubling from `first` items, but to no more than `room` bytes, so
// that what the copy holds stays within the cap. Returns wine_ok;
// wine_too_large when `need` items pass `room` bytes, wine_no_memory
// (nothing changes then).
wine_status grow_key_room(void **items, size_t *cap, size_t size, size_t need, size_t first,
                          size_t room)
{
    if (need > *cap && need > room / size)
        return wine_too_large;
    return grow_room(items, cap, size, need, first, room / size) ? wine_ok : wine_no_memory;
}

// Appends `n` bytes at `p` to the key's copied lines, to the last
// section. Returns wine_ok; wine_too_large when the copy would pass
// hive_key_cap, wine_no_memory (nothing changes then).
wine_status append_key_text(hive_key *k, const char *p, size_t n)
{
    if (n == 0)
        return wine_ok;
    if (n > hive_key_cap - k->len)
        return wine_too_large;
    void *text = k->text;
    wine_status rc = grow_key_room(&text, &k->text_cap, 1, k->len + n, 256,
                                   hive_key_cap - k->sections_cap * sizeof *k->sections);
    k->text = (char *)text;
    if (rc != wine_ok)
        return rc;
    memcpy(k->text + k->len, p, n);
    k->len += n;
    k->sections[k->count - 1].end = k->len;
    return wine_ok;
}

// Starts a new section of the key's lines, found at `file_at` in the file.
// Returns wine_ok; wine_too_large when the copy would pass hive_key_cap,
// wine_no_memory (nothing changes then).
wine_status add_key_section(hive_key *k, size_t file_at)
{
    void *sections = k->sections;
    wine_status rc = grow_key_room(&sections, &k->sections_cap, sizeof *k->sections, k->count + 1,
                                   4, hive_key_cap - k->text_cap);
    k->sections = (hive_section *)sections;
    if (rc != wine_ok)
        return rc;
    k->sections[k->count++] = { k->len, k->len, file_at };
    return wine_ok;
}

// Reads the header line. Returns wine_ok, or wine_not_found when the file
// is no registry file; fails as read_next_line does.
wine_status read_header(hive_lines *in)
{
    static const char header[] = "WINE REGISTRY Version 2";
    // Any longer first line (a CR aside) is no header: a file of one long
    // line is not read into memory whole.
    reg_line l;
    int got;
    wine_status rc = read_next_line(in, sizeof header, &l, &got);
    if (rc != wine_ok || got != got_line)
        return rc != wine_ok ? rc : wine_not_found;
    if ((size_t)(l.end - l.start) != sizeof header - 1 ||
        memcmp(l.start, header, sizeof header - 1) != 0)
        return wine_not_found;
    return wine_ok;
}

// Reads option line `l`, before the first key, where Wine reads #arch:
// *arch becomes 32 or 64. Returns wine_ok; wine_not_found for an unknown
// or contradicting architecture, which makes Wine drop the file.
wine_status read_option(const reg_line *l, int *arch)
{
    if (!starts_with(l->p, l->end, "#arch="))
        return wine_ok;
    size_t len = (size_t)(l->end - l->p);
    int a = len == 11 && !memcmp(l->p, "#arch=win32", 11)   ? 32
            : len == 11 && !memcmp(l->p, "#arch=win64", 11) ? 64
                                                            : -1;
    if (a < 0 || (*arch && a != *arch))
        return wine_not_found;
    *arch = a;
    return wine_ok;
}

// The lines after the header, as Wine's loader reads them: options up to
// the first key line, then keys. Every line is read before the first key
// and in the wanted key, whose lines are copied into *k, a stretch per
// key line; elsewhere the reader jumps to the next key line that may be
// the wanted one. Returns wine_ok when the key `path` exists (perhaps only
// as the parent of others), wine_not_found when it does not or the file
// is damaged where it matters, wine_too_large when the key's copy would
// pass hive_key_cap (it stops there), wine_no_memory.
wine_status read_keys(hive_lines *in, const char *path, bool wow64_view, hive_key *k)
{
    hive_wanted w = {};
    w.units = decode_caller_text(path, true, &w.n);
    if (!w.units)
        return wine_no_memory;
    bool found = w.n == 0, keys = false, in_key = false;
    int arch = 0;
    wine_status rc = wine_ok;
    while (rc == wine_ok) {
        reg_line l;
        int got;
        rc = keys && !in_key ? find_key_line(in, w.spell, w.spell_len, &l, &got)
                             : read_next_line(in, hive_line_cap, &l, &got);
        if (rc != wine_ok || got == got_end)
            break;
        if (got == got_long_line) {
            // A key line so long is never the wanted key, and ends it.
            bool key;
            rc = pass_long_line(in, in_key, &key);
            if (rc == wine_ok && key && !keys)
                rc = aim_wanted(&w, wow64_view && arch == 64);
            keys |= key;
            in_key = false;
            continue;
        }
        switch (got == got_line && l.p < l.end ? *l.p : 0) {
        case '[': {  // a new key
            if (!keys)
                rc = aim_wanted(&w, wow64_view && arch == 64);
            keys = true;
            if (rc != wine_ok)
                break;
            int m = match_key_line(l.p, l.next, w.units, w.n);
            found |= m == key_exact || m == key_below;
            in_key = m == key_exact;
            if (in_key)
                rc = add_key_section(k, in->base + (size_t)(l.start - in->bytes));
            break;
        }
        case '#':  // an option
            if (!keys)
                rc = read_option(&l, &arch);
            break;
        }
        if (in_key && rc == wine_ok)
            rc = append_key_text(k, l.start, (size_t)(l.next - l.start));
    }
    free(w.spell);
    free(w.units);
    if (rc != wine_ok)
        return rc;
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
wine_status read_once(int fd, const char *path, bool wow64_view, size_t step, hive_key *k,
                      bool *changed)
{
    *changed = false;
    struct stat before, after;
    if (fstat(fd, &before) != 0 || !S_ISREG(before.st_mode) || lseek(fd, 0, SEEK_SET) != 0)
        return wine_not_found;
    hive_lines in;
    if (open_hive_lines(&in, fd, step) != wine_ok)
        return wine_no_memory;
    wine_status rc = read_header(&in);
    if (rc == wine_ok)
        rc = read_keys(&in, path, wow64_view, k);
    size_t total = (size_t)lseek(fd, 0, SEEK_CUR);  // all that was read
    bool whole = in.eof;
    free_hive_lines(&in);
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

void free_hive_key(hive_key *key)
{
    free(key->text);
    free(key->sections);
    *key = {};
}

wine_status read_hive_value(const hive_key *k, const char *name, unsigned long *type,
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
    unsigned long best_type = 0;
    size_t best_len = 0;
    for (size_t i = 0; i < k->count; i++) {
        const char *limit = k->text + k->sections[i].end;
        reg_line l;
        line_state st = line_values;  // the first line is the key line
        for (const char *p = k->text + k->sections[i].begin; read_reg_line(p, limit, &l);
             p = l.next) {
            line_state here = st;
            st = follow_line(here, &l);
            if (here == line_more_hex)
                continue;
            const char *data_at = find_value_data(&l, want, n);
            if (!data_at)
                continue;
            reg_sink count = make_reg_sink(nullptr, 0);
            unsigned long t;
            if (decode_value(data_at, l, limit, &count, &t) == wine_ok) {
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
        unsigned long t;
        if (decode_value(best, best_line, best_limit, &s, &t) != wine_ok || t != best_type ||
            s.len != best_len)
            return wine_not_found;  // the copy is the key's own: never here
    }
    *type = best_type;
    *len = best_len;
    return wine_ok;
}
