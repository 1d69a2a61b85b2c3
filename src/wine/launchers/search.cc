// Lists the prefixes that Wine and the game launchers keep below the home
// folder: fixed places, and the places the launchers' own files name.
// Steam's libraries are listed by steam.cc, the Heroic, Lutris and Bottles
// files met in the places read by launcher_files.cc, and the files of the
// launchers that launcher_places.h names read by their readers; the search
// decides where to look and what it adds.
// A folder counts as a prefix when it holds user.reg or system.reg. A
// folder, Steam root or library list reached through several links is
// looked into once, and what cannot be read is passed over without a word:
// the player reads only how many prefixes were looked in.
#include "wine/launchers/search.h"

#include <fcntl.h>
#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/grow.h"
#include "common/text.h"
#include "wine/host/entries.h"
#include "wine/host/file_ids.h"
#include "wine/launchers/launcher_files.h"
#include "wine/launchers/launcher_places.h"
#include "wine/launchers/launchers.h"
#include "wine/launchers/steam.h"
#include "wine/host/paths.h"
#include "wine/host/prefix.h"

namespace {

// Which folder a place is below: the home folder, the XDG data and config
// folders, and legendary's (config.ini in $LEGENDARY_CONFIG_PATH when that
// is set and not empty, as legendary/lfs/lgndry.py has it, else in
// legendary/ below the config folder).
enum place_base { base_home, base_data, base_config, base_legendary, place_bases };

// One of those folders: its path, and the folder open for looking below it
// (-1 when it is not there, or has no path: a relative
// $LEGENDARY_CONFIG_PATH is below wherever legendary was started).
struct base_folder {
    char *path;
    int fd;
};

// What is looked at in a place.
enum place_kind {
    place_folder,            // the folder itself
    place_entries,           // each entry
    place_entries_pfx,       // each entry, and its pfx/ (Proton's layout)
    place_entries_prefix,    // each entry, and its prefix/
    place_bottles,           // each entry, and where its placeholder.yml points
    place_bottles_settings,  // Bottles' data.yml: the bottles of its own folder
    place_steam_root,        // the compatdata of each library of this Steam
    place_heroic_configs,    // the winePrefix of each *.json, and its pfx/
    place_heroic_settings,   // Heroic's config.json: the global prefix and its pfx/,
                             // and the folder of new games' prefixes
    place_lutris_configs,    // the game's prefix of each *.yml, or the one above its exe
    place_read,              // what the row's reader finds (launcher_places.h)
    place_kinds              // how many kinds there are
};

// One run of the listing: the environment, the folders the places are below, the list and
// the real folders in it, the folders whose entries were looked at (each
// once for each kind however it is named), the listings of folders that
// the launchers' files may still cost to match names regardless of case,
// the Steam libraries listed so far, and what the launchers' files that
// the places hold hand their finds to. The sets keep the cost of a look
// the same however many prefixes and folders there are.
struct prefix_search {
    const run_environment *env;
    const char *home;
    base_folder bases[place_bases];
    wine_prefix_list *list;
    file_id_set prefixes;
    file_id_set listed[place_kinds];
    int listings;
    steam_libraries steam;
    file_look files;
};

struct place {
    place_base base;
    const char *path;
    place_kind kind;
    read_place read = nullptr;  // for place_read
};

// In the order they are listed; ~/.wine comes first, and is marked so.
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
    { base_home, ".snap/data/steam/common/.local/share/Steam", place_steam_root },
    // Heroic, native and Flatpak
    { base_home, "Games/Heroic/Prefixes", place_entries_pfx },
    { base_home, "Games/Heroic/Prefixes/default", place_entries_pfx },
    { base_config, "heroic/GamesConfig", place_heroic_configs },
    { base_home, ".var/app/com.heroicgameslauncher.hgl/config/heroic/GamesConfig",
      place_heroic_configs },
    { base_config, "heroic/config.json", place_heroic_settings },
    { base_home, ".var/app/com.heroicgameslauncher.hgl/config/heroic/config.json",
      place_heroic_settings },
    // Lutris, native and Flatpak
    { base_config, "lutris/games", place_lutris_configs },
    { base_data, "lutris/games", place_lutris_configs },
    { base_home, ".var/app/net.lutris.Lutris/config/lutris/games", place_lutris_configs },
    { base_home, ".var/app/net.lutris.Lutris/data/lutris/games", place_lutris_configs },
    { base_home, "Games", place_entries_prefix },
    // Bottles, native and Flatpak
    { base_data, "bottles/bottles", place_bottles },
    { base_home, ".var/app/com.usebottles.bottles/data/bottles/bottles", place_bottles },
    { base_data, "bottles/data.yml", place_bottles_settings },
    { base_home, ".var/app/com.usebottles.bottles/data/bottles/data.yml", place_bottles_settings },
    // winetricks, PlayOnLinux, CrossOver
    { base_data, "wineprefixes", place_entries },
    { base_home, ".PlayOnLinux/wineprefix", place_entries },
    { base_home, ".cxoffice", place_entries },
    // Faugus Launcher: games.json in the data folder since 2.0, in the
    // config folder before; the settings' default prefix; Flatpak
    { base_data, "faugus-launcher/games.json", place_read, read_faugus_games },
    { base_config, "faugus-launcher/games.json", place_read, read_faugus_games },
    { base_home, ".var/app/io.github.Faugus.faugus-launcher/data/faugus-launcher/games.json",
      place_read, read_faugus_games },
    { base_home, ".var/app/io.github.Faugus.faugus-launcher/config/faugus-launcher/games.json",
      place_read, read_faugus_games },
    { base_config, "faugus-launcher", place_read, read_faugus_settings },
    { base_home, ".var/app/io.github.Faugus.faugus-launcher/config/faugus-launcher", place_read,
      read_faugus_settings },
    { base_home, "Faugus/default", place_folder },
    // legendary
    { base_legendary, "config.ini", place_read, read_legendary_config },
    // umu-launcher: a prefix per game id, umu-default without one
    { base_home, "Games/umu", place_entries },
    // PortProton: the install folder its settings name, those it looks for
    // when they name none, and its Flatpak's
    { base_home, ".config/PortProton.conf", place_read, read_portproton_config },
    { base_home, "PortProton/data/prefixes", place_entries },
    { base_data, "PortWINE/PortProton/data/prefixes", place_entries },
    { base_home, "PortWINE/PortProton/data/prefixes", place_entries },
    { base_home, ".var/app/ru.linux_gaming.PortProton/data/prefixes", place_entries },
    // Minigalaxy: the install folder of its settings, else its default;
    // Flatpak
    { base_config, "minigalaxy/config.json", place_read, read_minigalaxy_config },
    { base_home, ".var/app/io.github.sharkwouter.Minigalaxy/config/minigalaxy/config.json",
      place_read, read_minigalaxy_config },
    { base_home, "GOG Games", place_entries_prefix },
};

