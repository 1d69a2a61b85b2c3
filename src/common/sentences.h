// Every sentence the player reads, on every platform and from every room:
// each whole, keyed by its id, with %1 to %9 where a value goes, and the
// one printing function that fills them in. The ids' order is the table's
// (sentences.cc): a row that moves out of its id's place does not compile.
#ifndef HOTFIX_COMMON_SENTENCES_H
#define HOTFIX_COMMON_SENTENCES_H

#include <stddef.h>

enum sentence_id {
    // The dialogue, on both platforms. The title is also the terminal
    // window's and the desktop's dialogs'.
    sentence_title,
    sentence_found_at,
    sentence_ask_folder,
    sentence_refuse_folder,
    sentence_ask_backup,
    sentence_refuse_backup,
    sentence_done,
    // Before the backup question: side files that a backup of static.db4
    // alone would miss (update/side_files.h).
    sentence_side_wal,
    sentence_side_journal,
    sentence_side_both,

    // The locator's, and the out-of-memory ends of every room.
    sentence_not_found,
    sentence_no_buffer,
    sentence_no_folder_buffer,
    sentence_no_window_memory,

    // The update's error lines: SQLite's result code, then the step.
    sentence_error_opening,
    sentence_error_preparing,
    sentence_error_binding,
    sentence_error_stepping,
    sentence_error_resetting,
    sentence_error_finalizing,
    sentence_error_closing,

    // On a POSIX host: the prefix chosen and the other holders, and the
    // command that runs this program on a prefix.
    sentence_found_in,
    sentence_others_one,
    sentence_others_many,
    sentence_others_more,
    sentence_looked_one,
    sentence_looked_many,
    sentence_no_home,
    sentence_home_refused,
    sentence_choose_another,
    sentence_command,
    sentence_command_any_prefix,
    sentence_prefix_unshown,
    sentence_program_unshown,

    // What a WINEPREFIX without the game is.
    sentence_named_empty,
    sentence_named_relative,
    sentence_named_tilde,
    sentence_named_missing,
    sentence_named_without_game,
    sentence_named_not_prefix,
    sentence_named_inner_prefix,

    // The database on the host, and the commands that back it up and undo
    // the fix.
    sentence_database_here,
    sentence_database_missing,
    sentence_database_unsearchable,
    sentence_database_unreachable,
    sentence_backup_kept,
    sentence_backup_command,
    sentence_undo_command,
    sentence_backup_unshown,
    sentence_side_file_not_regular,

    // Started with no terminal: why no window opens, and the wait at the
    // end, where there is no PAUSE command.
    sentence_window_without_own_file,
    sentence_no_terminal,
    sentence_pause,

    sentence_count
};

// How a value is written where its placeholder stands.
enum sentence_value_kind {
    value_plain,       // the tool's own text, as it stands
    value_outside,     // text from outside the tool, escaped as print_escaped does
    value_shell_word,  // a word to paste into a shell: quoted (quote_shell_word), then escaped
    value_number,      // a number in decimal
    value_pieces,      // the values in `pieces`, one after another (a command)
};

struct sentence_value {
    sentence_value_kind kind;
    const char *text;
    long number;
    const sentence_value *pieces;
    size_t count;
};

inline sentence_value plain_value(const char *text)
{
    return { value_plain, text, 0, nullptr, 0 };
}

inline sentence_value outside_value(const char *text)
{
    return { value_outside, text, 0, nullptr, 0 };
}

inline sentence_value shell_word_value(const char *text)
{
    return { value_shell_word, text, 0, nullptr, 0 };
}

inline sentence_value number_value(long number)
{
    return { value_number, nullptr, number, nullptr, 0 };
}

inline sentence_value pieces_value(const sentence_value *pieces, size_t count)
{
    return { value_pieces, nullptr, 0, pieces, count };
}

// Returns sentence `id` as the table holds it, placeholders and all: for a
// sentence without values that goes somewhere other than the terminal.
const char *find_sentence(sentence_id id);

// Prints sentence `id` with %N replaced by values[N - 1], each written as
// its kind says, then a line end, and flushes. A placeholder past `count`
// is printed as it stands. When memory to quote a word runs out it prints
// the out-of-memory line and ends the process with -1.
void print_sentence(sentence_id id, const sentence_value *values, size_t count);

// As print_sentence, but leaves the line open for the answer: a question,
// or the wait's prompt.
void print_prompt(sentence_id id, const sentence_value *values, size_t count);

inline void print_sentence(sentence_id id)
{
    print_sentence(id, nullptr, 0);
}

template <size_t count> void print_sentence(sentence_id id, const sentence_value (&values)[count])
{
    print_sentence(id, values, count);
}

inline void print_prompt(sentence_id id)
{
    print_prompt(id, nullptr, 0);
}

#endif
