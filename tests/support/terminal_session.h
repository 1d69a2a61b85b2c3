// A program on a terminal that the test holds the other end of (a pty's
// master, or the socket a stand-in relays a terminal window over): what
// came from it, read with a deadline, and the terminal's mode.
#ifndef HOTFIX_TESTS_SUPPORT_TERMINAL_SESSION_H
#define HOTFIX_TESTS_SUPPORT_TERMINAL_SESSION_H

#include <sys/types.h>

#include <string>

struct terminal_session {
    int fd = -1;      // the test's end
    pid_t pid = -1;   // the program, when the test started it on a pty
    std::string out;  // everything read from fd so far
};

// Reads from `s` until `text` has appeared in s.out at or after `from`;
// returns false when `seconds` pass first or the other end closed (once
// every process has closed a pty, reads fail).
bool read_until(terminal_session &s, const std::string &text, size_t from = 0, int seconds = 10);

// Returns whether the terminal that `fd` leads to is out of line mode (no
// echo, no ICANON), as the wait for a key sets it, within `seconds`.
bool wait_for_key_mode(int fd, int seconds = 10);

#endif
