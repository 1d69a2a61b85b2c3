// On a POSIX host the dialogue shows the game's Windows paths, and the
// locator may have looked through several prefixes: the player reads here
// which prefix it chose, which others hold the game, and, for the backup,
// the database's path on the host: its real path, with no link in it, when
// the file is there, else the name the update opens with the drive's link
// resolved. Below a database that is there come the command that backs it
// up, its side files included, to names where nothing is yet, and the one
// that undoes the fix from that backup. The hints for another prefix give
// the whole command, ready to paste; paths from the environment and the
// file system are printed escaped, and a command whose words would show
// escaped is not given, as it would paste as another path.
#include "front/host_notes.h"

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#include "common/console.h"
#include "common/sentences.h"
#include "common/shell_word.h"
#include "update/side_files.h"

namespace {

// The files that the backup command copies: the database and those of its
// side files that are there, each named by what follows its path.
const struct {
    unsigned file;  // 0 for the database itself
    const char *suffix;
} backup_files[] = {
    { 0, "" },
    { side_file_wal, "-wal" },
    { side_file_hot_journal, "-journal" },
};

// The names of a set of files that SQLite reads as one database, each
// named by what follows the database's: a backup's name is free only when
// all of these are, so that no stale side file joins the new copy.
const char *const set_suffixes[] = { "", "-wal", "-journal", "-shm" };
const size_t set_size = sizeof set_suffixes / sizeof *set_suffixes;

// The copy of one file in the backup command. dd's conv=excl fails, and
// says so, when its output is there already: cp -n skips such a file
// silently with status 0 in some versions of GNU cp and with 1 in others,
// so a pasted line could seem to back up and keep nothing new.
const char copy_start[] = "dd if=";
const char copy_middle[] = " of=";
const char copy_end[] = " conv=excl status=none";
const char command_joint[] = " && ";

// What follows the database's name in its backup's, and in the folder that
// the undo moves the live side files into. SQLite finds the copies of the
// side files beside the copy under its name, so the copies are one
// database as the originals are.
const char backup_suffix[] = ".backup";
const char aside_suffix[] = ".before-undo";

// When an earlier backup was last written, in local time (strftime).
const char backup_time_format[] = "%Y-%m-%d %H:%M";

// The program when /proc/self/exe cannot be read (no /proc mounted): the
// name the download's README runs it by, from the folder that holds it.
const char program_fallback[] = "./morvanthel-hotfix";

// What is wrong with WINEPREFIX, by the locator's diagnosis.
const struct {
    named_prefix_fault fault;
    sentence_id line;
} named_lines[] = {
    { named_is_empty, sentence_named_empty },
    { named_is_relative, sentence_named_relative },
    { named_is_tilde, sentence_named_tilde },
    { named_is_missing, sentence_named_missing },
    { named_is_without_game, sentence_named_without_game },
    { named_is_not_prefix, sentence_named_not_prefix },
    { named_is_inner_prefix, sentence_named_inner_prefix },
};

// The undo command, run by sh in whatever shell it is pasted into, on its
// words: $1 the database, $2 the backup, $3 a new folder. The live side
// files go into that folder (mkdir fails on a folder that is there, so
// nothing is overwritten there), then the backup and its side files come
// back under the database's names: a live -wal or hot -journal beside the
// copy would be replayed onto it. Nothing in it is ' or \, which the
// quotes could not hold in fish.
const char undo_start[] =
    R"(sh -c 'set -e; [ -f "$2" ] || { echo "$2: no such file" >&2; exit 1; }; mkdir "$3"; )"
    R"(for s in -wal -journal -shm; do if [ -e "$1$s" ] || [ -h "$1$s" ]; then mv "$1$s" "$3"; )"
    R"(fi; done; cp "$2" "$1"; for s in -wal -journal; do if [ -e "$2$s" ]; then )"
    R"(cp "$2$s" "$1$s"; fi; done' sh )";

// Prints `one` when `count` is 1, else `many` with the count.
void print_count(size_t count, sentence_id one, sentence_id many)
{
    if (count == 1)
        print_sentence(one);
    else
        print_sentence(many, { number_value((long)count) });
}

// Returns this program's path: its own file, else the name the READMEs
// run it by; in storage the caller frees.
char *read_program_path(void)
{
    char *program = nullptr;
    shell_word_status rc = read_own_program(&program);
    if (rc == shell_word_no_memory)
        fail_out_of_memory(sentence_no_buffer);
    if (rc != shell_word_ok && !(program = strdup(program_fallback)))
        fail_out_of_memory(sentence_no_buffer);
    return program;
}

// Prints the line of the command that runs this program on `prefix`, or
// on the placeholder when `prefix` is null; or, when the terminal would
// show a word of it escaped, the line that says why there is none.
void print_command(const char *prefix)
{
    char *program = read_program_path();
    if (prefix && !is_shown_text(prefix))
        print_sentence(sentence_prefix_unshown, { outside_value(prefix) });
    else if (!is_shown_text(program))
        print_sentence(sentence_program_unshown);
    else if (prefix)
        print_sentence(sentence_command, { shell_word_value(prefix), shell_word_value(program) });
    else
        print_sentence(sentence_command_any_prefix, { shell_word_value(program) });
    free(program);
}

// After the not-found message for a WINEPREFIX: what is wrong with `named`.
void explain_named_prefix(const char *named, const install_location *found)
{
    const sentence_value values[] = { outside_value(named), outside_value(found->inner_prefix) };
    for (const auto &named_line : named_lines)
        if (named_line.fault == found->named_fault)
            print_sentence(named_line.line, values, found->inner_prefix ? 2 : 1);
}

// Prints the prefix the search chose, how many others hold the game, and
// the commands for the first of those others.
void print_chosen(const install_location *found)
{
    print_sentence(sentence_found_in, { outside_value(found->prefix) });
    if (found->others_count == 0)
        return;
    print_count(found->others_count, sentence_others_one, sentence_others_many);
    for (size_t i = 0; i < found->others_count; i++) {
        if (i == others_named) {
            print_sentence(sentence_others_more, { number_value((long)(found->others_count - i)) });
            break;
        }
        print_command(found->others[i]);
    }
}

// Returns whether anything is at `path`, a dangling link included; what
// cannot be looked at counts as there.
bool check_taken(const char *path)
{
    struct stat st;
    return lstat(path, &st) == 0 || errno != ENOENT;
}

// Writes into `name` (room for the path, the suffix, a number and a side
// file's suffix) `real` with `suffix` and, past the first, `-number`.
void make_numbered(char *name, const char *real, const char *suffix, unsigned long number)
{
    if (number == 1)
        sprintf(name, "%s%s", real, suffix);
    else
        sprintf(name, "%s%s-%lu", real, suffix, number);
}

// Returns the number of the first name of `real` with `suffix` (see
// make_numbered) at which none of the first `members` of set_suffixes is
// taken, and leaves that name in `name`.
unsigned long find_free_name(char *name, const char *real, const char *suffix, size_t members)
{
    char *member = (char *)malloc(strlen(real) + strlen(suffix) + 32);
    if (!member)
        fail_out_of_memory(sentence_no_buffer);
    for (unsigned long number = 1;; number++) {
        make_numbered(name, real, suffix, number);
        size_t i = 0;
        while (i < members && !check_taken(strcat(strcpy(member, name), set_suffixes[i])))
            i++;
        if (i == members) {
            free(member);
            return number;
        }
    }
}

// Prints the line that names the first backup of `real`, which is there,
// and when it was last written: the time of the first of its files that
// is there.
void print_kept_backup(const char *real)
{
    char *name = (char *)malloc(strlen(real) + strlen(backup_suffix) + 32);
    if (!name)
        fail_out_of_memory(sentence_no_buffer);
    struct stat st;
    for (const char *suffix : set_suffixes) {
        strcat(strcat(strcpy(name, real), backup_suffix), suffix);
        if (lstat(name, &st) == 0)
            break;
    }
    char when[64] = "";
    struct tm local;
    if (localtime_r(&st.st_mtime, &local))
        strftime(when, sizeof when, backup_time_format, &local);
    print_sentence(sentence_backup_kept, { plain_value(when), outside_value(name) });
    free(name);
}

// Prints the line with the command that copies the database at `real`
// and its `side_files` to the first free backup set, and the line with
// the command that puts that set back in their place; before them, when a
// backup is there already, the line that names it.
void print_backup_commands(const char *real, unsigned side_files)
{
    // Each copied file's name and its backup's, and the aside folder.
    const size_t file_count = sizeof backup_files / sizeof *backup_files;
    size_t room = strlen(real) + strlen(backup_suffix) + strlen(aside_suffix) + 32;
    char *names = (char *)malloc((2 * file_count + 2) * room);
    if (!names)
        fail_out_of_memory(sentence_no_buffer);
    char *backup = names, *aside = names + room;
    if (find_free_name(backup, real, backup_suffix, set_size) > 1)
        print_kept_backup(real);
    find_free_name(aside, real, aside_suffix, 1);

    // One copy for each file that is there, joined.
    sentence_value copies[6 * file_count];
    size_t n = 0;
    for (size_t i = 0; i < file_count; i++) {
        const auto &file = backup_files[i];
        if (file.file && !(side_files & file.file))
            continue;
        char *from = names + (2 + 2 * i) * room, *to = from + room;
        strcat(strcpy(from, real), file.suffix);
        strcat(strcpy(to, backup), file.suffix);
        if (n > 0)
            copies[n++] = plain_value(command_joint);
        copies[n++] = plain_value(copy_start);
        copies[n++] = shell_word_value(from);
        copies[n++] = plain_value(copy_middle);
        copies[n++] = shell_word_value(to);
        copies[n++] = plain_value(copy_end);
    }
    print_sentence(sentence_backup_command, { pieces_value(copies, n) });

    const sentence_value undo[] = {
        plain_value(undo_start),  shell_word_value(real), plain_value(" "),
        shell_word_value(backup), plain_value(" "),       shell_word_value(aside),
    };
    print_sentence(sentence_undo_command, { pieces_value(undo, sizeof undo / sizeof *undo) });
    free(names);
}

}  // namespace