// Adds the folder `name`, taken from folder `at` as fstatat takes it, to
// the list as `path` when it is a prefix not listed yet. Returns wine_ok,
// or wine_no_memory when memory runs out. Only a prefix's path is
// resolved: most entries of a folder are none, and resolving a path costs a
// look at each of its components.
wine_status add_candidate_at(prefix_search *s, int at, const char *name, const char *path)
{
    int64_t changed;
    struct stat st;
    if (check_wine_prefix_at(at, name, &changed) != wine_ok || fstatat(at, name, &st, 0) != 0)
        return wine_ok;
    bool added;
    if (add_file_id(&s->prefixes, st, &added) != wine_ok)
        return wine_no_memory;
    char real[PATH_MAX];
    if (!added || !realpath(path, real))
        return wine_ok;  // listed, or gone since
    wine_prefix_list *list = s->list;
    if (!grow_room((void **)&list->items, &list->capacity, sizeof *list->items, list->count + 1, 16,
                   SIZE_MAX))
        return wine_no_memory;
    char *copy = strdup(real);
    if (!copy)
        return wine_no_memory;
    list->items[list->count++] = { copy, changed, false };
    return wine_ok;
}

// Adds `path` to the list when it is a prefix not listed yet, as
// add_candidate_at does.
wine_status add_candidate(prefix_search *s, const char *path)
{
    return add_candidate_at(s, AT_FDCWD, path, path);
}

// Adds the folder `inner` of entry `name` of folder `at`, whose path is
// `entry`, as add_candidate_at does.
wine_status add_inner_candidate(prefix_search *s, int at, const char *name, const char *entry,
                                const char *inner)
{
    char *below = join_path(name, inner), *path = join_path(entry, inner);
    wine_status rc = below && path ? add_candidate_at(s, at, below, path) : wine_no_memory;
    free(below);
    free(path);
    return rc;
}

