// The locator on a POSIX host. $WINEPREFIX names the prefix, as it does for
// Wine; without it ~/.wine is asked first, and then every prefix the game
// launchers keep. When several hold the game, the one played last wins: its
// user.reg (or else system.reg) changed last, to the nanosecond; of those
// changed at once, the first by path. What it finds, the chosen prefix, the
// database's path mapped onto that prefix's drives, the other holders and
// what is wrong with WINEPREFIX included, goes into the caller's value; the
// front prints it.
#include "locate/locate.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "common/console.h"
#include "wine/host/drives.h"
#include "wine/host/paths.h"
#include "wine/host/prefix.h"
#include "wine/launchers/search.h"

namespace {

// The prefix inside a Proton compatdata folder.
const char proton_prefix[] = "pfx";

// Returns the install folder that `registry` gives from prefix `prefix`
// (null: none), as read_install_folder does.
char *read_folder_in(const reg_backend *registry, const char *prefix)
{
    reg_backend in_prefix = *registry;
    in_prefix.data = prefix;
    return read_install_folder(&in_prefix);
}

// What is wrong with `named`, a $WINEPREFIX without the game; with
// named_is_inner_prefix, *inner is the prefix inside it, which the caller frees.
named_prefix_fault diagnose_named_prefix(const char *named, char **inner)
{
    *inner = nullptr;
    if (!*named)
        return named_is_empty;
    if (named[0] != '/') {
        // A ~ that reached the tool was never expanded by the shell.
        bool quoted = named[0] == '\'' || named[0] == '"';
        return named[quoted ? 1 : 0] == '~' ? named_is_tilde : named_is_relative;
    }
    struct stat st;
    if (stat(named, &st) != 0)
        return named_is_missing;
    if (check_wine_prefix(named, nullptr) == wine_ok)
        return named_is_without_game;
    char *path = join_path(named, proton_prefix);
    if (!path)
        fail_out_of_memory(no_buffer_message);
    if (check_wine_prefix(path, nullptr) != wine_ok) {
        free(path);
        return named_is_not_prefix;
    }
    *inner = path;
    return named_is_inner_prefix;
}

// Whether `a` comes before `b` in the choice: played last, and by path
// when the two changed at once, so that the order the folders list their
// entries in never decides.
bool comes_first(const wine_prefix *a, const wine_prefix *b)
{
    if (a->changed != b->changed)
        return a->changed > b->changed;
    return strcmp(a->path, b->path) < 0;
}

// Asks each listed prefix but ~/.wine; returns the folder of the first in
// the choice's order that gives one (null when none does), that prefix in
// *best, and in holders[0 .. *holding) each of the others that gave one.
// `home_prefix` is ~/.wine, already asked before the search.
char *search_prefixes(const reg_backend *registry, const char *home_prefix,
                      const wine_prefix_list &list, const wine_prefix **best,
                      const wine_prefix **holders, size_t *holding)
{
    char home[PATH_MAX];
    if (!realpath(home_prefix, home))
        home[0] = 0;
    char *folder = nullptr;
    *holding = 0;
    for (size_t i = 0; i < list.count; i++) {
        const wine_prefix *prefix = &list.items[i];
        if (strcmp(prefix->path, home) == 0)
            continue;
        char *text = read_folder_in(registry, prefix->path);
        if (!text)
            continue;
        if (folder && !comes_first(prefix, *best)) {
            holders[(*holding)++] = prefix;
            free(text);
            continue;
        }
        if (folder)
            holders[(*holding)++] = *best;
        free(folder);
        folder = text;
        *best = prefix;
    }
    return folder;
}

// Orders the other holders as the choice does.
int compare_holders(const void *a, const void *b)
{
    const wine_prefix *x = *(const wine_prefix *const *)a, *y = *(const wine_prefix *const *)b;
    return comes_first(x, y) ? -1 : comes_first(y, x) ? 1 : 0;
}

// Returns a copy of `text`; ends the process when memory runs out.
char *copy_text(const char *text)
{
    char *copy = strdup(text);
    if (!copy)
        fail_out_of_memory(no_buffer_message);
    return copy;
}

// Keeps in *found how many others hold the game and the paths of the
// first of them.
void keep_others(const wine_prefix **holders, size_t count, install_location *found)
{
    qsort(holders, count, sizeof *holders, compare_holders);
    found->others_count = count;
    for (size_t i = 0; i < count && i < others_named; i++)
        found->others[i] = copy_text(holders[i]->path);
}

// Keeps `folder`, found in `prefix`, in *found with the database's path
// mapped onto the prefix's drives, once; returns the folder.
const char *keep_folder(char *folder, const char *prefix, install_location *found)
{
    found->folder = folder;
    found->prefix = copy_text(prefix);
    char *windows_path = join_database_path(folder);
    char *shown;
    if (!map_drive_paths(prefix, windows_path, &found->database, &shown))
        fail_out_of_memory(no_buffer_message);
    found->database_reachable = strcmp(found->database, unreachable_host_path) != 0;
    if (found->database_reachable)
        found->database_shown = shown;
    else
        free(shown);
    free(windows_path);
    return folder;
}

// Looks through the launchers' prefixes for the game, into *found, all but
// `home_prefix` (~/.wine), which was asked already.
const char *search_launchers(const reg_backend *registry, const run_environment *env,
                             const char *home_prefix, install_location *found)
{
    found->source = prefix_from_search;
    wine_prefix_list list = {};
    if (list_wine_prefixes(env, &list) != wine_ok)
        fail_out_of_memory(no_buffer_message);
    const wine_prefix **holders =
        (const wine_prefix **)malloc((list.count ? list.count : 1) * sizeof *holders);
    if (!holders)
        fail_out_of_memory(no_buffer_message);
    const wine_prefix *best = nullptr;
    size_t holding = 0;
    char *folder = search_prefixes(registry, home_prefix, list, &best, holders, &holding);
    found->looked_count = list.count;
    const char *result = nullptr;
    if (!folder) {
        print_not_found();
    } else {
        found->found_by_search = true;
        keep_others(holders, holding, found);
        result = keep_folder(folder, best->path, found);
    }
    free(holders);
    free_wine_prefixes(&list);
    return result;
}

}  // namespace

const char *locate_install_folder(const reg_backend *registry, const run_environment *env,
                                  install_location *found)
{
    *found = {};
    char *prefix = nullptr;
    if (find_default_prefix(env, &prefix) == wine_no_memory)
        fail_out_of_memory(no_buffer_message);
    char *folder = read_folder_in(registry, prefix);
    const char *result = folder;
    if (folder) {
        keep_folder(folder, prefix, found);
    } else if (env->wineprefix) {
        // Set at all, WINEPREFIX is final, as it is for Wine.
        print_not_found();
        found->named_fault = diagnose_named_prefix(env->wineprefix, &found->inner_prefix);
    } else if (!env->home || !*env->home) {
        // Without a home there is neither ~/.wine nor a launcher's folder.
        print_not_found();
        found->source = prefix_no_home;
    } else if (env->home[0] != '/') {
        // Wine will not start with such a home, and every place below it
        // would be below wherever the tool was started.
        print_not_found();
        found->source = prefix_home_refused;
    } else {
        result = search_launchers(registry, env, prefix, found);
    }
    free(prefix);
    return result;
}

void free_install_location(install_location *found)
{
    free(found->folder);
    free(found->database);
    free(found->prefix);
    free(found->database_shown);
    for (char *other : found->others)
        free(other);
    free(found->inner_prefix);
    *found = {};
}
