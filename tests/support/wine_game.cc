// Lays out a prefix's dosdevices link and an empty game folder.
#include "support/wine_game.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

wine_game::wine_game()
{
    std::filesystem::create_directories(folder + "/export/db");
    std::filesystem::create_directories(prefix.path + "/dosdevices");
    if (symlink("../drive_c", (prefix.path + "/dosdevices/c:").c_str()) != 0)
        abort();
    setenv("WINEPREFIX", prefix.path.c_str(), 1);
}

wine_game::~wine_game()
{
    unsetenv("WINEPREFIX");
}
