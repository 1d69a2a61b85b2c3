// Linked into a test build of the program, whose link wraps tcsetattr():
// the first call that gives the terminal its echo back after the final
// wait took it away sends the process SIGTSTP at that very point, as a
// Ctrl-Z typed just after the key would. The program's own code is the
// same as in the real build.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

extern "C" int __real_tcsetattr(int fd, int when, const struct termios *mode);

extern "C" int __wrap_tcsetattr(int fd, int when, const struct termios *mode)
{
    // Also called from the program's signal handlers.
    static volatile sig_atomic_t in_key_mode, stopped;
    int rc = __real_tcsetattr(fd, when, mode);
    if (!(mode->c_lflag & ECHO)) {
        in_key_mode = 1;
    } else if (in_key_mode && !stopped) {
        stopped = 1;
        kill(getpid(), SIGTSTP);
    }
    return rc;
}
