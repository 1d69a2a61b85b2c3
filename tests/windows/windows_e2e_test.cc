// The Windows program under Wine: one throwaway 64-bit prefix made by
// wineboot for the whole run, its registry set with Wine's own reg tool, and
// the 32-bit exe run with piped answers. Checks whole transcripts (CRLF line
// ends, Wine's PAUSE prompt), exit statuses and the rows afterwards, plus
// what the exe file itself carries.
#include <fcntl.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/db_holder.h"
#include "support/dialogue_text.h"
#include "support/loot_db.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

using names = std::vector<std::string>;
using strings = std::vector<std::string>;

// What the program prints, with the line ends the C runtime writes.
const dialogue_text say = make_dialogue_text("\r\n");
// Wine's cmd prints its PAUSE prompt this way, with no line end after the
// key (Windows' own cmd spaces the dots and ends the line).
const std::string pause_prompt = "Press any key to continue... ";

const names broken = { "loot_goblin", "LOOT_RAEUBER_GROSS", "loot_raeuber_grosz",
                       "loot_raeuber_gr" };
const names fixed = { "loot_goblin", "loot_raeuber_gross", "loot_raeuber_gross",
                      "loot_raeuber_gr" };

const char user_key[] = "HKCU\\Software\\VXN\\Morvanthel";
const char machine_key[] =
    "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Morvanthel_is1";

// The prefix shared by every test, and a folder that drive D: links to.
std::string prefix, drive_d;
std::string drive_c()
{
    return prefix + "/drive_c";
}

// Runs `argv` with `input` as its standard input, for at most two minutes.
run_result run(const strings &argv, const std::string &input = "")
{
    program_start start;
    start.argv = argv;
    return run_program(start, input, 120);
}

// Runs Wine's reg tool; returns its exit status.
int reg(strings args)
{
    args.insert(args.begin(), { "wine", "reg" });
    return run(args).status;
}

// One value as `wine reg add` sets it; `view` is "/reg:32", "/reg:64" or
// "" for the current user's hive, which has one view.
struct reg_value {
    const char *key, *name, *type, *view;
    std::string data;
};

// Leaves the prefix's registry with exactly `values` of the game's keys.
void set_registry(const std::vector<reg_value> &values)
{
    reg({ "delete", "HKCU\\Software\\VXN", "/f" });
    reg({ "delete", machine_key, "/f", "/reg:32" });
    reg({ "delete", machine_key, "/f", "/reg:64" });
    for (const reg_value &v : values) {
        strings args = { "add", v.key, "/v", v.name, "/t", v.type, "/d", v.data, "/f" };
        if (*v.view)
            args.push_back(v.view);
        ASSERT_EQ(reg(args), 0) << v.key << " " << v.name;
    }
}

run_result run_exe(const std::string &input)
{
    return run({ "wine", HOTFIX_EXE }, input);
}

// The prefix is made once, by Wine, and its server kept running so that
// each reg call and run does not start one.
struct wine_prefix_environment : testing::Environment {
    std::string root;

    void SetUp() override
    {
        root = make_temp_dir();
        prefix = root + "/prefix";
        drive_d = root + "/games";
        setenv("WINEPREFIX", prefix.c_str(), 1);
        setenv("WINEDEBUG", "-all", 1);
        setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
        // Wine turns reg's arguments into UTF-16 by the locale, and maps
        // Windows file names to the host's in the locale's character set.
        setenv("LC_ALL", "C.UTF-8", 1);
        // A 64-bit prefix, as players have: there HKLM\Software has a 32-bit
        // view of its own.
        unsetenv("WINEARCH");
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        std::filesystem::create_directories(prefix);
        std::filesystem::create_directories(drive_d);
        ASSERT_EQ(run({ "wineserver", "-p" }).status, 0);
        run_result boot = run({ "wineboot", "-i" });
        ASSERT_EQ(boot.status, 0) << boot.out << boot.err;
        ASSERT_TRUE(path_exists(prefix + "/drive_c/windows/syswow64"));
        ASSERT_EQ(symlink(drive_d.c_str(), (prefix + "/dosdevices/d:").c_str()), 0);
    }

