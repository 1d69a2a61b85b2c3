// The copy of a key's lines, grown as the pass finds more of them, within
// hive_key_cap bytes for the lines and the stretches' records together.
#include "wine/registry/hive_key.h"

#include <stdlib.h>
#include <string.h>

#include "common/grow.h"
#include "wine/status.h"

namespace {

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

}  // namespace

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
    return wine_ok;
}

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

void free_hive_key(hive_key *key)
{
    free(key->text);
    free(key->sections);
    *key = {};
}
