// The built program started as a file manager starts it: no controlling
// terminal, nothing on standard input, a graphical session. It must hand
// its dialogue over to a terminal program found on PATH: here stand-ins
// (e2e/terminal_stand_in.cc) that log their arguments and run the command
// on a pty, which the test answers on. And the guards: answers on standard
// input, a terminal of its own, a terminal program that gives no terminal,
// and no terminal program at all.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "support/loot_db.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/terminal_session.h"
#include "support/tool_run.h"
#include "support/trial_env.h"
#include "support/wine_game.h"

namespace {

using strings = std::vector<std::string>;

const int deadline_seconds = 10;

// Whether the program under test is built with AddressSanitizer.
#if defined(__SANITIZE_ADDRESS__)
const bool sanitized = true;
#else
const bool sanitized = false;
#endif
const std::string title = "Morvanthel 1.11 loot hotfix";
const std::string pause_prompt = "Press any key to continue . . . ";
const std::string no_terminal =
    "No terminal program was found to show the Morvanthel 1.11 loot hotfix in: "
    "open a terminal in its folder and run ./morvanthel-hotfix there.";

// Reads what is left until the other end closes.
void read_to_end(terminal_session &s)
{
    read_until(s, std::string("\x01never"));
}

void type(terminal_session &s, const std::string &keys)
{
    EXPECT_EQ(write(s.fd, keys.data(), keys.size()), (ssize_t)keys.size());
}

// One way through the dialogue: what the game's prefix holds, what is
// typed at each question, and how it ends.
struct path_case {
    const char *what;
    bool installed;   // the registry names the game
    strings answers;  // one per question asked
    bool early;       // ends before the update: waits only in its own window
    int status;
    bool fixes;
};
const path_case paths[] = {
    { "success", true, { "y\n", "y\n" }, false, 0, true },
    { "not found", false, {}, true, 255, false },
    { "folder refused", true, { "n\n" }, true, 255, false },
    { "backup refused", true, { "y\n", "n\n" }, true, 255, false },
};

// Answers the questions of `c` as they come; then, when `waits`, the key
// once `key_mode` says the wait has taken the terminal; then reads to the
// end.
void answer(terminal_session &s, const path_case &c, bool waits,
            const std::function<bool()> &key_mode)
{
    size_t from = 0;
    for (const std::string &typed : c.answers) {
        ASSERT_TRUE(read_until(s, "(y/n) ", from)) << s.out;
        from = s.out.find("(y/n) ", from) + 6;
        type(s, typed);
    }
    if (waits) {
        ASSERT_TRUE(read_until(s, pause_prompt, from)) << s.out;
        EXPECT_TRUE(key_mode());
        type(s, "k");
    }
    read_to_end(s);
}

// Runs `c` on a pty of the test's own, as a player's terminal runs it
// today; returns the transcript.
std::string transcript_on_a_pty(const wine_game &game, const path_case &c)
{
    terminal_session s;
    s.pid = forkpty(&s.fd, nullptr, nullptr, nullptr);
    if (s.pid == 0)
        exec_program({ HOTFIX_BINARY }, { "WINEPREFIX=" + game.prefix.path });
    answer(s, c, !c.early, [&] { return wait_for_key_mode(s.fd); });
    close(s.fd);
    waitpid(s.pid, nullptr, 0);
    return s.out;
}

// The folder of stand-ins, the log they write and the socket the window
// is relayed to.
struct desktop {
    temp_dir dir;
    std::string bin = dir.path + "/bin";
    std::string log = dir.path + "/log";
    std::string socket_path = dir.path + "/window";
    std::string output = dir.path + "/out";
    int listener = -1;

    desktop()
    {
        mkdir(bin.c_str(), 0755);
        listener = socket(AF_UNIX, SOCK_STREAM, 0);
        struct sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
        EXPECT_EQ(bind(listener, (struct sockaddr *)&address, sizeof address), 0);
        EXPECT_EQ(listen(listener, 4), 0);
        write_file(log, "");
        write_file(output, "");
    }
    ~desktop()
    {
        close(listener);
    }

    // Puts the stand-in on PATH as `name`.
    void add(const std::string &name)
    {
        EXPECT_EQ(symlink(STAND_IN_BINARY, (bin + "/" + name).c_str()), 0) << name;
    }

    // Starts the program over `game` as a file manager does: in a session
    // of its own, with `input` as its standard input and `env` added to
    // the environment of a graphical session.
    pid_t start(const wine_game &game, const strings &env = {}, int input_fd = -1,
                const std::string &program = HOTFIX_BINARY)
    {
        program_start start;
        start.argv = { program };
        start.env = { "PATH=" + bin,
                      "DISPLAY=:hotfix-test",
                      "WAYLAND_DISPLAY",
                      "XDG_CURRENT_DESKTOP",
                      "MORVANTHEL_HOTFIX_WINDOW",
                      "STAND_IN_LOG=" + log,
                      "STAND_IN_SOCKET=" + socket_path,
                      "STAND_IN_MODE",
                      "WINEPREFIX=" + game.prefix.path };
        start.env.insert(start.env.end(), env.begin(), env.end());
        if (input_fd >= 0)
            start.input_fd = input_fd;
        else
            start.input_file = "/dev/null";
        start.output_file = output;
        start.error_file = output;
        start.new_session = true;
        return start_program(start);
    }