    void TearDown() override
    {
        run({ "wineserver", "-k" });
        run({ "wineserver", "-w" });
        remove_tree(root);
    }
};

const testing::Environment *const environment =
    testing::AddGlobalTestEnvironment(new wine_prefix_environment);

// Holds a lock on a database from this process, through the host's SQLite,
// while a test runs the exe.
struct held_lock {
    sqlite3 *db = nullptr;
    held_lock(const std::string &path, const char *sql)
    {
        EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    }
    ~held_lock()
    {
        sqlite3_close(db);
    }  // rolls the transaction back
};

TEST(WindowsExe, ImportsOnlyWindowsOwnDlls)
{
    run_result dump = run({ OBJDUMP, "-p", HOTFIX_EXE });
    ASSERT_EQ(dump.status, 0) << dump.err;
    EXPECT_NE(dump.out.find("Magic\t\t\t010b\t(PE32)"), std::string::npos) << "not a 32-bit exe";
    EXPECT_NE(dump.out.find("(Windows CUI)"), std::string::npos) << "not a console program";

    std::set<std::string> dlls;
    std::istringstream lines(dump.out);
    for (std::string line; std::getline(lines, line);) {
        size_t at = line.find("DLL Name: ");
        if (at != std::string::npos)
            dlls.insert(line.substr(at + 10));
    }
    EXPECT_EQ(dlls, (std::set<std::string>{ "ADVAPI32.dll", "KERNEL32.dll", "msvcrt.dll" }));
}

TEST(WindowsExe, CarriesManifestAndVersion)
{
    std::string exe = read_file(HOTFIX_EXE);
    EXPECT_NE(exe.find("<requestedExecutionLevel level=\"asInvoker\""), std::string::npos);
    // Version strings are UTF-16 in the resource.
    auto wide = [](const std::string &s) {
        std::string w;
        for (char c : s)
            w += std::string{ c, '\0' };
        return w;
    };
    EXPECT_NE(exe.find(wide("Morvanthel 1.11 loot hotfix")), std::string::npos);
    EXPECT_NE(exe.find(wide("morvanthel-hotfix.exe")), std::string::npos);
}

TEST(WindowsPackage, HoldsTheExeAndTheirTextWithWindowsLineEnds)
{
    temp_dir out;
    ASSERT_EQ(
        run({ "cmake", "-E", "chdir", out.path, "cmake", "-E", "tar", "xf", HOTFIX_ZIP }).status,
        0);
    std::set<std::string> files;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(out.path))
        if (entry.is_regular_file())
            files.insert(entry.path().lexically_relative(out.path).string());
    const std::string folder = std::filesystem::path(HOTFIX_ZIP).stem().string();
    ASSERT_EQ(files,
              (std::set<std::string>{ folder + "/README.txt", folder + "/morvanthel-hotfix.exe" }));

    EXPECT_TRUE(read_file(out.path + "/" + folder + "/morvanthel-hotfix.exe") ==
                read_file(HOTFIX_EXE))
        << "the zip holds another build of the exe";
    std::string text = read_file(out.path + "/" + folder + "/README.txt");
    EXPECT_NE(text.find("static.db4"), std::string::npos);
    EXPECT_NE(text.find("backup"), std::string::npos);
    // Made from the text both downloads share: the zip's own parts in, the
    // Linux download's out.
    EXPECT_NE(text.find("SmartScreen"), std::string::npos);
    EXPECT_EQ(text.find("chmod +x"), std::string::npos) << "the Linux download's steps";
    EXPECT_EQ(text.find("@"), std::string::npos) << "a marker or field left";
    size_t lines = 0;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] != '\n')
            continue;
        lines++;
        EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "line " << lines << " ends without CR";
    }
    EXPECT_GT(lines, 0u);
    EXPECT_EQ(text.back(), '\n');
}

