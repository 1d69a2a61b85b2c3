// Where the Wine prefix lives on a POSIX host: the folder holding the
// prefix's registry files and its dosdevices drive links.
#ifndef HOTFIX_LOCATE_WINE_PREFIX_H
#define HOTFIX_LOCATE_WINE_PREFIX_H

// Returns the prefix folder in storage the caller frees: $WINEPREFIX when it
// is set and not empty, else ".wine" in the home folder ($HOME, or the
// password database's entry when that is unset). Returns null when no home
// folder is known or memory runs out.
char *wine_prefix_path(void);

// Returns `folder` + "/" + `name` in storage the caller frees, or null when
// memory runs out.
char *join_path(const char *folder, const char *name);

#endif
