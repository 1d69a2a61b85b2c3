// The scan of a hive file's key lines, shared by the pass in hive.cc: its
// state, and the moves it makes over the read buffer (wine/registry/hive_buffer.h).
#ifndef HOTFIX_WINE_HIVE_SCAN_H
#define HOTFIX_WINE_HIVE_SCAN_H

#include <stddef.h>

#include "wine/registry/hive_buffer.h"
#include "wine/registry/hive_key.h"
#include "wine/registry/reg_text.h"

// What the scan knows of the current key line's name: whether it is
// well-formed (it ends at a ']' outside an escape), once that is checked.
enum key_line_form { form_unchecked, form_malformed, form_well_formed };

// The scan's state over the buffer `in`: the search for key lines goes on
// at `pos`; every offset is in the buffer.
struct hive_scan {
    hive_buffer in;
    size_t pos;

    // The current key line (at key_at in the buffer while its form is
    // unchecked).
    bool have_key;
    size_t key_at;
    key_line_form key_form;

    // The earliest line a run of backslash-ended lines may start from (the
    // line after the last '[' line, or the start of the buffer), and
    // whether that line is itself swallowed.
    size_t floor;
    bool floor_in;

    // While in the wanted key: from where its lines are still to be copied.
    bool in_key;
    size_t copy_from;
};

// What the lines after the header need: the wanted path, redirected as
// the view asks, and its spelling for the quick look at key lines (null
// when it has none).
struct hive_wanted {
    unsigned short *units;
    size_t n;
    char *spell;
    size_t spell_len;
};

// Passes over the line starting at `start` in the buffer, which has run on
// past the cap without its end, keeping none of it: the buffer then holds
// what follows the line, or nothing at the end of the file. With `keys`
// false (before the first key) a key line is not expected. Returns wine_ok;
// wine_not_found when the line decides what the pass cannot know without
// it, or when reading fails.
wine_status pass_long_line(hive_scan *s, size_t start, bool keys);

// Has the buffer drop its bytes before `keep` (a line start) and read
// more, once the scan has settled what those bytes decide; `k` is the key
// being copied (null before the first key). Returns wine_ok,
// wine_not_found when reading fails, wine_too_large when the key's copy
// would pass hive_key_cap, wine_no_memory.
wine_status move_scan_on(hive_scan *s, size_t keep, hive_key *k);

// The lines from the first key line (at s->pos) on: copies each stretch
// of the wanted key's lines into *k. Returns wine_ok when the key exists
// (perhaps only as the parent of others), wine_not_found when it does not
// or the file is damaged where it matters, wine_too_large when the key's
// copy would pass hive_key_cap (it stops there), wine_no_memory. The scan
// jumps from '[' to '['.
wine_status scan_keys(hive_scan *s, const hive_wanted *w, hive_key *k);

#endif
