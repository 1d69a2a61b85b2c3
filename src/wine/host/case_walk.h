// A host path followed from "/" one component at a time, as the kernel
// follows it, with a component that is missing matched regardless of case,
// as Steam and Lutris match the folders their files name; and the one look
// for a name among a folder's entries regardless of case, which the drives
// use too.
#ifndef HOTFIX_WINE_CASE_WALK_H
#define HOTFIX_WINE_CASE_WALK_H

#include <stddef.h>

#include "wine/status.h"

// Called with each entry that a walk_case_blind_entries matched. Returns
// wine_ok to go on; anything else stops the walk, which returns it.
typedef wine_status (*case_blind_visit)(const char *entry, void *context);

// Calls `visit` with each entry of folder `folder`, taken from folder `at`
// as openat takes it, that is `name` (`length` bytes) by Wine's uppercase
// table (fold.h), in the order the folder gives them. Returns wine_ok when
// the entries ran out or the folder cannot be listed, else what `visit`
// stopped with.
wine_status walk_case_blind_entries(int at, const char *folder, const char *name, size_t length,
                                    case_blind_visit visit, void *context);

// Looks among the entries of folder `folder`, taken from folder `at` as
// openat takes it, for the first that is `name` (`length` bytes) by Wine's
// uppercase table (fold.h). Returns wine_ok with a copy of the entry's
// name in *match (storage the caller frees), or null there when no entry
// matches or the folder cannot be listed; wine_no_memory.
wine_status find_case_blind_entry(int at, const char *folder, const char *name, size_t length,
                                  char **match);

// Called on "/" and on each folder reached on the way: `fd` is the folder
// (an O_PATH descriptor, closed by the walk), `path` the path followed so
// far with each name as it is on disk. Returns wine_ok to go on; anything
// else stops the walk, which returns it.
typedef wine_status (*folder_visit)(int fd, const char *path, void *context);

// Follows the absolute `path`, shorter than PATH_MAX as the kernel wants:
// "." is the folder itself, ".." its parent on disk, links are followed. A
// component that is not there is looked for among the folder's entries
// regardless of case (Wine's table, fold.h); each such look lists a whole
// folder, so it is taken from *listings, and with none left the component
// is missing. The last component is followed only when `last` is true.
// Calls `visit`, when not null, as it says. Returns wine_ok with the folder
// reached in *fd (the caller closes it) and its path as in `visit` (or
// `path` itself, when it is there as it is and there is no `visit`) in
// *found (storage the caller frees) when both are not null; wine_not_found when
// the path is not absolute or too long, or a component is missing or not a
// folder; what `visit` stopped with; wine_no_memory.
wine_status follow_case_blind(const char *path, bool last, int *listings, folder_visit visit,
                              void *context, int *fd, char **found);

#endif
