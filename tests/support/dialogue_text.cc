// The program's dialogue texts, written once for both builds' tests.
#include "support/dialogue_text.h"

#include "support/temp_dir.h"

// Builds the text a run of the program is expected to print, so that a test can compare a whole
// transcript. make_dialogue_text binds the line end into the shared texts, and the two question
// builders at the end join those with the found line and a database line made beforehand. Lines
// built from a dialogue_text take its eol, while the Linux-only lines carry a plain \n of their
// own. Paths that go into a command to paste pass through quote_for_shell first.
const char posix_pause_line[] = "Press any key to continue . . . \n";

dialogue_text make_dialogue_text(const std::string &eol)
{
    // One sentence shared by not_found and refuse_folder; it has no line end, so each of them adds
    // its own.
    const std::string retry = "Try running this with the same user profile as was used for "
                              "installing Morvanthel.";
    dialogue_text text;
    text.eol = eol;
    text.banner = "Morvanthel 1.11 loot hotfix" + eol + eol;
    text.not_found = "Cannot find your Morvanthel installation. " + retry + eol;
    // Neither question ends with eol, so whatever is printed after the answer follows directly on
    // the same line of the transcript.
    text.ask_folder = "Is this correct? (y/n) ";
    text.ask_backup = "Did you create a backup copy of your Morvanthel\\export\\db\\static.db4? "
                      "If not, continue anyway? (y/n) ";
    text.refuse_folder = "Okay, aborting. " + retry + eol;
    text.refuse_backup = "Okay, aborting." + eol;
    text.done = "All done." + eol;
    return text;
}

std::string make_found_line(const dialogue_text &text, const std::string &folder)
{
    return "Morvanthel found at " + folder + "." + text.eol;
}

std::string make_line(const dialogue_text &text, const std::string &message)
{
    return message + text.eol;
}

const char database_unreachable_line[] =
    "On this computer Wine cannot look up that folder's path, so there is no database to open.\n";

// Two characters leave the quotes. A single quote cannot stand inside them, and a backslash can
// escape inside fish's single quotes but not inside a POSIX shell's, so each is written outside,
// where both shells read it alike. For example it's becomes 'it'\''s' and a\b becomes 'a'\\'b'. An
// empty text gives '', which still counts as a word.
std::string quote_for_shell(const std::string &text)
{
    std::string word = "'";
    for (char c : text) {
        if (c == '\'')
            word += "'\\''";
        else if (c == '\\')
            word += "'\\\\'";
        else
            word += c;
    }
    return word + "'";
}

// The script's words are $1 the database, $2 the backup and $3 the folder for the live side files;
// the last sh fills $0. The backup is checked before anything is touched, and set -e ends the
// script when mkdir finds $3 already there, so files set aside earlier stay as they are. Live side
// files move away before the copy, as SQLite could otherwise apply an old log or journal to the
// restored database. -h also catches a dangling symlink, which -e misses. The text ends in a space
// so that the quoted words can follow.
const char undo_lead[] =
    "To undo the fix later, run: sh -c 'set -e; [ -f \"$2\" ] || { echo \"$2: no such file\" "
    ">&2; exit 1; }; mkdir \"$3\"; for s in -wal -journal -shm; do if [ -e \"$1$s\" ] || [ -h "
    "\"$1$s\" ]; then mv \"$1$s\" \"$3\"; fi; done; cp \"$2\" \"$1\"; for s in -wal -journal; "
    "do if [ -e \"$2$s\" ]; then cp \"$2$s\" \"$1$s\"; fi; done' sh ";

std::string make_backup_line(const std::string &shown, const std::vector<std::string> &sides,
                             const std::string &backup, const std::string &aside)
{
    std::string line = "To back it up, run: ";
    // The empty suffix stands for the database itself, so it is copied first and the side files
    // follow in the order given.
    std::vector<std::string> files = { "" };
    files.insert(files.end(), sides.begin(), sides.end());
    // The suffix goes after the backup's name: with sides { "-wal" }, /d/x is copied to
    // /d/x.backup and /d/x-wal to /d/x.backup-wal, the names the undo script looks for as "$2$s".
    // conv=excl makes dd fail when the target exists, and && then stops the rest, so an earlier
    // backup is not overwritten.
    for (const std::string &file : files)
        line += (file.empty() ? "" : " && ") + std::string("dd if=") +
                quote_for_shell(shown + file) + " of=" + quote_for_shell(shown + backup + file) +
                " conv=excl status=none";
    return line + "\n" + undo_lead + quote_for_shell(shown) + " " +
           quote_for_shell(shown + backup) + " " + quote_for_shell(shown + aside) + "\n";
}

std::string make_kept_backup_line(const std::string &path, const std::string &when)
{
    return "An earlier backup, last written " + when + ", is there and is kept: " + path + "\n";
}

const char backup_unshown_line[] =
    "The terminal cannot show this path as typed, so no command is given to paste: copy the "
    "files with the file manager.\n";
const char side_not_regular_line[] =
    "static.db4-wal or static.db4-journal beside it is not a regular file (a pipe, a device or a "
    "folder), so the hotfix will not open the database: move it away, then run the hotfix "
    "again.\n";

