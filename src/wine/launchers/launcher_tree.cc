// The part of reading the launchers' files that every format shares: a
// read of a regular file alone (common/regular_file.h) that stops at a
// fixed size, 1 MiB, whatever the file claims (a /proc file says it is
// empty and may never end), its text ending at its first NUL, as a crash
// can leave a file's end; and the walk that picks the values
// at the wanted key paths out of the events a parser reports. The walk
// keeps one small frame per open collection, so a file costs memory in its
// depth, which is capped, and never in its length. A damaged file is read
// up to where the damage starts: the values found before it stand.
#include "wine/launchers/launcher_tree.h"

#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/ascii.h"
#include "common/grow.h"
#include "common/regular_file.h"

namespace {

// The component `index` (0 first) of key path `path`, its length in *n;
// null when the path is shorter.
const char *path_component(const char *path, int index, size_t *n)
{
    for (; index > 0; index--) {
        path = strchr(path, '/');
        if (!path)
            return nullptr;
        path++;
    }
    const char *end = strchr(path, '/');
    *n = end ? (size_t)(end - path) : strlen(path);
    return path;
}

bool key_matches(const tree_walk *w, const char *want, size_t n, const char *key, size_t length)
{
    if (n == 1 && want[0] == '*')
        return true;
    if (n == 1 && want[0] == '#')
        return length > 0 && strspn(key, "0123456789") == length;
    if (want[0] == '*') {  // "*.env": any key that ends so
        want++;
        n--;
        if (length < n)
            return false;
        key += length - n;
        length = n;
    }
    if (n != length)
        return false;
    return w->fold_case ? match_ascii_folded(want, key, n) : memcmp(want, key, n) == 0;
}

tree_frame *top_frame(tree_walk *w)
{
    return w->depth > 0 ? &w->frames[w->depth - 1] : nullptr;
}

// A mapping's key or value that is not a collection has been seen.
void pass_entry(tree_frame *f)
{
    if (f->want_key)
        f->key = 0;
    f->want_key = !f->want_key;
}

}  // namespace

wine_status read_launcher_file(const char *file, char **out, size_t *size)
{
    *out = nullptr;
    // A launcher's file that cannot be opened, for want of memory too, is
    // one that gives no path.
    struct stat named, st;
    int fd;
    regular_file_status opened = open_regular_file(file, launcher_file_limit, &fd, &named, &st);
    if (opened != regular_file_ok)
        return opened == regular_file_too_large ? wine_too_large : wine_not_found;
    bool same = st.st_dev == named.st_dev && st.st_ino == named.st_ino;
    if (!same || (uint64_t)st.st_size > launcher_file_limit) {
        close(fd);
        return same ? wine_too_large : wine_not_found;
    }
    // Room for a read past the limit, to tell a file at the limit from a
    // longer one; st_size is only where to start. Reads stay whole blocks
    // for files that say they are empty, as /proc's pagemap wants them.
    const size_t block = 4096, most = launcher_file_limit + block;
    size_t room = (size_t)st.st_size < block ? block : (size_t)st.st_size + block;
    char *text = (char *)malloc(room);
    size_t n = 0;
    ssize_t got = 1;
    while (text && got > 0 && n <= launcher_file_limit) {
        if (!grow_room((void **)&text, &room, 1, n + 1, block, most)) {
            free(text);
            text = nullptr;
            break;
        }
        got = read(fd, text + n, room - n);
        if (got > 0)
            n += (size_t)got;
        else if (got < 0 && errno == EINTR)
            got = 1;
    }
    close(fd);
    if (!text)
        return wine_no_memory;
    bool large = n > launcher_file_limit;
    if (large || got < 0) {
        free(text);
        return large ? wine_too_large : wine_not_found;
    }
    // The text ends at its first NUL, as for a reader of C strings such as
    // Steam's own: a crash before the data reached the disk leaves the
    // file's end as NULs.
    text[n] = 0;
    *size = strlen(text);
    *out = text;
    return wine_ok;
}

wine_status walk_launcher_file(const char *file, const char *const *paths, int count,
                               bool fold_case, take_path take, void *context, parse_tree parse)
{
    size_t size;
    char *text;
    wine_status rc = read_launcher_file(file, &text, &size);
    if (rc != wine_ok)
        return rc == wine_no_memory ? rc : wine_ok;  // no file gives no path
    tree_walk w = {};
    w.paths = paths;
    w.path_count = count;
    w.fold_case = fold_case;
    w.take = take;
    w.context = context;
    w.rc = wine_ok;
    rc = parse(text, size, &w);
    free(text);
    return rc != wine_ok ? rc : w.rc;
}

bool open_tree(tree_walk *w, bool mapping)
{
    if (w->depth == tree_depth_limit)
        return false;
    unsigned on = w->depth == 0 ? (1u << w->path_count) - 1 : 0;
    bool is_key = false;
    tree_frame *parent = top_frame(w);
    if (parent && !parent->mapping) {
        // A list's items are keyed by their index: only "#" goes on.
        for (int i = 0; i < w->path_count; i++) {
            size_t n;
            const char *want = path_component(w->paths[i], w->depth - 1, &n);
            if ((parent->on >> i & 1) && want && n == 1 && want[0] == '#')
                on |= 1u << i;
        }
    } else if (parent) {
        if (parent->want_key) {
            // A collection as a key: no key path goes through it, and the
            // mapping's value comes after it.
            is_key = true;
            parent->key = 0;
            parent->want_key = false;
        } else {
            on = parent->key;
        }
    }
    w->frames[w->depth++] = { mapping, true, is_key, on, 0 };
    return true;
}

bool close_tree(tree_walk *w)
{
    if (w->depth == 0)
        return false;
    bool was_key = w->frames[--w->depth].is_key;
    tree_frame *parent = top_frame(w);
    if (parent && parent->mapping && !was_key)
        parent->want_key = true;
    return true;
}

bool take_tree_scalar(tree_walk *w, const char *text, size_t length)
{
    tree_frame *f = top_frame(w);
    if (!f || !f->mapping)
        return true;
    bool whole = strlen(text) == length;  // a NUL inside names no path
    int level = w->depth - 1;
    if (f->want_key) {
        f->want_key = false;
        f->key = 0;
        for (int i = 0; i < w->path_count && whole; i++) {
            size_t n;
            const char *want = path_component(w->paths[i], level, &n);
            if ((f->on >> i & 1) && want && key_matches(w, want, n, text, length))
                f->key |= 1u << i;
        }
        return true;
    }
    f->want_key = true;
    int ends = -1;  // the first key path that ends here
    for (int i = 0; i < w->path_count && ends < 0; i++) {
        size_t n;
        if ((f->key >> i & 1) && !path_component(w->paths[i], level + 1, &n))
            ends = i;
    }
    if (ends < 0 || length == 0 || !whole)
        return true;
    if (w->taken == tree_path_limit)
        return false;
    w->taken++;
    wine_status rc = w->take(text, ends, w->context);
    if (rc != wine_ok) {
        w->rc = rc;
        return false;
    }
    return true;
}

bool take_tree_other(tree_walk *w)
{
    tree_frame *f = top_frame(w);
    if (f && f->mapping)
        pass_entry(f);
    return true;
}
