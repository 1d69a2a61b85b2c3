// The one way a buffer grows in the tool: its room doubles, up to a cap,
// so that filling it costs a few copies and never one per item.
#ifndef HOTFIX_COMMON_GROW_H
#define HOTFIX_COMMON_GROW_H

#include <stddef.h>

// Grows *items, room for *capacity items of `size` bytes each, to room for
// at least `need`: the room doubles from *capacity (from `first` when it is
// 0) and stops at `most` items. Returns true with nothing done when `need`
// fits already; false, with nothing changed, when `need` passes `most` or
// memory runs out.
bool grow_room(void **items, size_t *capacity, size_t size, size_t need, size_t first, size_t most);

#endif
