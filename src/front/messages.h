// Every line the player reads that the front prints: the dialogue's, and
// those a POSIX host adds about the Wine prefixes (host_notes.h). The
// locator and the update print only their own not-found and error lines.
#ifndef HOTFIX_FRONT_MESSAGES_H
#define HOTFIX_FRONT_MESSAGES_H

// One table: each field is a line, or a piece of one.
struct front_messages {
    // The dialogue.
    const char *banner;
    const char *found_prefix;
    const char *ask_folder;
    const char *refuse_folder;
    const char *ask_backup;
    const char *refuse_backup;
    const char *done;

    // Said before the backup question when the database has side files that a
    // backup of static.db4 alone would miss (update/side_files.h): the line
    // whose `files` are those there.
    struct {
        unsigned files;
        const char *line;
    } side_file_lines[3];

    // The prefix chosen and the other holders. Counts: singular, then plural
    // with the count (%zu); each is followed by commands.
    const char *found_in;
    const char *others_one;
    const char *others_many;
    const char *others_more;
    // After a search that found nothing: how many prefixes it looked in; or
    // why no search was made.
    const char *looked_one;
    const char *looked_many;
    const char *no_home;
    // A $HOME that is not an absolute path: the text before and after it.
    const char *home_refused;
    const char *home_refused_end;
    // After "n" to a folder the search found.
    const char *choose_another;

    // A command that runs this program on a prefix: the start of its line,
    // then the prefix and the program, each quoted for the shell. Where no
    // prefix is known, the placeholder stands in its place. The program when
    // /proc/self/exe cannot be read (no /proc mounted): the name the
    // download's README runs it by, from the folder that holds it.
    const char *command_start;
    const char *prefix_placeholder;
    const char *program_fallback;
    // In place of a command whose words the terminal cannot show as typed
    // (print_escaped changes them), which would paste as another path: the
    // end of the line after the prefix shown, or the whole line when it is
    // this program's path.
    const char *prefix_unshown;
    const char *program_unshown;

    // What a WINEPREFIX without the game is: the text after the value, or the
    // whole line for an empty one.
    const char *named_prefix;
    const char *named_missing;
    const char *named_empty;
    const char *named_relative;
    const char *named_tilde;
    const char *named_not_prefix;
    const char *named_inner_prefix;
    const char *named_without_game;

    // The database on the host, the command that backs it up and the one
    // that undoes the fix from that backup, to the free names that the
    // locator found (locate/locate.h). When an earlier backup is there, a
    // line names it with the time it was last written (a strftime format,
    // local time).
    const char *database_here;
    const char *database_missing;
    const char *database_missing_end;
    const char *database_unreachable;
    const char *backup_command;
    const char *command_joint;
    const char *undo_command;
    const char *backup_kept;
    const char *backup_kept_end;
    const char *backup_time_format;
    // Instead of the two commands: for a path the terminal cannot show as
    // typed, and for a side file that is no regular file (the update
    // refuses to open the database then).
    const char *backup_unshown;
    const char *side_file_not_regular;

    // Started with no terminal, why no terminal window opens when the
    // program cannot name its own file to run there.
    const char *window_without_own_file;
};

extern const front_messages front_text;

#endif
