// Reading a program's terminal with a deadline.
#include "support/terminal_session.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "support/trial_env.h"

// Waits on a terminal by polling against a deadline, for output to appear or for line mode to end.
// Output piles up in s.out, and each search starts again at `from`, so text split over two reads
// is still found.
bool read_until(terminal_session &s, const std::string &text, size_t from, int seconds)
{
    double end = now_seconds() + seconds;
    while (s.out.find(text, from) == std::string::npos) {
        struct pollfd p = { s.fd, POLLIN, 0 };
        // The short poll brings the loop back to the deadline check even when nothing arrives.
        if (now_seconds() > end || poll(&p, 1, 100) < 0)
            return false;
        if (p.revents == 0)
            continue;
        char buf[256];
        ssize_t n = read(s.fd, buf, sizeof buf);
        if (n <= 0)
            return false;
        s.out.append(buf, (size_t)n);
    }
    return true;
}

bool wait_for_key_mode(int fd, int seconds)
{
    for (double end = now_seconds() + seconds; now_seconds() < end; usleep(20000)) {
        struct termios t;
        // Both flags must be off; a terminal with only echo disabled does not count.
        if (tcgetattr(fd, &t) == 0 && !(t.c_lflag & (ECHO | ICANON)))
            return true;
    }
    return false;
}
