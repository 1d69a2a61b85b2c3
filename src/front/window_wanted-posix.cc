// Whether a double-clicked run wants a window: no controlling terminal, a
// display, and standard input that carries no answers. Dolphin's empty
// pipe is told from a pipe of answers by looking, through /proc, at which
// ends of it the parent holds.
#include "front/window_wanted.h"

#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/entries.h"

namespace {

bool has_controlling_terminal(void)
{
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

// Sets *target to what /proc's link `link`, taken from folder `at` as
// readlinkat takes it, names; false when it cannot.
bool read_link(int at, const char *link, char *target, size_t size)
{
    ssize_t n = readlinkat(at, link, target, size - 1);
    if (n < 0)
        return false;
    target[n] = 0;
    return true;
}

// A look for one pipe among the parent's descriptors: the pipe as /proc
// names it ("pipe:[inode]"), whether it is looked for open for writing or
// for reading, the parent's fdinfo folder, and whether it was found so.
struct pipe_look {
    const char *pipe;
    bool writing;
    int fdinfo;
    bool held;
};

// Returns whether the descriptor that `info` (its fdinfo file) describes
// is open for writing (`writing`) or for reading: fdinfo gives its open
// flags in octal.
bool is_open_for(FILE *info, bool writing)
{
    char line[128];
    while (fgets(line, sizeof line, info)) {
        unsigned long flags;
        if (sscanf(line, "flags: %lo", &flags) != 1)
            continue;
        unsigned long mode = flags & O_ACCMODE;
        if (mode == O_RDWR || mode == (unsigned long)(writing ? O_WRONLY : O_RDONLY))
            return true;
    }
    return false;
}

// Looks at descriptor `name` of the parent's fd folder, `folder`: stops
// the walk once it is the pipe of *context (a pipe_look), open as looked for.
entries_step look_at_descriptor(int folder, const char *name, void *context)
{
    pipe_look *look = (pipe_look *)context;
    char target[64];
    if (!read_link(folder, name, target, sizeof target) || strcmp(target, look->pipe) != 0)
        return entries_go_on;
    int fd = openat(look->fdinfo, name, O_RDONLY | O_CLOEXEC);
    FILE *info = fd < 0 ? nullptr : fdopen(fd, "r");
    if (!info) {
        if (fd >= 0)
            close(fd);
        return entries_go_on;
    }
    look->held = is_open_for(info, look->writing);
    fclose(info);
    return look->held ? entries_stopped : entries_go_on;
}

// Returns whether the parent process holds the pipe that /proc names
// `pipe` ("pipe:[inode]") open for writing (`writing`) or for reading.
bool parent_holds_pipe(const char *pipe, bool writing)
{
    char folder[32];
    snprintf(folder, sizeof folder, "/proc/%ld", (long)getppid());
    int process = open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (process < 0)
        return false;
    pipe_look look = { pipe, writing, openat(process, "fdinfo", O_PATH | O_DIRECTORY | O_CLOEXEC),
                       false };
    if (look.fdinfo >= 0) {
        walk_folder_entries(process, "fd", look_at_descriptor, &look);
        close(look.fdinfo);
    }
    close(process);
    return look.held;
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
    if (!read_link(AT_FDCWD, "/proc/self/fd/0", input, sizeof input) ||
        strncmp(input, "pipe:", 5) != 0)
        return false;
    if (getppid() == 1 || !parent_holds_pipe(input, true))
        return false;
    return !read_link(AT_FDCWD, "/proc/self/fd/1", output, sizeof output) ||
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

bool is_set(const char *value)
{
    return value && *value;
}

}  // namespace

bool window_wanted(const run_environment *env)
{
    return !is_set(env->window_mark) && (is_set(env->display) || is_set(env->wayland_display)) &&
           !has_controlling_terminal() && input_is_empty();
}
