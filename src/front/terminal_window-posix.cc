// The terminal window on POSIX hosts. A file manager starts a program with
// no terminal: the program then runs its own file again in a terminal
// program of the desktop, from a fixed table, as a child, and waits until
// the run in the window says through a FIFO that it started; a terminal
// that fails before that is passed over for the next. When there is none
// it tells the player through the desktop's dialogs and notifications.
// The desktop's own terminals come first, as XDG_CURRENT_DESKTOP names the
// desktop (Konsole on KDE Plasma; GNOME Terminal, Ptyxis or Console on
// GNOME; ...), then xdg-terminal-exec and Debian's x-terminal-emulator, then
// the common terminals: the first found in PATH. The message without one
// (kdialog, zenity, notify-send or xmessage) says to open a terminal in the
// program's folder and run it there; nothing is changed then.
#include "front/terminal_window.h"
#include "front/window_wanted.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <spawn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "common/console.h"
#include "common/environment.h"
#include "common/sentences.h"
#include "common/shell_word.h"
#include "common/text.h"
#include "common/utf8.h"

extern char **environ;

namespace {

// window_mark_name (common/environment.h) is set in the environment of the
// run in the window: that run never opens another window, and waits before
// its early exits. Its value is the path of the FIFO on which the run tells
// the program that started it that it runs in the window. The window's
// title is sentence_title.

// How a terminal program takes the command: as separate words, as one
// word that it splits as a shell does, or as words that it joins and splits
// again at blanks, which no quoting survives.
enum command_form { command_words, command_shell_word, command_blank_split };

// What else the tool must know of a terminal program.
enum terminal_trait : unsigned {
    // Decodes its arguments as UTF-8, so a path that is not UTF-8 reaches
    // the window mangled ("Could not find binary").
    decodes_utf8 = 1,
    // Its launcher ends at once by design, having asked the program's
    // server for the window; that it ended says nothing yet.
    returns_at_once = 2,
};

// How one terminal program runs one command in a new window: its own
// options, the title as a word of its own after title_flag (when not null)
// and joined to title_prefix (when not null), then run_option (when not
// null) and the command.
struct terminal_program {
    const char *name;
    const char *options[2];
    const char *title_flag;
    const char *title_prefix;
    const char *run_option;
    command_form form;
    unsigned traits;
};

// The forms as each program's manual gives them. Konsole's --separate keeps
// the window out of an existing Konsole process, which would not pass the
// environment on; ptyxis, kgx, wezterm and xdg-terminal-exec get no title,
// as their forms with one differ between versions. QTerminal joins what
// follows -e and splits it again, at blanks, CR, VT and FF, and parses
// quotes and backslashes in it, so a path with any of them passes it over;
// LXTerminal and Tilix split their -e word as a shell does. Konsole,
// QTerminal and Tilix decode their arguments. GNOME Terminal's launcher
// hands the command to gnome-terminal-server and ends.
const terminal_program terminal_programs[] = {
    { "konsole", { "--separate" }, "-p", "tabtitle=", "-e", command_words, decodes_utf8 },
    { "gnome-terminal", {}, nullptr, "--title=", "--", command_words, returns_at_once },
    { "ptyxis", {}, nullptr, nullptr, "--", command_words, 0 },
    { "kgx", {}, nullptr, nullptr, "--", command_words, 0 },
    { "xfce4-terminal", {}, nullptr, "--title=", "-x", command_words, 0 },
    { "mate-terminal", {}, nullptr, "--title=", "-x", command_words, 0 },
    { "qterminal", {}, nullptr, nullptr, "-e", command_blank_split, decodes_utf8 },
    { "lxterminal", {}, nullptr, "--title=", "-e", command_shell_word, 0 },
    { "xdg-terminal-exec", {}, nullptr, nullptr, nullptr, command_words, 0 },
    // Debian's policy asks -T and -e of every x-terminal-emulator; the
    // program that the alternative names is run by its own row when it has
    // one (find_real_terminal).
    { "x-terminal-emulator", {}, "-T", "", "-e", command_words, 0 },
    { "alacritty", {}, "--title", "", "-e", command_words, 0 },
    { "kitty", {}, "--title", "", nullptr, command_words, 0 },
    { "foot", {}, nullptr, "--title=", nullptr, command_words, 0 },
    { "wezterm", { "start" }, nullptr, nullptr, "--", command_words, 0 },
    { "tilix", {}, nullptr, "--title=", "-e", command_shell_word, decodes_utf8 },
    { "terminator", {}, nullptr, "--title=", "-x", command_words, 0 },
    { "xterm", {}, "-T", "", "-e", command_words, 0 },
};
const size_t terminal_program_count = sizeof terminal_programs / sizeof *terminal_programs;

// What QTerminal splits a command at or parses in it.
const char qterminal_specials[] = " \t\r\n\v\f'\"\\";

// Debian's x-terminal-emulator wrappers (xfce4-terminal.wrapper and the
// like) take -T and -e and hand the program one -e word that it splits
// as a shell does; the program they wrap lies beside them, named without
// this ending.
const char wrapper_suffix[] = ".wrapper";

// How long a terminal is given to show the run in its window: a cold
// start of Konsole or of GNOME Terminal's server takes seconds.
const int start_bound_ms = 10000;

// The desktops that XDG_CURRENT_DESKTOP names and their own terminals,
// tried first, in this order.
const struct {
    const char *desktop;
    const char *terminal;
} desktop_terminals[] = {
    { "KDE", "konsole" },
    { "GNOME", "gnome-terminal" },
    { "GNOME", "ptyxis" },
    { "GNOME", "kgx" },
    { "XFCE", "xfce4-terminal" },
    { "MATE", "mate-terminal" },
    { "LXQt", "qterminal" },
    { "LXDE", "lxterminal" },
    { "X-Cinnamon", "gnome-terminal" },
    { "Cinnamon", "gnome-terminal" },
};

// Next after the desktop's own: the launchers of the desktop's chosen
// terminal. Then the rest of terminal_programs, in its order.
const char *const generic_launchers[] = { "xdg-terminal-exec", "x-terminal-emulator" };

// How the player is told when no terminal program starts: its words, the
// title (sentence_title) when `titled`, more words, then the message as
// its last word. Started and left to run: the tool does not wait for the
// player to close a dialog.
const struct {
    const char *before[3];
    bool titled;
    const char *after[1];
} notifiers[] = {
    { { "kdialog", "--title" }, true, { "--error" } },
    { { "zenity", "--error", "--title" }, true, { "--text" } },
    { { "notify-send" }, true, {} },
    { { "xmessage" }, false, {} },
};

bool is_set(const char *value)
{
    return value && *value;
}

// Returns `a` followed by `b` in storage the caller frees; ends the
// process when memory runs out.
char *join(const char *a, const char *b)
{
    char *joined = join_texts(a, b);
    if (!joined)
        fail_out_of_memory(sentence_no_window_memory);
    return joined;
}

// Returns "`name`=`value`", an entry of an environment, as join does.
char *join_entry(const char *name, const char *value)
{
    char *entry = join_around(name, '=', value);
    if (!entry)
        fail_out_of_memory(sentence_no_window_memory);
    return entry;
}

// Appends the `length` bytes at `piece` to *out; ends the process when
// memory runs out.
void append_or_end(growing_text *out, const char *piece, size_t length)
{
    if (append_text_n(out, piece, length) != text_ok)
        fail_out_of_memory(sentence_no_window_memory);
}

// Returns whether `path` is a regular file that this process may run.
bool is_program(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode) && access(path, X_OK) == 0;
}

