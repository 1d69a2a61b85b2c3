// Lays out a prefix's drive C: and an empty game folder.
#include "support/wine_game.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

// Creates a prefix's folders, then keeps WINEPREFIX set while a wine_game lives. The link's target
// is relative to dosdevices, so it leads to the drive_c beside that folder.
void make_prefix_drives(const std::string &prefix)
{
    std::filesystem::create_directories(prefix + "/drive_c");
    std::filesystem::create_directories(prefix + "/dosdevices");
    // symlink fails when the link already exists, so a second call on one prefix aborts.
    if (symlink("../drive_c", (prefix + "/dosdevices/c:").c_str()) != 0)
        abort();
}

wine_game::wine_game()
{
    make_prefix_drives(prefix.path);
    std::filesystem::create_directories(folder + "/export/db");
    setenv("WINEPREFIX", prefix.path.c_str(), 1);
}

wine_game::~wine_game()
{
    // Unset, not put back to an earlier value, so two games must not overlap.
    unsetenv("WINEPREFIX");
}
