// Starting the programs that tests run (the built tool, Wine and its
// tools, a shell) and waiting for them, with or without a deadline.
#ifndef HOTFIX_TESTS_SUPPORT_PROCESS_H
#define HOTFIX_TESTS_SUPPORT_PROCESS_H

#include <sys/types.h>

#include <string>
#include <vector>

// How to start a program; what is left empty the child inherits.
struct program_start {
    std::vector<std::string> argv;  // the program (searched in PATH) and its arguments
    std::vector<std::string> env;   // "NAME=value" to set, "NAME" to unset, in the child
    std::string input_file;         // standard input
    int input_fd = -1;              // standard input, when no input_file is given
    std::string output_file;        // standard output, appended to
    std::string error_file;         // standard error, appended to (may be output_file)
    bool unprivileged = false;      // run as uid/gid 65534 when root
    long file_size_limit = -1;      // RLIMIT_FSIZE in bytes, when not -1
    bool new_session = false;       // lead a session of its own, with no controlling terminal
    std::string working_dir;        // the folder it starts in, when not empty
};

// What one run of a program gave.
struct run_result {
    int status;  // see wait_program and wait_for
    std::string out, err;
};

// Starts `start`; returns the child's pid, or -1 when fork failed. The
// child leads its own process group (or session), so that a wrapper and
// what it starts can be killed together. With a file size limit, writes beyond it fail as
// on a full disk (SIGXFSZ is ignored). A child that cannot set itself up
// ends with 126 (files), 125 (user), 124 (limit) or 127 (exec).
pid_t start_program(const program_start &start);

// In a child, after fork() or forkpty(): applies `env` and runs `argv`.
// Never returns; ends with 127 when the program cannot be run.
[[noreturn]] void exec_program(const std::vector<std::string> &argv,
                               const std::vector<std::string> &env = {});

// Waits for `pid`; returns its exit status or 1000 + the signal that ended it.
int wait_program(pid_t pid);

// Waits at most `seconds` for `pid`, then kills it. Returns its exit
// status, or -1000 when it was killed or died from a signal.
int wait_for(pid_t pid, int seconds);

// Runs `start` with `input` as its standard input and its output and
// errors captured, for at most `seconds` (wait_for's status); without a
// deadline (0) to its end (wait_program's status).
run_result run_program(program_start start, const std::string &input, int seconds = 0);

// Returns true when `name` is a program in one of $PATH's folders.
bool find_on_path(const std::string &name);

#endif
