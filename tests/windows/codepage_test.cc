// The Windows program under Wine in other locales: Wine takes the ANSI code
// page from the Unix locale (de_DE gives 1252, ru_RU 1251, ja_JP 932), and
// the exe is run in each, in a 64-bit and a 32-bit prefix, on game folders
// whose names lie outside one code page or the other. The locales are made
// with localedef into a folder of their own (LOCPATH), in UTF-8, so that
// Wine maps every file name onto the host the same way. On a terminal Wine
// gives the exe a console of its own, whose output code page (the locale's
// OEM one) the exe must leave as it was. In a console window, under a
// display of Xvfb's, the window must show every folder name as stored.
// In he_IL (1255) and ar_EG (1256), outside text must show the
// bidirectional marks that those code pages hold escaped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/dialogue_text.h"
#include "support/loot_db.h"
#include "support/temp_dir.h"
#include "support/process.h"
#include "support/xvfb.h"

namespace {

using strings = std::vector<std::string>;

// What the program prints, with the line ends the C runtime writes.
const dialogue_text say = make_dialogue_text("\r\n");

const strings broken = { "loot_goblin", "loot_raeuber_grosz" };
const strings fixed = { "loot_goblin", "loot_raeuber_gross" };

// A locale, what Wine's cmd echoes, into a pipe, for "\u00e4\u0416" in the
// code page the locale gives (which shows that Wine really runs in it), and
// the console code page, the OEM one, that goes with it.
struct locale_case {
    const char *name, *source;
    std::string echo;
    const char *console_cp;
};
const locale_case locales[] = {
    { "de_DE.UTF-8", "de_DE", "\xe4?\r\n", "850" },   // 1252 has no Cyrillic
    { "ru_RU.UTF-8", "ru_RU", "a\xc6\r\n", "866" },   // 1251 best-fits the a-umlaut
    { "ja_JP.UTF-8", "ja_JP", "a\x84G\r\n", "932" },  // and so does 932
};
// Locales whose ANSI code pages hold bidirectional marks as single bytes:
// 1255 (Hebrew) and 1256 (Arabic), each LRM and RLM as 0xfd and 0xfe.
const char *const bidi_locales[][2] = { { "he_IL.UTF-8", "he_IL" }, { "ar_EG.UTF-8", "ar_EG" } };

// A game folder as the registry holds it (UTF-8 here, UTF-16 in the
// registry) and where it is below drive C:. Where a lossy conversion to a
// code page that lacks a letter would lead to another real folder (1251
// writes the a-umlaut as a plain a), that twin holds a game database too.
// Elsewhere the lossy name holds '?', which no folder name can.
struct folder_case {
    const char *what, *windows, *host, *twin;
};
const folder_case folders[] = {
    { "Latin a-umlaut, beside its plain-a twin", "C:\\Spiele\\Morv\u00e4nthel",
      "Spiele/Morv\u00e4nthel", "Spiele/Morvanthel" },
    { "Cyrillic",
      "C:\\\u0418\u0433\u0440\u044b\\\u041c\u043e\u0440\u0432\u0430\u043d\u0442\u0435\u043b\u044c",
      "\u0418\u0433\u0440\u044b/\u041c\u043e\u0440\u0432\u0430\u043d\u0442\u0435\u043b\u044c",
      nullptr },
    { "Japanese", "C:\\\u30b2\u30fc\u30e0\\Morvanthel", "\u30b2\u30fc\u30e0/Morvanthel", nullptr },
};

struct prefix_case {
    const char *arch;  // WINEARCH
    std::string path;
    std::string display;  // DISPLAY, or empty for none
};
prefix_case prefixes[] = { { "win64", "", "" }, { "win32", "", "" } };
// Wine picks a prefix's display driver once, when its server starts: the
// prefix whose consoles get windows runs with a display from the start.
prefix_case window_prefix = { "win64", "", "" };
std::string locale_dir;

// The environment of a program run in `prefix` under locale `locale`.
strings wine_env(const prefix_case &prefix, const char *locale)
{
    strings env = { "WINEPREFIX=" + prefix.path, std::string("WINEARCH=") + prefix.arch,
                    std::string("LC_ALL=") + locale };
    if (!prefix.display.empty())
        env.push_back("DISPLAY=" + prefix.display);
    // The made locales are the only ones under LOCPATH; C.UTF-8 is glibc's
    // own.
    if (std::string(locale) != "C.UTF-8")
        env.push_back("LOCPATH=" + locale_dir);
    return env;
}

// Runs `argv` in `prefix` under locale `locale`, with `input` as its
// standard input, for at most two minutes.
run_result run(const prefix_case &prefix, const char *locale, const strings &argv,
               const std::string &input = "")
{
    program_start start;
    start.argv = argv;
    start.env = wine_env(prefix, locale);
    return run_program(start, input, 120);
}

// The prefixes are made by Wine once, their servers kept running, and the
// locales made once.
struct environment : testing::Environment {
    std::string root;
    pid_t xvfb = -1;

