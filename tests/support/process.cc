// Starts programs in a child of the test and waits for them.
#include "support/process.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/temp_dir.h"

namespace {

// Opens `path` for appending, creating it.
int open_append(const std::string &path)
{
    return open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0666);
}

// Puts `fd` (not -1) on `target`; returns false when it cannot.
bool put_on(int fd, int target)
{
    // A failed open arrives here as -1 and gives false, so callers can pass open's result
    // directly.
    return fd >= 0 && (fd == target || dup2(fd, target) == target);
}

}  // namespace

// Changes the calling process's own environment, hence its use in a child only. Each entry splits
// at its first =, so "A=b=c" sets A to "b=c" and "A=" sets it to empty.
void exec_program(const std::vector<std::string> &argv, const std::vector<std::string> &env)
{
    for (const std::string &e : env) {
        size_t eq = e.find('=');
        if (eq == std::string::npos)
            unsetenv(e.c_str());
        else
            setenv(e.substr(0, eq).c_str(), e.c_str() + eq + 1, 1);
    }
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    // The search uses the PATH just set, so an entry in `env` can change which program is found.
    execvp(args[0], args.data());
    // _exit skips the exit handlers and the flushing of stdio buffers inherited from the test,
    // which would otherwise print the parent's pending output again.
    _exit(127);
}

pid_t start_program(const program_start &start)
{
    pid_t pid = fork();
    // The parent leaves here, also with -1 after a failed fork; all that follows runs in the
    // child.
    if (pid != 0)
        return pid;
    if (start.new_session)
        setsid();
    else
        setpgid(0, 0);
    // Comes before the files are opened, so relative file names count from the working folder.
    if (!start.working_dir.empty() && chdir(start.working_dir.c_str()) != 0)
        _exit(126);
    if (!start.input_file.empty() && !put_on(open(start.input_file.c_str(), O_RDONLY), 0))
        _exit(126);
    if (start.input_file.empty() && start.input_fd >= 0 && !put_on(start.input_fd, 0))
        _exit(126);
    if (!start.output_file.empty() && !put_on(open_append(start.output_file), 1))
        _exit(126);
    // When both names are equal, standard error duplicates descriptor 1 and the two streams share
    // one open file.
    if (!start.error_file.empty() &&
        !put_on(start.error_file == start.output_file ? 1 : open_append(start.error_file), 2))
        _exit(126);
    if (start.file_size_limit >= 0) {
        struct rlimit limit = { (rlim_t)start.file_size_limit, (rlim_t)start.file_size_limit };
        // An ignored signal stays ignored across exec, so the program sees its write fail with
        // EFBIG instead of being killed.
        signal(SIGXFSZ, SIG_IGN);
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(124);
    }
    // The order matters: once setuid has given up root, the groups could no longer be changed. The
    // files are already open by now, so they were opened with the test's own rights.
    if (start.unprivileged && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
        _exit(125);
    exec_program(start.argv, start.env);
}

int wait_program(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        ;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // Exit statuses end at 255, so the offset keeps the two apart: a child killed by signal 9
    // gives 1009.
    return 1000 + WTERMSIG(status);
}

int wait_for(pid_t pid, int seconds)
{
    if (pid < 0)
        return -1000;
    // Twenty polls of 50 ms make a second, so 3 seconds allow 60 polls. With 0 the loop is skipped
    // and the child is killed at once.
    for (int tick = 0; tick < seconds * 20; tick++) {
        int raw = 0;
        if (waitpid(pid, &raw, WNOHANG) == pid)
            return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1000;
        usleep(50000);
    }
    kill(pid, SIGKILL);
    // Collects the killed child so that no zombie is left.
    waitpid(pid, nullptr, 0);
    return -1000;
}

// `start` is taken by value because its three file names are replaced here, whatever the caller
// set. Input comes from a file rather than a pipe, so a program that reads none of it cannot block
// the test.
run_result run_program(program_start start, const std::string &input, int seconds)
{
    temp_dir io;
    start.input_file = io.path + "/in";
    start.output_file = io.path + "/out";
    start.error_file = io.path + "/err";
    write_file(start.input_file, input);
    write_file(start.output_file, "");
    write_file(start.error_file, "");
    // Lets a user other than the owner pass through the folder, read the input and write both
    // outputs.
    if (start.unprivileged) {
        chmod(io.path.c_str(), 0755);
        chmod(start.input_file.c_str(), 0644);
        chmod(start.output_file.c_str(), 0666);
        chmod(start.error_file.c_str(), 0666);
    }
    pid_t pid = start_program(start);
    // A failed fork gives -1 without a deadline and -1000 with one.
    int status = seconds ? wait_for(pid, seconds) : pid < 0 ? -1 : wait_program(pid);
    return { status, read_file(start.output_file), read_file(start.error_file) };
}

// Returns true when `name` is a program in one of $PATH's folders.
bool find_on_path(const std::string &name)
{
    const char *path = getenv("PATH");
    std::string folders = path ? path : "";
    size_t from = 0;
    for (;;) {
        // With "/usr/bin:/bin" the first colon is at 8, so the first folder is characters 0 to 7
        // and the next search starts at 9; there no colon is left and substr takes the rest. Empty
        // entries are skipped, and an unset PATH gives false.
        size_t colon = folders.find(':', from);
        std::string folder =
            folders.substr(from, colon == std::string::npos ? colon : colon - from);
        if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0)
            return true;
        if (colon == std::string::npos)
            return false;
        from = colon + 1;
    }
}
