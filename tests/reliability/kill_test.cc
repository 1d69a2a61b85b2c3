// The update killed with SIGKILL at random moments while its statement
// runs, over and over: after every kill the database must be intact and
// hold either all of the renames or none of them, and a normal run must
// then finish the fix. The native program always runs; the Windows program
// runs under Wine when it has been built.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "support/tool_run.h"
#include "support/loot_db.h"

namespace {

// Rows enough that the statement runs long enough to be hit, and that its
// changes overflow SQLite's page cache onto the file before it commits.
const long row_count = 1000000;

const char answers[] = "y\ny\n\n";

long env_number(const char *name, long fallback)
{
    const char *text = getenv(name);
    return text && *text ? strtol(text, nullptr, 10) : fallback;
}

double now_seconds()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

using tally = std::map<std::string, long>;

// Row counts per name, the table's whole content in the cycle's terms.
tally name_counts(sqlite3 *db)
{
    tally counts;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT LootTableName, count(*) FROM _QKT_LootTables GROUP BY 1;",
                           -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            counts[(const char *)sqlite3_column_text(st, 0)] = sqlite3_column_int64(st, 1);
    sqlite3_finalize(st);
    return counts;
}

tally expected_counts(bool renamed)
{
    tally counts;
    for (long i = 0; i < loot_cycle_length; i++)
        counts[loot_cycle[i]] += row_count / loot_cycle_length;
    if (renamed) {
        counts["loot_raeuber_gross"] = counts["LOOT_RAEUBER_GROSS"] + counts["loot_raeuber_grosz"];
        counts.erase("LOOT_RAEUBER_GROSS");
        counts.erase("loot_raeuber_grosz");
    }
    return counts;
}

enum table_state { state_untouched, state_renamed, state_partial, state_damaged };

// Opens the file as the game would next (rolling back a hot journal),
// checks its integrity and classifies its rows.
table_state check_table(const std::string &path, std::string *detail)
{
    sqlite3 *db = nullptr;
    table_state state = state_damaged;
    *detail = "cannot open";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        // Wine's server holds a killed program's file locks until it has
        // noticed the death; wait for them as the game would.
        sqlite3_busy_timeout(db, 30000);
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check;", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            *detail = (const char *)sqlite3_column_text(st, 0);
        else
            *detail = std::string("integrity_check failed: ") + sqlite3_errmsg(db);
        sqlite3_finalize(st);
        if (*detail == "ok") {
            tally counts = name_counts(db);
            state = counts == expected_counts(false)  ? state_untouched
                    : counts == expected_counts(true) ? state_renamed
                                                      : state_partial;
            *detail = "";
            for (const auto &c : counts)
                *detail += c.first + "=" + std::to_string(c.second) + " ";
        }
    }
    sqlite3_close(db);
    return state;
}

struct program {
    std::vector<std::string> argv;
    std::string prefix;  // WINEPREFIX of its runs
    std::string db;      // the database it updates, on the host
};

struct figures {
    long trials = 0, inside = 0, before = 0, after = 0, damaged = 0, partial = 0;
};

// Puts the untouched database in place for the next trial.
bool restore(const std::string &pristine, const std::string &db)
{
    std::error_code error;
    return std::filesystem::copy_file(pristine, db, std::filesystem::copy_options::overwrite_existing,
                                      error);
}

// Starts a run of `p` on its database; output goes to `log`.
pid_t start_run(const program &p, const std::string &io_dir)
{
    return start_program(p.argv, p.prefix, io_dir + "/answers", io_dir + "/log");
}

// Waits until the run's rollback journal appears (the statement has begun
// writing) or the run ends. Returns true when the journal was seen.
bool wait_for_journal(pid_t pid, const std::string &journal, int *status)
{
    for (;;) {
        if (path_exists(journal))
            return true;
        int st;
        if (waitpid(pid, &st, WNOHANG) == pid) {
            *status = st;
            return false;
        }
        usleep(100);
    }
}

// One full run with no kill: how long the statement keeps its journal.
double statement_seconds(const program &p, const std::string &io_dir)
{
    pid_t pid = start_run(p, io_dir);
    int status = 0;
    double seen = 0;
    std::string journal = p.db + "-journal";
    if (wait_for_journal(pid, journal, &status)) {
        seen = now_seconds();
        while (path_exists(journal))
            usleep(100);
        (void)wait_program(pid);
    }
    return seen ? now_seconds() - seen : 0;
}