TEST(WindowsRun, FindsTheFolderAndFixesTheRows)
{
    const struct {
        const char *what;
        std::vector<reg_value> registry;
        std::string shown, host_folder;
    } cases[] = {
        { "current user's text gets a backslash, and wins",
          { { user_key, "target_folder", "REG_SZ", "", "C:\\Games\\Morvanthel" },
            { machine_key, "InstallLocation", "REG_SZ", "/reg:32", "D:\\Spiele\\Morvanthel\\" } },
          "C:\\Games\\Morvanthel\\",
          drive_c() + "/Games/Morvanthel" },
        { "current user's text ending in a backslash gets a second one",
          { { user_key, "target_folder", "REG_SZ", "", "C:\\Games\\Morvanthel\\" } },
          "C:\\Games\\Morvanthel\\\\",
          drive_c() + "/Games/Morvanthel" },
        { "uninstall entry in the 32-bit view, unchanged, on drive D:",
          { { machine_key, "InstallLocation", "REG_SZ", "/reg:32", "D:\\Spiele\\Morvanthel\\" },
            { machine_key, "InstallLocation", "REG_SZ", "/reg:64", "C:\\Wrong64\\" } },
          "D:\\Spiele\\Morvanthel\\",
          drive_d + "/Spiele/Morvanthel" },
        { "current user's REG_EXPAND_SZ counts as absent",
          { { user_key, "target_folder", "REG_EXPAND_SZ", "", "C:\\Wrong" },
            { machine_key, "InstallLocation", "REG_SZ", "/reg:32", "C:\\Games\\Morvanthel\\" } },
          "C:\\Games\\Morvanthel\\",
          drive_c() + "/Games/Morvanthel" },
        // The exe's ANSI code page is UTF-8, so the registry's narrow calls
        // give the folder as stored, whatever the locale's code page.
        { "non-ASCII folder",
          { { user_key, "target_folder", "REG_SZ", "", "C:\\Spiele\\Morv\xc3\xa4nthel" } },
          "C:\\Spiele\\Morv\xc3\xa4nthel\\",
          drive_c() + "/Spiele/Morv\xc3\xa4nthel" },
        // A terminal that does bidi would show the line reversed from there.
        { "a right-to-left override in the folder, escaped",
          { { user_key, "target_folder", "REG_SZ", "", "C:\\Games\\\u202elehtnavroM" } },
          "C:\\Games\\\\xe2\\x80\\xaelehtnavroM\\",
          drive_c() + "/Games/\u202elehtnavroM" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        set_registry(c.registry);
        std::string db = make_game(c.host_folder, broken);
        run_result r = run_exe("y\ny\n");
        EXPECT_EQ(r.out, make_both_questions(say, c.shown) + say.done + pause_prompt);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(read_loot_names(db), fixed);
    }
}

TEST(WindowsRun, NoInstallationFound)
{
    const struct {
        const char *what;
        std::vector<reg_value> registry;
    } cases[] = {
        { "no keys", {} },
        { "uninstall entry only in the 64-bit view",
          { { machine_key, "InstallLocation", "REG_SZ", "/reg:64", "C:\\Games\\Morvanthel\\" } } },
        { "values of other types",
          { { user_key, "target_folder", "REG_EXPAND_SZ", "", "C:\\Games\\Morvanthel" },
            { machine_key, "InstallLocation", "REG_MULTI_SZ", "/reg:32",
              "C:\\Games\\Morvanthel\\" } } },
    };
    std::string db = make_game(drive_c() + "/Games/Morvanthel", broken);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        set_registry(c.registry);
        run_result r = run_exe("y\ny\n");
        EXPECT_EQ(r.out, say.banner + say.not_found);
        EXPECT_EQ(r.status, 255);
    }
    EXPECT_EQ(read_loot_names(db), broken);
}

