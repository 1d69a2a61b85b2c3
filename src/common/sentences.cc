// The table of the player's sentences, in the order of sentence_id, and the
// printing function that fills in their values.
#include "common/sentences.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "common/console.h"
#include "common/shell_word.h"

namespace {

struct sentence_row {
    sentence_id id;
    const char *text;
};

constexpr sentence_row sentence_table[] = {
    // The dialogue.
    { sentence_title, "Morvanthel 1.11 loot hotfix" },
    { sentence_found_at, "Morvanthel found at %1." },
    { sentence_ask_folder, "Is this correct? (y/n) " },
    { sentence_refuse_folder, "Okay, aborting. Try running this with the same user profile as was "
                              "used for installing Morvanthel." },
    { sentence_ask_backup, "Did you create a backup copy of your "
                           "Morvanthel\\export\\db\\static.db4? If not, continue anyway? (y/n) " },
    { sentence_refuse_backup, "Okay, aborting." },
    { sentence_done, "All done." },
    { sentence_side_wal, "static.db4-wal beside the database holds changes not yet in it: back up "
                         "both files, or start and quit the game first." },
    { sentence_side_journal, "static.db4-journal beside the database holds a change cut short: "
                             "back up both files, or start and quit the game first." },
    { sentence_side_both, "static.db4-wal and static.db4-journal beside the database hold data "
                          "not yet in it: back up all three files, or start and quit the game "
                          "first." },

    // The locator's, and running out of memory.
    { sentence_not_found, "Cannot find your Morvanthel installation. Try running this with the "
                          "same user profile as was used for installing Morvanthel." },
    { sentence_no_buffer, "Error: cannot allocate buffer." },
    { sentence_no_folder_buffer, "Error: cannot allocate second buffer." },
    { sentence_no_window_memory, "Error: cannot allocate memory for the terminal window." },

    // The update's; %1 is SQLite's result code.
    { sentence_error_opening, "Error %1 while opening the database." },
    { sentence_error_preparing, "Error %1 while preparing the statement." },
    { sentence_error_binding, "Error %1 while binding arguments." },
    { sentence_error_stepping, "Error %1 while stepping the statement." },
    { sentence_error_resetting, "Error %1 while resetting the statement." },
    { sentence_error_finalizing, "Error %1 while finalizing the statement." },
    { sentence_error_closing, "Error %1 while closing the database." },

    // The prefix chosen and the other holders; a count is %1. Each of these
    // is followed by commands.
    { sentence_found_in, "Found in the Wine prefix %1" },
    { sentence_others_one, "1 other Wine prefix holds Morvanthel too; to fix that one, run:" },
    { sentence_others_many, "%1 other Wine prefixes hold Morvanthel too; to fix another, run its "
                            "line:" },
    { sentence_others_more, "  and %1 more" },
    { sentence_looked_one, "Looked in 1 Wine prefix; if the game is in another one, run this with "
                           "its folder in place of <prefix>:" },
    { sentence_looked_many, "Looked in %1 Wine prefixes; if the game is in another one, run this "
                            "with its folder in place of <prefix>:" },
    { sentence_no_home, "HOME is not set, so no Wine prefix was looked in; set WINEPREFIX to the "
                        "game's prefix." },
    // Wine refuses such a HOME too.
    { sentence_home_refused, "HOME is %1, but it must be an absolute path (one starting with /), "
                             "so no Wine prefix was looked in." },
    { sentence_choose_another, "To fix the game in another Wine prefix, run this with its folder "
                               "in place of <prefix>:" },
    // The prefix (%1) and this program (%2), each a word for the shell; or
    // the placeholder in place of a prefix.
    { sentence_command, "  WINEPREFIX=%1 %2" },
    { sentence_command_any_prefix, "  WINEPREFIX='<prefix>' %1" },
    // In place of a command whose words the terminal cannot show as typed
    // (print_escaped changes them), which would paste as another path.
    { sentence_prefix_unshown, "  %1: no command is given for it, as the terminal cannot show "
                               "its path as typed." },
    { sentence_program_unshown, "  No command is given, as the terminal cannot show this "
                                "program's path as typed; move the program to a folder with a "
                                "plain name." },

    // What is wrong with WINEPREFIX (%1). Wine refuses a value that is not
    // an absolute path, the empty one too.
    { sentence_named_empty, "WINEPREFIX is set but empty; it must be an absolute path (one "
                            "starting with /)." },
    { sentence_named_relative, "WINEPREFIX is %1, but it must be an absolute path (one starting "
                               "with /)." },
    { sentence_named_tilde, "WINEPREFIX is %1, but it must be an absolute path (one starting with "
                            "/); set it without quotes, so that the shell expands the ~." },
    { sentence_named_missing, "WINEPREFIX is %1, which does not exist." },
    { sentence_named_without_game, "WINEPREFIX is %1, a Wine prefix that Morvanthel is not "
                                   "installed in." },
    { sentence_named_not_prefix, "WINEPREFIX is %1, which holds no user.reg or system.reg, so it "
                                 "is not a Wine prefix." },
    // %2: the prefix inside it.
    { sentence_named_inner_prefix, "WINEPREFIX is %1, which holds no user.reg or system.reg, so "
                                   "it is not a Wine prefix; did you mean %2?" },

    // The database on the host (%1) and its backup.
    { sentence_database_here, "On this computer the database is %1" },
    { sentence_database_missing, "Looked for the database on this computer at %1, but there is "
                                 "no file there." },
    { sentence_database_unsearchable, "Looked for the database on this computer at %1, but this "
                                      "user may not look into a folder on the way there." },
    { sentence_database_unreachable, "On this computer Wine cannot look up that folder's path, so "
                                     "there is no database to open." },
    // When it was last written (%1), and its path (%2).
    { sentence_backup_kept, "An earlier backup, last written %1, is there and is kept: %2" },
    { sentence_backup_command, "To back it up, run: %1" },
    { sentence_undo_command, "To undo the fix later, run: %1" },
    // Instead of the two commands: for a path the terminal cannot show as
    // typed, and for a side file that is no regular file (the update
    // refuses to open the database then).
    { sentence_backup_unshown, "The terminal cannot show this path as typed, so no command is "
                               "given to paste: copy the files with the file manager." },
    { sentence_side_file_not_regular, "static.db4-wal or static.db4-journal beside it is not a "
                                      "regular file (a pipe, a device or a folder), so the hotfix "
                                      "will not open the database: move it away, then run the "
                                      "hotfix again." },

    // Started with no terminal. /proc/self/exe names the program's file,
    // and /proc may not be mounted.
    { sentence_window_without_own_file, "The Morvanthel 1.11 loot hotfix cannot open a terminal "
                                        "window, as it cannot find its own file (/proc is not "
                                        "mounted, or the file was deleted): open a terminal in "
                                        "its folder and run ./morvanthel-hotfix there." },
    { sentence_no_terminal, "No terminal program was found to show the Morvanthel 1.11 loot "
                            "hotfix in: open a terminal in its folder and run ./morvanthel-hotfix "
                            "there." },
    // The words of Windows' PAUSE.
    { sentence_pause, "Press any key to continue . . . " },
};

constexpr size_t row_count = sizeof sentence_table / sizeof *sentence_table;

// Returns whether every row sits at the index of its id.
constexpr bool check_rows_in_order(void)
{
    for (size_t i = 0; i < row_count; i++)
        if ((size_t)sentence_table[i].id != i)
            return false;
    return true;
}

// Returns whether `text` numbers its placeholders from %1 without a gap,
// and has no % that starts none.
constexpr bool check_placeholders(const char *text)
{
    unsigned used = 0;
    for (const char *p = text; *p; p++) {
        if (*p != '%')
            continue;
        if (p[1] < '1' || p[1] > '9')
            return false;
        used |= 1u << (p[1] - '1');
        p++;
    }
    return (used & (used + 1)) == 0;
}

constexpr bool check_all_placeholders(void)
{
    for (const sentence_row &row : sentence_table)
        if (!check_placeholders(row.text))
            return false;
    return true;
}

static_assert(row_count == sentence_count, "one row for each sentence_id");
static_assert(check_rows_in_order(), "each row of sentence_table sits at its id's index");
static_assert(check_all_placeholders(), "placeholders run from %1 without a gap");

void write_value(const sentence_value &value)
{
    switch (value.kind) {
    case value_plain:
        write_output(value.text, strlen(value.text));
        break;
    case value_outside:
        write_escaped(value.text);
        break;
    case value_shell_word: {
        char *word;
        if (quote_shell_word(value.text, &word) != shell_word_ok)
            fail_out_of_memory(sentence_no_buffer);
        write_escaped(word);
        free(word);
        break;
    }
    case value_number: {
        char digits[24];
        snprintf(digits, sizeof digits, "%ld", value.number);
        write_output(digits, strlen(digits));
        break;
    }
    case value_pieces:
        for (size_t i = 0; i < value.count; i++)
            write_value(value.pieces[i]);
        break;
    }
}

// Writes sentence `id` with its placeholders filled in from `values`.
void write_sentence(sentence_id id, const sentence_value *values, size_t count)
{
    const char *text = find_sentence(id), *run = text;
    for (const char *p = text; *p; p++) {
        if (p[0] != '%' || p[1] < '1' || p[1] > '9' || (size_t)(p[1] - '1') >= count)
            continue;
        write_output(run, (size_t)(p - run));
        write_value(values[p[1] - '1']);
        run = ++p + 1;
    }
    write_output(run, strlen(run));
}

}  // namespace

const char *find_sentence(sentence_id id)
{
    return sentence_table[id].text;
}

void print_sentence(sentence_id id, const sentence_value *values, size_t count)
{
    write_sentence(id, values, count);
    write_output("\n", 1);
    flush_output();
}

void print_prompt(sentence_id id, const sentence_value *values, size_t count)
{
    write_sentence(id, values, count);
    flush_output();
}
