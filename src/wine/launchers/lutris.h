// The prefix that Lutris finds for a game from its exe alone.
#ifndef HOTFIX_WINE_LUTRIS_H
#define HOTFIX_WINE_LUTRIS_H

#include "wine/status.h"

// Finds, as Lutris does, the prefix of a game whose file names the absolute
// `exe` and no prefix, each folder listed to match a name regardless of
// case taken from *listings. Returns wine_ok with the prefix's path in
// *prefix (storage the caller frees), or null there when there is none;
// wine_no_memory.
wine_status find_exe_prefix(const char *exe, int *listings, char **prefix);

#endif
