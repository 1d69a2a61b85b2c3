// On a POSIX host the dialogue shows the game's Windows paths, and the
// locator may have looked through several prefixes: the player reads here
// which prefix it chose, which others hold the game, and, for the backup,
// the database's path on the host: its real path, with no link in it, when
// the file is there, else the name the update opens with the drive's link
// resolved. Below a database that is there come the command that backs it
// up, its side files included, to names where nothing is yet, and the one
// that undoes the fix from that backup. The locator judged all of that on
// the host (locate/locate.h): this file only puts it into lines. The hints
// for another prefix give the whole command, ready to paste, and after a
// search in vain or an answer n, the command with <prefix> for the player
// to fill in; after the not-found line comes what is wrong with WINEPREFIX
// or HOME, or how many prefixes were looked in. Paths from the environment
// and the file system are printed escaped, and a command whose words would
// show escaped is not given, as it would paste as another path; a side file
// that is no regular file is named in place of the commands.
#include "front/host_notes.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "common/console.h"
#include "common/shell_word.h"
#include "common/text.h"
#include "front/messages.h"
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

// The copy of one file in the backup command. dd's conv=excl fails, and
// says so, when its output is there already: cp -n skips such a file
// silently with status 0 in some versions of GNU cp and with 1 in others,
// so a pasted line could seem to back up and keep nothing new.
const char copy_start[] = "dd if=";
const char copy_middle[] = " of=";
const char copy_end[] = " conv=excl status=none";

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

// Prints `text` as one word quoted for the shell, its controls escaped.
void print_shell_word(const char *text)
{
    char *word;
    if (quote_shell_word(text, &word) != shell_word_ok)
        fail_out_of_memory(no_buffer_message);
    print_escaped(word);
    free(word);
}

// Prints `name` with `suffix` after it as one word, as print_shell_word
// does.
void print_shell_words(const char *name, const char *suffix)
{
    char *joined = join_texts(name, suffix);
    if (!joined)
        fail_out_of_memory(no_buffer_message);
    print_shell_word(joined);
    free(joined);
}

// Returns this program's path: its own file, else the name the READMEs
// run it by; in storage the caller frees.
char *read_program_path(void)
{
    char *program = nullptr;
    shell_word_status rc = read_own_program(&program);
    if (rc == shell_word_no_memory)
        fail_out_of_memory(no_buffer_message);
    if (rc != shell_word_ok && !(program = strdup(front_text.program_fallback)))
        fail_out_of_memory(no_buffer_message);
    return program;
}

// Prints the line of the command that runs this program on `prefix`, or,
// when the terminal would show a word of it escaped, the line that says
// why there is none.
void print_command(const char *prefix)
{
    char *program = read_program_path();
    if (!is_shown_text(prefix)) {
        print_text("  ");
        print_escaped(prefix);
        print_line(front_text.prefix_unshown);
    } else if (!is_shown_text(program)) {
        print_line(front_text.program_unshown);
    } else {
        print_text(front_text.command_start);
        print_shell_word(prefix);
        print_text(" ");
        print_shell_word(program);
        print_line("");
    }
    free(program);
}

// After the not-found message for a WINEPREFIX: what is wrong with `named`.
void explain_named_prefix(const char *named, const install_location *found)
{
    // A table on the stack: front_text is no constant, so a static one
    // would be set up at its first use, behind the C++ runtime's guard.
    const struct {
        named_prefix_fault fault;
        const char *end;
    } ends[] = {
        { named_is_relative, front_text.named_relative },
        { named_is_tilde, front_text.named_tilde },
        { named_is_missing, front_text.named_missing },
        { named_is_without_game, front_text.named_without_game },
    };
    if (found->named_fault == named_is_empty) {
        print_line(front_text.named_empty);
        return;
    }
    print_text(front_text.named_prefix);
    print_escaped(named);
    for (const auto &e : ends) {
        if (e.fault == found->named_fault) {
            print_line(e.end);
            return;
        }
    }
    print_text(front_text.named_not_prefix);
    if (found->named_fault == named_is_inner_prefix) {
        print_text(front_text.named_inner_prefix);
        print_escaped(found->inner_prefix);
        print_line("?");
    } else {
        print_line(".");
    }
}