    void SetUp() override
    {
        root = make_temp_dir();
        locale_dir = root + "/locales";
        std::filesystem::create_directories(locale_dir);
        setenv("WINEDEBUG", "-all", 1);
        setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        std::vector<std::pair<std::string, std::string>> made_locales;
        for (const locale_case &l : locales)
            made_locales.push_back({ l.name, l.source });
        for (const auto &l : bidi_locales)
            made_locales.push_back({ l[0], l[1] });
        for (const auto &l : made_locales) {
            run_result made =
                run(prefixes[0], "C.UTF-8",
                    { "localedef", "-i", l.second, "-f", "UTF-8", locale_dir + "/" + l.first });
            ASSERT_EQ(made.status, 0) << made.out << made.err;
        }
        xvfb = start_xvfb(root + "/xvfb.log", &window_prefix.display);
        ASSERT_GT(xvfb, 0) << read_file(root + "/xvfb.log");
        for (prefix_case *p : { &prefixes[0], &prefixes[1], &window_prefix }) {
            p->path = root + "/" + p->arch + (p == &window_prefix ? "-window" : "");
            std::filesystem::create_directories(p->path);
            ASSERT_EQ(run(*p, "C.UTF-8", { "wineserver", "-p" }).status, 0);
            run_result boot = run(*p, "C.UTF-8", { "wineboot", "-i" });
            ASSERT_EQ(boot.status, 0) << boot.out << boot.err;
        }
        // Each prefix is the kind it claims to be.
        ASSERT_TRUE(path_exists(prefixes[0].path + "/drive_c/windows/syswow64"));
        ASSERT_FALSE(path_exists(prefixes[1].path + "/drive_c/windows/syswow64"));
        ASSERT_TRUE(path_exists(prefixes[1].path + "/drive_c/windows/system32"));
    }

