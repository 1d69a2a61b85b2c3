// Host paths put together as text, for the prefix, its files and the
// paths that launchers' files name.
#ifndef HOTFIX_WINE_PATHS_H
#define HOTFIX_WINE_PATHS_H

// Returns `folder` + "/" + `name` in storage the caller frees, or null
// when memory runs out.
char *join_path(const char *folder, const char *name);

// Returns `path` with a leading "~" (alone or before "/") replaced by
// `home`, in storage the caller frees; null when memory runs out.
char *expand_home(const char *path, const char *home);

#endif
