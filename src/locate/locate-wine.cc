// The locator on a POSIX host. $WINEPREFIX names the prefix, as it does for
// Wine; without it ~/.wine is asked first, and then every other prefix the
// game launchers keep. When several hold the game, the one played last
// wins: its user.reg (or else system.reg) changed last, to the nanosecond;
// of those changed at once, the first by path. What it finds goes into the
// caller's value, each fact decided once: the chosen prefix, the database's
// path mapped onto that prefix's drives, what the host holds there and the
// free names beside it for a backup, the other holders and what is wrong
// with WINEPREFIX; the front prints it.
#include "locate/locate.h"

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "common/console.h"
#include "common/text.h"
#include "wine/host/drives.h"
#include "wine/host/paths.h"
#include "wine/host/prefix.h"
#include "wine/launchers/search.h"

namespace {

// The prefix inside a Proton compatdata folder.
const char proton_prefix[] = "pfx";

// What follows the database's real path in the names of a backup set, and
// of the folder that the undo moves the live side files into. SQLite finds
// the copies of the side files beside the copy under its name, so the
// copies are one database as the originals are.
const char backup_suffix[] = ".backup";
const char aside_suffix[] = ".before-undo";

// The names of a set of files that SQLite reads as one database, each
// named by what follows the database's: a backup's name is free only when
// all of these are, so that no stale side file joins the new copy.
const char *const set_suffixes[] = { "", "-wal", "-journal", "-shm" };
const size_t set_size = sizeof set_suffixes / sizeof *set_suffixes;

// Returns a copy of `text`; ends the process when memory runs out.
char *keep_text(const char *text)
{
    char *copy = copy_text(text);
    if (!copy)
        fail_out_of_memory(sentence_no_buffer);
    return copy;
}

// Appends `piece` to *out; ends the process when memory runs out.
void keep_appending(growing_text *out, const char *piece)
{
    if (append_text(out, piece) != text_ok)
        fail_out_of_memory(sentence_no_buffer);
}

// Returns the install folder that `registry` gives from prefix `prefix`
// (null: none), as read_install_folder does.
char *read_folder_in(const reg_backend *registry, const char *prefix)
{
    reg_backend in_prefix = *registry;
    in_prefix.prefix = prefix;
    return read_install_folder(&in_prefix);
}

// The locator's word for why Wine uses no prefix of $WINEPREFIX's.
named_prefix_fault judge_named_refusal(prefix_refusal refusal)
{
    return refusal == prefix_named_empty      ? named_is_empty
           : refusal == prefix_named_tilde    ? named_is_tilde
           : refusal == prefix_named_relative ? named_is_relative
                                              : named_is_fine;
}

// What is wrong with `named`, an absolute $WINEPREFIX without the game;
// with named_is_inner_prefix, *inner is the prefix inside it, which the
// caller frees.
named_prefix_fault diagnose_named_prefix(const char *named, char **inner)
{
    *inner = nullptr;
    struct stat st;
    if (stat(named, &st) != 0)
        return named_is_missing;
    if (check_wine_prefix(named, nullptr) == wine_ok)
        return named_is_without_game;
    char *path = join_path(named, proton_prefix);
    if (!path)
        fail_out_of_memory(sentence_no_buffer);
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

// Asks each listed prefix but Wine's own, which was asked before the
// search; returns the folder of the first in the choice's order that
// gives one (null when none does), that prefix in *best, and in
// holders[0 .. *holding) each of the others that gave one.
char *search_prefixes(const reg_backend *registry, const wine_prefix_list &list,
                      const wine_prefix **best, const wine_prefix **holders, size_t *holding)
{
    char *folder = nullptr;
    *holding = 0;
    for (size_t i = 0; i < list.count; i++) {
        const wine_prefix *prefix = &list.items[i];
        if (prefix->wine_default)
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

// Keeps in *report how many others hold the game and the paths of the
// first of them.
void keep_others(const wine_prefix **holders, size_t count, prefix_search_report *report)
{
    qsort(holders, count, sizeof *holders, compare_holders);
    report->others_count = count;
    for (size_t i = 0; i < count && i < others_named; i++)
        report->others[i] = keep_text(holders[i]->path);
}

// Returns whether anything is at `path`, a dangling link included; what
// cannot be looked at counts as there.
bool check_taken(const char *path)
{
    struct stat st;
    return lstat(path, &st) == 0 || errno != ENOENT;
}

// Sets *name to `real` with `suffix` and, past the first, `-number`.
void make_numbered(growing_text *name, const char *real, const char *suffix, unsigned long number)
{
    cut_text(name, 0);
    keep_appending(name, real);
    keep_appending(name, suffix);
    if (number > 1) {
        char digits[24];
        snprintf(digits, sizeof digits, "-%lu", number);
        keep_appending(name, digits);
    }
}

// Returns the number of the first name of `real` with `suffix` (see
// make_numbered) at which none of the first `members` of set_suffixes is
// taken, and that name in *name, which the caller frees.
unsigned long find_free_name(char **name, const char *real, const char *suffix, size_t members)
{
    growing_text free_name = {}, member = {};
    for (unsigned long number = 1;; number++) {
        make_numbered(&free_name, real, suffix, number);
        size_t i = 0;
        for (; i < members; i++) {
            cut_text(&member, 0);
            keep_appending(&member, free_name.data);
            keep_appending(&member, set_suffixes[i]);
            if (check_taken(member.data))
                break;
        }
        if (i == members) {
            free_text(&member);
            *name = take_text(&free_name);
            return number;
        }
    }
}

// Keeps in *found the first file that is there of the first backup set of
// `real`, which is taken, and when it last changed.
void keep_kept_backup(const char *real, install_location *found)
{
    growing_text name = {};
    struct stat st = {};
    for (const char *suffix : set_suffixes) {
        cut_text(&name, 0);
        keep_appending(&name, real);
        keep_appending(&name, backup_suffix);
        keep_appending(&name, suffix);
        if (lstat(name.data, &st) == 0)
            break;
    }
    found->kept_backup = take_text(&name);
    found->kept_changed = (int64_t)st.st_mtime;
}

// Judges what the host holds at the database's path, the mapped `linked`
// one and `shown` with the drive's link resolved, into *found. A stat
// refused with EACCES, not ENOENT, means that this user may not search a
// folder on the way, where a file may well be.
void judge_database(char *linked, char *shown, install_location *found)
{
    found->database = linked;
    char real[PATH_MAX];
    struct stat st;
    int refused = stat(linked, &st) == 0 ? 0 : errno;
    if (refused || !S_ISREG(st.st_mode) || !realpath(linked, real)) {
        found->database_state = refused == EACCES ? database_unsearchable : database_missing;
        found->database_shown = shown;
        return;
    }
    free(shown);
    found->database_state = database_present;
    found->database_shown = keep_text(real);
    if (find_free_name(&found->backup, real, backup_suffix, set_size) > 1)
        keep_kept_backup(real, found);
    find_free_name(&found->aside, real, aside_suffix, 1);
}

// Keeps `folder`, found in `prefix`, in *found with the database's path
// mapped onto the prefix's drives, once, and what the host holds there.
void keep_folder(char *folder, const char *prefix, install_location *found)
{
    found->folder = folder;
    found->prefix = keep_text(prefix);
    char *windows_path = join_database_path(folder);
    char *linked, *shown;
    wine_status rc = map_drive_paths(prefix, windows_path, &linked, &shown);
    free(windows_path);
    if (rc == wine_refused)
        found->database_state = database_unreachable;
    else if (rc != wine_ok)
        fail_out_of_memory(sentence_no_buffer);
    else
        judge_database(linked, shown, found);
}

// Looks through the launchers' prefixes for the game, into *found, all but
// Wine's own (~/.wine), which was asked already.
locate_status search_launchers(const reg_backend *registry, const run_environment *env,
                               install_location *found)
{
    found->source = prefix_from_search;
    wine_prefix_list list = {};
    if (list_wine_prefixes(env, &list) != wine_ok)
        fail_out_of_memory(sentence_no_buffer);
    const wine_prefix **holders =
        (const wine_prefix **)malloc((list.count ? list.count : 1) * sizeof *holders);
    if (!holders)
        fail_out_of_memory(sentence_no_buffer);
    const wine_prefix *best = nullptr;
    size_t holding = 0;
    char *folder = search_prefixes(registry, list, &best, holders, &holding);
    found->search.looked_count = list.count;
    locate_status result = locate_not_found;
    if (!folder) {
        print_not_found();
    } else {
        found->search.found = true;
        keep_others(holders, holding, &found->search);
        keep_folder(folder, best->path, found);
        result = locate_found;
    }
    free(holders);
    free_wine_prefixes(&list);
    return result;
}

}  // namespace

locate_status locate_install_folder(const reg_backend *registry, const run_environment *env,
                                    install_location *found)
{
    *found = {};
    default_prefix wine = {};
    if (find_default_prefix(env, &wine) != wine_ok)
        fail_out_of_memory(sentence_no_buffer);
    char *folder = read_folder_in(registry, wine.path);
    locate_status result = locate_found;
    if (folder) {
        keep_folder(folder, wine.path, found);
    } else if (wine.named) {
        // Set at all, WINEPREFIX is final, as it is for Wine.
        print_not_found();
        found->named_fault = wine.path ? diagnose_named_prefix(wine.path, &found->inner_prefix)
                                       : judge_named_refusal(wine.refusal);
        result = locate_not_found;
    } else if (wine.refusal == prefix_without_home) {
        // Without a home there is neither ~/.wine nor a launcher's folder.
        print_not_found();
        found->source = prefix_no_home;
        result = locate_not_found;
    } else if (wine.refusal == prefix_home_relative) {
        // Wine will not start with such a home, and every place below it
        // would be below wherever the tool was started.
        print_not_found();
        found->source = prefix_home_refused;
        result = locate_not_found;
    } else {
        result = search_launchers(registry, env, found);
    }
    free(wine.path);
    return result;
}

void free_install_location(install_location *found)
{
    free(found->folder);
    free(found->database);
    free(found->prefix);
    free(found->database_shown);
    free(found->backup);
    free(found->kept_backup);
    free(found->aside);
    free_search_report(&found->search);
    free(found->inner_prefix);
    *found = {};
}