    void TearDown() override
    {
        for (const prefix_case *p : { &prefixes[0], &prefixes[1], &window_prefix }) {
            if (p->path.empty())
                continue;
            run(*p, "C.UTF-8", { "wineserver", "-k" });
            run(*p, "C.UTF-8", { "wineserver", "-w" });
        }
        if (xvfb > 0) {
            kill(xvfb, SIGTERM);
            wait_program(xvfb);
        }
        remove_tree(root);
    }
};

const testing::Environment *const wine_environment =
    testing::AddGlobalTestEnvironment(new environment);

// Names `folder` as the game's in the registry of `prefix`, through Wine's
// reg under `locale`; returns reg's exit status.
int set_target_folder(const prefix_case &prefix, const char *locale, const std::string &folder)
{
    return run(prefix, locale,
               { "wine", "reg", "add", "HKCU\\Software\\VXN\\Morvanthel", "/v", "target_folder",
                 "/t", "REG_SZ", "/d", folder, "/f" })
        .status;
}

// Wine's own programs run in the locale's ANSI code page, which lacks one
// of the two letters, while the exe, by its manifest, runs in UTF-8 and
// shows a folder named with both as stored.
TEST(WindowsCodePage, ExeRunsInUtf8WhereWineRunsInTheLocalesCodePage)
{
    const std::string folder = "C:\\\u00e4\u0416";
    for (const prefix_case &p : prefixes)
        for (const locale_case &l : locales) {
            SCOPED_TRACE(std::string(p.arch) + " " + l.name);
            run_result echo = run(p, l.name, { "wine", "cmd", "/c", "echo \u00e4\u0416" });
            EXPECT_EQ(echo.status, 0);
            EXPECT_EQ(echo.out, l.echo);
            ASSERT_EQ(set_target_folder(p, l.name, folder), 0);
            run_result r = run(p, l.name, { "wine", HOTFIX_EXE }, "n\n");
            EXPECT_EQ(r.out, make_first_question(say, folder + "\\") + say.refuse_folder);
            EXPECT_EQ(r.status, 255);
        }
}

TEST(WindowsCodePage, AnyFolderNameInAnyCodePage)
{
    for (const prefix_case &p : prefixes)
        for (const locale_case &l : locales)
            for (const folder_case &f : folders) {
                SCOPED_TRACE(std::string(p.arch) + " " + l.name + ": " + f.what);
                std::string game = make_game(p.path + "/drive_c/" + f.host, broken);
                std::string twin = f.twin ? make_game(p.path + "/drive_c/" + f.twin, broken) : "";
                ASSERT_EQ(set_target_folder(p, l.name, f.windows), 0);

                // Wine's cmd words its PAUSE prompt in the locale's language.
                run_result pause = run(p, l.name, { "wine", "cmd", "/c", "pause" });
                ASSERT_NE(pause.out, "");

                run_result r = run(p, l.name, { "wine", HOTFIX_EXE }, "y\ny\n");
                // The found line carries the name as stored, in UTF-8.
                EXPECT_EQ(r.out, make_both_questions(say, std::string(f.windows) + "\\") +
                                     say.done + pause.out);
                EXPECT_EQ(r.err, "");
                EXPECT_EQ(r.status, 0);
                EXPECT_EQ(read_loot_names(game), fixed);
                if (f.twin) {
                    EXPECT_EQ(read_loot_names(twin), broken);
                }
            }
}

// Outside text is escaped by what the exe's code page makes of it: the
// bidirectional controls as the other controls, in UTF-8 under the
// manifest, and in the legacy code pages that hold marks as single bytes;
// other letters, double-byte ones included, as they are. Into a pipe, so
// that the bytes are read as written.
TEST(WindowsCodePage, BidiControlsAreEscapedInTheExesCodePage)
{
    const struct {
        const char *program, *locale;
        std::string text, shown;
    } cases[] = {
        { CONSOLE_PIECES_EXE, "de_DE.UTF-8", "C:\\Games\\\u202elehtnavroM\u200f\u2066\u061c\u00e4",
          "C:\\Games\\\\xe2\\x80\\xaelehtnavroM\\xe2\\x80\\x8f\\xe2\\x81\\xa6\\xd8\\x9c\xc3\xa4" },
        { CONSOLE_PIECES_EXE, "he_IL.UTF-8", "\u05de\u202a\u202d\u2069\u200e",
          "\xd7\x9e\\xe2\\x80\\xaa\\xe2\\x80\\xad\\xe2\\x81\\xa9\\xe2\\x80\\x8e" },
        { CONSOLE_PIECES_ACP_EXE, "he_IL.UTF-8", "\u05de\u200e\u200f\u05d0", "\xee\\xfd\\xfe\xe0" },
        { CONSOLE_PIECES_ACP_EXE, "ar_EG.UTF-8", "\u0645\u200e\u200f", "\xe3\\xfd\\xfe" },
        { CONSOLE_PIECES_ACP_EXE, "ja_JP.UTF-8", "\u30b2\u30fc\x01", "\x83Q\x81[\\x01" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.locale);
        run_result r = run(prefixes[0], c.locale, { "wine", c.program, "--escaped", c.text });
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.shown + "\r\n");
    }
}

// One step of a session on a terminal: once `after` shows, past the
// previous step's text, type `keys`; with `keys` null, kill the hotfix
// with taskkill /f from another Wine process instead.
struct terminal_step {
    const char *after, *keys;
};

// Returns what a terminal showed without its escape sequences and white
// space: Wine's console redraws lines and writes spaces as cursor moves.
std::string flatten(const std::string &shown)
{
    std::string flat;
    for (size_t i = 0; i < shown.size(); i++) {
        if (shown[i] == '\x1b' && i + 1 < shown.size() && shown[i + 1] == '[') {
            for (i += 2; i < shown.size() && !(shown[i] >= 0x40 && shown[i] <= 0x7e); i++) {
            }
        } else if (shown[i] == '\x1b' && i + 1 < shown.size() && shown[i + 1] == ']') {
            for (i += 2; i < shown.size() && shown[i] != '\a'; i++) {
            }
        } else if (!isspace((unsigned char)shown[i])) {
            flat += shown[i];
        }
    }
    return flat;
}

