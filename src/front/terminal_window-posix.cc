// The terminal window on POSIX hosts. A file manager starts a program with
// no terminal: the program then runs its own file again in a terminal
// program of the desktop, from a fixed table, and when there is none it
// tells the player through the desktop's dialogs and notifications.
// The desktop's own terminals come first, as XDG_CURRENT_DESKTOP names the
// desktop (Konsole on KDE Plasma; GNOME Terminal, Ptyxis or Console on
// GNOME; ...), then xdg-terminal-exec and Debian's x-terminal-emulator, then
// the common terminals: the first found in PATH. The message without one
// (kdialog, zenity, notify-send or xmessage) says to open a terminal in the
// program's folder and run it there; nothing is changed then.
#include "front/terminal_window.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/console.h"
#include "common/environment.h"
#include "common/shell_word.h"

extern char **environ;

namespace {

// window_mark_name (common/environment.h) is set in the environment of the
// run in the window: that run never opens another window, and waits before
// its early exits.
const char window_title[] = "Morvanthel 1.11 loot hotfix";
const char no_terminal_message[] =
    "No terminal program was found to show the Morvanthel 1.11 loot hotfix in: "
    "open a terminal in its folder and run ./morvanthel-hotfix there.";
const char no_memory[] = "Error: cannot allocate memory for the terminal window.";

// How a terminal program takes the command: as separate words, as one
// word that it splits as a shell does, or as words that it joins and splits
// again at blanks, which no quoting survives.
enum command_form { command_words, command_shell_word, command_blank_split };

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
};

// The forms as each program's manual gives them. Konsole's --separate keeps
// the window out of an existing Konsole process, which would not pass the
// environment on; ptyxis, kgx, wezterm and xdg-terminal-exec get no title,
// as their forms with one differ between versions. QTerminal joins what
// follows -e and splits it at blanks again, so a path with blanks passes it
// over; LXTerminal and Tilix split their -e word as a shell does.
const terminal_program terminal_programs[] = {
    { "konsole", { "--separate" }, "-p", "tabtitle=", "-e", command_words },
    { "gnome-terminal", {}, nullptr, "--title=", "--", command_words },
    { "ptyxis", {}, nullptr, nullptr, "--", command_words },
    { "kgx", {}, nullptr, nullptr, "--", command_words },
    { "xfce4-terminal", {}, nullptr, "--title=", "-x", command_words },
    { "mate-terminal", {}, nullptr, "--title=", "-x", command_words },
    { "qterminal", {}, nullptr, nullptr, "-e", command_blank_split },
    { "lxterminal", {}, nullptr, "--title=", "-e", command_shell_word },
    { "xdg-terminal-exec", {}, nullptr, nullptr, nullptr, command_words },
    // Debian's policy asks -T and -e of every x-terminal-emulator.
    { "x-terminal-emulator", {}, "-T", "", "-e", command_words },
    { "alacritty", {}, "--title", "", "-e", command_words },
    { "kitty", {}, "--title", "", nullptr, command_words },
    { "foot", {}, nullptr, "--title=", nullptr, command_words },
    { "wezterm", { "start" }, nullptr, nullptr, "--", command_words },
    { "tilix", {}, nullptr, "--title=", "-e", command_shell_word },
    { "terminator", {}, nullptr, "--title=", "-x", command_words },
    { "xterm", {}, "-T", "", "-e", command_words },
};
const size_t terminal_program_count = sizeof terminal_programs / sizeof *terminal_programs;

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

// How the player is told when no terminal program starts, each with the
// message as its last word. Started and left to run: the tool does not
// wait for the player to close a dialog.
const char *const notifiers[][5] = {
    { "kdialog", "--title", window_title, "--error", no_terminal_message },
    { "zenity", "--error", "--title", window_title, "--text" },
    { "notify-send", window_title, no_terminal_message },
    { "xmessage", no_terminal_message },
};

bool is_set(const char *value)
{
    return value && *value;
}

