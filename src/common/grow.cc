// Buffers grown by doubling, each to its own cap.
#include "common/grow.h"

#include <stdint.h>
#include <stdlib.h>

// Settles the new capacity in full before realloc, so a refusal leaves the caller's buffer and
// capacity as they were.
bool grow_room(void **items, size_t *capacity, size_t size, size_t need, size_t first, size_t most)
{
    if (need <= *capacity)
        return true;
    // Keeps `grown * size` below from wrapping.
    if (size && most > SIZE_MAX / size)
        most = SIZE_MAX / size;
    if (need > most)
        return false;
    size_t grown = *capacity ? *capacity : first ? first : 1;
    // Halving `most` avoids overflow: from 6, with need 10 and most 11, 6 > 5 gives 11.
    while (grown < need)
        grown = grown > most / 2 ? most : 2 * grown;
    // Only a `first` above `most` is cut here.
    if (grown > most)
        grown = most;
    void *more = realloc(*items, grown * size);
    if (!more)
        return false;
    *items = more;
    *capacity = grown;
    return true;
}
