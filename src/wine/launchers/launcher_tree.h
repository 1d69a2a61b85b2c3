// What the readers of the launchers' files share: one bounded read of a
// file, and a walk over the tree of keys its parser reports, which passes
// on the values found at the key paths asked for.
#ifndef HOTFIX_WINE_LAUNCHER_TREE_H
#define HOTFIX_WINE_LAUNCHER_TREE_H

#include <stddef.h>

#include "wine/launchers/launchers.h"

// The most bytes read of one launcher file; the launchers' own files are a
// few KiB.
const size_t launcher_file_limit = 1 << 20;
// The deepest nesting of mappings and lists a walk follows, and the most
// paths one file gives: far more than a file within launcher_file_limit
// can hold (a path takes at least four bytes), so the size alone bounds
// the work and no real library is dropped.
const int tree_depth_limit = 32;
const int tree_path_limit = 1 << 20;

// Reads `file` into *text, NUL-terminated, in storage the caller frees,
// with the length of its text up to the first NUL byte in *size. Only a
// regular file is opened (stat before, fstat after). Returns wine_ok;
// wine_too_large when it holds more than launcher_file_limit bytes;
// wine_not_found when it is missing or is not a regular file;
// wine_no_memory when memory runs out. *text is null unless wine_ok.
wine_status read_launcher_file(const char *file, char **text, size_t *size);

// One mapping or list open in a walk.
struct tree_frame {
    bool mapping;
    bool want_key;  // a mapping's next scalar is a key
    bool is_key;    // this collection is itself a mapping's key
    unsigned on;    // the key paths this collection lies on
    unsigned key;   // those its current key continues
};

// A walk over one file's tree. `paths` are key paths such as
// "libraryfolders/*/path": keys from the top mapping down, separated by
// '/', matched as launchers.h says. Every scalar value found at the end of
// one is given to `take`.
struct tree_walk {
    const char *const *paths;
    int path_count;  // at most 8
    bool fold_case;  // keys are compared regardless of ASCII case
    take_path take;
    void *context;
    int depth;       // collections open
    int taken;       // paths given so far
    wine_status rc;  // wine_ok, or what `take` failed with
    tree_frame frames[tree_depth_limit];
};

// Reports the tree of `text` (`size` bytes, NUL-terminated) to `w`, until
// the text ends, is damaged or the walk stops. Returns wine_ok, or
// wine_no_memory when memory runs out.
typedef wine_status (*parse_tree)(const char *text, size_t size, tree_walk *w);

// Reads `file` with read_launcher_file and has `parse` report it to a walk
// for `paths` (`count` of them). Returns what the readers in launchers.h
// return.
wine_status walk_launcher_file(const char *file, const char *const *paths, int count,
                               bool fold_case, take_path take, void *context, parse_tree parse);

// Each returns true while the walk goes on, false once it must stop: the
// nesting or path limit was reached, or `take` failed (rc then says how).

// A mapping (`mapping`) or list starts.
bool open_tree(tree_walk *w, bool mapping);
// The innermost collection ends.
bool close_tree(tree_walk *w);
// A scalar of `length` bytes at `text`, NUL-terminated; a key or a value
// as its place in a mapping says.
bool take_tree_scalar(tree_walk *w, const char *text, size_t length);
// A value that is neither text nor a collection: null, a number, a boolean,
// an alias.
bool take_tree_other(tree_walk *w);

#endif
