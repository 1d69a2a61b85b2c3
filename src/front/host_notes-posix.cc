// On a POSIX host the dialogue shows the game's Windows paths, and the
// locator may have looked through several prefixes: the player reads here
// which prefix it chose, which others hold the game, and, for the backup,
// the database's path on the host: its real path, with no link in it, when
// the file is there, else the name the update opens with the drive's link
// resolved. Below a database that is there comes the command that backs it
// up, its side files included. The hints for another prefix give the whole
// command, ready to paste; paths from the environment and the file system
// are printed escaped.
#include "front/host_notes.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "common/console.h"
#include "common/shell_word.h"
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

// Prints this program's path as a shell word: its own file, else the name
// the READMEs run it by.
void print_program_word(void)
{
    char *program = nullptr;
    shell_word_status rc = read_own_program(&program);
    if (rc == shell_word_no_memory)
        fail_out_of_memory(no_buffer_message);
    print_shell_word(rc == shell_word_ok ? program : front_text.program_fallback);
    free(program);
}

// Prints the line of the command that runs this program on `prefix`. A
// name with a control character in it is shown escaped all the same, and
// that command then does not paste as it stands: no control reaches the
// terminal.
void print_command(const char *prefix)
{
    print_text(front_text.command_start);
    print_shell_word(prefix);
    print_text(" ");
    print_program_word();
    print_line("");
}

// After the not-found message for a WINEPREFIX: what is wrong with `named`.
void explain_named_prefix(const char *named, const install_location *found)
{
    static const struct {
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
    if (found->others_count == 0)
        return;
    print_count(found->others_count, front_text.others_one, front_text.others_many);
    for (size_t i = 0; i < found->others_count; i++) {
        if (i == others_named) {
            char line[64];
            snprintf(line, sizeof line, front_text.others_more, found->others_count - i);
            print_line(line);
            break;
        }
        print_command(found->others[i]);
    }
}

// Prints the line with the cp command that copies the database at `real`
// and its `side_files` beside themselves.
void print_backup_command(const char *real, unsigned side_files)
{
    size_t length = strlen(real);
    char *name = (char *)malloc(length + strlen(front_text.backup_suffix) + sizeof "-journal");
    if (!name)
        fail_out_of_memory(no_buffer_message);
    print_text(front_text.backup_command);
    const char *joint = "";
    for (const auto &file : backup_files) {
        if (file.file && !(side_files & file.file))
            continue;
        print_text(joint);
        print_text("cp ");
        strcat(strcpy(name, real), file.suffix);
        print_shell_word(name);
        print_text(" ");
        strcat(strcat(strcpy(name, real), front_text.backup_suffix), file.suffix);
        print_shell_word(name);
        joint = front_text.command_joint;
    }
    print_line("");
    free(name);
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
        print_line(front_text.no_home);
    } else if (found->source == prefix_home_refused) {
        print_text(front_text.home_refused);
        print_escaped(env->home);
        print_line(front_text.home_refused_end);
    } else if (found->source == prefix_from_search) {
        print_count(found->looked_count, front_text.looked_one, front_text.looked_many);
        print_command(front_text.prefix_placeholder);
    } else if (found->named_fault != named_is_fine) {
        explain_named_prefix(env->wineprefix, found);
    }
}

void print_database_location(const install_location *found, unsigned side_files)
{
    char real[PATH_MAX];
    struct stat st;
    if (!found->database_reachable) {
        print_line(front_text.database_unreachable);
    } else if (stat(found->database, &st) == 0 && S_ISREG(st.st_mode) &&
               realpath(found->database, real)) {
        print_text(front_text.database_here);
        print_escaped(real);
        print_line("");
        print_backup_command(real, side_files);
    } else {
        print_text(front_text.database_missing);
        print_escaped(found->database_shown);
        print_line(front_text.database_missing_end);
    }
}

void print_refusal_advice(const install_location *found)
{
    if (!found->found_by_search)
        return;
    print_line(front_text.choose_another);
    print_command(front_text.prefix_placeholder);
}
