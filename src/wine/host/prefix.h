// Which Wine prefix Wine itself uses on a POSIX host, and what makes a
// folder a prefix. The locator chooses the prefix a run reads and hands it
// on as a value.
#ifndef HOTFIX_WINE_PREFIX_H
#define HOTFIX_WINE_PREFIX_H

#include <stdint.h>

#include "common/environment.h"
#include "wine/status.h"

// Why Wine itself would use no prefix, as find_default_prefix judges it.
enum prefix_refusal {
    prefix_taken,           // none: it uses one
    prefix_named_empty,     // $WINEPREFIX is set but empty
    prefix_named_relative,  // $WINEPREFIX is not an absolute path
    prefix_named_tilde,     // likewise, a ~ the shell did not expand, quoted or not
    prefix_without_home,    // $WINEPREFIX is not set, and $HOME is not set or empty
    prefix_home_relative,   // $WINEPREFIX is not set, and $HOME is not an absolute path
};

// The prefix Wine itself uses, and where it comes from.
struct default_prefix {
    char *path;              // the folder; null when Wine would use none
    bool named;              // from $WINEPREFIX, which is final as it is for Wine
    prefix_refusal refusal;  // why `path` is null
};

// Finds into *found the prefix Wine itself uses in `env`: $WINEPREFIX when
// it is set, else ".wine" in $HOME (from $HOME alone: a statically linked
// program cannot ask the password database), its path in storage the
// caller frees. Wine takes any value that is set, and refuses one that is
// not an absolute path, the empty one included, and a $HOME that is not
// empty and not absolute; *found says which refusal. Returns wine_ok (a
// refusal included), or wine_no_memory when memory runs out (*found then
// holds no path).
wine_status find_default_prefix(const run_environment *env, default_prefix *found);

// Checks whether `folder` is a Wine prefix: it holds a regular user.reg or
// system.reg. Returns wine_ok, with *changed (unless null) set to when the
// first of them last changed, in ns; wine_not_found otherwise.
wine_status check_wine_prefix(const char *folder, int64_t *changed);

// Checks as check_wine_prefix does the folder `folder`, taken from folder
// `at` as fstatat takes it (AT_FDCWD for the current folder), so that the
// entries of an open folder are looked at without naming it again.
wine_status check_wine_prefix_at(int at, const char *folder, int64_t *changed);

#endif