// Runs the trials on `p`, reporting what each found, and returns the sums.
figures kill_trials(const program &p, const std::string &pristine, long trials, unsigned seed)
{
    figures f;
    temp_dir io;
    EXPECT_TRUE(write_file(io.path + "/answers", answers));
    EXPECT_TRUE(restore(pristine, p.db));
    double window = statement_seconds(p, io.path);
    std::string detail;
    EXPECT_EQ(check_table(p.db, &detail), state_renamed) << detail;
    EXPECT_GT(window, 0) << "the statement left no journal to see";
    printf("statement runs for %.3f s; kills land up to that long after its journal appears\n",
           window);

    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> delay(0, window);
    std::string journal = p.db + "-journal";
    for (long t = 0; t < trials; t++) {
        SCOPED_TRACE("trial " + std::to_string(t));
        if (!restore(pristine, p.db)) {
            ADD_FAILURE() << "cannot copy the database";
            break;
        }
        double wait = delay(gen);
        pid_t pid = start_run(p, io.path);
        int status = 0;
        bool started = wait_for_journal(pid, journal, &status);
        if (started) {
            usleep((useconds_t)(wait * 1e6));
            kill(-pid, SIGKILL);
            (void)wait_program(pid);
        }
        f.trials++;
        bool hot = path_exists(journal);
        table_state state = check_table(p.db, &detail);
        if (hot)
            f.inside++;
        else if (state == state_renamed)
            f.after++;
        else
            f.before++;
        if (state == state_damaged)
            f.damaged++;
        if (state == state_partial)
            f.partial++;
        EXPECT_TRUE(state == state_untouched || state == state_renamed) << detail;
        if (hot) {
            EXPECT_EQ(state, state_untouched) << "an uncommitted run must roll back";
        }

        // The next normal run finishes the fix on the same file.
        pid = start_run(p, io.path);
        EXPECT_EQ(wait_program(pid), 0) << read_file(io.path + "/log");
        EXPECT_EQ(check_table(p.db, &detail), state_renamed) << detail;
        EXPECT_FALSE(path_exists(journal));
    }
    printf("trials %ld, killed inside the statement %ld, before it %ld, after its commit %ld, "
           "damaged files %ld, partial updates %ld\n",
           f.trials, f.inside, f.before, f.after, f.damaged, f.partial);
    return f;
}

struct big_database {
    temp_dir dir;
    std::string path = dir.path + "/pristine.db4";
    big_database() { create_loot_db(path, {}, loot_rows_sql(row_count)); }
};

TEST(KilledUpdate, NativeProgramLeavesAllOrNothing)
{
    big_database pristine;
    game_install game;
    program p = { { HOTFIX_BINARY }, game.prefix.path, game.db };

    // The check tells a half-done rename and a damaged file from the rest.
    std::string detail;
    ASSERT_TRUE(restore(pristine.path, game.db));
    ASSERT_EQ(run_sql(game.db, "UPDATE _QKT_LootTables SET LootTableName = 'loot_raeuber_gross' "
                               "WHERE LootTableName LIKE 'loot_raeuber_gro%' AND id % 2 = 0;"),
              SQLITE_OK);
    EXPECT_EQ(check_table(game.db, &detail), state_partial) << detail;
    std::string bytes = read_file(game.db);
    bytes.replace(bytes.size() / 2, 4096, 4096, '\x5a');
    ASSERT_TRUE(write_file(game.db, bytes));
    EXPECT_EQ(check_table(game.db, &detail), state_damaged) << detail;

    unsigned seed = (unsigned)env_number("HOTFIX_KILL_SEED", 20261222);
    long trials = env_number("HOTFIX_KILL_TRIALS", 50);
    printf("native program, seed %u\n", seed);
    figures f = kill_trials(p, pristine.path, trials, seed);
    EXPECT_EQ(f.trials, trials);
    EXPECT_GT(f.inside, 0) << "no kill landed inside the statement";
    EXPECT_EQ(f.damaged, 0);
    EXPECT_EQ(f.partial, 0);
}

// Runs a Wine tool (wineboot, reg, wineserver) in `prefix` to its end.
int wine_tool(const std::string &prefix, const std::vector<std::string> &argv, const std::string &log)
{
    return wait_program(start_program(argv, prefix, "/dev/null", log));
}

TEST(KilledUpdate, WindowsProgramUnderWineLeavesAllOrNothing)
{
    std::string exe = WINDOWS_PROGRAM;
    if (!path_exists(exe))
        GTEST_SKIP() << exe << " is not built; its kill trials are skipped";
    setenv("WINEDEBUG", "-all", 1);
    setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
    unsetenv("DISPLAY");
    big_database pristine;
    temp_dir prefix;
    std::string folder = prefix.path + "/drive_c/Games/Morvanthel/export/db", log = prefix.path + "/wine.log";
    ASSERT_EQ(wine_tool(prefix.path, { "wineboot", "-i" }, log), 0) << read_file(log);
    ASSERT_EQ(wine_tool(prefix.path, { "wine", "reg", "add", "HKCU\\Software\\VXN\\Morvanthel", "/v",
                                       "target_folder", "/t", "REG_SZ", "/d", "C:\\Games\\Morvanthel",
                                       "/f" }, log), 0) << read_file(log);
    std::error_code error;
    ASSERT_TRUE(std::filesystem::create_directories(folder, error)) << error.message();
    // A server that outlives the killed runs, in its own process group; it
    // ends by itself shortly after the last run should the test stop early.
    pid_t server = start_program({ "wineserver", "-f", "-p30" }, prefix.path, "/dev/null", log);

    program p = { { "wine", exe }, prefix.path, folder + "/static.db4" };
    unsigned seed = (unsigned)env_number("HOTFIX_KILL_SEED", 20261222);
    long trials = env_number("HOTFIX_KILL_WINE_TRIALS", 5);
    printf("Windows program under Wine, seed %u\n", seed);
    figures f = kill_trials(p, pristine.path, trials, seed);
    EXPECT_EQ(f.damaged, 0);
    EXPECT_EQ(f.partial, 0);
    EXPECT_EQ(f.inside + f.before + f.after, trials);

    wine_tool(prefix.path, { "wineserver", "-k" }, log);
    (void)wait_program(server);
}

}  // namespace
