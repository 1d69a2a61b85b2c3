// What the program prints in its dialogue, for whole-transcript checks of
// both builds: the texts are the same, only the line end differs ("\n"
// from the Linux build, "\r\n" from the Windows C runtime).
#ifndef HOTFIX_TESTS_SUPPORT_DIALOGUE_TEXT_H
#define HOTFIX_TESTS_SUPPORT_DIALOGUE_TEXT_H

#include <string>
#include <vector>

struct dialogue_text {
    std::string eol;            // the line end of every line below
    std::string banner;         // the title line and the empty line after it
    std::string not_found;      // no installation named in the registry
    std::string ask_folder;     // the first question, left open for the answer
    std::string ask_backup;     // the second question, left open for the answer
    std::string refuse_folder;  // after anything but yes to the first question
    std::string refuse_backup;  // after anything but yes to the second question
    std::string done;           // after the update succeeded
};

// The Linux build's own prompt of the final wait, line end included (the
// key's echo is off, so the program ends the line itself). The Windows
// build leaves the wait to cmd's PAUSE, whose prompt its tests hold.
extern const char posix_pause_line[];

// Returns the dialogue's texts with `eol` ending each line.
dialogue_text make_dialogue_text(const std::string &eol);

// Returns the line naming the folder the program found, as `text` ends it.
std::string make_found_line(const dialogue_text &text, const std::string &folder);

// Returns `message` on a line of its own, e.g. an error after the second
// question.
std::string make_line(const dialogue_text &text, const std::string &message);

// Returns the Linux build's lines after the found line: the real path of
// the database at host path `database` and the backup line for it and its
// side files `sides` ("-wal", "-journal"), or with `present` false the
// one line with the path where it was looked for, as the program shows it.
std::string make_database_line(const std::string &database, bool present = true,
                               const std::vector<std::string> &sides = {});

// Returns the Linux build's line for a database looked for at host path
// `database` when this user may not look into a folder on the way there.
std::string make_unsearchable_database_line(const std::string &database);

// Returns the Linux build's two command lines for the database at `shown`
// (its real path, which the terminal shows as it is) and its side files
// `sides`: the backup to the set `shown` + `backup` and the undo from that
// set, which moves the live side files into the new folder `shown` +
// `aside`.
std::string make_backup_line(const std::string &shown, const std::vector<std::string> &sides = {},
                             const std::string &backup = ".backup",
                             const std::string &aside = ".before-undo");

// The Linux build's lines before and after those commands: what the undo
// command starts with, up to its words; the line that names an earlier
// backup at `path` written at `when` (its local time as the tool shows
// it); and the lines in place of both commands, for a path the terminal
// shows escaped and for a side file that is not a regular file.
extern const char undo_lead[];
std::string make_kept_backup_line(const std::string &path, const std::string &when);
extern const char backup_unshown_line[];
extern const char side_not_regular_line[];

// The Linux build's line in place of the command for another prefix at
// `shown` (escaped) when the terminal does not show its path as typed.
std::string make_unshown_holder_line(const std::string &shown);
// The Linux build's line in place of every command when the terminal does
// not show the program's own path as typed.
extern const char program_unshown_line[];

// Returns `text` as one word quoted for a POSIX shell or fish, in single
// quotes.
std::string quote_for_shell(const std::string &text);

// The line before the backup question, in both builds, for a database with
// a -wal file, with a hot -journal, and with both.
extern const char side_wal_line[];
extern const char side_journal_line[];
extern const char side_both_line[];

// The Linux build's line after the found line when Wine refuses to look up
// the folder's path (a control character in a name, say).
extern const char database_unreachable_line[];

// The Linux build's line after the not-found message when WINEPREFIX is
// set: it names `value` and says what is wrong with it, `wrong` being one
// of the texts below.
std::string make_wineprefix_line(const std::string &value, const std::string &wrong);
extern const char wineprefix_missing[];       // no such folder
extern const char wineprefix_relative[];      // not an absolute path
extern const char wineprefix_tilde[];         // not an absolute path, and a ~ at its start
extern const char wineprefix_no_registry[];   // a folder without registry files
extern const char wineprefix_without_game[];  // a prefix, but not the game's
// A folder without registry files whose `inner` folder is a prefix.
std::string wineprefix_did_you_mean(const std::string &inner);
// The whole line for a WINEPREFIX that is set but empty.
extern const char wineprefix_empty_line[];

// The Linux build's lines of the search through the launchers' prefixes:
// the line before the found line naming the chosen prefix, the count of
// `others` that hold the game too, the command for one of them, and the
// advice after a refusal with its command; and the lines after the
// not-found message that count the prefixes it looked in and give the
// command. `program` is the real path of the program that printed them.
std::string make_found_in_line(const std::string &prefix);
std::string make_others_line(int others);
std::string make_other_holder_line(const std::string &prefix, const std::string &program);
std::string make_search_advice(const std::string &program);
std::string make_looked_in_lines(int prefixes, const std::string &program);

// The Linux build's line with the command that runs `program` on the
// prefix `shown` (as the line shows it: a real path, escaped, or the
// placeholder), each quoted for a POSIX shell.
std::string make_command_line(const std::string &shown, const std::string &program);
extern const char prefix_placeholder[];

// Returns the transcript up to the answer to the first question, with
// `folder` found: the banner, the found line, `database_line` (empty from
// the Windows build) and the question.
std::string make_first_question(const dialogue_text &text, const std::string &folder,
                                const std::string &database_line = "");

// Returns the transcript up to the answer to the second question; `side_line`
// (one of the side_*_line texts, without its line end) comes before it.
std::string make_both_questions(const dialogue_text &text, const std::string &folder,
                                const std::string &database_line = "",
                                const std::string &side_line = "");

#endif