    // Returns whether the pty of the stand-in's window is in the wait's
    // key mode within the deadline.
    bool key_mode() const
    {
        std::string text = read_file(log);
        size_t at = text.rfind("\npty ");
        if (at == std::string::npos)
            return false;
        std::string name = text.substr(at + 5, text.find('\n', at + 1) - at - 5);
        int fd = open(name.c_str(), O_RDWR | O_NOCTTY);
        bool raw = fd >= 0 && wait_for_key_mode(fd);
        if (fd >= 0)
            close(fd);
        return raw;
    }

    // Returns the lines of the log that start with `kind` ("fd ", "env "),
    // without it.
    strings logged(const std::string &kind) const
    {
        strings found;
        std::string text = read_file(log);
        for (size_t at = 0; at < text.size();) {
            size_t end = text.find('\n', at);
            if (text.compare(at, kind.size(), kind) == 0)
                found.push_back(text.substr(at + kind.size(), end - at - kind.size()));
            at = end + 1;
        }
        return found;
    }

    // Returns the status that the run in the stand-in's window ended
    // with, once the stand-in has logged it, or -1 at the deadline.
    int run_status() const
    {
        for (double end = now_seconds() + deadline_seconds; now_seconds() < end; usleep(20000)) {
            strings status = logged("status ");
            if (!status.empty())
                return atoi(status.back().c_str());
        }
        return -1;
    }

    // Waits for a stand-in to connect its window; returns it, or -1.
    int accept_window(int seconds = deadline_seconds)
    {
        struct pollfd p = { listener, POLLIN, 0 };
        if (poll(&p, 1, seconds * 1000) != 1)
            return -1;
        return accept(listener, nullptr, nullptr);
    }

    // The argument lists of the stand-ins started, in order.
    std::vector<strings> starts() const
    {
        std::vector<strings> all;
        strings current;
        std::string text = read_file(log);
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            std::string line = text.substr(at, end - at);
            at = end + 1;
            if (line.rfind("status ", 0) == 0 || line.rfind("pty ", 0) == 0 ||
                line.rfind("fd ", 0) == 0 || line.rfind("env ", 0) == 0)
                continue;
            if (line.empty()) {
                all.push_back(current);
                current.clear();
            } else {
                current.push_back(line);
            }
        }
        return all;
    }
};

// Each terminal program of the table: the window opens in it, with its own
// form of arguments, and the dialogue runs there as on a terminal.
TEST(TerminalWindow, EachTerminalProgramRunsTheDialogue)
{
    const std::string own = HOTFIX_BINARY;
    const struct {
        const char *desktop;  // XDG_CURRENT_DESKTOP, or null
        strings installed;    // stand-ins on PATH
        strings argv;         // what the chosen one is started with
    } cases[] = {
        { "KDE",
          { "konsole", "xterm" },
          { "konsole", "--separate", "-p", "tabtitle=" + title, "-e", own } },
        { "GNOME",
          { "gnome-terminal", "xterm" },
          { "gnome-terminal", "--title=" + title, "--", own } },
        { "ubuntu:GNOME", { "ptyxis", "xterm" }, { "ptyxis", "--", own } },
        { "GNOME", { "kgx", "konsole" }, { "kgx", "--", own } },
        { "XFCE",
          { "xfce4-terminal", "xterm" },
          { "xfce4-terminal", "--title=" + title, "-x", own } },
        { "MATE",
          { "mate-terminal", "xterm" },
          { "mate-terminal", "--title=" + title, "-x", own } },
        { "LXQt", { "qterminal", "xterm" }, { "qterminal", "-e", own } },
        { "LXDE",
          { "lxterminal", "xterm" },
          { "lxterminal", "--title=" + title, "-e", "'" + own + "'" } },
        { "X-Cinnamon",
          { "gnome-terminal", "xterm" },
          { "gnome-terminal", "--title=" + title, "--", own } },
        // The generic launchers before the rest, xdg-terminal-exec first.
        { nullptr,
          { "xdg-terminal-exec", "x-terminal-emulator", "xterm" },
          { "xdg-terminal-exec", own } },
        { "KDE",
          { "x-terminal-emulator", "xterm" },
          { "x-terminal-emulator", "-T", title, "-e", own } },
        // Then the table's order.
        { nullptr, { "alacritty", "xterm" }, { "alacritty", "--title", title, "-e", own } },
        { nullptr, { "kitty", "xterm" }, { "kitty", "--title", title, own } },
        { nullptr, { "foot", "xterm" }, { "foot", "--title=" + title, own } },
        { nullptr, { "wezterm", "xterm" }, { "wezterm", "start", "--", own } },
        { nullptr, { "tilix", "xterm" }, { "tilix", "--title=" + title, "-e", "'" + own + "'" } },
        { nullptr, { "terminator", "xterm" }, { "terminator", "--title=" + title, "-x", own } },
        { "Unknown", { "xterm" }, { "xterm", "-T", title, "-e", own } },
        // A desktop's own terminal that is missing: the others in order.
        { "KDE", { "gnome-terminal" }, { "gnome-terminal", "--title=" + title, "--", own } },
    };
    const path_case &success = paths[0];
    for (const auto &c : cases) {
        SCOPED_TRACE(c.argv[0] + " on " + (c.desktop ? c.desktop : "no desktop"));
        wine_game game;
        install_one_row_game(game);
        desktop d;
        for (const std::string &name : c.installed)
            d.add(name);
        strings env;
        if (c.desktop)
            env.push_back(std::string("XDG_CURRENT_DESKTOP=") + c.desktop);
        pid_t pid = d.start(game, env);
        terminal_session window;
        window.fd = d.accept_window();
        ASSERT_GE(window.fd, 0) << read_file(d.output);
        answer(window, success, true, [&] { return d.key_mode(); });
        EXPECT_EQ(wait_for(pid, deadline_seconds), 0);
        close(window.fd);
        EXPECT_EQ(d.starts(), std::vector<strings>{ c.argv });
        EXPECT_EQ(read_loot_names(game.db), strings{ "loot_raeuber_gross" });
        EXPECT_EQ(read_file(d.output), "");
    }
}