TEST(WindowsRun, FailedUpdateReportsItAndStillWaits)
{
    const struct {
        const char *what;
        const char *folder;    // as the uninstall entry holds it
        const char *lock_sql;  // run by this process first, or null
        std::string error;
    } cases[] = {
        // Without a trailing backslash the relative path runs into the
        // folder name, and no such file exists.
        { "missing database", "C:\\Games\\Morvanthel", nullptr,
          make_line(say, "Error 14 while opening the database.") },
        { "another process holds it exclusively", "C:\\Games\\Morvanthel\\", "BEGIN EXCLUSIVE;",
          make_line(say, "Error 5 while preparing the statement.") },
        { "another process is reading", "C:\\Games\\Morvanthel\\",
          "BEGIN; SELECT count(*) FROM _QKT_LootTables;",
          make_line(say, "Error 5 while stepping the statement.") },
        { "another process has begun a change", "C:\\Games\\Morvanthel\\", "BEGIN IMMEDIATE;",
          make_line(say, "Error 5 while stepping the statement.") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        set_registry({ { machine_key, "InstallLocation", "REG_SZ", "/reg:32", c.folder } });
        std::string db = make_game(drive_c() + "/Games/Morvanthel", broken);
        run_result r;
        {
            std::unique_ptr<held_lock> lock(c.lock_sql ? new held_lock(db, c.lock_sql) : nullptr);
            r = run_exe("y\ny\n");
        }
        EXPECT_EQ(r.out, make_both_questions(say, c.folder) + c.error + pause_prompt);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(read_loot_names(db), broken);
        EXPECT_FALSE(path_exists(drive_c() + "/Games/Morvanthelexport"));
    }
}

// Returns a folder name below C:\ (without the drive) for which the
// database path C:\<folder>\export\db\static.db4 is `bytes` bytes long in
// UTF-8: names of at most 200 bytes, of `letter`s, padded with x.
std::string folder_of_length(size_t bytes, const std::string &letter)
{
    size_t left = bytes - std::string("C:\\\\export\\db\\static.db4").size();
    std::string folder;
    while (left > 0) {
        if (!folder.empty()) {
            folder += '\\';
            left--;
        }
        // Never leave a lone separator for the last name.
        size_t size = left <= 200 ? left : left - 200 == 1 ? 198 : 200;
        std::string name;
        while (name.size() + letter.size() <= size)
            name += letter;
        name.append(size - name.size(), 'x');
        folder += name;
        left -= size;
    }
    return folder;
}

// SQLite's Windows layer takes a database path of up to MAX_PATH * 4 bytes
// less room for the journal's suffix; the system takes longer ones. The
// host's SQLite has a shorter limit of its own, so the databases are made
// and read through copies at short paths.
TEST(WindowsRun, DatabasePathUpToSqlitesLimit)
{
    const struct {
        const char *what;
        size_t bytes;
        std::string letter;
        bool opens;
    } cases[] = {
        { "1032 bytes of ASCII", 1032, "a", true },
        { "1033 bytes of ASCII", 1033, "a", false },
        { "1032 bytes, mostly Cyrillic", 1032, "\u0434", true },
        { "1033 bytes, mostly Cyrillic", 1033, "\u0434", false },
    };
    temp_dir copies;
    create_loot_db(copies.path + "/seed.db4", broken);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string folder = folder_of_length(c.bytes, c.letter);
        std::string windows = "C:\\" + folder, host = windows.substr(3);
        for (char &ch : host)
            if (ch == '\\')
                ch = '/';
        host = drive_c() + "/" + host;
        ASSERT_EQ((windows + "\\export\\db\\static.db4").size(), c.bytes);
        std::filesystem::create_directories(host + "/export/db");
        std::filesystem::copy_file(copies.path + "/seed.db4", host + "/export/db/static.db4",
                                   std::filesystem::copy_options::overwrite_existing);
        set_registry({ { user_key, "target_folder", "REG_SZ", "", windows } });

        run_result r = run_exe("y\ny\n");
        std::string outcome =
            c.opens ? say.done : make_line(say, "Error 14 while opening the database.");
        EXPECT_EQ(r.out, make_both_questions(say, windows + "\\") + outcome + pause_prompt);
        EXPECT_EQ(r.status, c.opens ? 0 : 255);
        std::filesystem::copy_file(host + "/export/db/static.db4", copies.path + "/after.db4",
                                   std::filesystem::copy_options::overwrite_existing);
        EXPECT_EQ(read_loot_names(copies.path + "/after.db4"), c.opens ? fixed : broken);
        remove_tree(drive_c() + "/" + folder.substr(0, folder.find('\\')));
    }
}

