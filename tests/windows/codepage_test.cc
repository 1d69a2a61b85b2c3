// The Windows program under Wine in other locales: Wine takes the ANSI code
// page from the Unix locale (de_DE gives 1252, ru_RU gives 1251), and the
// exe is run in each, in a 64-bit and a 32-bit prefix, on game folders
// whose names lie outside one code page or the other. The locales are made
// with localedef into a folder of their own (LOCPATH), in UTF-8, so that
// Wine maps every file name onto the host the same way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/loot_db.h"
#include "support/temp_dir.h"

namespace {

using strings = std::vector<std::string>;

const std::string banner = "Morvanthel 1.11 loot hotfix\r\n\r\n";
const std::string ask_folder = "Is this correct? (y/n) ";
const std::string ask_backup =
    "Did you create a backup copy of your Morvanthel\\export\\db\\static.db4? If not, "
    "continue anyway? (y/n) ";
const std::string done = "All done.\r\n";

const strings broken = { "loot_goblin", "loot_raeuber_grosz" };
const strings fixed = { "loot_goblin", "loot_raeuber_gross" };

// A locale and what Wine's cmd echoes, into a pipe, for "\u00e4\u0416" in
// the code page the locale gives: shows that Wine really runs in it.
struct locale_case {
    const char *name, *source;
    std::string echo;
};
const locale_case locales[] = {
    { "de_DE.UTF-8", "de_DE", "\xe4?\r\n" },  // 1252 has no Cyrillic
    { "ru_RU.UTF-8", "ru_RU", "a\xc6\r\n" },  // 1251 best-fits the a-umlaut
};

// A game folder as the registry holds it (UTF-8 here, UTF-16 in the
// registry) and where it is below drive C:. Where a lossy conversion to a
// code page that lacks a letter would lead to another real folder (1251
// writes the a-umlaut as a plain a), that twin holds a game database too.
// Elsewhere the lossy name holds '?', which no folder name can.
struct folder_case {
    const char *what, *windows, *host, *twin;
};
const folder_case folders[] = {
    { "Latin a-umlaut, beside its plain-a twin", "C:\\Spiele\\Morv\u00e4nthel", "Spiele/Morv\u00e4nthel",
      "Spiele/Morvanthel" },
    { "Cyrillic", "C:\\\u0418\u0433\u0440\u044b\\\u041c\u043e\u0440\u0432\u0430\u043d\u0442\u0435\u043b\u044c",
      "\u0418\u0433\u0440\u044b/\u041c\u043e\u0440\u0432\u0430\u043d\u0442\u0435\u043b\u044c", nullptr },
    { "Japanese", "C:\\\u30b2\u30fc\u30e0\\Morvanthel", "\u30b2\u30fc\u30e0/Morvanthel", nullptr },
};

struct prefix_case {
    const char *arch;  // WINEARCH
    std::string path;
};
prefix_case prefixes[] = { { "win64", "" }, { "win32", "" } };
std::string locale_dir;

struct run_result {
    int status;  // the exit status, or -1000 when it did not end by itself
    std::string out, err;
};

// Runs `argv` in `prefix` under locale `locale`, with `input` as its
// standard input, for at most two minutes.
run_result run(const prefix_case &prefix, const char *locale, const strings &argv,
               const std::string &input = "")
{
    temp_dir io;
    write_file(io.path + "/in", input);
    pid_t pid = fork();
    if (pid == 0) {
        setenv("WINEPREFIX", prefix.path.c_str(), 1);
        setenv("WINEARCH", prefix.arch, 1);
        setenv("LC_ALL", locale, 1);
        // The made locales are the only ones under LOCPATH; C.UTF-8 is
        // glibc's own.
        if (std::string(locale) != "C.UTF-8")
            setenv("LOCPATH", locale_dir.c_str(), 1);
        int in = open((io.path + "/in").c_str(), O_RDONLY);
        int out = open((io.path + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open((io.path + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back((char *)a.c_str());
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = -1000;
    for (int tick = 0; tick < 120 * 20; tick++) {
        int raw = 0;
        if (waitpid(pid, &raw, WNOHANG) == pid) {
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1000;
            break;
        }
        usleep(50000);
    }
    if (status == -1000 && waitpid(pid, nullptr, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    return { status, read_file(io.path + "/out"), read_file(io.path + "/err") };
}

// Both prefixes are made by Wine once, their servers kept running, and the
// locales made once.
struct environment : testing::Environment {
    std::string root;

    void SetUp() override
    {
        root = make_temp_dir();
        locale_dir = root + "/locales";
        std::filesystem::create_directories(locale_dir);
        setenv("WINEDEBUG", "-all", 1);
        setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        for (const locale_case &l : locales) {
            run_result made = run(prefixes[0], "C.UTF-8",
                                  { "localedef", "-i", l.source, "-f", "UTF-8", locale_dir + "/" + l.name });
            ASSERT_EQ(made.status, 0) << made.out << made.err;
        }
        for (prefix_case &p : prefixes) {
            p.path = root + "/" + p.arch;
            std::filesystem::create_directories(p.path);
            ASSERT_EQ(run(p, "C.UTF-8", { "wineserver", "-p" }).status, 0);
            run_result boot = run(p, "C.UTF-8", { "wineboot", "-i" });
            ASSERT_EQ(boot.status, 0) << boot.out << boot.err;
        }
        // Each prefix is the kind it claims to be.
        ASSERT_TRUE(path_exists(prefixes[0].path + "/drive_c/windows/syswow64"));
        ASSERT_FALSE(path_exists(prefixes[1].path + "/drive_c/windows/syswow64"));
        ASSERT_TRUE(path_exists(prefixes[1].path + "/drive_c/windows/system32"));
    }

    void TearDown() override
    {
        for (const prefix_case &p : prefixes) {
            run(p, "C.UTF-8", { "wineserver", "-k" });
            run(p, "C.UTF-8", { "wineserver", "-w" });
        }
        remove_tree(root);
    }
};

const testing::Environment *const wine_environment =
    testing::AddGlobalTestEnvironment(new environment);

const char user_key[] = "HKCU\\Software\\VXN\\Morvanthel";

// Makes a fresh game database in `folder` below drive C: of `prefix`;
// returns the database's host path.
std::string make_game(const prefix_case &prefix, const std::string &folder)
{
    std::string db = prefix.path + "/drive_c/" + folder + "/export/db/static.db4";
    std::filesystem::create_directories(prefix.path + "/drive_c/" + folder + "/export/db");
    std::filesystem::remove(db);
    create_loot_db(db, broken);
    return db;
}

TEST(WindowsCodePage, WineRunsInTheLocalesCodePage)
{
    for (const prefix_case &p : prefixes)
        for (const locale_case &l : locales) {
            SCOPED_TRACE(std::string(p.arch) + " " + l.name);
            run_result echo = run(p, l.name, { "wine", "cmd", "/c", "echo \u00e4\u0416" });
            EXPECT_EQ(echo.status, 0);
            EXPECT_EQ(echo.out, l.echo);
        }
}

TEST(WindowsCodePage, AnyFolderNameInAnyCodePage)
{
    for (const prefix_case &p : prefixes)
        for (const locale_case &l : locales)
            for (const folder_case &f : folders) {
                SCOPED_TRACE(std::string(p.arch) + " " + l.name + ": " + f.what);
                std::string game = make_game(p, f.host);
                std::string twin = f.twin ? make_game(p, f.twin) : "";
                ASSERT_EQ(run(p, l.name, { "wine", "reg", "add", user_key, "/v", "target_folder", "/t",
                                           "REG_SZ", "/d", f.windows, "/f" })
                              .status,
                          0);

                // Wine's cmd words its PAUSE prompt in the locale's language.
                run_result pause = run(p, l.name, { "wine", "cmd", "/c", "pause" });
                ASSERT_NE(pause.out, "");

                run_result r = run(p, l.name, { "wine", HOTFIX_EXE }, "y\ny\n");
                // The found line carries the name as stored, in UTF-8.
                EXPECT_EQ(r.out, banner + "Morvanthel found at " + f.windows + "\\.\r\n" + ask_folder +
                                     ask_backup + done + pause.out);
                EXPECT_EQ(r.err, "");
                EXPECT_EQ(r.status, 0);
                EXPECT_EQ(read_loot_names(game), fixed);
                if (f.twin) {
                    EXPECT_EQ(read_loot_names(twin), broken);
                }
            }
}

}  // namespace
