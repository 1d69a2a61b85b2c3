// The built program started as a file manager starts it, under Xvfb, with
// a real xterm and a real Konsole on PATH: the window opens with the
// banner as its title, the answers are typed into it with xdotool, it
// stays open at the wait until the key, and then closes. Skipped where
// Xvfb, xdotool or the terminal is missing (Debian: xvfb, xdotool, xterm,
// konsole).
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/loot_db.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"
#include "support/trial_env.h"
#include "support/wine_game.h"
#include "support/xvfb.h"

namespace {

using strings = std::vector<std::string>;

const int deadline_seconds = 30;
const char title[] = "Morvanthel 1.11 loot hotfix";

// Returns the full path of `name` in PATH, or "".
std::string find_program(const std::string &name)
{
    const char *path = getenv("PATH");
    std::string rest = path ? path : "";
    while (!rest.empty()) {
        size_t colon = rest.find(':');
        std::string candidate = rest.substr(0, colon) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
    }
    return "";
}

std::string display;
pid_t xvfb = -1;
std::string xvfb_dir;

struct environment : testing::Environment {
    void SetUp() override
    {
        if (find_program("Xvfb").empty() || find_program("xdotool").empty())
            return;
        xvfb_dir = make_temp_dir();
        xvfb = start_xvfb(xvfb_dir + "/xvfb.log", &display);
    }
    void TearDown() override
    {
        if (xvfb > 0) {
            kill(xvfb, SIGTERM);
            wait_program(xvfb);
        }
        if (!xvfb_dir.empty())
            remove_tree(xvfb_dir);
    }
};
const auto *registered = testing::AddGlobalTestEnvironment(new environment);

// Runs xdotool with `args` on the test's display; returns its status.
int xdotool(const strings &args, std::string *out = nullptr)
{
    program_start start;
    start.argv = { "xdotool" };
    start.argv.insert(start.argv.end(), args.begin(), args.end());
    start.env = { "DISPLAY=" + display };
    run_result r = run_program(start, "", 20);
    if (out)
        *out = r.out;
    return r.status;
}

// Returns the id of the mapped window whose title holds the banner, or "".
// A window that has its title but is not mapped yet takes no focus, so the
// keys typed would be lost.
std::string find_window()
{
    std::string out;
    if (xdotool({ "search", "--onlyvisible", "--name", title }, &out) != 0)
        return "";
    return out.substr(0, out.find('\n'));
}

// Returns the pid of the program's run marked with `mark` in its
// environment, or -1.
pid_t find_run(const std::string &mark)
{
    DIR *proc = opendir("/proc");
    pid_t found = -1;
    while (struct dirent *entry = proc ? readdir(proc) : nullptr) {
        std::string environ_text = read_file(std::string("/proc/") + entry->d_name + "/environ");
        if (environ_text.find(mark + '\0') != std::string::npos &&
            real_path(std::string("/proc/") + entry->d_name + "/exe") == real_path(HOTFIX_BINARY)) {
            found = atoi(entry->d_name);
            break;
        }
    }
    if (proc)
        closedir(proc);
    return found;
}

// Returns whether the run `pid`'s terminal comes into the wait's key mode
// within the deadline.
bool wait_for_key_mode(pid_t pid)
{
    for (double end = now_seconds() + deadline_seconds; now_seconds() < end; usleep(50000)) {
        int fd = open(("/proc/" + std::to_string(pid) + "/fd/0").c_str(), O_RDWR | O_NOCTTY);
        if (fd < 0)
            continue;
        struct termios t;
        bool raw = tcgetattr(fd, &t) == 0 && !(t.c_lflag & (ECHO | ICANON));
        close(fd);
        if (raw)
            return true;
    }
    return false;
}

// Types `keys` (xdotool type's text) into window `id`.
void type_into(const std::string &id, const std::string &keys)
{
    EXPECT_EQ(xdotool({ "windowfocus", id }), 0);
    EXPECT_EQ(xdotool({ "type", "--delay", "20", keys }), 0);
}

void run_in(const std::string &terminal, const char *desktop)
{
    if (xvfb <= 0)
        GTEST_SKIP() << "needs Xvfb and xdotool (Debian: xvfb, xdotool)";
    std::string real = find_program(terminal);
    if (real.empty())
        GTEST_SKIP() << "needs " << terminal << " (Debian: " << terminal << ")";

    const struct {
        const char *what;
        bool installed;
        std::string typed;
        bool fixes;
    } cases[] = {
        { "success", true, "y\ny\n", true },
        { "not found", false, "", false },
        { "folder refused", true, "n\n", false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        wine_game game;
        install_one_row_game(game, c.installed);
        temp_dir home;
        std::string bin = home.path + "/bin";
        mkdir(bin.c_str(), 0755);
        ASSERT_EQ(symlink(real.c_str(), (bin + "/" + terminal).c_str()), 0);
        std::string mark = "HOTFIX_REAL_TERMINAL_RUN=" + home.path;

        program_start start;
        start.argv = { HOTFIX_BINARY };
        start.env = { "PATH=" + bin,
                      "DISPLAY=" + display,
                      "WAYLAND_DISPLAY",
                      "HOME=" + home.path,
                      "XDG_CONFIG_HOME",
                      "XDG_DATA_HOME",
                      "XDG_RUNTIME_DIR",
                      "XDG_CURRENT_DESKTOP=" + std::string(desktop),
                      "MORVANTHEL_HOTFIX_WINDOW",
                      "DBUS_SESSION_BUS_ADDRESS",
                      "WINEPREFIX=" + game.prefix.path,
                      mark };
        start.input_file = "/dev/null";
        start.output_file = home.path + "/out";
        start.error_file = home.path + "/out";
        start.new_session = true;
        pid_t pid = start_program(start);

        std::string id;
        for (double end = now_seconds() + deadline_seconds; id.empty() && now_seconds() < end;
             usleep(100000))
            id = find_window();
        ASSERT_FALSE(id.empty()) << read_file(home.path + "/out");
        pid_t run = -1;
        for (double end = now_seconds() + deadline_seconds; run < 0 && now_seconds() < end;
             usleep(50000))
            run = find_run(mark);
        ASSERT_GT(run, 0);

        if (!c.typed.empty())
            type_into(id, c.typed);
        ASSERT_TRUE(wait_for_key_mode(run));
        // The window stays at the wait.
        usleep(500000);
        EXPECT_EQ(find_window(), id);
        EXPECT_EQ(kill(run, 0), 0);

        type_into(id, "k");
        EXPECT_NE(wait_for(pid, deadline_seconds), -1000) << read_file(home.path + "/out");
        for (double end = now_seconds() + deadline_seconds;
             !find_window().empty() && now_seconds() < end;)
            usleep(100000);
        EXPECT_EQ(find_window(), "");
        EXPECT_EQ(read_loot_names(game.db),
                  strings{ c.fixes ? "loot_raeuber_gross" : "loot_raeuber_grosz" });
    }
}

TEST(RealTerminalWindow, Xterm)
{
    run_in("xterm", "Unknown");
}

// The Steam Deck's Desktop Mode: KDE Plasma, whose terminal is Konsole.
TEST(RealTerminalWindow, Konsole)
{
    run_in("konsole", "KDE");
}

}  // namespace