// Whether `name` ends in `suffix` and has more before it.
bool has_suffix(const char *name, const char *suffix)
{
    size_t a = strlen(name), b = strlen(suffix);
    return a > b && strcmp(name + a - b, suffix) == 0;
}

// Looks at entry `name` of folder `at`, whose path is `entry`, as `kind`
// says.
wine_status look_at_entry(prefix_search *s, int at, const char *entry, const char *name,
                          place_kind kind)
{
    switch (kind) {
    case place_entries:
        return add_candidate_at(s, at, name, entry);
    case place_entries_pfx:
    case place_entries_prefix: {
        wine_status rc = add_candidate_at(s, at, name, entry);
        const char *inner = kind == place_entries_pfx ? "pfx" : "prefix";
        return rc != wine_ok ? rc : add_inner_candidate(s, at, name, entry, inner);
    }
    case place_bottles: {
        wine_status rc = add_candidate_at(s, at, name, entry);
        if (rc != wine_ok)
            return rc;
        char *file = join_path(entry, "placeholder.yml");
        if (!file)
            return wine_no_memory;
        rc = read_bottle_placeholder(&s->files, file);
        free(file);
        return rc;
    }
    case place_heroic_configs:
        if (!has_suffix(name, ".json"))
            return wine_ok;
        return read_heroic_game(&s->files, entry);
    case place_lutris_configs:
        return has_suffix(name, ".yml") ? read_lutris_game(&s->files, entry) : wine_ok;
    default:
        return wine_ok;
    }
}

// A look at each entry of one folder.
struct entries_look {
    prefix_search *s;
    const char *folder;
    place_kind kind;
};

wine_status look_at_listed(int at, const char *name, void *context)
{
    entries_look *l = (entries_look *)context;
    if (name[0] == '.')
        return wine_ok;
    char *entry = join_path(l->folder, name);
    if (!entry)
        return wine_no_memory;
    wine_status rc = look_at_entry(l->s, at, entry, name, l->kind);
    free(entry);
    return rc;
}

// Looks at each entry of `folder` as `kind` says, unless that folder's
// entries were looked at so already. The entries `*` would name in a
// shell: dot files are not among them.
wine_status look_at_entries(prefix_search *s, const char *folder, place_kind kind)
{
    int fd = open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return wine_ok;
    struct stat st;
    bool added = false;
    wine_status rc = fstat(fd, &st) == 0 ? add_file_id(&s->listed[kind], st, &added) : wine_ok;
    entries_look l = { s, folder, kind };
    if (rc == wine_ok && added)
        rc = walk_entries(fd, ".", look_at_listed, &l);
    close(fd);
    return rc;
}

// Looks at the entries of `folder`/`name` as `kind` says.
wine_status look_below(prefix_search *s, const char *folder, const char *name, place_kind kind)
{
    char *path = join_path(folder, name);
    if (!path)
        return wine_no_memory;
    wine_status rc = look_at_entries(s, path, kind);
    free(path);
    return rc;
}

// The Proton prefixes of the libraries of Steam root `root`: each entry of
// a library's compatdata, and its pfx/ (Proton's layout).
wine_status look_at_steam_root(prefix_search *s, const char *root)
{
    size_t first = s->steam.count;
    wine_status rc = list_steam_libraries(&s->steam, root);
    for (size_t i = first; rc == wine_ok && i < s->steam.count; i++)
        rc = look_below(s, s->steam.apps[i], "compatdata", place_entries_pfx);
    return rc;
}

// The two ways a reader of launcher_places.h adds what it finds; the first
// is launcher_files.h's too.
wine_status add_read_prefix(void *search, const char *folder)
{
    return add_candidate((prefix_search *)search, folder);
}

wine_status add_read_entries(void *search, const char *folder, const char *inner)
{
    place_kind kind = !inner                      ? place_entries
                      : strcmp(inner, "pfx") == 0 ? place_entries_pfx
                                                  : place_entries_prefix;
    return look_at_entries((prefix_search *)search, folder, kind);
}

// The ways the readers of launcher_files.h add what they find.
wine_status add_pfx_entries(void *search, const char *folder)
{
    return look_at_entries((prefix_search *)search, folder, place_entries_pfx);
}