// Returns the full path of the first regular, executable file `name` in
// an absolute folder of `path` (PATH's value, null when it is not set), in
// storage the caller frees; null when there is none. A relative folder
// would be looked up from the folder that the file manager started the
// tool in.
char *find_in_path(const char *path, const char *name)
{
    if (!path)
        return nullptr;
    growing_text candidate = {};
    for (const char *p = path;;) {
        size_t length = strcspn(p, ":");
        if (length > 0 && p[0] == '/') {
            cut_text(&candidate, 0);
            append_or_end(&candidate, p, length);
            append_or_end(&candidate, "/", 1);
            append_or_end(&candidate, name, strlen(name));
            if (is_program(candidate.data))
                return take_text(&candidate);
        }
        p += length;
        if (!*p)
            break;
        p++;
    }
    free_text(&candidate);
    return nullptr;
}

// Returns the index of the `length` bytes `name` in terminal_programs, or
// terminal_program_count.
size_t terminal_index(const char *name, size_t length)
{
    size_t i = 0;
    while (i < terminal_program_count && (strlen(terminal_programs[i].name) != length ||
                                          strncmp(terminal_programs[i].name, name, length) != 0))
        i++;
    return i;
}

// Returns the row of the program that `found` (a file found in PATH for
// row `row`) really is, and sets *file to the file to run, in storage the
// caller frees: Debian's alternatives make x-terminal-emulator a chain of
// links to a terminal, or to a wrapper beside it, and each takes its own
// form. Returns `row` and the file itself when it is none of the table's.
size_t find_real_terminal(size_t row, const char *found, char **file)
{
    char *real = realpath(found, nullptr);
    if (!real) {
        *file = join(found, "");
        return row;
    }
    const char *base = strrchr(real, '/') + 1;
    size_t length = strlen(base), suffix = sizeof wrapper_suffix - 1;
    if (length > suffix && strcmp(base + length - suffix, wrapper_suffix) == 0) {
        size_t wrapped = terminal_index(base, length - suffix);
        real[base - real + length - suffix] = 0;
        if (wrapped < terminal_program_count && is_program(real)) {
            *file = real;
            return wrapped;
        }
        real[base - real + length - suffix] = '.';
    }
    size_t own = terminal_index(base, length);
    *file = real;
    return own < terminal_program_count ? own : row;
}

