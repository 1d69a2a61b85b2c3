// Minigalaxy's config.json, read as Minigalaxy reads it (minigalaxy/paths.py,
// config.py, launcher.py): install_dir holds a folder per game, and a
// Windows game runs in that folder's prefix/.
#include "wine/launchers/launcher_places.h"
#include "wine/launchers/launchers.h"

namespace {

const char *const config_keys[] = { "install_dir" };

// The folder is used as Minigalaxy has it: a path that is not absolute
// would be below whatever folder it was started in.
wine_status take_install_dir(const char *path, int, void *context)
{
    const place_look *look = (const place_look *)context;
    return path[0] == '/' ? look->add_entries(look->search, path, "prefix") : wine_ok;
}

}  // namespace

wine_status read_minigalaxy_config(const place_look *look)
{
    return read_json_file(look->path, config_keys, 1, take_install_dir, (void *)look);
}
