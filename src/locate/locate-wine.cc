// The locator on a POSIX host. $WINEPREFIX names the prefix, as it does for
// Wine; without it ~/.wine is asked first, and then every prefix the game
// launchers keep. When several hold the game, the one played last wins: its
// user.reg (or else system.reg) changed last. The prefix chosen stays chosen
// for the rest of the run, so the database path is mapped onto its drives.
#include "locate/locate.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "common/console.h"
#include "wine/prefix.h"

namespace {

const char no_memory[] = "Error: cannot allocate buffer.";
const char found_in[] = "Found in the Wine prefix ";
// Singular, then plural with the count.
const char others_one[] =
    "1 other Wine prefix holds Morvanthel too; to fix that one, set WINEPREFIX to it.";
const char others_many[] =
    "%zu other Wine prefixes hold Morvanthel too; to fix another, set WINEPREFIX to it.";
const char looked_one[] =
    "Looked in 1 Wine prefix; if the game is in another one, set WINEPREFIX to it.";
const char looked_many[] =
    "Looked in %zu Wine prefixes; if the game is in another one, set WINEPREFIX to it.";
const char no_home[] =
    "HOME is not set, so no Wine prefix was looked in; set WINEPREFIX to the game's prefix.";

// Prints `one` when `count` is 1, else `many` with the count.
void print_count(size_t count, const char *one, const char *many)
{
    if (count == 1) {
        print_line(one);
        return;
    }
    char line[200];
    snprintf(line, sizeof line, many, count);
    print_line(line);
}

// The real folder of ~/.wine, already asked before the search; empty when
// there is none.
void find_home_prefix(char real[PATH_MAX])
{
    real[0] = 0;
    char *path = find_wine_prefix();
    if (path && !realpath(path, real))
        real[0] = 0;
    free(path);
}

// Asks each listed prefix but ~/.wine; returns the folder of the newest
// that gives one (null when none does), its index in *best and how many
// gave one in *holding.
char *search_prefixes(const wine_prefix_list &list, size_t *best, size_t *holding)
{
    char home[PATH_MAX];
    find_home_prefix(home);
    char *folder = nullptr;
    *holding = 0;
    for (size_t i = 0; i < list.count; i++) {
        if (strcmp(list.items[i].path, home) == 0)
            continue;
        if (!use_wine_prefix(list.items[i].path))
            fail_out_of_memory(no_memory);
        char *text = read_install_folder();
        if (!text)
            continue;
        ++*holding;
        if (folder && list.items[i].changed <= list.items[*best].changed) {
            free(text);
            continue;
        }
        free(folder);
        folder = text;
        *best = i;
    }
    return folder;
}

}  // namespace

char *locate_install_folder(void)
{
    const char *named = getenv("WINEPREFIX");
    char *folder = read_install_folder();
    if (folder || (named && *named)) {
        if (!folder)
            print_not_found();
        return folder;
    }
    // Without a home there is neither ~/.wine nor a launcher's folder.
    const char *home = getenv("HOME");
    if (!home || !*home) {
        print_not_found();
        print_line(no_home);
        return nullptr;
    }

    wine_prefix_list list = {};
    if (list_wine_prefixes(&list) != 0)
        fail_out_of_memory(no_memory);
    size_t best = 0, holding = 0;
    folder = search_prefixes(list, &best, &holding);
    if (!use_wine_prefix(folder ? list.items[best].path : nullptr))
        fail_out_of_memory(no_memory);
    if (!folder) {
        print_not_found();
        print_count(list.count, looked_one, looked_many);
    } else {
        print_text(found_in);
        print_line(list.items[best].path);
        if (holding > 1)
            print_count(holding - 1, others_one, others_many);
    }
    free_wine_prefixes(&list);
    return folder;
}
