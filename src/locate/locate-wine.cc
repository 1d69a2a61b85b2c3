// The locator on a POSIX host. $WINEPREFIX names the prefix, as it does for
// Wine; without it ~/.wine is asked first, and then every prefix the game
// launchers keep. When several hold the game, the one played last wins: its
// user.reg (or else system.reg) changed last. The prefix chosen stays chosen
// for the rest of the run, so the database path is mapped onto its drives.
// Paths from the environment and the file system are printed escaped. The
// hints for another prefix give the whole command, ready to paste.
#include "locate/locate.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "common/console.h"
#include "common/shell_word.h"
#include "wine/host/paths.h"
#include "wine/host/prefix.h"
#include "wine/launchers/search.h"

namespace {

const char no_memory[] = "Error: cannot allocate buffer.";
const char found_in[] = "Found in the Wine prefix ";
// Singular, then plural with the count. Each is followed by commands.
const char others_one[] = "1 other Wine prefix holds Morvanthel too; to fix that one, run:";
const char others_many[] =
    "%zu other Wine prefixes hold Morvanthel too; to fix another, run its line:";
const char looked_one[] =
    "Looked in 1 Wine prefix; if the game is in another one, run this with its folder in "
    "place of <prefix>:";
const char looked_many[] =
    "Looked in %zu Wine prefixes; if the game is in another one, run this with its folder in "
    "place of <prefix>:";
const char no_home[] =
    "HOME is not set, so no Wine prefix was looked in; set WINEPREFIX to the game's prefix.";
// The other holders named under the count line; past the limit, how many more.
const size_t others_named = 5;
const char others_more[] = "  and %zu more";
const char choose_another[] =
    "To fix the game in another Wine prefix, run this with its folder in place of <prefix>:";

// A command that runs this program on a prefix: the start of its line,
// then the prefix and the program, each quoted for the shell. Where no
// prefix is known, the placeholder stands in its place.
const char command_start[] = "  WINEPREFIX=";
const char prefix_placeholder[] = "<prefix>";
// The program when /proc/self/exe cannot be read (no /proc mounted): the
// name the download's README runs it by, from the folder that holds it.
const char program_fallback[] = "./morvanthel-hotfix";

// What a WINEPREFIX without the game is: the text after the value.
const char named_prefix[] = "WINEPREFIX is ";
const char named_missing[] = ", which does not exist.";
// Wine refuses a value that is not an absolute path, the empty one too.
const char named_empty[] =
    "WINEPREFIX is set but empty; it must be an absolute path (one starting with /).";
const char named_relative[] = ", but it must be an absolute path (one starting with /).";
const char named_tilde[] =
    ", but it must be an absolute path (one starting with /); set it without quotes, so that "
    "the shell expands the ~.";
const char named_not_prefix[] = ", which holds no user.reg or system.reg, so it is not a Wine prefix";
const char named_inner_prefix[] = "; did you mean ";
const char named_without_game[] = ", a Wine prefix that Morvanthel is not installed in.";
// The prefix inside a Proton compatdata folder.
const char proton_prefix[] = "pfx";

// What the search leaves for print_locate_details (which frees the paths)
// and the advice after a refusal: whether the folder came from it, and the
// other prefixes that hold the game, the first of them by name, played
// last first.
bool found_by_search;
char *others[others_named];
size_t others_count;

// Frees the others' paths that a search kept.
void forget_others(void)
{
    for (size_t i = 0; i < others_named; i++) {
        free(others[i]);
        others[i] = nullptr;
    }
    others_count = 0;
}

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

// After the not-found message for a WINEPREFIX: what is wrong with it.
void explain_named_prefix(const char *named)
{
    if (!*named) {
        print_line(named_empty);
        return;
    }
    print_text(named_prefix);
    print_escaped(named);
    if (named[0] != '/') {
        // A ~ that reached the tool was never expanded by the shell.
        bool quoted = named[0] == '\'' || named[0] == '"';
        print_line(named[quoted ? 1 : 0] == '~' ? named_tilde : named_relative);
        return;
    }
    struct stat st;
    if (stat(named, &st) != 0) {
        print_line(named_missing);
        return;
    }
    if (check_wine_prefix(named, nullptr) == wine_ok) {
        print_line(named_without_game);
        return;
    }
    print_text(named_not_prefix);
    char *inner = join_path(named, proton_prefix);
    if (!inner)
        fail_out_of_memory(no_memory);
    if (check_wine_prefix(inner, nullptr) == wine_ok) {
        print_text(named_inner_prefix);
        print_escaped(inner);
        print_line("?");
    } else {
        print_line(".");
    }
    free(inner);
}

// Returns this program's path quoted for the shell, read once.
const char *find_program_word(void)
{
    static char *word;
    if (word)
        return word;
    char *program = nullptr;
    shell_word_status rc = read_own_program(&program);
    if (rc == shell_word_no_memory)
        fail_out_of_memory(no_memory);
    rc = quote_shell_word(rc == shell_word_ok ? program : program_fallback, &word);
    free(program);
    if (rc != shell_word_ok)
        fail_out_of_memory(no_memory);
    return word;
}

// Prints the line of the command that runs this program on `prefix`. A
// name with a control character in it is shown escaped all the same, and
// that command then does not paste as it stands: no control reaches the
// terminal.
void print_command(const char *prefix)
{
    char *word;
    if (quote_shell_word(prefix, &word) != shell_word_ok)
        fail_out_of_memory(no_memory);
    print_text(command_start);
    print_escaped(word);
    print_text(" ");
    print_escaped(find_program_word());
    print_line("");
    free(word);
}

// Makes `path` the prefix that the registry and the database path are
// read from (null: the one Wine would use). The only place that chooses.
void choose_prefix(const char *path)
{
    if (choose_wine_prefix(path) != wine_ok)
        fail_out_of_memory(no_memory);
}

// The real folder of ~/.wine, already asked before the search; empty when
// there is none.
void find_home_prefix(char real[PATH_MAX])
{
    real[0] = 0;
    char *path;
    int rc = find_default_prefix(&path);
    if (rc == wine_no_memory)
        fail_out_of_memory(no_memory);
    if (rc == wine_ok && !realpath(path, real))
        real[0] = 0;
    free(path);
}

// Asks each listed prefix but ~/.wine; returns the folder of the newest
// that gives one (null when none does), that prefix in *best, and in
// holders[0 .. *holding) each of the others that gave one.
char *search_prefixes(const wine_prefix_list &list, const wine_prefix **best,
                      const wine_prefix **holders, size_t *holding)
{
    char home[PATH_MAX];
    find_home_prefix(home);
    char *folder = nullptr;
    *holding = 0;
    for (size_t i = 0; i < list.count; i++) {
        const wine_prefix *prefix = &list.items[i];
        if (strcmp(prefix->path, home) == 0)
            continue;
        choose_prefix(prefix->path);
        char *text = read_install_folder();
        if (!text)
            continue;
        if (folder && prefix->changed <= (*best)->changed) {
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

// Orders the other holders as the choice does: played last first, and by
// path when two changed at once.
int compare_holders(const void *a, const void *b)
{
    const wine_prefix *x = *(const wine_prefix *const *)a, *y = *(const wine_prefix *const *)b;
    if (x->changed != y->changed)
        return x->changed > y->changed ? -1 : 1;
    return strcmp(x->path, y->path);
}

// Prints the chosen prefix and how many others hold the game, and keeps
// the paths of the first of those others for print_locate_details.
void print_chosen(const wine_prefix *best, const wine_prefix **holders, size_t count)
{
    print_text(found_in);
    print_escaped(best->path);
    print_line("");
    if (count == 0)
        return;
    print_count(count, others_one, others_many);
    qsort(holders, count, sizeof *holders, compare_holders);
    forget_others();
    others_count = count;
    for (size_t i = 0; i < count && i < others_named; i++) {
        others[i] = strdup(holders[i]->path);
        if (!others[i])
            fail_out_of_memory(no_memory);
    }
}

}  // namespace

char *locate_install_folder(void)
{
    const char *named = getenv("WINEPREFIX");
    char *folder = read_install_folder();
    // Set at all, WINEPREFIX is final, as it is for Wine.
    if (folder || named) {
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
    if (list_wine_prefixes(&list) != wine_ok)
        fail_out_of_memory(no_memory);
    const wine_prefix **holders =
        (const wine_prefix **)malloc((list.count ? list.count : 1) * sizeof *holders);
    if (!holders)
        fail_out_of_memory(no_memory);
    const wine_prefix *best = nullptr;
    size_t holding = 0;
    folder = search_prefixes(list, &best, holders, &holding);
    choose_prefix(folder ? best->path : nullptr);
    if (!folder) {
        print_not_found();
        print_count(list.count, looked_one, looked_many);
        print_command(prefix_placeholder);
    } else {
        found_by_search = true;
        print_chosen(best, holders, holding);
    }
    free(holders);
    free_wine_prefixes(&list);
    return folder;
}

void print_locate_details(const char *folder)
{
    if (!folder) {
        const char *named = getenv("WINEPREFIX");
        if (named)
            explain_named_prefix(named);
        return;
    }
    for (size_t i = 0; i < others_count; i++) {
        if (i == others_named) {
            char line[64];
            snprintf(line, sizeof line, others_more, others_count - i);
            print_line(line);
            break;
        }
        print_command(others[i]);
    }
    forget_others();
}

void print_refusal_advice(void)
{
    if (!found_by_search)
        return;
    print_line(choose_another);
    print_command(prefix_placeholder);
}