void print_location_notes(const install_location *found, const run_environment *env)
{
    if (found->folder) {
        if (found->found_by_search)
            print_chosen(found);
        return;
    }
    if (found->source == prefix_no_home) {
        print_sentence(sentence_no_home);
    } else if (found->source == prefix_home_refused) {
        print_sentence(sentence_home_refused, { outside_value(env->home) });
    } else if (found->source == prefix_from_search) {
        print_count(found->looked_count, sentence_looked_one, sentence_looked_many);
        print_command(nullptr);
    } else if (found->named_fault != named_is_fine) {
        explain_named_prefix(env->wineprefix, found);
    }
}

void print_database_location(const install_location *found, unsigned side_files)
{
    char real[PATH_MAX];
    struct stat st;
    if (!found->database_reachable) {
        print_sentence(sentence_database_unreachable);
    } else if (stat(found->database, &st) == 0 && S_ISREG(st.st_mode) &&
               realpath(found->database, real)) {
        print_sentence(sentence_database_here, { outside_value(real) });
        if (side_files & side_file_not_regular)
            print_sentence(sentence_side_file_not_regular);
        else if (!is_shown_text(real))
            print_sentence(sentence_backup_unshown);
        else
            print_backup_commands(real, side_files);
    } else {
        print_sentence(sentence_database_missing, { outside_value(found->database_shown) });
    }
}

void print_refusal_advice(const install_location *found)
{
    if (!found->found_by_search)
        return;
    print_sentence(sentence_choose_another);
    print_command(nullptr);
}