// The program in a folder whose name has blanks and quotes: each terminal
// gets its path whole, in the form it takes; QTerminal, which would split
// it at the blanks, is passed over.
TEST(TerminalWindow, APathWithBlanksAndQuotesReachesTheWindowWhole)
{
    temp_dir place;
    std::string folder = place.path + "/Morvanthel hotfix 'x' \"y\"";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    std::string own = folder + "/morvanthel-hotfix";
    ASSERT_TRUE(write_file(own, read_file(HOTFIX_BINARY)));
    ASSERT_EQ(chmod(own.c_str(), 0755), 0);
    std::string quoted =
        "'" + place.path + "/Morvanthel hotfix '\\''x'\\'' \"y\"/morvanthel-hotfix'";
    const struct {
        const char *desktop;
        strings installed;
        strings argv;
    } cases[] = {
        { "LXQt", { "qterminal", "xterm" }, { "xterm", "-T", title, "-e", own } },
        { "LXDE", { "lxterminal" }, { "lxterminal", "--title=" + title, "-e", quoted } },
        { "KDE", { "konsole" }, { "konsole", "--separate", "-p", "tabtitle=" + title, "-e", own } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.argv[0]);
        wine_game game;
        install_one_row_game(game);
        desktop d;
        for (const std::string &name : c.installed)
            d.add(name);
        pid_t pid = d.start(game, { std::string("XDG_CURRENT_DESKTOP=") + c.desktop }, -1, own);
        terminal_session window;
        window.fd = d.accept_window();
        ASSERT_GE(window.fd, 0) << read_file(d.output);
        answer(window, paths[0], true, [&] { return d.key_mode(); });
        EXPECT_EQ(wait_for(pid, deadline_seconds), 0);
        close(window.fd);
        EXPECT_EQ(d.starts(), std::vector<strings>{ c.argv });
        EXPECT_EQ(read_loot_names(game.db), strings{ "loot_raeuber_gross" });
    }
}

// Runs the program, copied to `own`, over a one-row game as a file manager
// does on desktop `d` with `env`, answers in the window that opens and
// returns the argument lists of the terminals started.
std::vector<strings> run_in_window(desktop &d, const std::string &own, const strings &env)
{
    wine_game game;
    install_one_row_game(game);
    pid_t pid = d.start(game, env, -1, own);
    terminal_session window;
    window.fd = d.accept_window();
    EXPECT_GE(window.fd, 0) << read_file(d.output);
    if (window.fd < 0) {
        wait_for(pid, deadline_seconds);
        return d.starts();
    }
    answer(window, paths[0], true, [&] { return d.key_mode(); });
    EXPECT_EQ(wait_for(pid, deadline_seconds), 0);
    close(window.fd);
    EXPECT_EQ(read_loot_names(game.db), strings{ "loot_raeuber_gross" });
    return d.starts();
}

// Returns the program copied into a new folder `name` below `place`.
std::string copy_program(const temp_dir &place, const std::string &name)
{
    std::string folder = place.path + "/" + name;
    EXPECT_EQ(mkdir(folder.c_str(), 0755), 0) << name;
    std::string own = folder + "/morvanthel-hotfix";
    EXPECT_TRUE(write_file(own, read_file(HOTFIX_BINARY)));
    EXPECT_EQ(chmod(own.c_str(), 0755), 0);
    return own;
}