TEST(WindowsRun, RefusalsEndWithoutWaiting)
{
    const struct {
        const char *what;
        std::string input, out;
    } cases[] = {
        { "no to the folder", "n\ny\n", say.refuse_folder },
        { "no to the backup", "Yes\nnein\n", say.ask_backup + say.refuse_backup },
        { "end of input at the first question", "", say.refuse_folder },
        { "end of input at the second question", "y\n", say.ask_backup + say.refuse_backup },
    };
    set_registry({ { user_key, "target_folder", "REG_SZ", "", "C:\\Games\\Morvanthel" } });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string db = make_game(drive_c() + "/Games/Morvanthel", broken);
        run_result r = run_exe(c.input);
        EXPECT_EQ(r.out, make_first_question(say, "C:\\Games\\Morvanthel\\") + c.out);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(read_loot_names(db), broken);
    }
}

TEST(WindowsRun, PauseWaitsForOneKey)
{
    set_registry({ { user_key, "target_folder", "REG_SZ", "", "C:\\Games\\Morvanthel" } });
    std::string db = make_game(drive_c() + "/Games/Morvanthel", broken);
    temp_dir io;
    int answers[2];
    ASSERT_EQ(pipe(answers), 0);
    program_start start;
    start.argv = { "wine", HOTFIX_EXE };
    start.input_fd = answers[0];
    start.output_file = io.path + "/out";
    start.error_file = io.path + "/err";
    pid_t pid = start_program(start);
    close(answers[0]);
    ASSERT_EQ(write(answers[1], "y\ny\n", 4), 4);

    const std::string waiting =
        make_both_questions(say, "C:\\Games\\Morvanthel\\") + say.done + pause_prompt;
    for (int tick = 0; tick < 1200 && read_file(io.path + "/out") != waiting; tick++)
        usleep(50000);
    EXPECT_EQ(read_file(io.path + "/out"), waiting);
    // Still waiting a while later: the key has not been pressed.
    usleep(500000);
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0);

    ASSERT_EQ(write(answers[1], "k", 1), 1);
    EXPECT_EQ(wait_for(pid, 60), 0);
    close(answers[1]);
    EXPECT_EQ(read_file(io.path + "/out"), waiting);
    EXPECT_EQ(read_loot_names(db), fixed);
}

// Rows enough for a killed writer's change to reach the file before its
// commit: the game's rows, then this many goblins.
const long filler_rows = 3000;
const std::string filler_sql =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
    "INSERT INTO _QKT_LootTables (LootTableName, Weight) SELECT 'loot_goblin', 1 FROM n;";

// `first` followed by the filler's names.
names with_filler(names first)
{
    first.insert(first.end(), filler_rows, "loot_goblin");
    return first;
}

