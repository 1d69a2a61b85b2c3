// An open-addressed table kept at most half full, so that a look costs the
// same with one entry or with the tens of thousands a home may hold.
#include "wine/host/file_ids.h"

#include <stdint.h>
#include <stdlib.h>

namespace {

size_t hash_file_id(dev_t dev, ino_t ino)
{
    return (size_t)(((uint64_t)ino * 0x9E3779B97F4A7C15u) ^ (uint64_t)dev);
}

// Puts `id` into the free slot its hash leads to in `items` (`capacity`
// of them, a power of two).
void place_file_id(file_id *items, size_t capacity, const file_id &id)
{
    size_t i = hash_file_id(id.dev, id.ino) & (capacity - 1);
    while (items[i].used)
        i = (i + 1) & (capacity - 1);
    items[i] = id;
}

}  // namespace

wine_status add_file_id(file_id_set *set, const struct stat &st, bool *added)
{
    *added = false;
    if (set->count * 2 >= set->capacity) {
        size_t n = set->capacity ? set->capacity * 2 : 64;
        file_id *more = (file_id *)calloc(n, sizeof *more);
        if (!more)
            return wine_no_memory;
        for (size_t i = 0; i < set->capacity; i++)
            if (set->items[i].used)
                place_file_id(more, n, set->items[i]);
        free(set->items);
        set->items = more;
        set->capacity = n;
    }
    size_t mask = set->capacity - 1;
    for (size_t i = hash_file_id(st.st_dev, st.st_ino) & mask; set->items[i].used;
         i = (i + 1) & mask)
        if (set->items[i].dev == st.st_dev && set->items[i].ino == st.st_ino)
            return wine_ok;
    place_file_id(set->items, set->capacity, { st.st_dev, st.st_ino, true });
    set->count++;
    *added = true;
    return wine_ok;
}

void free_file_ids(file_id_set *set)
{
    free(set->items);
    *set = {};
}
