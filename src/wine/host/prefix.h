// The Wine prefix this run reads, on a POSIX host: the folder holding the
// prefix's registry files and its dosdevices drive links. It is process
// context, as the registry is on Windows: the locator chooses it (and only
// the locator), the registry and host path backends read it. Until one is
// chosen, the prefix is the one Wine itself would use.
#ifndef HOTFIX_WINE_PREFIX_H
#define HOTFIX_WINE_PREFIX_H

#include <stdint.h>

#include "wine/status.h"

// Makes `path` the prefix the run reads from now on; null lets go of the
// choice, so that the prefix Wine would use is read again. Returns wine_ok,
// or wine_no_memory (nothing changes then).
int choose_wine_prefix(const char *path);

// Copies the prefix the run reads into *path, in storage the caller frees:
// the chosen one, else the one find_default_prefix finds. Returns wine_ok;
// wine_not_found when there is none, wine_refused when $WINEPREFIX names
// none that Wine takes; wine_no_memory when memory runs out.
// *path is null unless wine_ok.
int copy_current_prefix(char **path);

// Finds the prefix Wine itself uses: $WINEPREFIX when it is set, else
// ".wine" in $HOME (from $HOME alone: a statically linked program cannot
// ask the password database). Returns like copy_current_prefix;
// wine_refused when $WINEPREFIX is not an absolute path (empty, say),
// which Wine refuses; wine_not_found when neither is set.
int find_default_prefix(char **path);

// Checks whether `folder` is a Wine prefix: it holds a regular user.reg or
// system.reg. Returns wine_ok, with *changed (unless null) set to when the
// first of them last changed, in ns; wine_not_found otherwise.
int check_wine_prefix(const char *folder, int64_t *changed);

#endif