// A game killed while it writes leaves a -wal file or a hot journal beside
// its database, made here by the host's SQLite, killed: a backup of
// static.db4 alone would miss its data, so a line before the backup
// question names it; journals that SQLite would not roll back are not
// named. The update then takes the file in, fixes the rows and leaves it
// gone.
TEST(WindowsRun, SideFilesAreNamedBeforeTheBackupQuestion)
{
    const struct {
        const char *what;
        std::string folder, host;  // the game folder in the registry, and on the host
        bool (*leave)(const std::string &db);
        std::string line;  // said before the backup question
        names after;
    } cases[] = {
        { "a log, in a folder with a space and a quote", "C:\\Games\\Morv anthel's",
          drive_c() + "/Games/Morv anthel's",
          [](const std::string &db) { return leave_wal(db, "loot_raeuber_grosz"); },
          make_line(say, side_wal_line), with_filler(fixed) },
        { "a hot journal", "C:\\Games\\Morvanthel", drive_c() + "/Games/Morvanthel",
          leave_hot_journal, make_line(say, side_journal_line), with_filler(fixed) },
        { "an empty journal", "C:\\Games\\Morvanthel", drive_c() + "/Games/Morvanthel",
          leave_empty_journal, "", with_filler(fixed) },
        { "a journal with a zeroed header", "C:\\Games\\Morvanthel",
          drive_c() + "/Games/Morvanthel", leave_zeroed_journal, "", with_filler(fixed) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        set_registry({ { user_key, "target_folder", "REG_SZ", "", c.folder } });
        std::string db = c.host + "/export/db/static.db4";
        std::filesystem::create_directories(c.host + "/export/db");
        for (const char *file : { "", "-wal", "-shm", "-journal" })
            std::filesystem::remove(db + file);
        create_loot_db(db, broken, filler_sql);
        ASSERT_TRUE(c.leave(db));
        names after = c.after;
        if (path_exists(db + "-wal"))
            after.push_back("loot_raeuber_gross");
        run_result r = run_exe("y\ny\n");
        EXPECT_EQ(r.out, make_first_question(say, c.folder + "\\") + c.line + say.ask_backup +
                             say.done + pause_prompt);
        EXPECT_EQ(r.status, 0);
        EXPECT_FALSE(path_exists(db + "-wal"));
        EXPECT_FALSE(path_exists(db + "-journal"));
        EXPECT_EQ(read_loot_names(db), after);
    }
}

// Runs the exe as a player who may not change the game folder: as root,
// which the folder's rights do not stop, without the capabilities that
// override them, for the exe and for the Wine server it starts, which
// carries out the deletes; the shared server is stopped for that run.
run_result run_exe_bound_by_rights(const std::string &input)
{
    if (geteuid() != 0)
        return run_exe(input);
    run({ "wineserver", "-k" });
    run({ "wineserver", "-w" });
    const char *drop = "-dac_override,-dac_read_search";
    run_result r = run({ "setpriv", std::string("--bounding-set=") + drop,
                         std::string("--inh-caps=") + drop, "--", "wine", HOTFIX_EXE },
                       input);
    run({ "wineserver", "-k" });
    run({ "wineserver", "-w" });
    run({ "wineserver", "-p" });
    return r;
}

// An empty journal left in a read-only game folder: SQLite writes the
// rename's journal into it and then deletes it, which Wine only marks, and
// the folder's rights refuse unseen. The journal stays hot, and the next
// program to open the database rolls the rename back: the close failed.
// A journal whose header a writer in PERSIST mode zeroed stays as it was
// when nothing was renamed: SQLite does not roll it back, no failure.
TEST(WindowsRun, HotJournalLeftInAReadOnlyFolderIsAFailedClose)
{
    const struct {
        const char *what;
        names rows;
        bool (*leave)(const std::string &db);
        std::string outcome;
        bool hot;  // the journal after the run
    } cases[] = {
        { "an empty journal, rows renamed", broken,
          [](const std::string &db) { return write_file(db + "-journal", ""); },
          make_line(say, "Error 10 while closing the database."), true },
        { "a zeroed journal, nothing to rename",
          { "loot_goblin" },
          leave_zeroed_journal,
          say.done,
          false },
    };
    const std::string folder = "C:\\Games\\Morvanthel";
    set_registry({ { user_key, "target_folder", "REG_SZ", "", folder } });
    std::string dir = drive_c() + "/Games/Morvanthel/export/db", db = dir + "/static.db4";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::create_directories(dir);
        std::filesystem::remove(db);
        std::filesystem::remove(db + "-journal");
        create_loot_db(db, c.rows);
        ASSERT_TRUE(c.leave(db));
        std::string journal = read_file(db + "-journal");
        ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
        run_result r = run_exe_bound_by_rights("y\ny\n");
        chmod(dir.c_str(), 0755);
        EXPECT_EQ(r.out, make_both_questions(say, folder + "\\") + c.outcome + pause_prompt);
        EXPECT_EQ(r.status, c.hot ? 255 : 0);
        ASSERT_TRUE(path_exists(db + "-journal"));
        EXPECT_EQ(read_file(db + "-journal") != journal, c.hot);
        // The next writer, as the game would, rolls a hot journal back.
        EXPECT_EQ(run_sql(db, "SELECT count(*) FROM _QKT_LootTables;"), SQLITE_OK);
        EXPECT_EQ(path_exists(db + "-journal"), !c.hot);
        EXPECT_EQ(read_loot_names(db), c.rows) << "the journal left was not the rename's";
    }
}

}  // namespace
