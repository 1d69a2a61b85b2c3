// Where the Wine prefix lives on a POSIX host: the folder holding the
// prefix's registry files and its dosdevices drive links.
#ifndef HOTFIX_WINE_PREFIX_H
#define HOTFIX_WINE_PREFIX_H

// Returns the prefix folder in storage the caller frees: $WINEPREFIX when it
// is set and not empty, else ".wine" in $HOME. Returns null when neither
// names a folder, or with errno ENOMEM when memory runs out.
char *find_wine_prefix(void);

// Returns `folder` + "/" + `name` in storage the caller frees, or null when
// memory runs out.
char *join_path(const char *folder, const char *name);

#endif
