// Finds the Wine prefix the way Wine itself does, and lists the prefixes
// that launchers keep in places of their own. The home folder comes from
// $HOME alone: a statically linked program cannot ask the password database.
#include "wine/prefix.h"

#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "wine/launchers.h"

namespace {

// The prefix chosen for this run, when one was.
char *chosen_prefix = nullptr;

// Which folder a place is below.
enum place_base { base_home, base_data, base_config };

// What is looked at in a place's folder.
enum place_kind {
    place_folder,          // the folder itself
    place_entries,         // each entry
    place_entries_pfx,     // each entry, and its pfx/ (Proton's layout)
    place_entries_prefix,  // each entry, and its prefix/
    place_bottles,         // each entry, and where its placeholder.yml points
    place_steam_root,      // the compatdata of each library of this Steam
    place_heroic_configs,  // the winePrefix of each *.json, and its pfx/
    place_lutris_configs,  // the game's prefix of each *.yml
};

struct place {
    place_base base;
    const char *path;
    place_kind kind;
};

// In the order they are listed; ~/.wine comes first.
const place places[] = {
    { base_home, ".wine", place_folder },
    // Steam, native, Flatpak and Snap
    { base_home, ".steam/steam", place_steam_root },
    { base_home, ".steam/root", place_steam_root },
    { base_home, ".steam/debian-installation", place_steam_root },
    { base_data, "Steam", place_steam_root },
    { base_home, ".var/app/com.valvesoftware.Steam/.local/share/Steam", place_steam_root },
    { base_home, ".var/app/com.valvesoftware.Steam/data/Steam", place_steam_root },
    { base_home, "snap/steam/common/.local/share/Steam", place_steam_root },
    // Heroic, native and Flatpak
    { base_home, "Games/Heroic/Prefixes", place_entries_pfx },
    { base_home, "Games/Heroic/Prefixes/default", place_entries_pfx },
    { base_config, "heroic/GamesConfig", place_heroic_configs },
    { base_home, ".var/app/com.heroicgameslauncher.hgl/config/heroic/GamesConfig",
      place_heroic_configs },
    // Lutris, native and Flatpak
    { base_config, "lutris/games", place_lutris_configs },
    { base_data, "lutris/games", place_lutris_configs },
    { base_home, ".var/app/net.lutris.Lutris/config/lutris/games", place_lutris_configs },
    { base_home, ".var/app/net.lutris.Lutris/data/lutris/games", place_lutris_configs },
    { base_home, "Games", place_entries_prefix },
    // Bottles, native and Flatpak
    { base_data, "bottles/bottles", place_bottles },
    { base_home, ".var/app/com.usebottles.bottles/data/bottles/bottles", place_bottles },
    // winetricks, PlayOnLinux, CrossOver
    { base_data, "wineprefixes", place_entries },
    { base_home, ".PlayOnLinux/wineprefix", place_entries },
    { base_home, ".cxoffice", place_entries },
};

// Where a Steam library's prefixes are, in both spellings Steam has used.
const char *const steam_apps[] = { "steamapps", "SteamApps" };

// One run of the listing: the folders the places are below, and the list.
struct search {
    const char *home;
    char *data, *config;
    wine_prefix_list *list;
};

int64_t changed_ns(const struct stat &st)
{
    return (int64_t)st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec;
}

// Stats `folder`/`name`; true when it is a regular file.
bool stat_file(const char *folder, const char *name, struct stat *st)
{
    char path[PATH_MAX + 16];
    if ((size_t)snprintf(path, sizeof path, "%s/%s", folder, name) >= sizeof path)
        return false;
    return stat(path, st) == 0 && S_ISREG(st->st_mode);
}

// Adds `path` to the list when it is a prefix not listed yet. Returns 0, or
// -1 when memory runs out.
int add_candidate(search *s, const char *path)
{
    char real[PATH_MAX];
    if (!realpath(path, real))
        return 0;  // missing, dangling, looping or not ours to enter
    struct stat st;
    if (!stat_file(real, "user.reg", &st) && !stat_file(real, "system.reg", &st))
        return 0;
    wine_prefix_list *list = s->list;
    for (size_t i = 0; i < list->count; i++)
        if (strcmp(list->items[i].path, real) == 0)
            return 0;
    if (list->count == list->capacity) {
        size_t n = list->capacity ? list->capacity * 2 : 16;
        wine_prefix *items = (wine_prefix *)realloc(list->items, n * sizeof *items);
        if (!items)
            return -1;
        list->items = items;
        list->capacity = n;
    }
    char *copy = strdup(real);
    if (!copy)
        return -1;
    list->items[list->count++] = { copy, changed_ns(st) };
    return 0;
}

// Adds `folder`/`name` (or `folder` when `name` is null), by add_candidate.
int add_below(search *s, const char *folder, const char *name)
{
    if (!name)
        return add_candidate(s, folder);
    char *path = join_path(folder, name);
    if (!path)
        return -1;
    int rc = add_candidate(s, path);
    free(path);
    return rc;
}

// A path from a launcher's file; `~` is the home folder.
int take_prefix(const char *path, void *context)
{
    search *s = (search *)context;
    char *expanded = expand_home(path, s->home);
    if (!expanded)
        return -1;
    int rc = add_candidate(s, expanded);
    free(expanded);
    return rc;
}

// Heroic runs Proton without umu in the folder's pfx/.
int take_prefix_pfx(const char *path, void *context)
{
    search *s = (search *)context;
    char *expanded = expand_home(path, s->home);
    if (!expanded)
        return -1;
    int rc = add_candidate(s, expanded);
    if (rc == 0)
        rc = add_below(s, expanded, "pfx");
    free(expanded);
    return rc;
}

// Whether `name` ends in `suffix` and has more before it.
bool has_suffix(const char *name, const char *suffix)
{
    size_t a = strlen(name), b = strlen(suffix);
    return a > b && strcmp(name + a - b, suffix) == 0;
}

int look_at_entry(search *s, const char *entry, const char *name, place_kind kind)
{
    switch (kind) {
    case place_entries:
        return add_candidate(s, entry);
    case place_entries_pfx:
        return add_candidate(s, entry) != 0 ? -1 : add_below(s, entry, "pfx");
    case place_entries_prefix:
        return add_candidate(s, entry) != 0 ? -1 : add_below(s, entry, "prefix");
    case place_bottles: {
        if (add_candidate(s, entry) != 0)
            return -1;
        char *file = join_path(entry, "placeholder.yml");
        if (!file)
            return -1;
        int rc = read_bottle_path(file, take_prefix, s);
        free(file);
        return rc;
    }
    case place_heroic_configs:
        return has_suffix(name, ".json") ? read_heroic_prefix(entry, take_prefix_pfx, s) : 0;
    case place_lutris_configs:
        return has_suffix(name, ".yml") ? read_lutris_prefix(entry, take_prefix, s) : 0;
    default:
        return 0;
    }
}

// Looks at each entry of `folder` as `kind` says. The entries `*` would
// name in a shell: dot files are not among them.
int look_at_entries(search *s, const char *folder, place_kind kind)
{
    DIR *dir = opendir(folder);
    if (!dir)
        return 0;
    int rc = 0;
    struct dirent *e;
    while (rc == 0 && (e = readdir(dir))) {
        if (e->d_name[0] == '.')
            continue;
        char *entry = join_path(folder, e->d_name);
        if (!entry) {
            rc = -1;
            break;
        }
        rc = look_at_entry(s, entry, e->d_name, kind);
        free(entry);
    }
    closedir(dir);
    return rc;
}

// The compatdata of one Steam library.
int take_library(const char *library, void *context)
{
    search *s = (search *)context;
    char *expanded = expand_home(library, s->home);
    if (!expanded)
        return -1;
    int rc = 0;
    for (const char *apps : steam_apps) {
        char *folder = join_path(expanded, apps);
        char *compat = folder ? join_path(folder, "compatdata") : nullptr;
        free(folder);
        if (!compat) {
            rc = -1;
            break;
        }
        rc = look_at_entries(s, compat, place_entries_pfx);
        free(compat);
        if (rc != 0)
            break;
    }
    free(expanded);
    return rc;
}

// The root's own library and those its library list names. A game's
// compatdata need not be in the game's own library, so every library of
// every root is looked at.
int look_at_steam_root(search *s, const char *root)
{
    int rc = take_library(root, s);
    for (const char *apps : steam_apps) {
        if (rc != 0)
            break;
        char *folder = join_path(root, apps);
        char *file = folder ? join_path(folder, "libraryfolders.vdf") : nullptr;
        free(folder);
        if (!file)
            return -1;
        rc = read_steam_libraries(file, take_library, s);
        free(file);
    }
    return rc;
}

int look_at_place(search *s, const place &p)
{
    const char *base = p.base == base_home ? s->home : p.base == base_data ? s->data : s->config;
    char *folder = join_path(base, p.path);
    if (!folder)
        return -1;
    int rc;
    if (p.kind == place_folder)
        rc = add_candidate(s, folder);
    else if (p.kind == place_steam_root)
        rc = look_at_steam_root(s, folder);
    else
        rc = look_at_entries(s, folder, p.kind);
    free(folder);
    return rc;
}

// $`name` when it is an absolute path, else `fallback` below the home
// folder, in storage the caller frees; null when memory runs out. The XDG
// base folders must be absolute; anything else in them is ignored.
char *find_base(const char *name, const char *fallback, const char *home)
{
    const char *value = getenv(name);
    if (value && value[0] == '/')
        return strdup(value);
    return join_path(home, fallback);
}

}  // namespace

