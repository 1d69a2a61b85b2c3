// A prefix's drives as Wine lays them out, and a throwaway prefix whose
// drive C: holds a game folder, with WINEPREFIX pointing at it for the
// length of a test.
#ifndef HOTFIX_TESTS_SUPPORT_WINE_GAME_H
#define HOTFIX_TESTS_SUPPORT_WINE_GAME_H

#include <string>

#include "support/temp_dir.h"

// Makes `prefix`/drive_c (unless it is there, as a folder or a link) and
// the dosdevices/c: link to it, as Wine lays out a prefix's drive C:;
// aborts when it cannot.
void make_prefix_drives(const std::string &prefix);

struct wine_game {
    temp_dir prefix;
    // The game folder as Windows sees it, and where it is on the host.
    std::string windows_folder = "C:\\Games\\Morvanthel\\";
    std::string folder = prefix.path + "/drive_c/Games/Morvanthel";
    std::string windows_db = windows_folder + "export\\db\\static.db4";
    std::string db = folder + "/export/db/static.db4";

    wine_game();
    ~wine_game();
};

#endif