// Prints the prefix the search chose, how many others hold the game, and
// the commands for the first of those others.
void print_chosen(const install_location *found)
{
    print_text(front_text.found_in);
    print_escaped(found->prefix);
    print_line("");
    const prefix_search_report &search = found->search;
    if (search.others_count == 0)
        return;
    print_count(search.others_count, front_text.others_one, front_text.others_many);
    for (size_t i = 0; i < search.others_count; i++) {
        if (i == others_named) {
            char line[64];
            snprintf(line, sizeof line, front_text.others_more, search.others_count - i);
            print_line(line);
            break;
        }
        print_command(search.others[i]);
    }
}

// Prints the line that names the first backup of the database in *found,
// which is there, and when it was last written.
void print_kept_backup(const install_location *found)
{
    char when[64] = "";
    struct tm local;
    time_t changed = (time_t)found->kept_changed;
    if (localtime_r(&changed, &local))
        strftime(when, sizeof when, front_text.backup_time_format, &local);
    print_text(front_text.backup_kept);
    print_text(when);
    print_text(front_text.backup_kept_end);
    print_escaped(found->kept_backup);
    print_line("");
}

// Prints the line with the command that copies the database in *found,
// at `real`, and its `side_files` to the first free backup set, and the
// line with the command that puts that set back in their place; before
// them, when a backup is there already, the line that names it.
void print_backup_commands(const install_location *found, const char *real, unsigned side_files)
{
    if (found->kept_backup)
        print_kept_backup(found);

    print_text(front_text.backup_command);
    const char *joint = "";
    for (const auto &file : backup_files) {
        if (file.file && !(side_files & file.file))
            continue;
        print_text(joint);
        print_text(copy_start);
        print_shell_words(real, file.suffix);
        print_text(copy_middle);
        print_shell_words(found->backup, file.suffix);
        print_text(copy_end);
        joint = front_text.command_joint;
    }
    print_line("");

    print_text(front_text.undo_command);
    print_text(undo_start);
    print_shell_word(real);
    print_text(" ");
    print_shell_word(found->backup);
    print_text(" ");
    print_shell_word(found->aside);
    print_line("");
}

}  // namespace

void print_location_notes(const install_location *found, const run_environment *env)
{
    if (found->folder) {
        if (found->search.found)
            print_chosen(found);
        return;
    }
    if (found->source == prefix_no_home) {
        print_line(front_text.no_home);
    } else if (found->source == prefix_home_refused) {
        print_text(front_text.home_refused);
        print_escaped(env->home);
        print_line(front_text.home_refused_end);
    } else if (found->source == prefix_from_search) {
        print_count(found->search.looked_count, front_text.looked_one, front_text.looked_many);
        print_command(front_text.prefix_placeholder);
    } else if (found->named_fault != named_is_fine) {
        explain_named_prefix(env->wineprefix, found);
    }
}

void print_database_location(const install_location *found, unsigned side_files)
{
    const char *shown = found->database_shown;
    if (found->database_state == database_unreachable) {
        print_line(front_text.database_unreachable);
    } else if (found->database_state == database_present) {
        print_text(front_text.database_here);
        print_escaped(shown);
        print_line("");
        if (side_files & side_file_not_regular)
            print_line(front_text.side_file_not_regular);
        else if (!is_shown_text(shown))
            print_line(front_text.backup_unshown);
        else
            print_backup_commands(found, shown, side_files);
    } else {
        print_text(front_text.database_missing);
        print_escaped(shown);
        print_line(front_text.database_missing_end);
    }
}

void print_refusal_advice(const install_location *found)
{
    if (!found->search.found)
        return;
    print_line(front_text.choose_another);
    print_command(front_text.prefix_placeholder);
}
