// Host paths put together as text, for the prefix, its files and the
// paths that launchers' files name.
#ifndef HOTFIX_WINE_PATHS_H
#define HOTFIX_WINE_PATHS_H

#include "wine/status.h"

// Returns `folder` + "/" + `name` in storage the caller frees, or null
// when memory runs out.
char *join_path(const char *folder, const char *name);

// Returns `path` with a leading "~" (alone or before "/") replaced by
// `home`, in storage the caller frees; null when memory runs out.
char *expand_home(const char *path, const char *home);

// A path from a launcher's file with `~` for `home`, in *out (storage the
// caller frees). Returns wine_ok, with *out null when the path is not
// absolute (nothing a launcher writes, and it would name a folder below
// wherever the tool was started), or wine_no_memory when memory runs out.
wine_status expand_absolute(const char *path, const char *home, char **out);

#endif
