// Files and folders told apart as the kernel tells them, by device and
// inode, for the search to look into each once however it is named.
#ifndef HOTFIX_WINE_FILE_IDS_H
#define HOTFIX_WINE_FILE_IDS_H

#include <stddef.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "wine/status.h"

// One file or folder.
struct file_id {
    dev_t dev;
    ino_t ino;
    bool used;  // a slot of the set that holds one
};

// A set of them: `capacity` slots, `count` of them used. Zero is empty.
struct file_id_set {
    file_id *items;
    size_t count, capacity;
};

// Adds the file or folder that `st` describes to `set`, with *added saying
// whether it was new. Returns wine_ok, or wine_no_memory when memory runs
// out (the set is unchanged then).
wine_status add_file_id(file_id_set *set, const struct stat &st, bool *added);

// Frees what `set` holds and empties it.
void free_file_ids(file_id_set *set);

#endif
