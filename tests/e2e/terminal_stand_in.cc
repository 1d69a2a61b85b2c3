// A stand-in for a terminal program, or for a notifier, put on PATH under
// their names by the terminal window tests. It appends its arguments to
// the file STAND_IN_LOG, one a line, and an empty line after them; then
// each descriptor above 2 that it was started with, as "fd TARGET", and
// LD_LIBRARY_PATH and LD_PRELOAD when set, as "env NAME=VALUE". Then, by
// STAND_IN_MODE_<its name> or else STAND_IN_MODE:
//   (unset)  runs its last argument, the command, on a pty of its own and
//            relays that pty to the Unix socket STAND_IN_SOCKET, as a
//            window shows it; when the socket closes, the window is
//            closed: the command's process group gets SIGHUP. It logs the
//            pty's name as "pty NAME", for the test to see its mode. A last
//            argument in single quotes is a shell word, run by /bin/sh.
//            Ends with the command's status and logs "status N".
//   no-tty   runs the command with no terminal, as this process has none.
//   exit     ends at once (a notifier, or a launcher that showed nothing).
//   fail     ends at once with status 1.
//   detach   ends at once with status 0, leaving a child that does what
//            the unset mode does a moment later (GNOME Terminal's launcher,
//            and its server starting up).
//   hang     sleeps for a minute (a dialog nobody closes).
#include <dirent.h>
#include <errno.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

void log_text(const std::string &text)
{
    const char *log = getenv("STAND_IN_LOG");
    if (!log)
        return;
    FILE *f = fopen(log, "a");
    if (!f)
        return;
    fputs(text.c_str(), f);
    fclose(f);
}

[[noreturn]] void exec_command(const char *command)
{
    if (command[0] == '\'') {
        std::string line = std::string("exec ") + command;
        execl("/bin/sh", "sh", "-c", line.c_str(), (char *)nullptr);
    } else {
        execl(command, command, (char *)nullptr);
    }
    _exit(127);
}

int connect_window(void)
{
    const char *path = getenv("STAND_IN_SOCKET");
    if (!path)
        return -1;
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    struct sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    snprintf(address.sun_path, sizeof address.sun_path, "%s", path);
    if (fd < 0 || connect(fd, (struct sockaddr *)&address, sizeof address) != 0)
        return -1;
    return fd;
}

// Relays between the pty and the window until the command has closed the
// pty, or the window went away; returns false in the second case.
bool relay(int master, int window)
{
    char buf[4096];
    for (;;) {
        struct pollfd p[2] = { { master, POLLIN, 0 }, { window, POLLIN, 0 } };
        if (poll(p, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return true;
        }
        if (p[0].revents) {
            ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0)
                return true;
            if (write(window, buf, (size_t)n) != n)
                return false;
        }
        if (p[1].revents) {
            ssize_t n = read(window, buf, sizeof buf);
            if (n <= 0)
                return false;
            if (write(master, buf, (size_t)n) != n)
                return true;
        }
    }
}

// Returns the lines that name the descriptors above 2 it was started with.
std::string list_descriptors(void)
{
    std::string lines;
    DIR *dir = opendir("/proc/self/fd");
    while (struct dirent *entry = dir ? readdir(dir) : nullptr) {
        int fd = atoi(entry->d_name);
        if (entry->d_name[0] == '.' || fd <= 2 || fd == dirfd(dir))
            continue;
        char target[4096];
        std::string link = std::string("/proc/self/fd/") + entry->d_name;
        ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        if (n > 0)
            lines += "fd " + std::string(target, (size_t)n) + "\n";
    }
    if (dir)
        closedir(dir);
    return lines;
}

}  // namespace

int main(int argc, char **argv)
{
    std::string record;
    for (int i = 0; i < argc; i++)
        record += std::string(argv[i]) + "\n";
    record += "\n" + list_descriptors();
    for (const char *name : { "LD_LIBRARY_PATH", "LD_PRELOAD" })
        if (const char *value = getenv(name))
            record += std::string("env ") + name + "=" + value + "\n";
    log_text(record);

    const char *base = strrchr(argv[0], '/');
    const char *own_mode =
        getenv(("STAND_IN_MODE_" + std::string(base ? base + 1 : argv[0])).c_str());
    const char *mode = own_mode ? own_mode : getenv("STAND_IN_MODE");
    std::string m = mode ? mode : "";
    if (m == "exit")
        return 0;
    if (m == "fail")
        return 1;
    if (m == "detach") {
        if (fork() != 0)
            return 0;
        usleep(300000);
    }
    if (m == "hang") {
        sleep(60);
        return 0;
    }
    if (argc < 2)
        return 2;
    const char *command = argv[argc - 1];
    if (m == "no-tty")
        exec_command(command);

    int window = connect_window();
    if (window < 0)
        return 3;
    int master;
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0)
        return 4;
    if (pid == 0) {
        close(window);
        exec_command(command);
    }
    log_text(std::string("pty ") + ptsname(master) + "\n");
    if (!relay(master, window))
        kill(-pid, SIGHUP);
    int status = 0;
    waitpid(pid, &status, 0);
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    log_text("status " + std::to_string(code) + "\n");
    close(window);
    return code;
}
