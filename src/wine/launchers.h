// What the game launchers' own small files say about where prefixes are:
// Steam's library list, Heroic's game settings, Lutris's game files and
// Bottles' placeholders.
#ifndef HOTFIX_WINE_LAUNCHERS_H
#define HOTFIX_WINE_LAUNCHERS_H

// Receives one path found in a launcher file; returns 0, or -1 to stop the
// reading (memory ran out).
typedef int (*take_path)(const char *path, void *context);

// Each reader below opens `file`, passes every path it names to `take`,
// and returns 0, or -1 when `take` did. A file that is missing, cannot be
// read, is not a regular file or holds garbage gives no path and returns 0.

// Steam's steamapps/libraryfolders.vdf: the "path" of each entry of
// "libraryfolders", or the numbered entries of the old "LibraryFolders".
int read_steam_libraries(const char *file, take_path take, void *context);

// A Heroic GamesConfig/*.json: its "winePrefix".
int read_heroic_prefix(const char *file, take_path take, void *context);

// A Lutris games/*.yml: the "prefix:" under "game:".
int read_lutris_prefix(const char *file, take_path take, void *context);

// A Bottles placeholder.yml: its "Path:".
int read_bottle_path(const char *file, take_path take, void *context);

// Returns `path` with a leading "~" (alone or before "/") replaced by
// `home`, in storage the caller frees; null when memory runs out.
char *expand_home(const char *path, const char *home);

#endif
