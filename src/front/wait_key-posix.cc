// The final wait on POSIX hosts, where there is no PAUSE command: the same
// prompt, then one key press without Enter on a terminal, or one byte of
// piped input. A terminal outlives the tool, so early exits do not wait.
#include "front/wait_key.h"

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <termios.h>
#include <unistd.h>

#include "common/console.h"

namespace {

const char pause_prompt[] = "Press any key to continue . . . ";

// Signals that end the process; the terminal must not be left without echo.
const int restoring_signals[] = { SIGINT, SIGTERM, SIGHUP, SIGQUIT };

struct termios saved_terminal, key_terminal;
struct sigaction stop_handler;

void restore_and_reraise(int sig)
{
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
    signal(sig, SIG_DFL);
    raise(sig);
}

// Ctrl-Z: the shell gets its terminal back while the process is stopped,
// and once it is continued the wait goes on in the key mode again.
void restore_and_stop(int)
{
    int saved_errno = errno;
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
    signal(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    kill(getpid(), SIGTSTP);
    // Here only after SIGCONT. A Ctrl-Z from now on waits until this
    // handler is back in place and has returned.
    sigprocmask(SIG_BLOCK, &stop, nullptr);
    sigaction(SIGTSTP, &stop_handler, nullptr);
    tcsetattr(STDIN_FILENO, TCSANOW, &key_terminal);
    errno = saved_errno;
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

    key_terminal = saved_terminal;
    key_terminal.c_lflag &= ~(tcflag_t)(ICANON | ECHO);
    key_terminal.c_cc[VMIN] = 1;
    key_terminal.c_cc[VTIME] = 0;

    struct sigaction restore = {}, previous[sizeof restoring_signals / sizeof *restoring_signals],
                     previous_stop;
    restore.sa_handler = restore_and_reraise;
    sigemptyset(&restore.sa_mask);
    for (size_t i = 0; i < sizeof restoring_signals / sizeof *restoring_signals; i++)
        sigaction(restoring_signals[i], &restore, &previous[i]);
    stop_handler = {};
    stop_handler.sa_handler = restore_and_stop;
    sigemptyset(&stop_handler.sa_mask);
    sigaction(SIGTSTP, &stop_handler, &previous_stop);

    tcsetattr(STDIN_FILENO, TCSANOW, &key_terminal);

    // A stop and continue interrupts the read without a key.
    unsigned char key;
    while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR)
        ;
    // A key such as an arrow sends several bytes; keep the rest away from
    // the shell that reads the terminal next.
    tcflush(STDIN_FILENO, TCIFLUSH);

    tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
    for (size_t i = 0; i < sizeof restoring_signals / sizeof *restoring_signals; i++)
        sigaction(restoring_signals[i], &previous[i], nullptr);
    sigaction(SIGTSTP, &previous_stop, nullptr);
    print_line("");
}

void wait_before_early_exit(void)
{
}
