// On a POSIX host the dialogue shows the game's Windows paths, and the
// locator may have looked through several prefixes: the player reads here
// which prefix it chose, which others hold the game, and, for the backup,
// the database's path on the host: its real path, with no link in it, when
// the file is there, else the name the update opens with the drive's link
// resolved. Below a database that is there come the command that backs it
// up, its side files included, to names where nothing is yet, and the one
// that undoes the fix from that backup. The locator judged all of that on
// the host (locate/locate.h): this file only puts it into sentences
// (common/sentences.h). The hints for another prefix give the whole
// command, ready to paste, and after a search in vain or an answer n, the
// command with <prefix> for the player to fill in; after the not-found
// line comes what is wrong with WINEPREFIX or HOME, or how many prefixes
// were looked in. Paths from the environment and the file system are
// printed escaped, and a command whose words would show escaped is not
// given, as it would paste as another path; a side file that is no regular
// file is named in place of the commands.
#include "front/host_notes.h"

#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "common/console.h"
#include "common/sentences.h"
#include "common/shell_word.h"
#include "common/text.h"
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
const char command_joint[] = " && ";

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
    const prefix_search_report &search = found->search;
    if (search.others_count == 0)
        return;
    print_count(search.others_count, sentence_others_one, sentence_others_many);
    for (size_t i = 0; i < search.others_count; i++) {
        if (i == others_named) {
            print_sentence(sentence_others_more, { number_value((long)(search.others_count - i)) });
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
        strftime(when, sizeof when, backup_time_format, &local);
    print_sentence(sentence_backup_kept, { plain_value(when), outside_value(found->kept_backup) });
}

// Prints the line with the command that copies the database in *found,
// at `real`, and its `side_files` to the first free backup set, and the
// line with the command that puts that set back in their place; before
// them, when a backup is there already, the line that names it.
void print_backup_commands(const install_location *found, const char *real, unsigned side_files)
{
    if (found->kept_backup)
        print_kept_backup(found);

    // One copy for each file that is there, joined: the names of the file
    // and of its copy, and the command's pieces around them.
    const size_t file_count = sizeof backup_files / sizeof *backup_files;
    char *names[2 * file_count] = {};
    sentence_value copies[6 * file_count];
    size_t n = 0;
    for (size_t i = 0; i < file_count; i++) {
        const auto &file = backup_files[i];
        if (file.file && !(side_files & file.file))
            continue;
        char *from = names[2 * i] = join_texts(real, file.suffix);
        char *to = names[2 * i + 1] = join_texts(found->backup, file.suffix);
        if (!from || !to)
            fail_out_of_memory(sentence_no_buffer);
        if (n > 0)
            copies[n++] = plain_value(command_joint);
        copies[n++] = plain_value(copy_start);
        copies[n++] = shell_word_value(from);
        copies[n++] = plain_value(copy_middle);
        copies[n++] = shell_word_value(to);
        copies[n++] = plain_value(copy_end);
    }
    print_sentence(sentence_backup_command, { pieces_value(copies, n) });
    for (char *name : names)
        free(name);

    const sentence_value undo[] = {
        plain_value(undo_start),         shell_word_value(real), plain_value(" "),
        shell_word_value(found->backup), plain_value(" "),       shell_word_value(found->aside),
    };
    print_sentence(sentence_undo_command, { pieces_value(undo, sizeof undo / sizeof *undo) });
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
        print_sentence(sentence_no_home);
    } else if (found->source == prefix_home_refused) {
        print_sentence(sentence_home_refused, { outside_value(env->home) });
    } else if (found->source == prefix_from_search) {
        print_count(found->search.looked_count, sentence_looked_one, sentence_looked_many);
        print_command(nullptr);
    } else if (found->named_fault != named_is_fine) {
        explain_named_prefix(env->wineprefix, found);
    }
}

void print_database_location(const install_location *found, unsigned side_files)
{
    const char *shown = found->database_shown;
    if (found->database_state == database_unreachable) {
        print_sentence(sentence_database_unreachable);
    } else if (found->database_state == database_present) {
        print_sentence(sentence_database_here, { outside_value(shown) });
        if (side_files & side_file_not_regular)
            print_sentence(sentence_side_file_not_regular);
        else if (!is_shown_text(shown))
            print_sentence(sentence_backup_unshown);
        else
            print_backup_commands(found, shown, side_files);
    } else if (found->database_state == database_unsearchable) {
        print_sentence(sentence_database_unsearchable, { outside_value(shown) });
    } else {
        print_sentence(sentence_database_missing, { outside_value(shown) });
    }
}

void print_refusal_advice(const install_location *found)
{
    if (!found->search.found)
        return;
    print_sentence(sentence_choose_another);
    print_command(nullptr);
}
