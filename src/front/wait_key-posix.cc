// The final wait on POSIX hosts, where there is no PAUSE command: the same
// prompt, then one key press without Enter on a terminal, or one byte of
// piped input. A terminal outlives the tool, so early exits do not wait.
#include "front/wait_key.h"

#include <signal.h>
#include <stdio.h>
#include <termios.h>
#include <unistd.h>

#include "common/console.h"

namespace {

const char pause_prompt[] = "Press any key to continue . . . ";

// Signals after which the terminal must not be left without echo.
const int restoring_signals[] = { SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP };

struct termios saved_terminal;

void restore_and_reraise(int sig)
{
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
    signal(sig, SIG_DFL);
    raise(sig);
}

}  // namespace

void wait_for_key(void)
{
    print_text(pause_prompt);

    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_terminal) != 0) {
        // Read through stdio, which may already hold piped bytes.
        (void)getc(stdin);
        print_line("");
        return;
    }

    struct sigaction restore = {}, previous[sizeof restoring_signals / sizeof *restoring_signals];
    restore.sa_handler = restore_and_reraise;
    sigemptyset(&restore.sa_mask);
    for (size_t i = 0; i < sizeof restoring_signals / sizeof *restoring_signals; i++)
        sigaction(restoring_signals[i], &restore, &previous[i]);

    struct termios raw = saved_terminal;
    raw.c_lflag &= ~(tcflag_t)(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);

    unsigned char key;
    (void)read(STDIN_FILENO, &key, 1);
    // A key such as an arrow sends several bytes; keep the rest away from
    // the shell that reads the terminal next.
    tcflush(STDIN_FILENO, TCIFLUSH);

    tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
    for (size_t i = 0; i < sizeof restoring_signals / sizeof *restoring_signals; i++)
        sigaction(restoring_signals[i], &previous[i], nullptr);
    print_line("");
}

void wait_before_early_exit(void)
{
}