// Debian's x-terminal-emulator: a link to /etc/alternatives, a link to the
// terminal or to its wrapper (which takes -T and -e and hands the terminal
// one -e word that it splits). The terminal at the chain's end runs in its
// own form, the wrapper's terminal beside it instead of the wrapper, also
// from a folder whose name has blanks and a quote.
TEST(TerminalWindow, TheAlternativeRunsTheRealTerminalInItsOwnForm)
{
    temp_dir place;
    const std::string plain = copy_program(place, "plain");
    const std::string odd = copy_program(place, "Morvanthel hotfix 'x'");
    const std::string quoted =
        "'" + place.path + "/Morvanthel hotfix '\\''x'\\''/morvanthel-hotfix'";
    const struct {
        const char *target;   // the file the alternative names
        const char *wrapped;  // the terminal beside a wrapper, or null
        const std::string &own;
        strings argv;
    } cases[] = {
        // QTerminal has no -T.
        { "qterminal", nullptr, plain, { "qterminal", "-e", plain } },
        { "qterminal", nullptr, odd, { "xterm", "-T", title, "-e", odd } },
        { "xfce4-terminal.wrapper",
          "xfce4-terminal",
          odd,
          { "xfce4-terminal", "--title=" + title, "-x", odd } },
        { "mate-terminal.wrapper",
          "mate-terminal",
          odd,
          { "mate-terminal", "--title=" + title, "-x", odd } },
        { "tilix.wrapper", "tilix", odd, { "tilix", "--title=" + title, "-e", quoted } },
        { "gnome-terminal.wrapper",
          "gnome-terminal",
          odd,
          { "gnome-terminal", "--title=" + title, "--", odd } },
        // A terminal the table does not know takes Debian's -T and -e.
        { "sakura", nullptr, odd, { "x-terminal-emulator", "-T", title, "-e", odd } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.target) + " for " + c.own);
        desktop d;
        d.add("xterm");
        std::string alternatives = d.dir.path + "/etc alternatives";
        std::string real = d.dir.path + "/usr 'bin'";
        ASSERT_EQ(mkdir(alternatives.c_str(), 0755), 0);
        ASSERT_EQ(mkdir(real.c_str(), 0755), 0);
        std::string target = real + "/" + c.target;
        if (c.wrapped) {
            // Run instead of the terminal, the wrapper would fail.
            ASSERT_TRUE(write_file(target, "#!/bin/sh\nexit 1\n"));
            ASSERT_EQ(chmod(target.c_str(), 0755), 0);
            std::string terminal = real + "/" + c.wrapped;
            ASSERT_TRUE(write_file(terminal, read_file(STAND_IN_BINARY)));
            ASSERT_EQ(chmod(terminal.c_str(), 0755), 0);
        } else {
            ASSERT_TRUE(write_file(target, read_file(STAND_IN_BINARY)));
            ASSERT_EQ(chmod(target.c_str(), 0755), 0);
        }
        ASSERT_EQ(symlink(target.c_str(), (alternatives + "/x-terminal-emulator").c_str()), 0);
        ASSERT_EQ(symlink((alternatives + "/x-terminal-emulator").c_str(),
                          (d.bin + "/x-terminal-emulator").c_str()),
                  0);
        EXPECT_EQ(run_in_window(d, c.own, { "XDG_CURRENT_DESKTOP=sway" }),
                  std::vector<strings>{ c.argv });
    }
}

// A terminal that would split, parse or decode the program's path is
// passed over for the next: QTerminal for blanks, CR, LF, VT, FF, quotes
// and backslashes; Konsole, QTerminal and Tilix for a path that is not
// UTF-8, which xterm, xfce4-terminal and LXTerminal take as it is.
TEST(TerminalWindow, TerminalsThatWouldMangleThePathArePassedOver)
{
    const struct {
        const char *folder;
        const char *desktop;
        strings installed;
        const char *chosen;
    } cases[] = {
        { "it's", "LXQt", { "qterminal", "xterm" }, "xterm" },
        { "a b", "LXQt", { "qterminal", "xterm" }, "xterm" },
        { "a\tb", "LXQt", { "qterminal", "xterm" }, "xterm" },
        { "a\rb", "LXQt", { "qterminal", "xterm" }, "xterm" },
        { "a\nb", "LXQt", { "qterminal", "xterm" }, "xterm" },
        { "a\vb", "LXQt", { "qterminal", "xterm" }, "xterm" },
        { "a\fb", "LXQt", { "qterminal", "xterm" }, "xterm" },
        { "a\"b", "LXQt", { "qterminal", "xterm" }, "xterm" },
        { "a\\b", "LXQt", { "qterminal", "xterm" }, "xterm" },
        { "Spiel-fr\xfc", "LXQt", { "qterminal", "xterm" }, "xterm" },
        { "Spiel-fr\xfc", "KDE", { "konsole", "xterm" }, "xterm" },
        { "Spiel-fr\xfc", "Unknown", { "tilix", "xterm" }, "xterm" },
        { "Spiel-fr\xfc", "XFCE", { "xfce4-terminal" }, "xfce4-terminal" },
        { "Spiel-fr\xfc", "LXDE", { "lxterminal" }, "lxterminal" },
        // Text beyond ASCII that is UTF-8 is no reason.
        { "Spiel-fr\xc3\xbc", "KDE", { "konsole", "xterm" }, "konsole" },
        { "Spiel-fr\xc3\xbc", "LXQt", { "qterminal", "xterm" }, "qterminal" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.folder)) + " on " + c.desktop);
        temp_dir place;
        std::string own = copy_program(place, c.folder);
        desktop d;
        for (const std::string &name : c.installed)
            d.add(name);
        std::vector<strings> starts =
            run_in_window(d, own, { std::string("XDG_CURRENT_DESKTOP=") + c.desktop });
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0][0], c.chosen);
    }
}