// Runs `argv` on a new pseudo-terminal, so that Wine gives it a console,
// and goes through `steps`, waiting at most a minute for each. Returns
// the flattened text; `completed` tells whether every step's text showed and
// the program then ended with status 0.
std::string run_on_terminal(const prefix_case &prefix, const char *locale, const strings &argv,
                            const std::vector<terminal_step> &steps, bool *completed)
{
    *completed = false;
    int terminal = -1;
    pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
        // Raw from the start, as Wine's console sets it once it reads: keys
        // typed before that must reach it unchanged, Ctrl+C as a byte.
        struct termios mode;
        if (tcgetattr(0, &mode) == 0) {
            cfmakeraw(&mode);
            tcsetattr(0, TCSANOW, &mode);
        }
        exec_program(argv, wine_env(prefix, locale));
    }
    if (pid < 0)
        return "";
    fcntl(terminal, F_SETFL, O_NONBLOCK);
    std::string shown;
    auto take_output = [&] {
        char buffer[4096];
        for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;)
            shown.append(buffer, (size_t)n);
    };
    bool reached = true;
    size_t from = 0;
    for (const terminal_step &step : steps) {
        size_t at = std::string::npos;
        for (int tick = 0; tick < 60 * 20; tick++) {
            take_output();
            at = flatten(shown).find(step.after, from);
            if (at != std::string::npos)
                break;
            usleep(50000);
        }
        if (at == std::string::npos) {
            reached = false;
            break;
        }
        from = at + strlen(step.after);
        if (step.keys)
            reached = write(terminal, step.keys, strlen(step.keys)) == (ssize_t)strlen(step.keys);
        else
            reached =
                run(prefix, locale, { "wine", "taskkill", "/f", "/im", "morvanthel-hotfix.exe" })
                    .status == 0;
        if (!reached)
            break;
    }
    int status = -1000;
    for (int tick = 0; tick < 60 * 20 && status == -1000; tick++) {
        take_output();
        int raw = 0;
        if (waitpid(pid, &raw, WNOHANG) == pid)
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -999;
        else
            usleep(50000);
    }
    if (status == -1000) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    take_output();
    close(terminal);
    *completed = reached && status == 0;
    return flatten(shown);
}

// Returns the digits that follow `label` in `text`, or "" without them.
std::string number_after(const std::string &text, const std::string &label)
{
    size_t at = text.find(label);
    if (at == std::string::npos)
        return "";
    at += label.size();
    size_t end = at;
    while (end < text.size() && isdigit((unsigned char)text[end]))
        end++;
    return text.substr(at, end - at);
}

// Returns `path` as Wine names it on drive Z:.
std::string windows_path(const std::string &path)
{
    std::string windows = "Z:" + path;
    for (char &c : windows)
        if (c == '/')
            c = '\\';
    return windows;
}

// The console a player starts the tool from is shared with the shell. The
// tool writes characters to it, whatever its code page, and leaves its
// output code page as it was on every way out, killed outright included.
// Under a stand-in for the shell, on a terminal, in the locale's OEM
// console code page.
TEST(WindowsCodePage, ConsoleCodePageIsLeftAsItWas)
{
    const struct {
        const char *what;
        std::vector<terminal_step> steps;
    } cases[] = {
        { "all done, then a key",
          { { "(y/n)", "y\r" }, { "(y/n)", "y\r" }, { "Alldone.", "" }, { "...", "k" } } },
        { "no to the folder", { { "(y/n)", "n\r" } } },
        { "no to the backup", { { "(y/n)", "y\r" }, { "(y/n)", "n\r" } } },
        { "Ctrl+C at the first question", { { "(y/n)", "\x03" } } },
        { "Ctrl+C in the final wait",
          { { "(y/n)", "y\r" }, { "(y/n)", "y\r" }, { "Alldone.", "" }, { "...", "\x03" } } },
        { "killed at the first question", { { "(y/n)", nullptr } } },
    };
    std::string exe = windows_path(HOTFIX_EXE);
    // One locale is enough: the code pages differ in all of them. Wine's
    // console is slow to hand over typed lines, so each case takes seconds.
    const prefix_case &p = prefixes[0];
    const locale_case &l = locales[1];
    ASSERT_EQ(set_target_folder(p, l.name, "C:\\Games\\Morvanthel"), 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(l.name) + ": " + c.what);
        make_game(p.path + "/drive_c/Games/Morvanthel", broken);
        bool completed = false;
        std::string shown =
            run_on_terminal(p, l.name, { "wine", CONSOLE_PARENT_EXE, exe }, c.steps, &completed);
        ASSERT_TRUE(completed) << shown;
        EXPECT_EQ(number_after(shown, "codepagebefore:"), l.console_cp);
        EXPECT_EQ(number_after(shown, "codepageafter:"), l.console_cp);
    }
}

// Returns `text` laid out as a console window `width` cells wide shows
// it: a row for each line, a line longer than the row running on into the
// next, one cell a character (as Wine's console gives them).
std::string lay_out_rows(const std::string &text, size_t width)
{
    std::string rows;
    size_t cells = 0;
    for (char c : text) {
        bool starts_character = ((unsigned char)c & 0xc0) != 0x80;
        if (c == '\n') {
            cells = 0;
        } else if (starts_character && cells++ == width) {
            rows += '\n';
            cells = 1;
        }
        rows += c;
    }
    return rows;
}

