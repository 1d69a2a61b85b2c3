// The run sequence and every prompt the player sees.
#include "front/dialogue.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include "common/console.h"
#include "front/host_notes.h"
#include "front/terminal_window.h"
#include "front/wait_key.h"
#include "locate/locate.h"
#include "update/loot_fix.h"
#include "update/side_files.h"

namespace {

const char banner[] = "Morvanthel 1.11 loot hotfix\n";
const char found_prefix[] = "Morvanthel found at ";
const char ask_folder[] = "Is this correct? (y/n) ";
const char refuse_folder[] =
    "Okay, aborting. Try running this with the same user profile as was used "
    "for installing Morvanthel.";
const char ask_backup[] =
    "Did you create a backup copy of your Morvanthel\\export\\db\\static.db4? "
    "If not, continue anyway? (y/n) ";
const char refuse_backup[] = "Okay, aborting.";
const char database_relative[] = "export\\db\\static.db4";
const char done[] = "All done.";
// Said before the backup question when the database has side files that
// a backup of static.db4 alone would miss (see update/side_files.h): the
// line whose `files` are those there.
const struct {
    unsigned files;
    const char *line;
} side_file_lines[] = {
    { side_file_wal, "static.db4-wal beside the database holds changes not yet in it: back up "
                     "both files, or start and quit the game first." },
    { side_file_hot_journal, "static.db4-journal beside the database holds a change cut short: "
                             "back up both files, or start and quit the game first." },
    { side_file_wal | side_file_hot_journal,
      "static.db4-wal and static.db4-journal beside the database hold data not yet in it: back "
      "up all three files, or start and quit the game first." },
};
static_assert(sizeof database_relative <= install_folder_reserve_bytes,
              "the install folder must leave room for the database path");

// How much of an answer line is thrown away after its first character.
const long discard_limit = 2147483647;

}  // namespace

bool ask_yes_no(FILE *in)
{
    flush_output();
    int c;
    do
        c = getc(in);
    while (c != EOF && isspace(c));
    if (c == EOF)
        return false;

    for (long n = 0; n < discard_limit; n++) {
        int rest = getc(in);
        if (rest == EOF || rest == '\n')
            break;
    }
    return c == 'y' || c == 'Y';
}

int run_hotfix(void)
{
    // Started with no terminal, the dialogue moves to a window of its own.
    if (open_terminal_window() == terminal_window_missing)
        return -1;
    print_line(banner);

    char *folder = locate_install_folder();
    print_locate_details(folder);
    if (!folder) {
        wait_before_early_exit();
        return -1;
    }

    print_text(found_prefix);
    print_escaped(folder);
    print_line(".");
    // locate_install_folder left room for the relative path.
    char *database_path = strcat(folder, database_relative);
    unsigned side_files = find_side_files(database_path);
    print_database_location(database_path, side_files);

    print_text(ask_folder);
    if (!ask_yes_no(stdin)) {
        print_line(refuse_folder);
        print_refusal_advice();
        wait_before_early_exit();
        free(database_path);
        return -1;
    }
    for (const auto &side : side_file_lines)
        if (side.files == side_files)
            print_line(side.line);
    print_text(ask_backup);
    if (!ask_yes_no(stdin)) {
        print_line(refuse_backup);
        wait_before_early_exit();
        free(database_path);
        return -1;
    }

    int status = apply_loot_fix(database_path);
    if (status == 0)
        print_line(done);
    wait_for_key();
    free(database_path);
    return status;
}
