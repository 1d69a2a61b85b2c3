// The readers of the places in the search's table that a launcher's own
// rules decide: each reads the launcher's files at its place, as that
// launcher reads them, and hands the folders they name to the search. A new
// launcher is one row in search.cc's table and one reader here.
#ifndef HOTFIX_WINE_LAUNCHER_PLACES_H
#define HOTFIX_WINE_LAUNCHER_PLACES_H

#include "common/environment.h"
#include "wine/status.h"

// One place being looked at, and the search its prefixes go to.
struct place_look {
    const char *path;            // the row's path, below its base folder
    const run_environment *env;  // what the launchers read of the environment
    void *search;
    // Adds `folder` when it is a prefix not listed yet.
    wine_status (*add_prefix)(void *search, const char *folder);
    // Adds each entry of `folder` that is a prefix, and each entry's
    // `inner` folder ("prefix" or "pfx"; null for none) that is one.
    wine_status (*add_entries)(void *search, const char *folder, const char *inner);
};

// Each reads the files at `look->path` and adds what they name; the search
// calls it only when something is there. Missing, damaged or odd files add
// nothing and are no failure. Returns wine_ok, or wine_no_memory when
// memory runs out.
typedef wine_status (*read_place)(const place_look *look);

// Faugus Launcher's games.json: the prefix of each game.
wine_status read_faugus_games(const place_look *look);
// Faugus Launcher's settings folder: the default prefix in default-prefix of
// config.json and of the older config.ini, where games without a prefix run.
wine_status read_faugus_settings(const place_look *look);
// legendary's config.ini (its row's base folder is $LEGENDARY_CONFIG_PATH
// when that is set): each
// game's wine_prefix, WINEPREFIX of the env sections, and the pfx/ of
// their STEAM_COMPAT_DATA_PATH (Proton as the wrapper).
wine_status read_legendary_config(const place_look *look);
// PortProton.conf: the prefixes of the install folder on its first line.
wine_status read_portproton_config(const place_look *look);
// Minigalaxy's config.json: the prefix/ of each game in its install_dir.
wine_status read_minigalaxy_config(const place_look *look);

#endif
