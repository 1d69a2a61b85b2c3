// legendary's config.ini, read as legendary reads it (legendary/lfs/lgndry.py,
// legendary/core.py get_app_environment): in $LEGENDARY_CONFIG_PATH when it
// is set, else below XDG_CONFIG_HOME (the search's table has that folder as
// the file's base). A game runs in the wine_prefix of its
// section, else in the WINEPREFIX of its own or the default env section;
// with Proton as the wrapper, in the pfx/ of STEAM_COMPAT_DATA_PATH from
// those sections. Values reach Wine as they are: no ~ is expanded, and
// configparser's interpolation turns %% into %.
#include <stdlib.h>
#include <string.h>

#include "wine/host/paths.h"
#include "wine/launchers/launcher_places.h"
#include "wine/launchers/launchers.h"

namespace {

const char *const config_keys[] = { "*/wine_prefix", "*.env/WINEPREFIX",
                                    "*.env/STEAM_COMPAT_DATA_PATH" };

// `value` as configparser's get gives it, in storage the caller frees: %%
// made %. Sets *usable false, for a value that gives no folder, when
// another % is in it (legendary stops on such a value) or the result is not
// absolute. Null when memory runs out.
char *interpolate(const char *value, bool *usable)
{
    char *out = (char *)malloc(strlen(value) + 1);
    if (!out)
        return nullptr;
    *usable = value[0] == '/';
    size_t n = 0;
    for (const char *p = value; *p; p++) {
        if (*p == '%' && p[1] != '%')
            *usable = false;
        else if (*p == '%')
            p++;
        out[n++] = *p;
    }
    out[n] = 0;
    return out;
}

wine_status take_config_value(const char *value, int key, void *context)
{
    const place_look *look = (const place_look *)context;
    bool usable;
    char *folder = interpolate(value, &usable);
    if (!folder)
        return wine_no_memory;
    wine_status rc = wine_ok;
    if (usable && key == 2) {
        char *pfx = join_path(folder, "pfx");
        rc = pfx ? look->add_prefix(look->search, pfx) : wine_no_memory;
        free(pfx);
    } else if (usable) {
        rc = look->add_prefix(look->search, folder);
    }
    free(folder);
    return rc;
}

}  // namespace

wine_status read_legendary_config(const place_look *look)
{
    return read_ini_file(look->path, config_keys, 3, take_config_value, (void *)look);
}
