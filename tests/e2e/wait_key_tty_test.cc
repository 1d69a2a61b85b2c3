// The final wait on a terminal: one key without Enter, no echo, and the
// terminal's settings restored afterwards, also when the wait is interrupted.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "support/loot_db.h"
#include "support/wine_game.h"

namespace {

struct tty_run {
    int master = -1;
    pid_t pid = -1;
    std::string out;
};

// Reads from the terminal until `text` has appeared or a few seconds pass.
bool read_until(tty_run &run, const std::string &text)
{
    for (int waited = 0; run.out.find(text) == std::string::npos; waited++) {
        struct pollfd p = { run.master, POLLIN, 0 };
        if (waited > 100 || poll(&p, 1, 100) < 0)
            return false;
        char buf[256];
        ssize_t n = (p.revents & POLLIN) ? read(run.master, buf, sizeof buf) : 0;
        if (n > 0)
            run.out.append(buf, (size_t)n);
    }
    return true;
}

// Waits until the program has switched the terminal out of line mode.
bool wait_for_raw(int master)
{
    for (int i = 0; i < 100; i++) {
        struct termios t;
        if (tcgetattr(master, &t) == 0 && !(t.c_lflag & (ECHO | ICANON)))
            return true;
        usleep(20000);
    }
    return false;
}

bool line_mode(int master)
{
    struct termios t;
    return tcgetattr(master, &t) == 0 && (t.c_lflag & ECHO) && (t.c_lflag & ICANON);
}

tty_run start_at_the_wait(wine_game &game)
{
    create_loot_db(game.db, { "loot_raeuber_grosz" });
    write_file(game.prefix.path + "/user.reg",
               "WINE REGISTRY Version 2\n\n[Software\\\\VXN\\\\Morvanthel] 1\n"
               "\"target_folder\"=\"C:\\\\Games\\\\Morvanthel\"\n");
    tty_run run;
    run.pid = forkpty(&run.master, nullptr, nullptr, nullptr);
    if (run.pid == 0) {
        execl(HOTFIX_BINARY, HOTFIX_BINARY, (char *)nullptr);
        _exit(127);
    }
    EXPECT_TRUE(read_until(run, "(y/n) "));
    EXPECT_EQ(write(run.master, "y\n", 2), 2);
    EXPECT_TRUE(read_until(run, "anyway? (y/n) "));
    EXPECT_EQ(write(run.master, "y\n", 2), 2);
    EXPECT_TRUE(read_until(run, "Press any key to continue . . . "));
    EXPECT_TRUE(wait_for_raw(run.master));
    return run;
}

// Collects what the program prints after the prompt and its exit status.
int finish(tty_run &run, const std::string &last)
{
    read_until(run, last);
    int status = 0;
    waitpid(run.pid, &status, 0);
    return status;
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

}  // namespace