std::string make_unshown_holder_line(const std::string &shown)
{
    return "  " + shown +
           ": no command is given for it, as the terminal cannot show its path as typed.\n";
}

const char program_unshown_line[] =
    "  No command is given, as the terminal cannot show this program's path as typed; move the "
    "program to a folder with a plain name.\n";

// `sides` matters only when the file is present. A missing database is named by the path exactly
// as passed in, whereas a present one goes through real_path, both in the line that names it and
// in the commands.
std::string make_database_line(const std::string &database, bool present,
                               const std::vector<std::string> &sides)
{
    if (!present)
        return "Looked for the database on this computer at " + database +
               ", but there is no file there.\n";
    return "On this computer the database is " + real_path(database) + "\n" +
           make_backup_line(real_path(database), sides);
}

std::string make_unsearchable_database_line(const std::string &database)
{
    return "Looked for the database on this computer at " + database +
           ", but this user may not look into a folder on the way there.\n";
}

const char side_wal_line[] = "static.db4-wal beside the database holds changes not yet in it: "
                             "back up both files, or start and quit the game first.";
const char side_journal_line[] = "static.db4-journal beside the database holds a change cut "
                                 "short: back up both files, or start and quit the game first.";
const char side_both_line[] = "static.db4-wal and static.db4-journal beside the database hold "
                              "data not yet in it: back up all three files, or start and quit "
                              "the game first.";

std::string make_found_in_line(const std::string &prefix)
{
    return "Found in the Wine prefix " + real_path(prefix) + "\n";
}

// Only a count of 1 takes the singular sentence. Both forms end in a colon, as the command lines
// follow them.
std::string make_others_line(int others)
{
    if (others == 1)
        return "1 other Wine prefix holds Morvanthel too; to fix that one, run:\n";
    return std::to_string(others) +
           " other Wine prefixes hold Morvanthel too; to fix another, run its line:\n";
}

const char prefix_placeholder[] = "<prefix>";

// The assignment before the program sets WINEPREFIX for that one command only. `shown` is used as
// it comes, so a caller with a symlinked path resolves it first, as make_other_holder_line does.
std::string make_command_line(const std::string &shown, const std::string &program)
{
    return "  WINEPREFIX=" + quote_for_shell(shown) + " " + quote_for_shell(program) + "\n";
}

std::string make_other_holder_line(const std::string &prefix, const std::string &program)
{
    return make_command_line(real_path(prefix), program);
}

// The sentence shows the placeholder bare, but the command shows it as '<prefix>'; unquoted, a
// shell would read < and > as redirections.
std::string make_search_advice(const std::string &program)
{
    return "To fix the game in another Wine prefix, run this with its folder in place of "
           "<prefix>:\n" +
           make_command_line(prefix_placeholder, program);
}

std::string make_looked_in_lines(int prefixes, const std::string &program)
{
    return "Looked in " + std::to_string(prefixes) +
           (prefixes == 1 ? " Wine prefix" : " Wine prefixes") +
           "; if the game is in another one, run this with its folder in place of <prefix>:\n" +
           make_command_line(prefix_placeholder, program);
}

// These endings start with a comma because make_wineprefix_line puts them straight after the
// value: "games" with wineprefix_relative gives "WINEPREFIX is games, but it must be an absolute
// path (one starting with /)." The line end is added there, so they carry none.
const char wineprefix_missing[] = ", which does not exist.";
const char wineprefix_relative[] = ", but it must be an absolute path (one starting with /).";
const char wineprefix_tilde[] =
    ", but it must be an absolute path (one starting with /); set it without quotes, so that the "
    "shell expands the ~.";
const char wineprefix_empty_line[] =
    "WINEPREFIX is set but empty; it must be an absolute path (one starting with /).\n";
const char wineprefix_no_registry[] =
    ", which holds no user.reg or system.reg, so it is not a Wine prefix.";
const char wineprefix_without_game[] = ", a Wine prefix that Morvanthel is not installed in.";

std::string make_wineprefix_line(const std::string &value, const std::string &wrong)
{
    return "WINEPREFIX is " + value + wrong + "\n";
}

// Returns an ending to pass to make_wineprefix_line as `wrong`, not a finished line.
std::string wineprefix_did_you_mean(const std::string &inner)
{
    return ", which holds no user.reg or system.reg, so it is not a Wine prefix; did you mean " +
           inner + "?";
}

// `database_line` must bring its own line end, since the question is appended straight after it.
std::string make_first_question(const dialogue_text &text, const std::string &folder,
                                const std::string &database_line)
{
    return text.banner + make_found_line(text, folder) + database_line + text.ask_folder;
}

std::string make_both_questions(const dialogue_text &text, const std::string &folder,
                                const std::string &database_line, const std::string &side_line)
{
    // An empty `side_line` adds nothing, not even a line end; otherwise the first question's line
    // continues with it, and eol puts the second question on a new line.
    return make_first_question(text, folder, database_line) +
           (side_line.empty() ? "" : side_line + text.eol) + text.ask_backup;
}