wine_status add_bottles(void *search, const char *folder)
{
    return look_at_entries((prefix_search *)search, folder, place_bottles);
}

wine_status look_at_place(prefix_search *s, const place &p)
{
    // Most places are not there in a home: one look below the base folder,
    // opened once, passes such a place over before its path is made.
    const base_folder &base = s->bases[p.base];
    struct stat st;
    if (base.fd < 0 || fstatat(base.fd, p.path, &st, 0) != 0)
        return wine_ok;
    char *path = join_path(base.path, p.path);
    if (!path)
        return wine_no_memory;
    wine_status rc;
    switch (p.kind) {
    case place_folder:
        rc = add_candidate(s, path);
        break;
    case place_steam_root:
        rc = look_at_steam_root(s, path);
        break;
    case place_heroic_settings:
        rc = read_heroic_settings(&s->files, path);
        break;
    case place_bottles_settings:
        rc = read_bottles_settings(&s->files, path);
        break;
    case place_read: {
        place_look look = { path, s->env, s, add_read_prefix, add_read_entries };
        rc = p.read(&look);
        break;
    }
    default:
        rc = look_at_entries(s, path, p.kind);
    }
    free(path);
    return rc;
}

// `value` when it is an absolute path, else `fallback` below the home
// folder, in storage the caller frees; null when memory runs out. The XDG
// base folders must be absolute; anything else in them is ignored.
char *find_base(const char *value, const char *fallback, const char *home)
{
    if (value && value[0] == '/')
        return strdup(value);
    return join_path(home, fallback);
}

// Keeps `path` (taken; null when memory ran out) as *base and opens it.
// Returns wine_ok, or wine_no_memory.
wine_status keep_base(base_folder *base, char *path)
{
    if (!path)
        return wine_no_memory;
    base->path = path;
    base->fd = open(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
    return wine_ok;
}

// Finds and opens each folder the places are below. Returns wine_ok, or
// wine_no_memory when memory runs out.
wine_status open_bases(prefix_search *s)
{
    const run_environment *env = s->env;
    base_folder *bases = s->bases;
    wine_status rc = keep_base(&bases[base_home], copy_text(s->home));
    if (rc == wine_ok)
        rc = keep_base(&bases[base_data], find_base(env->xdg_data_home, ".local/share", s->home));
    if (rc == wine_ok)
        rc = keep_base(&bases[base_config], find_base(env->xdg_config_home, ".config", s->home));
    const char *legendary = env->legendary_config_path;
    if (rc == wine_ok && (!legendary || !*legendary))
        rc = keep_base(&bases[base_legendary], join_path(bases[base_config].path, "legendary"));
    else if (rc == wine_ok && legendary[0] == '/')
        rc = keep_base(&bases[base_legendary], copy_text(legendary));
    return rc;
}

// Closes and frees the base folders.
void close_bases(prefix_search *s)
{
    for (base_folder &base : s->bases) {
        if (base.fd >= 0)
            close(base.fd);
        free(base.path);
    }
}

}  // namespace

wine_status list_wine_prefixes(const run_environment *env, wine_prefix_list *list)
{
    const char *home = env->home;
    if (!home || home[0] != '/')
        return wine_ok;
    prefix_search s = {};
    s.env = env;
    s.home = home;
    for (base_folder &base : s.bases)
        base.fd = -1;
    s.list = list;
    s.listings = case_listing_limit;
    s.steam.home = home;
    s.steam.listings = &s.listings;
    s.files = { home, &s.listings, &s, add_read_prefix, add_pfx_entries, add_bottles };
    wine_status rc = open_bases(&s);
    for (const place &p : places) {
        if (rc != wine_ok)
            break;
        size_t listed = list->count;
        rc = look_at_place(&s, p);
        // The locator asks Wine's own prefix before it lists the others.
        if (&p == places && list->count > listed)
            list->items[listed].wine_default = true;
    }
    free_steam_libraries(&s.steam);
    free_file_ids(&s.prefixes);
    for (file_id_set &listed : s.listed)
        free_file_ids(&listed);
    close_bases(&s);
    return rc;
}

void free_wine_prefixes(wine_prefix_list *list)
{
    for (size_t i = 0; i < list->count; i++)
        free(list->items[i].path);
    free(list->items);
    *list = {};
}

void free_search_report(prefix_search_report *report)
{
    for (char *other : report->others)
        free(other);
    *report = {};
}