// A terminal program in a relative folder of PATH is not run: that folder
// would be looked up from wherever the file manager started the program.
TEST(TerminalWindow, ARelativeFolderOfPathIsPassedOver)
{
    wine_game game;
    install_one_row_game(game);
    desktop d;
    d.add("xterm");
    ASSERT_EQ(mkdir((d.dir.path + "/rel").c_str(), 0755), 0);
    ASSERT_EQ(symlink(STAND_IN_BINARY, (d.dir.path + "/rel/konsole").c_str()), 0);
    program_start start;
    start.argv = { HOTFIX_BINARY };
    start.env = { "PATH=rel:" + d.bin,
                  "DISPLAY=:hotfix-test",
                  "XDG_CURRENT_DESKTOP=KDE",
                  "MORVANTHEL_HOTFIX_WINDOW",
                  "STAND_IN_MODE",
                  "STAND_IN_LOG=" + d.log,
                  "STAND_IN_SOCKET=" + d.socket_path,
                  "WINEPREFIX=" + game.prefix.path };
    start.input_file = "/dev/null";
    start.output_file = d.output;
    start.new_session = true;
    start.working_dir = d.dir.path;
    pid_t pid = start_program(start);
    terminal_session window;
    window.fd = d.accept_window();
    ASSERT_GE(window.fd, 0) << read_file(d.output);
    answer(window, paths[0], true, [&] { return d.key_mode(); });
    EXPECT_EQ(wait_for(pid, deadline_seconds), 0);
    close(window.fd);
    ASSERT_EQ(d.starts().size(), 1u);
    EXPECT_EQ(d.starts()[0][0], "xterm");
}

