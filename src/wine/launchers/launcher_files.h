// The readers of the launchers' files that the search meets in its own
// places: Heroic's game settings and global settings (JSON), Lutris's game
// files and Bottles' placeholders and settings (YAML). Each takes from its
// file the paths that name prefixes, or folders of them, and hands them to
// the search; the search decides which files are read.
#ifndef HOTFIX_WINE_LAUNCHER_FILES_H
#define HOTFIX_WINE_LAUNCHER_FILES_H

#include "wine/status.h"

// The search that what the files name goes to.
struct file_look {
    const char *home;  // what `~` in the files' paths stands for
    int *listings;     // the case-blind listings left to the run (launchers.h)
    void *search;
    // Adds `folder` when it is a prefix not listed yet.
    wine_status (*add_prefix)(void *search, const char *folder);
    // Adds each entry of `folder` that is a prefix, and each entry's pfx/
    // that is one (Proton's layout).
    wine_status (*add_pfx_entries)(void *search, const char *folder);
    // Looks at each entry of `folder` as one of Bottles' bottles.
    wine_status (*add_bottles)(void *search, const char *folder);
};

// Each reads `file` and adds what it names. Missing, damaged or odd files
// add nothing and are no failure. Returns wine_ok, or wine_no_memory when
// memory runs out.

// One game's *.json of Heroic's GamesConfig: its winePrefix and its pfx/.
wine_status read_heroic_game(const file_look *look, const char *file);
// Heroic's config.json: the global prefix and its pfx/, and the folder of
// new games' prefixes.
wine_status read_heroic_settings(const file_look *look, const char *file);
// One Lutris game's *.yml: the prefix it names, else the one Lutris finds
// above its exe.
wine_status read_lutris_game(const file_look *look, const char *file);
// A bottle's placeholder.yml: the bottle it points to.
wine_status read_bottle_placeholder(const file_look *look, const char *file);
// Bottles' data.yml: the bottles of its own folder for them.
wine_status read_bottles_settings(const file_look *look, const char *file);

#endif
