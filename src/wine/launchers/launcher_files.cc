// The launchers' files that the search meets in its places, read for the
// paths they name: the keys of each that name prefixes or folders of them,
// and what is done with each value found there (launcher_files.h).
#include "wine/launchers/launcher_files.h"

#include <stdlib.h>
#include <string.h>

#include "wine/host/paths.h"
#include "wine/launchers/launchers.h"
#include "wine/launchers/lutris.h"

namespace {

// The keys of the launchers' files that name prefixes.
// A Heroic game's settings are under its app name; games without a
// winePrefix of their own run in the global one. New games get a prefix of
// their own below the folder for new prefixes (defaultWinePrefixDir, before
// that defaultWinePrefix), named after the game's title or app name.
const char *const heroic_game_keys[] = { "*/winePrefix" };
const char *const heroic_default_keys[] = { "defaultSettings/winePrefix",
                                            "defaultSettings/defaultWinePrefixDir",
                                            "defaultSettings/defaultWinePrefix" };
// A Lutris game without a prefix runs in the one found above its exe.
const char *const lutris_keys[] = { "game/prefix", "game/exe" };
const char *const bottle_keys[] = { "Path" };
const char *const bottles_settings_keys[] = { "custom_bottles_path" };

// A path from a launcher's file with `~` for the home folder (paths.h).
wine_status expand_path(const file_look *look, const char *path, char **out)
{
    return expand_absolute(path, look->home, out);
}

// Hands the folder that a launcher's file names to `add`; a path that is
// not absolute names nothing.
wine_status add_named_folder(const file_look *look, const char *path,
                             wine_status (*add)(void *search, const char *folder))
{
    char *expanded;
    if (expand_path(look, path, &expanded) != wine_ok)
        return wine_no_memory;
    wine_status rc = expanded ? add(look->search, expanded) : wine_ok;
    free(expanded);
    return rc;
}

// Adds the prefix that a launcher's file names.
wine_status take_prefix(const char *path, int, void *context)
{
    const file_look *look = (const file_look *)context;
    return add_named_folder(look, path, look->add_prefix);
}

// Adds the prefix that a launcher's file names and its pfx/ (Heroic runs
// Proton without umu there).
wine_status take_prefix_pfx(const char *path, int, void *context)
{
    wine_status rc = take_prefix(path, 0, context);
    if (rc != wine_ok)
        return rc;
    char *pfx = join_path(path, "pfx");
    if (!pfx)
        return wine_no_memory;
    rc = take_prefix(pfx, 0, context);
    free(pfx);
    return rc;
}

// Heroic's global prefix (key 0), or its folder for new games' prefixes:
// each entry, and its pfx/.
wine_status take_heroic_setting(const char *path, int key, void *context)
{
    if (key == 0)
        return take_prefix_pfx(path, key, context);
    const file_look *look = (const file_look *)context;
    return add_named_folder(look, path, look->add_pfx_entries);
}

// What one Lutris game's file says: whether it names a prefix, and the
// last exe it names (PyYAML keeps the last of a repeated key).
struct lutris_game {
    const file_look *look;
    bool prefixed;
    char *exe;
};

wine_status take_lutris_value(const char *path, int key, void *context)
{
    lutris_game *g = (lutris_game *)context;
    if (key == 0) {
        g->prefixed = true;
        return take_prefix(path, key, (void *)g->look);
    }
    free(g->exe);
    g->exe = strdup(path);
    return g->exe ? wine_ok : wine_no_memory;
}

// The prefix that Lutris finds above a game's `exe`; none when the exe's
// path is not absolute (it is below a folder only Lutris's database names).
wine_status add_exe_prefix(const file_look *look, const char *exe)
{
    char *expanded, *prefix;
    if (expand_path(look, exe, &expanded) != wine_ok)
        return wine_no_memory;
    if (!expanded)
        return wine_ok;
    wine_status rc = find_exe_prefix(expanded, look->listings, &prefix);
    free(expanded);
    if (rc == wine_ok && prefix)
        rc = look->add_prefix(look->search, prefix);
    free(prefix);
    return rc;
}

// Bottles' own folder for bottles, when its settings name one.
wine_status take_bottles_folder(const char *path, int, void *context)
{
    const file_look *look = (const file_look *)context;
    return add_named_folder(look, path, look->add_bottles);
}

}  // namespace

wine_status read_heroic_game(const file_look *look, const char *file)
{
    return read_json_file(file, heroic_game_keys, 1, take_prefix_pfx, (void *)look);
}

wine_status read_heroic_settings(const file_look *look, const char *file)
{
    return read_json_file(file, heroic_default_keys, 3, take_heroic_setting, (void *)look);
}

wine_status read_lutris_game(const file_look *look, const char *file)
{
    lutris_game g = { look, false, nullptr };
    wine_status rc = read_yaml_file(file, lutris_keys, 2, take_lutris_value, &g);
    if (rc == wine_ok && !g.prefixed && g.exe)
        rc = add_exe_prefix(look, g.exe);
    free(g.exe);
    return rc;
}

wine_status read_bottle_placeholder(const file_look *look, const char *file)
{
    return read_yaml_file(file, bottle_keys, 1, take_prefix, (void *)look);
}

wine_status read_bottles_settings(const file_look *look, const char *file)
{
    return read_yaml_file(file, bottles_settings_keys, 1, take_bottles_folder, (void *)look);
}
