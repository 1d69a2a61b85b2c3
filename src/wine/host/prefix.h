// Which Wine prefix Wine itself uses on a POSIX host, and what makes a
// folder a prefix. The locator chooses the prefix a run reads and hands it
// on as a value.
#ifndef HOTFIX_WINE_PREFIX_H
#define HOTFIX_WINE_PREFIX_H

#include <stdint.h>

#include "common/environment.h"
#include "wine/status.h"

// Finds the prefix Wine itself uses in `env`: $WINEPREFIX when it is set,
// else ".wine" in $HOME (from $HOME alone: a statically linked program
// cannot ask the password database), into *path, in storage the caller
// frees. Returns wine_ok; wine_refused when $WINEPREFIX is not an absolute
// path (empty, say), or when it is not set and $HOME is not empty and not
// an absolute path, which Wine refuses; wine_not_found when neither is set
// (or $HOME is empty); wine_no_memory when memory runs out. *path is null
// unless wine_ok.
wine_status find_default_prefix(const run_environment *env, char **path);

// Checks whether `folder` is a Wine prefix: it holds a regular user.reg or
// system.reg. Returns wine_ok, with *changed (unless null) set to when the
// first of them last changed, in ns; wine_not_found otherwise.
wine_status check_wine_prefix(const char *folder, int64_t *changed);

// Checks as check_wine_prefix does the folder `folder`, taken from folder
// `at` as fstatat takes it (AT_FDCWD for the current folder), so that the
// entries of an open folder are looked at without naming it again.
wine_status check_wine_prefix_at(int at, const char *folder, int64_t *changed);

#endif