bool has_controlling_terminal(void)
{
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

// Sets *target to what /proc's link `link` names; false when it cannot.
bool read_link(const char *link, char *target, size_t size)
{
    ssize_t n = readlink(link, target, size - 1);
    if (n < 0)
        return false;
    target[n] = 0;
    return true;
}

// Returns whether the parent process holds the pipe that /proc names
// `pipe` ("pipe:[inode]") open for writing (`writing`) or for reading.
bool parent_holds_pipe(const char *pipe, bool writing)
{
    char folder[64];
    snprintf(folder, sizeof folder, "/proc/%ld/fd", (long)getppid());
    DIR *dir = opendir(folder);
    if (!dir)
        return false;
    bool held = false;
    while (struct dirent *entry = readdir(dir)) {
        char link[320], target[64];
        snprintf(link, sizeof link, "%s/%s", folder, entry->d_name);
        if (!read_link(link, target, sizeof target) || strcmp(target, pipe) != 0)
            continue;
        // fdinfo gives the descriptor's open flags in octal.
        snprintf(link, sizeof link, "/proc/%ld/fdinfo/%s", (long)getppid(), entry->d_name);
        FILE *info = fopen(link, "re");
        if (!info)
            continue;
        char line[128];
        while (fgets(line, sizeof line, info)) {
            unsigned long flags;
            if (sscanf(line, "flags: %lo", &flags) != 1)
                continue;
            unsigned long mode = flags & O_ACCMODE;
            if (mode == O_RDWR || mode == (unsigned long)(writing ? O_WRONLY : O_RDONLY))
                held = true;
        }
        fclose(info);
        if (held)
            break;
    }
    closedir(dir);
    return held;
}

// Returns whether standard input, a pipe, is the one that KIO's process
// runner (Dolphin) gives a program: QProcess makes a pipe whose one end
// the file manager keeps and never writes to. A pipe that carries answers
// has them in it, or has its writer gone, or comes from a parent that also
// reads what the tool prints; only a parent that writes late and reads
// nothing looks the same.
bool is_file_manager_pipe(void)
{
    struct pollfd ready = { STDIN_FILENO, POLLIN, 0 };
    if (poll(&ready, 1, 0) != 0)
        return false;
    char input[64], output[64];
    if (!read_link("/proc/self/fd/0", input, sizeof input) || strncmp(input, "pipe:", 5) != 0)
        return false;
    if (getppid() == 1 || !parent_holds_pipe(input, true))
        return false;
    return !read_link("/proc/self/fd/1", output, sizeof output) ||
           strncmp(output, "pipe:", 5) != 0 || !parent_holds_pipe(output, false);
}

// Returns whether standard input carries nothing the player typed or a
// script wrote: a file manager gives /dev/null, nothing, or its pipe.
bool input_is_empty(void)
{
    struct stat st;
    if (fstat(STDIN_FILENO, &st) != 0)
        return true;
    if (S_ISREG(st.st_mode) || S_ISSOCK(st.st_mode) || isatty(STDIN_FILENO))
        return false;
    if (S_ISFIFO(st.st_mode))
        return is_file_manager_pipe();
    return true;
}

bool window_wanted(const run_environment *env)
{
    return !is_set(env->window_mark) && (is_set(env->display) || is_set(env->wayland_display)) &&
           !has_controlling_terminal() && input_is_empty();
}

// Returns `a` followed by `b` in storage the caller frees.
char *join(const char *a, const char *b)
{
    size_t la = strlen(a), lb = strlen(b);
    char *out = (char *)malloc(la + lb + 1);
    if (!out)
        fail_out_of_memory(no_memory);
    memcpy(out, a, la);
    memcpy(out + la, b, lb + 1);
    return out;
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
    for (const char *p = path;;) {
        const char *end = strchr(p, ':');
        size_t length = end ? (size_t)(end - p) : strlen(p);
        if (length > 0 && p[0] == '/') {
            char *candidate = (char *)malloc(length + strlen(name) + 2);
            if (!candidate)
                fail_out_of_memory(no_memory);
            memcpy(candidate, p, length);
            candidate[length] = '/';
            strcpy(candidate + length + 1, name);
            struct stat st;
            if (stat(candidate, &st) == 0 && S_ISREG(st.st_mode) && access(candidate, X_OK) == 0)
                return candidate;
            free(candidate);
        }
        if (!end)
            return nullptr;
        p = end + 1;
    }
}

// Runs `program` (found in `search`, PATH's value) with the tool's own file
// `own` in a new window; returns only when it could not be started, or
// would split `own`.
void exec_terminal(const terminal_program &program, const char *search, const char *own)
{
    if (program.form == command_blank_split && strpbrk(own, " \t\n"))
        return;
    char *path = find_in_path(search, program.name);
    if (!path)
        return;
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
        argv[n++] = title = join(program.title_prefix, window_title);
    if (program.run_option)
        argv[n++] = program.run_option;
    char *word = nullptr;
    if (program.form == command_shell_word && quote_shell_word(own, &word) != shell_word_ok)
        fail_out_of_memory(no_memory);
    argv[n++] = word ? word : own;
    argv[n] = nullptr;
    execv(path, (char *const *)argv);
    free(word);
    free(title);
    free(path);
}

// Returns the index of `name` in terminal_programs.
size_t terminal_index(const char *name)
{
    size_t i = 0;
    while (i < terminal_program_count && strcmp(terminal_programs[i].name, name) != 0)
        i++;
    return i;
}

// Tries `name` from PATH's value `search` unless it was tried already.
void try_terminal(const char *name, bool *tried, const char *search, const char *own)
{
    size_t i = terminal_index(name);
    if (i == terminal_program_count || tried[i])
        return;
    tried[i] = true;
    exec_terminal(terminal_programs[i], search, own);
}

// Tries the terminals of each desktop that XDG_CURRENT_DESKTOP of `env`
// names, a list separated by colons, in its order.
void try_desktop_terminals(const run_environment *env, bool *tried, const char *own)
{
    const char *desktops = env->xdg_current_desktop;
    if (!desktops)
        return;
    for (const char *p = desktops; *p;) {
        size_t length = strcspn(p, ":");
        for (const auto &d : desktop_terminals)
            if (strlen(d.desktop) == length && strncasecmp(d.desktop, p, length) == 0)
                try_terminal(d.terminal, tried, env->path, own);
        p += length;
        if (*p == ':')
            p++;
    }
}

// Starts the first notifier in PATH's value `search` that can be started,
// without waiting for it.
void tell_no_terminal(const char *search)
{
    for (const auto &notifier : notifiers) {
        char *path = find_in_path(search, notifier[0]);
        if (!path)
            continue;
        const char *argv[7];
        size_t n = 0;
        for (const char *word : notifier)
            if (word)
                argv[n++] = word;
        if (argv[n - 1] != no_terminal_message)
            argv[n++] = no_terminal_message;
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
    if (!window_wanted(env))
        return terminal_window_not_needed;

    char *own = nullptr;
    shell_word_status found = read_own_program(&own);
    if (found == shell_word_no_memory)
        fail_out_of_memory(no_memory);
    if (found == shell_word_ok && setenv(window_mark_name, "1", 1) == 0) {
        bool tried[terminal_program_count] = {};
        try_desktop_terminals(env, tried, own);
        for (const char *name : generic_launchers)
            try_terminal(name, tried, env->path, own);
        for (size_t i = 0; i < terminal_program_count; i++)
            try_terminal(terminal_programs[i].name, tried, env->path, own);
        unsetenv(window_mark_name);
    }
    free(own);

    print_line(no_terminal_message);
    tell_no_terminal(env->path);
    return terminal_window_missing;
}

bool in_own_terminal_window(const run_environment *env)
{
    return is_set(env->window_mark) && isatty(STDIN_FILENO);
}
