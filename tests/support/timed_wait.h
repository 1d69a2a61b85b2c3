// Waiting for a child process with a deadline, for tests whose programs
// (Wine's, say) may hang instead of ending.
#ifndef HOTFIX_TESTS_SUPPORT_TIMED_WAIT_H
#define HOTFIX_TESTS_SUPPORT_TIMED_WAIT_H

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

// What one run of a program gave.
struct run_result {
    int status;  // the exit status, or -1000 when it did not end by itself
    std::string out, err;
};

// Waits at most `seconds` for `pid`, then kills it. Returns its exit
// status, or -1000 when it was killed or died from a signal.
inline int wait_for(pid_t pid, int seconds)
{
    for (int tick = 0; tick < seconds * 20; tick++) {
        int raw = 0;
        if (waitpid(pid, &raw, WNOHANG) == pid)
            return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1000;
        usleep(50000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1000;
}

#endif
