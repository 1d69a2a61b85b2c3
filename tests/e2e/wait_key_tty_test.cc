// The final wait on a terminal: one key without Enter, no echo, and the
// terminal's settings restored afterwards, also when the wait is interrupted
// or stopped and continued from a shell with job control, even just after
// the key; signals ignored from the start stay ignored.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "support/loot_db.h"
#include "support/process.h"
#include "support/terminal_session.h"
#include "support/tool_run.h"
#include "support/trial_env.h"
#include "support/wine_game.h"

namespace {

// How long any one thing the program or shell does may take.
const int deadline_seconds = 10;

bool line_mode(int master)
{
    struct termios t;
    return tcgetattr(master, &t) == 0 && (t.c_lflag & ECHO) && (t.c_lflag & ICANON);
}

// Waits for `pid` to end, killing it at the deadline; returns its wait
// status, or -1 when it had to be killed.
int wait_exit(pid_t pid)
{
    for (double end = now_seconds() + deadline_seconds; now_seconds() < end; usleep(20000)) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return status;
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

// Answers both questions and waits until the program waits for its key.
void answer_until_the_wait(terminal_session &run, size_t from = 0)
{
    EXPECT_TRUE(read_until(run, "(y/n) ", from));
    EXPECT_EQ(write(run.fd, "y\n", 2), 2);
    EXPECT_TRUE(read_until(run, "anyway? (y/n) ", from));
    EXPECT_EQ(write(run.fd, "y\n", 2), 2);
    EXPECT_TRUE(read_until(run, "Press any key to continue . . . ", from));
    EXPECT_TRUE(wait_for_key_mode(run.fd));
}

// Runs the program on a terminal of its own up to its wait, with `ignored`
// (when not 0) ignored from the start, as nohup does with SIGHUP.
terminal_session start_at_the_wait(wine_game &game, int ignored = 0)
{
    install_one_row_game(game);
    terminal_session run;
    run.pid = forkpty(&run.fd, nullptr, nullptr, nullptr);
    if (run.pid == 0) {
        if (ignored)
            signal(ignored, SIG_IGN);
        exec_program({ HOTFIX_BINARY });
    }
    answer_until_the_wait(run);
    return run;
}

// Collects what the program prints after the prompt and its exit status.
int finish(terminal_session &run, const std::string &last)
{
    read_until(run, last);
    return wait_exit(run.pid);
}

TEST(WaitForKeyOnATerminal, OneKeyWithoutEnterOrEcho)
{
    wine_game game;
    terminal_session run = start_at_the_wait(game);
    ASSERT_EQ(write(run.fd, "k", 1), 1);
    int status = finish(run, ". . . \r\n");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(line_mode(run.fd));
    size_t prompt = run.out.find("All done.\r\nPress any key to continue . . . ");
    ASSERT_NE(prompt, std::string::npos) << run.out;
    EXPECT_EQ(run.out.substr(run.out.rfind(". . . ")), ". . . \r\n");
    EXPECT_EQ(read_loot_names(game.db), std::vector<std::string>{ "loot_raeuber_gross" });
    close(run.fd);
}

TEST(WaitForKeyOnATerminal, InterruptRestoresTheTerminal)
{
    wine_game game;
    terminal_session run = start_at_the_wait(game);
    ASSERT_EQ(write(run.fd, "\x03", 1), 1);  // Ctrl-C
    int status = finish(run, "^C");
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_TRUE(line_mode(run.fd));
    close(run.fd);
}

// Every signal whose default action ends the process ends the wait as it
// would have without it, with the terminal restored.
TEST(WaitForKeyOnATerminal, EndingSignalsRestoreTheTerminal)
{
    const int signals[] = { SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1, SIGUSR2,  SIGALRM,
                            SIGPIPE, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ,  SIGIO,
                            SIGPWR,  SIGSYS,    SIGSEGV, SIGABRT, SIGRTMIN, SIGRTMAX };
    for (int sig : signals) {
        SCOPED_TRACE(strsignal(sig));
        wine_game game;
        terminal_session run = start_at_the_wait(game);
        ASSERT_EQ(kill(run.pid, sig), 0);
        int status = wait_exit(run.pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_TRUE(line_mode(run.fd));
        close(run.fd);
    }
}

// A signal ignored by whoever started the program stays ignored: the wait
// goes on to its key. Under nohup a closed terminal ends it as the end of
// the input does.
TEST(WaitForKeyOnATerminal, IgnoredSignalsStayIgnored)
{
    const struct {
        int sig;
        const char *typed;  // the key that sends it, or none for kill()
    } cases[] = {
        { SIGINT, "\x03" },  // Ctrl-C, as in a script's background job
        { SIGQUIT, "\x1c" },  { SIGTERM, nullptr },
        { SIGHUP, nullptr },  // nohup; the terminal is then closed
        { SIGUSR1, nullptr }, { SIGPIPE, nullptr },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(strsignal(c.sig));
        wine_game game;
        terminal_session run = start_at_the_wait(game, c.sig);
        if (c.typed)
            ASSERT_EQ(write(run.fd, c.typed, 1), 1);
        else
            ASSERT_EQ(kill(run.pid, c.sig), 0);
        int status;
        if (c.sig == SIGHUP) {
            close(run.fd);
            status = wait_exit(run.pid);
        } else {
            ASSERT_EQ(write(run.fd, "k", 1), 1);
            status = finish(run, ". . . \r\n");
            EXPECT_TRUE(line_mode(run.fd));
            close(run.fd);
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
}

// An interactive shell on a terminal, with job control: dash, which reads
// its lines without line editing and never sets the terminal's mode, so the
// mode at its prompt is the one the program left. (Bash puts its own mode
// back after a job it continued with fg, which would hide a fault.)
const std::string prompt = "PROMPT> ";

// Types `line` and a line end into the shell.
void type_line(terminal_session &shell, const std::string &line)
{
    std::string typed = line + "\n";
    EXPECT_EQ(write(shell.fd, typed.data(), typed.size()), (ssize_t)typed.size());
}

// Starts the shell and has it run `command`, the program over `game`, up to
// the program's wait.
terminal_session start_in_a_shell(wine_game &game, const std::string &command)
{
    install_one_row_game(game);
    terminal_session shell;
    shell.pid = forkpty(&shell.fd, nullptr, nullptr, nullptr);
    if (shell.pid == 0) {
        exec_program({ "dash", "-i" }, { "PS1=" + prompt, "ENV" });
    }
    EXPECT_TRUE(read_until(shell, prompt)) << shell.out;
    type_line(shell, command);
    answer_until_the_wait(shell);
    return shell;
}

// Checks that the last command's status was 0, then ends the shell.
void expect_success_and_exit(terminal_session &shell)
{
    // The shell's quotes keep the echoed command line from matching.
    size_t mark = shell.out.size();
    type_line(shell, "echo \"st\"\"atus=$?\"");
    EXPECT_TRUE(read_until(shell, "status=0\r\n", mark)) << shell.out.substr(mark);
    type_line(shell, "exit");
    int status = wait_exit(shell.pid);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    close(shell.fd);
}

// Waits for the shell to report its job stopped and to prompt again.
void expect_stopped(terminal_session &shell, size_t mark)
{
    EXPECT_TRUE(read_until(shell, "Stopped", mark)) << shell.out.substr(mark);
    EXPECT_TRUE(read_until(shell, prompt, shell.out.find("Stopped", mark)))
        << shell.out.substr(mark);
}

// Ctrl-Z at the wait, then fg.
TEST(WaitForKeyOnATerminal, StopAndContinueKeepsWaiting)
{
    wine_game game;
    terminal_session shell = start_in_a_shell(game, HOTFIX_BINARY);

    size_t mark = shell.out.size();
    ASSERT_EQ(write(shell.fd, "\x1a", 1), 1);  // Ctrl-Z
    expect_stopped(shell, mark);
    EXPECT_TRUE(line_mode(shell.fd)) << "the stopped program left the terminal without echo";

    mark = shell.out.size();
    type_line(shell, "fg");
    EXPECT_TRUE(wait_for_key_mode(shell.fd)) << "the continued program did not take the terminal "
                                                "again: "
                                             << shell.out.substr(mark);
    EXPECT_TRUE(read_until(shell, std::string(HOTFIX_BINARY) + "\r\n", mark));
    EXPECT_EQ(shell.out.find(prompt, mark), std::string::npos) << "the program ended without a key";

    ASSERT_EQ(write(shell.fd, "k", 1), 1);
    EXPECT_TRUE(read_until(shell, prompt, mark)) << shell.out.substr(mark);
    EXPECT_EQ(shell.out.substr(mark), "fg\r\n" + std::string(HOTFIX_BINARY) + "\r\n\r\n" + prompt);
    EXPECT_TRUE(line_mode(shell.fd)) << "the program left the terminal without echo";
    EXPECT_EQ(read_loot_names(game.db), std::vector<std::string>{ "loot_raeuber_gross" });
    expect_success_and_exit(shell);
}

// An arrow key at the wait sends ESC [ A at once: the wait takes it whole,
// and the shell that reads the terminal next gets none of it.
TEST(WaitForKeyOnATerminal, TheRestOfAnArrowKeyIsNotLeftForTheShell)
{
    wine_game game;
    terminal_session shell = start_in_a_shell(game, HOTFIX_BINARY);

    size_t mark = shell.out.size();
    ASSERT_EQ(write(shell.fd, "\x1b[A", 3), 3);
    EXPECT_TRUE(read_until(shell, prompt, mark)) << shell.out.substr(mark);
    EXPECT_EQ(shell.out.substr(mark), "\r\n" + prompt);
    EXPECT_TRUE(line_mode(shell.fd));
    // Left over, "[A" would start the next command line.
    expect_success_and_exit(shell);
}

// A Ctrl-Z just as the wait has put the terminal back after the key, sent
// at that point by a test build of the program: it stops with the terminal
// restored, and once continued ends without taking the terminal again.
TEST(WaitForKeyOnATerminal, StopJustAfterTheKeyLeavesTheTerminalRestored)
{
    wine_game game;
    terminal_session shell = start_in_a_shell(game, STOP_AT_RESTORE_BINARY);

    size_t mark = shell.out.size();
    ASSERT_EQ(write(shell.fd, "k", 1), 1);
    expect_stopped(shell, mark);
    EXPECT_TRUE(line_mode(shell.fd));

    mark = shell.out.size();
    type_line(shell, "fg");
    EXPECT_TRUE(read_until(shell, prompt, mark)) << shell.out.substr(mark);
    EXPECT_EQ(shell.out.substr(mark),
              "fg\r\n" + std::string(STOP_AT_RESTORE_BINARY) + "\r\n\r\n" + prompt);
    EXPECT_TRUE(line_mode(shell.fd)) << "the continued program left the terminal without echo";
    expect_success_and_exit(shell);
}

// Ctrl-Z ignored by the shell's `trap '' TSTP` and so by the program: the
// wait neither stops nor ends.
TEST(WaitForKeyOnATerminal, IgnoredStopStaysIgnored)
{
    wine_game game;
    terminal_session shell = start_in_a_shell(game, std::string("trap '' TSTP; ") + HOTFIX_BINARY);

    size_t mark = shell.out.size();
    ASSERT_EQ(write(shell.fd,
                    "\x1a"
                    "k",
                    2),
              2);  // Ctrl-Z, then a key
    EXPECT_TRUE(read_until(shell, prompt, mark)) << shell.out.substr(mark);
    EXPECT_EQ(shell.out.substr(mark), "\r\n" + prompt);
    EXPECT_TRUE(line_mode(shell.fd));
    expect_success_and_exit(shell);
}

}  // namespace