char *join_path(const char *folder, const char *name)
{
    size_t a = strlen(folder), b = strlen(name);
    char *path = (char *)malloc(a + 1 + b + 1);
    if (!path) {
        errno = ENOMEM;
        return nullptr;
    }
    memcpy(path, folder, a);
    path[a] = '/';
    memcpy(path + a + 1, name, b + 1);
    return path;
}

bool use_wine_prefix(const char *path)
{
    char *copy = nullptr;
    if (path && !(copy = strdup(path)))
        return false;
    free(chosen_prefix);
    chosen_prefix = copy;
    return true;
}

char *find_wine_prefix(void)
{
    const char *prefix = chosen_prefix;
    if (!prefix) {
        prefix = getenv("WINEPREFIX");
        if (!prefix || !*prefix)
            prefix = nullptr;
    }
    if (prefix) {
        char *copy = strdup(prefix);
        if (!copy)
            errno = ENOMEM;
        return copy;
    }
    const char *home = getenv("HOME");
    if (!home || !*home) {
        errno = 0;
        return nullptr;
    }
    return join_path(home, ".wine");
}

int list_wine_prefixes(wine_prefix_list *list)
{
    const char *home = getenv("HOME");
    if (!home || !*home)
        return 0;
    search s = { home, find_base("XDG_DATA_HOME", ".local/share", home),
                 find_base("XDG_CONFIG_HOME", ".config", home), list };
    int rc = s.data && s.config ? 0 : -1;
    for (const place &p : places) {
        if (rc != 0)
            break;
        rc = look_at_place(&s, p);
    }
    free(s.data);
    free(s.config);
    return rc;
}

void free_wine_prefixes(wine_prefix_list *list)
{
    for (size_t i = 0; i < list->count; i++)
        free(list->items[i].path);
    free(list->items);
    *list = {};
}
