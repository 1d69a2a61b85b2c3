// The one walk over a folder's entries, for the search of the launchers'
// places, for names matched regardless of case, and for the descriptors
// that /proc lists of a process. Only POSIX hosts build this file: on
// Windows nothing lists a folder.
#ifndef HOTFIX_COMMON_ENTRIES_H
#define HOTFIX_COMMON_ENTRIES_H

// What a visit says to the walk, and what the walk says it came to.
enum entries_step {
    entries_go_on,    // visit the next entry; from the walk: every entry was visited
    entries_stopped,  // the visit stopped the walk there
};

// Called with the name of each entry of the folder walked, "." and ".."
// among them, in the order the folder gives them, and the folder open as
// `folder`, for fstatat, openat and readlinkat to look at the entry without
// naming the folder again (the walk closes it). Returns entries_go_on, or
// entries_stopped to end the walk at this entry.
typedef entries_step (*folder_entry_visit)(int folder, const char *name, void *context);

// Calls `visit` with each entry of folder `path`, taken from folder `at`
// as openat takes it (AT_FDCWD for the current folder). Returns
// entries_stopped when a visit stopped it, else entries_go_on: also when
// the folder cannot be listed, as a folder that is not there has no
// entries. Cannot fail otherwise.
entries_step walk_folder_entries(int at, const char *path, folder_entry_visit visit, void *context);

#endif