// Runs the Windows command line `command` in a console window of its own
// in the window prefix under `locale`, typing as `steps` ask (the text
// to wait for, then the keys, in turn). Returns the window's rows, and in
// *status the command's exit status, or -1 when a step's text never
// showed or the command did not end.
std::string run_in_window(const char *locale, const std::string &command, const strings &steps,
                          long *status)
{
    strings argv = { "wine", CONSOLE_WINDOW_EXE, command };
    argv.insert(argv.end(), steps.begin(), steps.end());
    program_start start;
    start.argv = argv;
    start.env = wine_env(window_prefix, locale);
    run_result r = run_program(start, "", 300);
    *status = -1;
    size_t line_end = r.out.find('\n');
    if (r.status != 0 || r.out.compare(0, 7, "status ") != 0 || line_end == std::string::npos)
        return r.out;
    *status = strtol(r.out.c_str() + 7, nullptr, 10);
    return r.out.substr(line_end + 1);
}

// The tool's console output, written in pieces that end inside characters
// (programs/console_pieces-win32.cc), shows each character whole: in UTF-8 under
// the manifest, and in the locale's own code page without it, double-byte
// characters of code page 932 included.
TEST(WindowsConsoleWindow, PiecesCutInsideCharactersShowWhole)
{
    // The text, and its length in bytes in the program's code page.
    const std::string latin_cyrillic_kana_castle =
        "Morv\u00e4nthel \u0418\u0433\u0440\u044b \u30b2\u30fc\u30e0 \U0001f3f0";
    const struct {
        const char *program, *locale;
        std::string text;
        size_t bytes;
    } cases[] = {
        { CONSOLE_PIECES_EXE, "de_DE.UTF-8", latin_cyrillic_kana_castle,
          latin_cyrillic_kana_castle.size() },
        { CONSOLE_PIECES_ACP_EXE, "ja_JP.UTF-8", "\u0418\u0433\u0440\u044b \u30b2\u30fc\u30e0",
          4 * 2 + 1 + 3 * 2 },
        { CONSOLE_PIECES_ACP_EXE, "ru_RU.UTF-8", "\u0418\u0433\u0440\u044b", 4 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.locale);
        long status = 0;
        std::string window =
            run_in_window(c.locale, windows_path(c.program) + " \"" + c.text + "\"", {}, &status);
        EXPECT_EQ(status, 0);
        // The whole text, one row per cut between two of its bytes, and one
        // row of single bytes.
        std::string rows;
        for (size_t i = 0; i < c.bytes + 1; i++)
            rows += c.text + "\n";
        EXPECT_EQ(window, rows);
    }
}

// As a player sees it: the exe in a console window of its own, its answers
// typed as keys, and the window read back cell by cell. Whatever the
// locale's code pages, the found line shows the folder as stored, and
// cmd's PAUSE prompt follows "All done." as cmd alone shows it.
TEST(WindowsConsoleWindow, ShowsEveryFolderNameAsStored)
{
    const dialogue_text shown = make_dialogue_text("\n");
    std::string exe = windows_path(HOTFIX_EXE);
    for (const locale_case &l : locales) {
        long status = 0;
        std::string pause = run_in_window(l.name, "cmd /c pause", { "...", "k" }, &status);
        ASSERT_EQ(status, 0) << l.name << ": " << pause;
        ASSERT_EQ(pause.find('\n'), pause.size() - 1) << l.name << ": " << pause;
        for (const folder_case &f : folders) {
            SCOPED_TRACE(std::string(l.name) + ": " + f.what);
            std::string game = make_game(window_prefix.path + "/drive_c/" + f.host, broken);
            ASSERT_EQ(set_target_folder(window_prefix, l.name, f.windows), 0);
            std::string folder = std::string(f.windows) + "\\";
            std::string window = run_in_window(
                l.name, exe,
                { "(y/n)", "y\r", "(y/n)", "y\r", pause.substr(0, pause.size() - 1), "k" },
                &status);
            EXPECT_EQ(window, lay_out_rows(make_first_question(shown, folder) + "y\n" +
                                               shown.ask_backup + "y\n" + shown.done + pause,
                                           80));
            EXPECT_EQ(status, 0);
            EXPECT_EQ(read_loot_names(game), fixed);
        }
    }
}

}  // namespace