// The terminal runs as a child: one that ends before the run in its
// window has said it started is passed over for the next, and after the
// last the player is told. GNOME Terminal's launcher ends at once by
// design while its server opens the window: its end is no failure, and
// the run's word is waited for. A terminal that runs on without a word is
// taken as shown once the wait's bound has passed. The channel the run
// answers on is held by no terminal.
TEST(TerminalWindow, ATerminalThatEndsBeforeTheRunStartsIsPassedOver)
{
    const struct {
        const char *what;
        const char *desktop;
        strings installed;
        strings modes;   // STAND_IN_MODE_<name>=<mode>
        strings chosen;  // the terminals started, in order
        bool shown;      // a window shows the dialogue
        int status;      // of the program the file manager started
    } cases[] = {
        { "Konsole fails",
          "KDE",
          { "konsole", "xterm" },
          { "STAND_IN_MODE_konsole=fail" },
          { "konsole", "xterm" },
          true,
          0 },
        { "Konsole ends at once",
          "KDE",
          { "konsole", "xterm" },
          { "STAND_IN_MODE_konsole=exit" },
          { "konsole", "xterm" },
          true,
          0 },
        { "GNOME Terminal's launcher ends, its server shows the window",
          "GNOME",
          { "gnome-terminal", "xterm" },
          { "STAND_IN_MODE_gnome-terminal=detach" },
          { "gnome-terminal" },
          true,
          0 },
        { "GNOME Terminal's launcher ends and no window comes",
          "GNOME",
          { "gnome-terminal", "xterm" },
          { "STAND_IN_MODE_gnome-terminal=exit" },
          { "gnome-terminal", "xterm" },
          true,
          0 },
        { "GNOME Terminal's launcher fails",
          "GNOME",
          { "gnome-terminal", "xterm" },
          { "STAND_IN_MODE_gnome-terminal=fail" },
          { "gnome-terminal", "xterm" },
          true,
          0 },
        { "Konsole runs on without the run",
          "KDE",
          { "konsole", "xterm" },
          { "STAND_IN_MODE_konsole=hang" },
          { "konsole" },
          false,
          0 },
        { "every terminal fails",
          "KDE",
          { "konsole", "xterm" },
          { "STAND_IN_MODE_konsole=fail", "STAND_IN_MODE_xterm=exit" },
          { "konsole", "xterm" },
          false,
          255 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        wine_game game;
        install_one_row_game(game);
        desktop d;
        for (const std::string &name : c.installed)
            d.add(name);
        strings env = c.modes;
        env.push_back(std::string("XDG_CURRENT_DESKTOP=") + c.desktop);
        pid_t pid = d.start(game, env);
        if (c.shown) {
            terminal_session window;
            window.fd = d.accept_window(2 * deadline_seconds);
            ASSERT_GE(window.fd, 0) << read_file(d.output);
            answer(window, paths[0], true, [&] { return d.key_mode(); });
            close(window.fd);
        }
        EXPECT_EQ(wait_for(pid, 2 * deadline_seconds), c.status);
        std::vector<strings> starts = d.starts();
        strings names;
        for (const strings &argv : starts)
            names.push_back(argv[0]);
        EXPECT_EQ(names, c.chosen);
        for (const std::string &fd : d.logged("fd "))
            EXPECT_EQ(fd.find("morvanthel-hotfix-"), std::string::npos) << fd;
        std::string out = read_file(d.output);
        if (c.status == 255) {
            EXPECT_EQ(out, no_terminal + "\n");
        }
        EXPECT_EQ(read_loot_names(game.db),
                  strings{ c.shown ? "loot_raeuber_gross" : "loot_raeuber_grosz" });
        kill(-pid, SIGKILL);  // a terminal left running
    }
}

// With /proc not mounted the program cannot name its own file for the
// window to run: it says so, through the desktop too, and not that no
// terminal program was found. /proc is hidden in a mount namespace of the
// run's own, which needs root.
TEST(TerminalWindow, WithoutProcTheReasonIsNamed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "hiding /proc from one run needs root (unshare -m)";
    // A container may refuse a mount namespace of its own, or a mount in it.
    if (system("unshare -m sh -c 'mount -t tmpfs none /proc' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "this machine refuses a mount namespace (unshare -m, then mount), "
                        "which hiding /proc from one run needs";
    const std::string reason =
        "The Morvanthel 1.11 loot hotfix cannot open a terminal window, as it cannot find its own "
        "file (/proc is not mounted, or the file was deleted): open a terminal in its folder and "
        "run ./morvanthel-hotfix there.";
    wine_game game;
    install_one_row_game(game);
    desktop d;
    d.add("xterm");
    d.add("xmessage");
    program_start start;
    start.argv = { "unshare",    "-m", "sh", "-c", "mount -t tmpfs none /proc && exec \"$0\"",
                   HOTFIX_BINARY };
    start.env = { "PATH=" + d.bin + ":/usr/sbin:/usr/bin:/sbin:/bin",
                  "DISPLAY=:hotfix-test",
                  "XDG_CURRENT_DESKTOP",
                  "MORVANTHEL_HOTFIX_WINDOW",
                  "STAND_IN_MODE=exit",
                  "STAND_IN_LOG=" + d.log,
                  "STAND_IN_SOCKET=" + d.socket_path,
                  "WINEPREFIX=" + game.prefix.path };
    start.input_file = "/dev/null";
    start.output_file = d.output;
    start.error_file = d.dir.path + "/errors";  // the sanitizers' warnings
    start.new_session = true;
    int status = wait_for(start_program(start), deadline_seconds);
    // Without /proc the sanitizers read no options and their leak check
    // fails at the exit, with status 1.
    if (!sanitized) {
        EXPECT_EQ(status, 255);
    }
    EXPECT_EQ(read_file(d.output), reason + "\n");
    for (double end = now_seconds() + deadline_seconds; d.starts().empty() && now_seconds() < end;)
        usleep(20000);
    EXPECT_EQ(d.starts(), (std::vector<strings>{ { "xmessage", reason } }));
    EXPECT_EQ(read_loot_names(game.db), strings{ "loot_raeuber_grosz" });
}

// Started from Steam, the environment holds Steam's runtime library path
// (the one it replaced saved as SYSTEM_LD_LIBRARY_PATH, STEAM_RUNTIME
// set) and its overlay in LD_PRELOAD. The terminal gets the library path
// as it was before Steam and the preloads but Steam's; without Steam's
// mark both are left as they are.
TEST(TerminalWindow, WhatSteamSetStaysOutOfTheTerminal)
{
    const std::string steam = "/home/deck/.local/share/Steam";
    const std::string overlays = steam + "/ubuntu12_32/gameoverlayrenderer.so:" + steam +
                                 "/ubuntu12_64/gameoverlayrenderer.so";
    const std::string runtime_path =
        steam + "/ubuntu12_32:" + steam + "/ubuntu12_32/steam-runtime/pinned_libs_64:/opt/own/lib";
    const struct {
        const char *what;
        strings env;
        strings seen;  // LD_LIBRARY_PATH and LD_PRELOAD in the terminal
    } cases[] = {
        { "Steam over a library path of the player's",
          { "STEAM_RUNTIME=" + steam + "/ubuntu12_32/steam-runtime",
            "SYSTEM_LD_LIBRARY_PATH=/opt/own/lib", "LD_LIBRARY_PATH=" + runtime_path,
            "LD_PRELOAD=:" + overlays },
          { "LD_LIBRARY_PATH=/opt/own/lib" } },
        { "Steam over none, and a preload of the player's",
          { "STEAM_RUNTIME=" + steam + "/ubuntu12_32/steam-runtime",
            "SYSTEM_LD_LIBRARY_PATH=", "LD_LIBRARY_PATH=" + runtime_path,
            "LD_PRELOAD=/opt/own/libmine.so " + steam + "/ubuntu12_64/gameoverlayrenderer.so" },
          { "LD_PRELOAD=/opt/own/libmine.so" } },
        { "two preloads of the player's around Steam's, joined by a colon",
          { "STEAM_RUNTIME=" + steam + "/ubuntu12_32/steam-runtime",
            "LD_PRELOAD=/opt/a.so " + steam + "/ubuntu12_64/gameoverlayrenderer.so:/opt/b.so" },
          { "LD_PRELOAD=/opt/a.so:/opt/b.so" } },
        { "no Steam",
          { "STEAM_RUNTIME", "SYSTEM_LD_LIBRARY_PATH=/opt/other", "LD_LIBRARY_PATH=/opt/own/lib",
            "LD_PRELOAD=/opt/own/libmine.so" },
          { "LD_LIBRARY_PATH=/opt/own/lib", "LD_PRELOAD=/opt/own/libmine.so" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        desktop d;
        d.add("xterm");
        run_in_window(d, HOTFIX_BINARY, c.env);
        EXPECT_EQ(d.logged("env "), c.seen);
    }
}

// In the window, every way out waits for a key, and the dialogue is the
// one a terminal shows today, byte for byte, with that wait added to the
// early exits.
TEST(TerminalWindow, SameDialogueAndAWaitAtEveryEnd)
{
    for (const path_case &c : paths) {
        SCOPED_TRACE(c.what);
        wine_game plain;
        install_one_row_game(plain, c.installed);
        std::string expected = transcript_on_a_pty(plain, c);
        if (c.early)
            expected += pause_prompt + "\r\n";

        wine_game game;
        install_one_row_game(game, c.installed);
        desktop d;
        d.add("xterm");
        pid_t pid = d.start(game);
        terminal_session window;
        window.fd = d.accept_window();
        ASSERT_GE(window.fd, 0) << read_file(d.output);
        answer(window, c, true, [&] { return d.key_mode(); });
        // The program that opened the window ended once the run there had
        // started; the run's own status is the window's.
        EXPECT_EQ(wait_for(pid, deadline_seconds), 0);
        EXPECT_EQ(d.run_status(), c.status);
        close(window.fd);
        // The paths differ between the two games' prefixes.
        std::string shown = window.out;
        for (size_t at; (at = shown.find(game.prefix.path)) != std::string::npos;)
            shown.replace(at, game.prefix.path.size(), plain.prefix.path);
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(read_loot_names(game.db),
                  strings{ c.fixes ? "loot_raeuber_gross" : "loot_raeuber_grosz" });
    }
}

// Closing the window, or Ctrl-C, at a question or at the wait ends the
// program as it does on a terminal, with nothing changed at the question.
TEST(TerminalWindow, ClosingTheWindowOrCtrlCEndsTheRun)
{
    const struct {
        const char *what;
        bool at_the_wait;
        bool ctrl_c;  // else the window is closed
        int status;
    } cases[] = {
        { "window closed at the first question", false, false, 128 + SIGHUP },
        { "window closed at the wait", true, false, 128 + SIGHUP },
        { "Ctrl-C at the first question", false, true, 128 + SIGINT },
        { "Ctrl-C at the wait", true, true, 128 + SIGINT },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        wine_game game;
        install_one_row_game(game);
        desktop d;
        d.add("xterm");
        pid_t pid = d.start(game);
        terminal_session window;
        window.fd = d.accept_window();
        ASSERT_GE(window.fd, 0);
        ASSERT_TRUE(read_until(window, "(y/n) "));
        if (c.at_the_wait) {
            type(window, "y\n");
            ASSERT_TRUE(read_until(window, "anyway? (y/n) "));
            type(window, "y\n");
            ASSERT_TRUE(read_until(window, pause_prompt));
            EXPECT_TRUE(d.key_mode());
        }
        if (c.ctrl_c)
            type(window, "\x03");
        else
            close(window.fd);
        EXPECT_EQ(wait_for(pid, deadline_seconds), 0);
        EXPECT_EQ(d.run_status(), c.status);
        if (c.ctrl_c)
            close(window.fd);
        EXPECT_EQ(read_loot_names(game.db),
                  strings{ c.at_the_wait ? "loot_raeuber_gross" : "loot_raeuber_grosz" });
    }
}

// The program with answers on standard input, in a graphical session
// with no controlling terminal: the run happens here, no window opens.
TEST(TerminalWindow, AnswersOnStandardInputOpenNoWindow)
{
    const struct {
        const char *what;
        bool file;         // a regular file, else a pipe (or socket) this test writes
        bool socket;       // a socket, not a pipe
        bool write_first;  // the answers are in the pipe before the start
        bool read_output;  // this test reads the program's output from a pipe
        bool window;
    } cases[] = {
        { "a file of answers", true, false, false, false, false },
        { "a pipe with its answers in it", false, false, true, false, false },
        { "a socket with its answers in it", false, true, true, false, false },
        { "a pipe whose writer also reads the output", false, false, false, true, false },
        // KIO's process runner (Dolphin): an empty pipe that the parent holds.
        { "an empty pipe that the parent holds and never writes", false, false, false, false,
          true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        wine_game game;
        install_one_row_game(game);
        desktop d;
        d.add("xterm");
        int in[2] = { -1, -1 }, out[2] = { -1, -1 };
        pid_t pid;
        if (c.file) {
            write_file(d.dir.path + "/answers", "y\ny\nk");
            program_start start;
            start.argv = { HOTFIX_BINARY };
            start.env = { "PATH=" + d.bin,
                          "DISPLAY=:hotfix-test",
                          "MORVANTHEL_HOTFIX_WINDOW",
                          "STAND_IN_LOG=" + d.log,
                          "STAND_IN_SOCKET=" + d.socket_path,
                          "WINEPREFIX=" + game.prefix.path };
            start.input_file = d.dir.path + "/answers";
            start.output_file = d.output;
            start.new_session = true;
            pid = start_program(start);
        } else {
            if (c.socket)
                ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in), 0);
            else
                ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
            if (c.write_first) {
                ASSERT_EQ(write(in[1], "y\ny\nk", 5), 5);
            }
            if (c.read_output) {
                ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
                pid = fork();
                if (pid == 0) {
                    setsid();
                    dup2(in[0], 0);
                    dup2(out[1], 1);
                    exec_program({ HOTFIX_BINARY },
                                 { "PATH=" + d.bin, "DISPLAY=:hotfix-test",
                                   "MORVANTHEL_HOTFIX_WINDOW", "STAND_IN_LOG=" + d.log,
                                   "STAND_IN_SOCKET=" + d.socket_path,
                                   "WINEPREFIX=" + game.prefix.path });
                }
                close(out[1]);
            } else {
                pid = d.start(game, {}, in[0]);
            }
            close(in[0]);
        }
        int window = d.accept_window(c.window ? deadline_seconds : 1);
        EXPECT_EQ(window >= 0, c.window) << read_file(d.output);
        if (window >= 0) {
            terminal_session s;
            s.fd = window;
            answer(s, paths[0], true, [&] { return d.key_mode(); });
            close(window);
        }
        if (!c.file && !c.write_first && !c.window) {
            ASSERT_EQ(write(in[1], "y\ny\nk", 5), 5);
        }
        if (in[1] >= 0)
            close(in[1]);
        EXPECT_EQ(wait_for(pid, deadline_seconds), 0);
        if (out[0] >= 0)
            close(out[0]);
        EXPECT_EQ(d.starts().size(), c.window ? 1u : 0u);
        EXPECT_EQ(read_loot_names(game.db), strings{ "loot_raeuber_gross" });
    }
}

// On a pty of its own, in a graphical session, the program runs there;
// also with /dev/null for its input, as nohup gives it in a terminal.
TEST(TerminalWindow, ATerminalOfItsOwnOpensNoWindow)
{
    const struct {
        const char *what;
        bool no_input;
    } cases[] = {
        { "input from the terminal", false },
        { "input from /dev/null", true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        wine_game game;
        install_one_row_game(game);
        desktop d;
        d.add("xterm");
        terminal_session s;
        s.pid = forkpty(&s.fd, nullptr, nullptr, nullptr);
        if (s.pid == 0) {
            if (c.no_input)
                dup2(open("/dev/null", O_RDONLY), 0);
            exec_program({ HOTFIX_BINARY },
                         { "PATH=" + d.bin, "DISPLAY=:hotfix-test", "STAND_IN_LOG=" + d.log,
                           "STAND_IN_SOCKET=" + d.socket_path, "WINEPREFIX=" + game.prefix.path });
        }
        if (c.no_input) {
            EXPECT_TRUE(read_until(s, "(y/n) Okay, aborting.")) << s.out;
            read_to_end(s);
        } else {
            answer(s, paths[0], true, [&] { return wait_for_key_mode(s.fd); });
        }
        close(s.fd);
        EXPECT_EQ(wait_program(s.pid), c.no_input ? 255 : 0);
        EXPECT_TRUE(d.starts().empty());
        EXPECT_EQ(read_loot_names(game.db),
                  strings{ c.no_input ? "loot_raeuber_grosz" : "loot_raeuber_gross" });
    }
}

// A terminal program that runs the command with no terminal: the run there
// says nothing, as it is in no window, and the next terminal is tried; the
// runs on no input change nothing and open no window of their own.
TEST(TerminalWindow, ATerminalThatGivesNoTerminalIsPassedOver)
{
    wine_game game;
    install_one_row_game(game);
    desktop d;
    d.add("xterm");
    d.add("konsole");
    pid_t pid = d.start(game, { "STAND_IN_MODE=no-tty" });
    EXPECT_EQ(wait_for(pid, deadline_seconds), 255);
    ASSERT_EQ(d.starts().size(), 2u);
    EXPECT_EQ(d.starts()[0][0], "konsole");
    EXPECT_EQ(d.starts()[1][0], "xterm");
    std::string out = read_file(d.output);
    EXPECT_NE(out.find("Is this correct? (y/n) Okay, aborting."), std::string::npos) << out;
    EXPECT_EQ(out.find(pause_prompt), std::string::npos) << out;
    EXPECT_EQ(out.substr(out.size() - no_terminal.size() - 1), no_terminal + "\n") << out;
    EXPECT_EQ(read_loot_names(game.db), strings{ "loot_raeuber_grosz" });
}

// No terminal program: the first notifier of the table that is there
// tells the player, the program ends at once, even while the dialog stays
// open, and changes nothing.
TEST(TerminalWindow, NoTerminalProgramTellsThePlayerAndEnds)
{
    const struct {
        strings installed;
        strings argv;
    } cases[] = {
        { { "kdialog", "zenity", "notify-send", "xmessage" },
          { "kdialog", "--title", title, "--error", no_terminal } },
        { { "zenity", "notify-send", "xmessage" },
          { "zenity", "--error", "--title", title, "--text", no_terminal } },
        { { "notify-send", "xmessage" }, { "notify-send", title, no_terminal } },
        { { "xmessage" }, { "xmessage", no_terminal } },
        { {}, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.installed.empty() ? "no notifier" : c.installed[0]);
        wine_game game;
        install_one_row_game(game);
        desktop d;
        for (const std::string &name : c.installed)
            d.add(name);
        double started = now_seconds();
        pid_t pid = d.start(game, { "STAND_IN_MODE=hang" });
        EXPECT_EQ(wait_for(pid, deadline_seconds), 255);
        EXPECT_LT(now_seconds() - started, deadline_seconds / 2.0);
        EXPECT_EQ(read_file(d.output), no_terminal + "\n");
        // The dialog, still open, has logged its start.
        for (double end = now_seconds() + deadline_seconds;
             d.starts().empty() && !c.argv.empty() && now_seconds() < end;)
            usleep(20000);
        EXPECT_EQ(d.starts(),
                  c.argv.empty() ? std::vector<strings>{} : std::vector<strings>{ c.argv });
        EXPECT_EQ(read_loot_names(game.db), strings{ "loot_raeuber_grosz" });
    }
}

}  // namespace
