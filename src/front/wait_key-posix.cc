// The final wait on POSIX hosts, where there is no PAUSE command: the same
// prompt, then one key press without Enter on a terminal, or one byte of
// piped input. A terminal the player opened outlives the tool, so early
// exits wait only in the window that the tool opened for itself.
// A signal that ends the wait (Ctrl-C, kill, a closed terminal or window)
// gets the terminal's settings back and then ends the process by that
// signal, as a shell shows it: 128 plus its number, 130 for Ctrl-C. A
// signal ignored at the start, as SIGHUP is under nohup, stays ignored: a
// closed terminal then ends the wait as a key does, with the run's status.
#include "front/wait_key.h"

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <termios.h>
#include <unistd.h>

#include "common/console.h"
#include "common/sentences.h"
#include "front/terminal_window.h"

namespace {

// The signals whose default action ends the process, besides the
// real-time ones (SIGRTMIN to SIGRTMAX, known only at run time). The wait
// catches them all, and Ctrl-Z's SIGTSTP, which stops it, so that none
// leaves the terminal without echo.
const int ending_signals[] = { SIGHUP,    SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,
                               SIGBUS,    SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE,
                               SIGALRM,   SIGTERM, SIGSTKFLT, SIGIO,   SIGXCPU, SIGXFSZ,
                               SIGVTALRM, SIGPROF, SIGPWR,    SIGSYS };

// Returns whether the wait catches `sig`.
bool is_terminal_signal(int sig)
{
    if (sig == SIGTSTP || (sig >= SIGRTMIN && sig <= SIGRTMAX))
        return true;
    for (int ending : ending_signals)
        if (sig == ending)
            return true;
    return false;
}

struct termios saved_terminal, key_terminal;

void restore_and_reraise(int sig);
void restore_and_stop(int sig);

// Returns the set of the signals that the wait catches.
sigset_t terminal_signal_set(void)
{
    sigset_t set;
    sigemptyset(&set);
    for (int sig = 1; sig < NSIG; sig++)
        if (is_terminal_signal(sig))
            sigaddset(&set, sig);
    return set;
}

// Returns the action that catches `sig` with every signal that the wait
// catches held back, so that no two handlers interleave their
// changes of the terminal.
struct sigaction catching(int sig)
{
    struct sigaction action = {};
    action.sa_handler = sig == SIGTSTP ? restore_and_stop : restore_and_reraise;
    action.sa_mask = terminal_signal_set();
    return action;
}

// Puts the terminal back and ends the process by `sig`, as the signal
// would have without the wait: the exit status tells which it was.
void restore_and_reraise(int sig)
{
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
    signal(sig, SIG_DFL);
    raise(sig);
}

// Ctrl-Z: the shell gets its terminal back while the process is stopped,
// and once it is continued the wait goes on in the key mode again. The
// wait's end holds SIGTSTP back from before it restores the terminal until
// the old action is back, so this never runs once the wait is over.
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
    struct sigaction again = catching(SIGTSTP);
    sigaction(SIGTSTP, &again, nullptr);
    tcsetattr(STDIN_FILENO, TCSANOW, &key_terminal);
    errno = saved_errno;
}

}  // namespace

void wait_for_key(void)
{
    print_prompt(sentence_pause);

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

    // A signal ignored from the start stays ignored, as whoever started the
    // tool asked: SIGHUP under nohup, SIGINT in a script's background job.
    struct sigaction previous[NSIG];
    bool caught[NSIG] = {};
    for (int sig = 1; sig < NSIG; sig++) {
        if (!is_terminal_signal(sig) || sigaction(sig, nullptr, &previous[sig]) != 0 ||
            previous[sig].sa_handler == SIG_IGN)
            continue;
        struct sigaction action = catching(sig);
        caught[sig] = sigaction(sig, &action, nullptr) == 0;
    }

    tcsetattr(STDIN_FILENO, TCSANOW, &key_terminal);

    // A stop and continue interrupts the read without a key.
    unsigned char key;
    while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR)
        ;

    // From here a signal acts as it would have without the wait, once the
    // terminal is as it was: a Ctrl-Z now stops the process with the
    // terminal restored and leaves it so when the process goes on.
    sigset_t held = terminal_signal_set(), before;
    sigprocmask(SIG_BLOCK, &held, &before);
    // A key such as an arrow sends several bytes; keep the rest away from
    // the shell that reads the terminal next.
    tcflush(STDIN_FILENO, TCIFLUSH);
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
    for (int sig = 1; sig < NSIG; sig++)
        if (caught[sig])
            sigaction(sig, &previous[sig], nullptr);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    print_line("");
}

void wait_before_early_exit(const run_environment *env)
{
    if (in_own_terminal_window(env))
        wait_for_key();
}
