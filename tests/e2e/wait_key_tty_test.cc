// The final wait on a terminal: one key without Enter, no echo, and the
// terminal's settings restored afterwards, also when the wait is interrupted
// or stopped and continued from a shell with job control.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "support/loot_db.h"
#include "support/wine_game.h"
#include "support/trial_env.h"

namespace {

// How long any one thing the program or shell does may take.
const int deadline_seconds = 10;

struct tty_run {
    int master = -1;
    pid_t pid = -1;
    std::string out;
};

// Reads from the terminal until `text` has appeared at or after `from`, or
// the deadline passes.
bool read_until(tty_run &run, const std::string &text, size_t from = 0)
{
    double end = now_seconds() + deadline_seconds;
    while (run.out.find(text, from) == std::string::npos) {
        struct pollfd p = { run.master, POLLIN, 0 };
        if (now_seconds() > end || poll(&p, 1, 100) < 0)
            return false;
        if (p.revents == 0)
            continue;
        // Once every process has closed the terminal, reads fail.
        char buf[256];
        ssize_t n = read(run.master, buf, sizeof buf);
        if (n <= 0)
            return false;
        run.out.append(buf, (size_t)n);
    }
    return true;
}

bool line_mode(int master)
{
    struct termios t;
    return tcgetattr(master, &t) == 0 && (t.c_lflag & ECHO) && (t.c_lflag & ICANON);
}

// Waits until the program has switched the terminal out of line mode.
bool wait_for_raw(int master)
{
    for (double end = now_seconds() + deadline_seconds; now_seconds() < end; usleep(20000)) {
        struct termios t;
        if (tcgetattr(master, &t) == 0 && !(t.c_lflag & (ECHO | ICANON)))
            return true;
    }
    return false;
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

// A game whose database needs the fix, named in the prefix's registry.
void install_game(wine_game &game)
{
    create_loot_db(game.db, { "loot_raeuber_grosz" });
    write_file(game.prefix.path + "/user.reg",
               "WINE REGISTRY Version 2\n\n[Software\\\\VXN\\\\Morvanthel] 1\n"
               "\"target_folder\"=\"C:\\\\Games\\\\Morvanthel\"\n");
}

// Answers both questions and waits until the program waits for its key.
void answer_until_the_wait(tty_run &run, size_t from = 0)
{
    EXPECT_TRUE(read_until(run, "(y/n) ", from));
    EXPECT_EQ(write(run.master, "y\n", 2), 2);
    EXPECT_TRUE(read_until(run, "anyway? (y/n) ", from));
    EXPECT_EQ(write(run.master, "y\n", 2), 2);
    EXPECT_TRUE(read_until(run, "Press any key to continue . . . ", from));
    EXPECT_TRUE(wait_for_raw(run.master));
}

tty_run start_at_the_wait(wine_game &game)
{
    install_game(game);
    tty_run run;
    run.pid = forkpty(&run.master, nullptr, nullptr, nullptr);
    if (run.pid == 0) {
        execl(HOTFIX_BINARY, HOTFIX_BINARY, (char *)nullptr);
        _exit(127);
    }
    answer_until_the_wait(run);
    return run;
}

// Collects what the program prints after the prompt and its exit status.
int finish(tty_run &run, const std::string &last)
{
    read_until(run, last);
    return wait_exit(run.pid);
}

TEST(WaitForKeyOnATerminal, OneKeyWithoutEnterOrEcho)
{
    wine_game game;
    tty_run run = start_at_the_wait(game);
    ASSERT_EQ(write(run.master, "k", 1), 1);
    int status = finish(run, ". . . \r\n");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(line_mode(run.master));
    size_t prompt = run.out.find("All done.\r\nPress any key to continue . . . ");
    ASSERT_NE(prompt, std::string::npos) << run.out;
    EXPECT_EQ(run.out.substr(run.out.rfind(". . . ")), ". . . \r\n");
    EXPECT_EQ(read_loot_names(game.db), std::vector<std::string>{ "loot_raeuber_gross" });
    close(run.master);
}

TEST(WaitForKeyOnATerminal, InterruptRestoresTheTerminal)
{
    wine_game game;
    tty_run run = start_at_the_wait(game);
    ASSERT_EQ(write(run.master, "\x03", 1), 1);  // Ctrl-C
    int status = finish(run, "^C");
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_TRUE(line_mode(run.master));
    close(run.master);
}

// Ctrl-Z at the wait, then fg, in an interactive shell. The shell reads its
// lines without line editing, so the terminal's mode at its prompt is the
// one the program left.
TEST(WaitForKeyOnATerminal, StopAndContinueKeepsWaiting)
{
    wine_game game;
    install_game(game);
    const std::string prompt = "PROMPT> ";
    tty_run shell;
    shell.pid = forkpty(&shell.master, nullptr, nullptr, nullptr);
    if (shell.pid == 0) {
        setenv("PS1", prompt.c_str(), 1);
        setenv("HISTFILE", "/dev/null", 1);
        execlp("bash", "bash", "--norc", "--noprofile", "--noediting", "-i", (char *)nullptr);
        _exit(127);
    }
    ASSERT_TRUE(read_until(shell, prompt)) << shell.out;
    const std::string command = std::string(HOTFIX_BINARY) + "\n";
    ASSERT_EQ(write(shell.master, command.data(), command.size()), (ssize_t)command.size());
    answer_until_the_wait(shell);

    size_t mark = shell.out.size();
    ASSERT_EQ(write(shell.master, "\x1a", 1), 1);  // Ctrl-Z
    EXPECT_TRUE(read_until(shell, "Stopped", mark)) << shell.out.substr(mark);
    EXPECT_TRUE(read_until(shell, prompt, shell.out.find("Stopped", mark))) << shell.out.substr(mark);
    EXPECT_TRUE(line_mode(shell.master)) << "the stopped program left the terminal without echo";

    mark = shell.out.size();
    ASSERT_EQ(write(shell.master, "fg\n", 3), 3);
    EXPECT_TRUE(wait_for_raw(shell.master)) << "the continued program did not take the terminal "
                                               "again: " << shell.out.substr(mark);
    EXPECT_TRUE(read_until(shell, std::string(HOTFIX_BINARY) + "\r\n", mark));
    EXPECT_EQ(shell.out.find(prompt, mark), std::string::npos) << "the program ended without a key";

    ASSERT_EQ(write(shell.master, "k", 1), 1);
    EXPECT_TRUE(read_until(shell, prompt, mark)) << shell.out.substr(mark);
    EXPECT_EQ(shell.out.substr(mark), "fg\r\n" + std::string(HOTFIX_BINARY) + "\r\n\r\n" + prompt);
    EXPECT_TRUE(line_mode(shell.master)) << "the program left the terminal without echo";

    // The shell's quotes keep the echoed command line from matching.
    const char status_line[] = "echo \"st\"\"atus=$?\"\n";
    mark = shell.out.size();
    ASSERT_EQ(write(shell.master, status_line, sizeof status_line - 1), (ssize_t)sizeof status_line - 1);
    EXPECT_TRUE(read_until(shell, "status=0\r\n", mark)) << shell.out.substr(mark);
    EXPECT_EQ(read_loot_names(game.db), std::vector<std::string>{ "loot_raeuber_gross" });

    ASSERT_EQ(write(shell.master, "exit\n", 5), 5);
    int status = wait_exit(shell.pid);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    close(shell.master);
}

}  // namespace
