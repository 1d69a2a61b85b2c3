// On a POSIX host the dialogue shows the game's Windows paths; the player's
// backup needs the database's path on the host as well: its real path, with
// no link in it, when the file is there, else the name the update opens
// with the drive's link resolved. Below a database that is there comes the
// command that backs it up, its side files included.
#include "front/host_notes.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "common/console.h"
#include "common/shell_word.h"
#include "update/host_path.h"
#include "update/side_files.h"

namespace {

const char no_memory[] = "Error: cannot allocate buffer.";
const char database_here[] = "On this computer the database is ";
const char database_missing[] = "Looked for the database on this computer at ";
const char database_missing_end[] = ", but there is no file there.";
const char database_unreachable[] =
    "On this computer Wine cannot look up that folder's path, so there is no database to open.";
const char backup_command[] = "To back it up, run: ";
const char command_joint[] = " && ";
// The copy's name is the database's with this added; SQLite finds the
// copies of the side files beside it under its name, so the copies are one
// database as the originals are.
const char backup_suffix[] = ".backup";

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

// Prints `text` as one word quoted for the shell, its controls escaped.
void print_shell_word(const char *text)
{
    char *word;
    if (quote_shell_word(text, &word) != shell_word_ok)
        fail_out_of_memory(no_memory);
    print_escaped(word);
    free(word);
}

// Prints the line with the cp command that copies the database at `real`
// and its `side_files` beside themselves.
void print_backup_command(const char *real, unsigned side_files)
{
    size_t length = strlen(real);
    char *name = (char *)malloc(length + sizeof backup_suffix + sizeof "-journal");
    if (!name)
        fail_out_of_memory(no_memory);
    print_text(backup_command);
    const char *joint = "";
    for (const auto &file : backup_files) {
        if (file.file && !(side_files & file.file))
            continue;
        print_text(joint);
        print_text("cp ");
        strcat(strcpy(name, real), file.suffix);
        print_shell_word(name);
        print_text(" ");
        strcat(strcat(strcpy(name, real), backup_suffix), file.suffix);
        print_shell_word(name);
        joint = command_joint;
    }
    print_line("");
    free(name);
}

}  // namespace

void print_database_location(const char *database_path, unsigned side_files)
{
    char *mapped = map_host_path(database_path);
    if (!mapped)
        fail_out_of_memory(no_memory);
    char real[PATH_MAX];
    struct stat st;
    if (!can_name_host_file(mapped)) {
        print_line(database_unreachable);
    } else if (stat(mapped, &st) == 0 && S_ISREG(st.st_mode) && realpath(mapped, real)) {
        print_text(database_here);
        print_escaped(real);
        print_line("");
        print_backup_command(real, side_files);
    } else {
        char *shown = show_host_path(database_path);
        if (!shown)
            fail_out_of_memory(no_memory);
        print_text(database_missing);
        print_escaped(shown);
        print_line(database_missing_end);
        free(shown);
    }
    free(mapped);
}