// Returns whether `text` is UTF-8 throughout.
bool is_utf8(const char *text)
{
    const unsigned char *s = (const unsigned char *)text;
    for (size_t n = strlen(text); n > 0;) {
        uint32_t c;
        size_t used = decode_utf8(s, n, &c);
        if (used == 0)
            return false;
        s += used;
        n -= used;
    }
    return true;
}

// Returns whether `program` hands the path `own` to the window unchanged.
bool keeps_path(const terminal_program &program, const char *own)
{
    if (program.form == command_blank_split && strpbrk(own, qterminal_specials))
        return false;
    return !(program.traits & decodes_utf8) || is_utf8(own);
}

// Returns the milliseconds of a clock that only goes forward.
long long now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

// The FIFO that the run in the window writes one byte to once it runs
// there: made in a folder of this user's alone, open for reading here and
// held open for writing too, so that no writer yet reads as no data and
// not as an end. Both close on exec: no terminal holds them.
struct start_channel {
    char folder[64];
    char fifo[80];
    int read_fd = -1;
    int hold_fd = -1;
};

// Makes `channel`; false when it cannot, having left nothing behind.
bool open_start_channel(start_channel *channel)
{
    snprintf(channel->folder, sizeof channel->folder, "/tmp/morvanthel-hotfix-XXXXXX");
    if (!mkdtemp(channel->folder))
        return false;
    snprintf(channel->fifo, sizeof channel->fifo, "%s/started", channel->folder);
    if (mkfifo(channel->fifo, 0600) == 0) {
        channel->read_fd = open(channel->fifo, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        channel->hold_fd = open(channel->fifo, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (channel->read_fd >= 0 && channel->hold_fd >= 0)
            return true;
    }
    if (channel->read_fd >= 0)
        close(channel->read_fd);
    if (channel->hold_fd >= 0)
        close(channel->hold_fd);
    unlink(channel->fifo);
    rmdir(channel->folder);
    return false;
}

// Closes and removes `channel`: a run that starts later finds no FIFO.
void close_start_channel(start_channel *channel)
{
    close(channel->read_fd);
    close(channel->hold_fd);
    unlink(channel->fifo);
    rmdir(channel->folder);
}

// Tells the program that started this run in a window, through the FIFO
// that `mark` names, that it runs there. Opened without waiting: a FIFO
// nobody reads any more fails to open, and a name that is no FIFO of this
// user's is left alone.
void tell_started(const char *mark)
{
    struct stat st;
    if (mark[0] != '/' || lstat(mark, &st) != 0 || !S_ISFIFO(st.st_mode) || st.st_uid != geteuid())
        return;
    int fd = open(mark, O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    if (fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode))
        (void)!write(fd, "1", 1);
    close(fd);
}

// Returns whether `entry` ("NAME=value") sets the variable `name`.
bool sets(const char *entry, const char *name)
{
    size_t n = strlen(name);
    return strncmp(entry, name, n) == 0 && entry[n] == '=';
}

// Returns whether `entry`, one of LD_PRELOAD's (`length` bytes), is Steam's
// overlay, which Steam puts there for every program it starts.
bool is_steam_overlay(const char *entry, size_t length)
{
    static const char overlay[] = "/gameoverlayrenderer.so";
    size_t n = sizeof overlay - 1;
    return length >= n && memcmp(entry + length - n, overlay, n) == 0;
}

// Returns "LD_PRELOAD=" and the entries of `preload` (separated by blanks
// or colons, as the dynamic loader reads them) but Steam's overlay, in
// storage the caller frees; null when none is left.
char *clean_preload(const char *preload)
{
    static const char start[] = "LD_PRELOAD=";
    growing_text out = {};
    append_or_end(&out, start, sizeof start - 1);
    for (const char *p = preload; *p;) {
        size_t length = strcspn(p, " :");
        if (length > 0 && !is_steam_overlay(p, length)) {
            if (out.length > sizeof start - 1)
                append_or_end(&out, ":", 1);
            append_or_end(&out, p, length);
        }
        p += length;
        if (*p)
            p++;
    }
    if (out.length > sizeof start - 1)
        return take_text(&out);
    free_text(&out);
    return nullptr;
}

// The terminal program's environment: this process's, with the mark set
// to `mark`, and without what Steam set for the programs it starts, which
// the desktop's terminal programs do not run with (Konsole does not start
// under Steam's runtime): Steam's runtime saves the LD_LIBRARY_PATH it
// replaces as SYSTEM_LD_LIBRARY_PATH, and is marked by STEAM_RUNTIME, and
// its overlay is preloaded. Storage the caller frees with free_environment.
struct child_environment {
    char **entries = nullptr;
    char *own[3] = {};  // the entries made here
};

// Fills *out from `env` and this process's environment.
void make_environment(const run_environment *env, const char *mark, child_environment *out)
{
    size_t count = 0;
    while (environ[count])
        count++;
    out->entries = (char **)malloc((count + 4) * sizeof *out->entries);
    if (!out->entries)
        fail_out_of_memory(sentence_no_window_memory);
    size_t n = 0, made = 0;
    for (size_t i = 0; i < count; i++)
        if (!sets(environ[i], window_mark_name) && !sets(environ[i], "LD_LIBRARY_PATH") &&
            !sets(environ[i], "LD_PRELOAD"))
            out->entries[n++] = environ[i];
    out->entries[n++] = out->own[made++] = join_entry(window_mark_name, mark);
    const char *library_path = env->ld_library_path;
    if (env->steam_runtime && env->system_ld_library_path)
        library_path = *env->system_ld_library_path ? env->system_ld_library_path : nullptr;
    if (library_path)
        out->entries[n++] = out->own[made++] = join_entry("LD_LIBRARY_PATH", library_path);
    if (env->ld_preload) {
        char *preload = clean_preload(env->ld_preload);
        if (preload)
            out->entries[n++] = out->own[made++] = preload;
    }
    out->entries[n] = nullptr;
}

void free_environment(child_environment *environment)
{
    for (char *entry : environment->own)
        free(entry);
    free(environment->entries);
}

// What one terminal program's start came to.
enum start_outcome { start_shown, start_failed };

// Waits until the run in the window of the terminal `pid` has written to
// `channel`, or the terminal has failed: ended before that, but for a
// program that `returns_at_once` only when it ended with a failure, or
// never wrote within start_bound_ms. A terminal still running then shows
// something, and is left to it: the wait does not outlast the bound.
start_outcome wait_for_start(pid_t pid, const start_channel *channel, bool at_once)
{
    bool ended = false;
    for (long long end = now_ms() + start_bound_ms;;) {
        // Without a channel (-1) poll only waits.
        struct pollfd ready = { channel ? channel->read_fd : -1, POLLIN, 0 };
        if (poll(&ready, 1, 50) > 0) {
            char byte;
            if (read(ready.fd, &byte, 1) == 1)
                return start_shown;
        }
        int status;
        if (!ended && waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            // The run may have written just before the terminal ended.
            char byte;
            if (ready.fd >= 0 && read(ready.fd, &byte, 1) == 1)
                return start_shown;
            if (!at_once || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
                return start_failed;
        }
        if (now_ms() > end)
            return ended ? start_failed : start_shown;
    }
}

// What every start shares: the program's own file, the search path, the
// terminal's environment and the channel its run answers on.
struct terminal_start {
    const char *own;
    const char *search;
    char **environment;
    const start_channel *channel;
    bool tried[terminal_program_count];
};

// Starts `program` from `file` with the tool's own file in a new window
// and waits for it; start_failed when it could not start or would not
// hand the path on whole.
start_outcome start_terminal(const terminal_program &program, const char *file,
                             const terminal_start *start)
{
    if (!keeps_path(program, start->own))
        return start_failed;
    const char *argv[9];
    size_t n = 0;
    argv[n++] = program.name;
    for (const char *option : program.options)
        if (option)
            argv[n++] = option;
    char *title = nullptr;
    if (program.title_flag)
        argv[n++] = program.title_flag;
    if (program.title_prefix)
        argv[n++] = title = join(program.title_prefix, find_sentence(sentence_title));
    if (program.run_option)
        argv[n++] = program.run_option;
    char *word = nullptr;
    if (program.form == command_shell_word && quote_shell_word(start->own, &word) != shell_word_ok)
        fail_out_of_memory(sentence_no_window_memory);
    argv[n++] = word ? word : start->own;
    argv[n] = nullptr;
    pid_t pid;
    int rc = posix_spawn(&pid, file, nullptr, nullptr, (char *const *)argv, start->environment);
    free(word);
    free(title);
    if (rc != 0)
        return start_failed;
    return wait_for_start(pid, start->channel, program.traits & returns_at_once);
}

// Tries `name` unless it, or the program it leads to, was tried already.
start_outcome try_terminal(const char *name, terminal_start *start)
{
    size_t row = terminal_index(name, strlen(name));
    if (row == terminal_program_count || start->tried[row])
        return start_failed;
    start->tried[row] = true;
    char *found = find_in_path(start->search, name);
    if (!found)
        return start_failed;
    char *file;
    size_t real = find_real_terminal(row, found, &file);
    free(found);
    start_outcome outcome = start_failed;
    if (real == row || !start->tried[real]) {
        start->tried[real] = true;
        outcome = start_terminal(terminal_programs[real], file, start);
    }
    free(file);
    return outcome;
}

// Tries the terminals of each desktop that XDG_CURRENT_DESKTOP of `env`
// names, a list separated by colons, in its order, then the generic
// launchers and the rest of the table, until one shows the window.
start_outcome try_terminals(const run_environment *env, terminal_start *start)
{
    for (const char *p = env->xdg_current_desktop ? env->xdg_current_desktop : ""; *p;) {
        size_t length = strcspn(p, ":");
        for (const auto &d : desktop_terminals)
            if (strlen(d.desktop) == length && strncasecmp(d.desktop, p, length) == 0 &&
                try_terminal(d.terminal, start) == start_shown)
                return start_shown;
        p += length;
        if (*p == ':')
            p++;
    }
    for (const char *name : generic_launchers)
        if (try_terminal(name, start) == start_shown)
            return start_shown;
    for (const terminal_program &program : terminal_programs)
        if (try_terminal(program.name, start) == start_shown)
            return start_shown;
    return start_failed;
}

// Prints sentence `message`, then starts the first notifier in PATH's
// value `search` that can be started, with it, without waiting for it.
void tell_player(const char *search, sentence_id message)
{
    print_sentence(message);
    for (const auto &notifier : notifiers) {
        char *path = find_in_path(search, notifier.before[0]);
        if (!path)
            continue;
        const char *argv[7];
        size_t n = 0;
        for (const char *word : notifier.before)
            if (word)
                argv[n++] = word;
        if (notifier.titled)
            argv[n++] = find_sentence(sentence_title);
        for (const char *word : notifier.after)
            if (word)
                argv[n++] = word;
        argv[n++] = find_sentence(message);
        argv[n] = nullptr;
        pid_t pid;
        int status = posix_spawn(&pid, path, nullptr, nullptr, (char *const *)argv, environ);
        free(path);
        if (status == 0)
            return;
    }
}

}  // namespace

terminal_window_status open_terminal_window(const run_environment *env)
{
    if (in_own_terminal_window(env))
        tell_started(env->window_mark);
    if (!window_wanted(env))
        return terminal_window_not_needed;

    char *own = nullptr;
    shell_word_status found = read_own_program(&own);
    if (found == shell_word_no_memory)
        fail_out_of_memory(sentence_no_window_memory);
    if (found != shell_word_ok) {
        tell_player(env->path, sentence_window_without_own_file);
        return terminal_window_missing;
    }

    start_channel channel;
    bool answers = open_start_channel(&channel);
    child_environment environment;
    // Without a channel the mark still keeps the run from opening another
    // window; the wait then ends at a failure or at the bound.
    make_environment(env, answers ? channel.fifo : "1", &environment);
    terminal_start start = {
        own, env->path, environment.entries, answers ? &channel : nullptr, {}
    };
    start_outcome outcome = try_terminals(env, &start);
    free_environment(&environment);
    if (answers)
        close_start_channel(&channel);
    free(own);
    if (outcome == start_shown)
        return terminal_window_shown;

    tell_player(env->path, sentence_no_terminal);
    return terminal_window_missing;
}

bool in_own_terminal_window(const run_environment *env)
{
    return is_set(env->window_mark) && isatty(STDIN_FILENO);
}
