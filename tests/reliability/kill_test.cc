// The update killed with SIGKILL while its statement runs: once at the
// first moment it has written into the database file before committing,
// then over and over at random moments. After every kill the database must
// be intact and hold none of the renames while the journal could still
// undo the statement, all of them once it had committed, and a normal run
// must then finish the fix. The native program always runs; the Windows program runs under Wine
// when it has been built.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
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
#include "support/trial_env.h"

namespace {

// Rows enough that the statement runs long enough to be hit, and that its
// changes overflow SQLite's page cache onto the file before it commits.
const long row_count = 1000000;

const char answers[] = "y\ny\n\n";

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

// Far more than a loaded machine needs (under Wine the start alone takes
// seconds), so that only a hang reaches them.
const double start_seconds = 120;  // from the start of a run to its journal
const double end_seconds = 300;    // for a run to end by itself

// The modification time a restored database carries, long past: any write
// into the file moves it.
const time_t restored_time = 946684800;

// Puts the untouched database in place for the next trial, dated
// restored_time.
bool restore(const std::string &pristine, const std::string &db)
{
    std::error_code error;
    if (!std::filesystem::copy_file(pristine, db, std::filesystem::copy_options::overwrite_existing,
                                    error))
        return false;
    struct timespec times[2] = { { restored_time, 0 }, { restored_time, 0 } };
    return utimensat(AT_FDCWD, db.c_str(), times, 0) == 0;
}

// Returns true once something has written into `db` since restore().
bool check_written(const std::string &db)
{
    struct stat st;
    return stat(db.c_str(), &st) == 0 && st.st_mtime != restored_time;
}

// Starts `argv` in `prefix`, reading `input`, with its output and errors
// appended to `log`.
pid_t start_logged(const std::vector<std::string> &argv, const std::string &prefix,
                   const std::string &input, const std::string &log)
{
    program_start start;
    start.argv = argv;
    start.env = { "WINEPREFIX=" + prefix };
    start.input_file = input;
    start.output_file = log;
    start.error_file = log;
    return start_program(start);
}

// Starts a run of `p` on its database; output goes to `log`.
pid_t start_run(const program &p, const std::string &io_dir)
{
    return start_logged(p.argv, p.prefix, io_dir + "/answers", io_dir + "/log");
}

// Waits up to `seconds` for `pid` to end. Returns its status as
// wait_program does, or -1 when the time ran out: then the run's process
// group has been killed and the failure reported.
int end_run(pid_t pid, double seconds)
{
    double deadline = now_seconds() + seconds;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) != pid) {
        if (now_seconds() > deadline) {
            ADD_FAILURE() << "the run did not end within " << seconds << " s";
            kill(-pid, SIGKILL);
            (void)wait_program(pid);
            return -1;
        }
        usleep(1000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

// Kills the run's whole process group (a wrapper and what it started) and
// waits for the run.
void kill_run(pid_t pid)
{
    kill(-pid, SIGKILL);
    (void)end_run(pid, end_seconds);
}

enum run_point { point_reached, point_ended, point_timed_out };

// Polls the running `pid` until its rollback journal exists and, with
// `written`, its statement has also written into the database file.
// Returns point_ended when the run ended first (it has been waited for),
// point_timed_out when start_seconds passed first (the failure reported).
run_point wait_for_point(pid_t pid, const program &p, bool written)
{
    std::string journal = p.db + "-journal";
    double deadline = now_seconds() + start_seconds;
    for (;;) {
        if (path_exists(journal) && (!written || check_written(p.db)))
            return point_reached;
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return point_ended;
        if (now_seconds() > deadline) {
            ADD_FAILURE() << "no journal" << (written ? " with the file written" : "") << " within "
                          << start_seconds << " s";
            return point_timed_out;
        }
        usleep(100);
    }
}

// One full run with no kill: how long it runs on after its journal
// appears, the span the kills must cover, or 0 when it left no journal to
// see.
double statement_seconds(const program &p, const std::string &io_dir)
{
    pid_t pid = start_run(p, io_dir);
    if (wait_for_point(pid, p, false) != point_reached)
        return 0;
    double seen = now_seconds();
    EXPECT_EQ(end_run(pid, end_seconds), 0) << read_file(io_dir + "/log");
    EXPECT_FALSE(path_exists(p.db + "-journal"));
    return now_seconds() - seen;
}

// What a killed run left behind, read before anything opens the file: the
// facts that decide what the file must hold.
struct kill_facts {
    bool hot;      // the journal would be rolled back: no commit yet
    bool written;  // the statement had written into the database file
};

// Returns true when the journal at `path` is one SQLite rolls back on the
// next open: it exists and its first byte is not zero (a journal just
// created, or one emptied by a commit, holds nothing to undo).
bool check_hot_journal(const std::string &path)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    int first = fgetc(f);
    fclose(f);
    return first != EOF && first != 0;
}

// Returns the state a kill with `facts` must leave: untouched while the
// journal can undo the statement or before its first write into the file,
// renamed once it wrote and committed.
table_state expect_state(const kill_facts &facts)
{
    return facts.hot || !facts.written ? state_untouched : state_renamed;
}

enum trial_end { trial_killed, trial_ran_out, trial_failed };

// Kills a run of `p` on a fresh copy of `pristine`, `delay` seconds after
// its journal appears, or at the first moment seen with the database file
// written while the journal exists when `at_first_write`, and reads what
// the run left into `facts`. Returns trial_ran_out when the run ended
// before that moment came, trial_failed after a reported failure.
trial_end kill_trial(const program &p, const std::string &pristine, const std::string &io_dir,
                     double delay, bool at_first_write, kill_facts *facts)
{
    if (!restore(pristine, p.db)) {
        ADD_FAILURE() << "cannot copy the database";
        return trial_failed;
    }
    pid_t pid = start_run(p, io_dir);
    run_point point = wait_for_point(pid, p, at_first_write);
    if (point == point_timed_out) {
        kill_run(pid);
        return trial_failed;
    }
    if (point == point_reached) {
        if (delay > 0)
            usleep((useconds_t)(delay * 1e6));
        kill_run(pid);
    }
    facts->hot = check_hot_journal(p.db + "-journal");
    facts->written = check_written(p.db);
    return point == point_reached ? trial_killed : trial_ran_out;
}

// Checks the file a kill left as the game would next open it, then that a
// normal run finishes the fix on it.
void check_after_kill(const program &p, const std::string &io_dir, const kill_facts &facts)
{
    std::string detail;
    EXPECT_EQ(check_table(p.db, &detail), expect_state(facts))
        << (facts.hot ? "the journal was hot" : "the journal was not hot")
        << (facts.written ? ", the file written" : ", the file not yet written") << ": " << detail;

    pid_t pid = start_run(p, io_dir);
    EXPECT_EQ(end_run(pid, end_seconds), 0) << read_file(io_dir + "/log");
    EXPECT_EQ(check_table(p.db, &detail), state_renamed) << detail;
    EXPECT_FALSE(path_exists(p.db + "-journal"));
}

// Runs the kills on `p`: first one at the first write into the file, then
// `trials` at random moments between the journal's appearance and the
// run's end. What each kill left decides
// what the file must hold; how the kills fell is printed.
void kill_trials(const program &p, const std::string &pristine, long trials, unsigned seed)
{
    temp_dir io;
    ASSERT_TRUE(write_file(io.path + "/answers", answers));
    ASSERT_TRUE(restore(pristine, p.db));
    double window = statement_seconds(p, io.path);
    std::string detail;
    EXPECT_EQ(check_table(p.db, &detail), state_renamed) << detail;
    ASSERT_GT(window, 0) << "the statement left no journal to see";
    printf("the run ends %.3f s after its journal appears; kills land up to that long after\n",
           window);

    // The kill that only the journal can undo: the statement has written
    // into the file and not committed. A run that commits before the kill
    // lands does not count; the next one is tried.
    kill_facts facts = { false, false };
    long attempts = 0;
    double deadline = now_seconds() + end_seconds;
    {
        SCOPED_TRACE("kill at the first write into the file");
        bool caught = false;
        trial_end end = trial_killed;
        while (!caught && end != trial_failed && now_seconds() < deadline) {
            attempts++;
            end = kill_trial(p, pristine, io.path, 0, true, &facts);
            caught = end == trial_killed && facts.hot && facts.written;
        }
        ASSERT_TRUE(caught) << "no kill landed while the file was written and the journal "
                               "held its old pages, in "
                            << attempts << " runs";
        check_after_kill(p, io.path, facts);
    }
    printf("killed after the first write into the file and before the commit, in %ld run%s\n",
           attempts, attempts == 1 ? "" : "s");

    // A run that ends before its journal is seen gets no kill; what it left
    // is checked all the same, and it is counted apart.
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> delay(0, window);
    long inside_written = 0, unwritten = 0, after = 0, ran_out = 0;
    for (long t = 0; t < trials && !::testing::Test::HasFatalFailure(); t++) {
        SCOPED_TRACE("trial " + std::to_string(t));
        trial_end end = kill_trial(p, pristine, io.path, delay(gen), false, &facts);
        if (end == trial_failed)
            break;
        if (end == trial_ran_out)
            ran_out++;
        else if (!facts.written)
            unwritten++;
        else if (facts.hot)
            inside_written++;
        else
            after++;
        check_after_kill(p, io.path, facts);
    }
    printf("trials %ld: killed before the commit with the file written %ld, before any write "
           "into the file %ld, after the commit %ld; runs ended before their kill %ld\n",
           trials, inside_written, unwritten, after, ran_out);
}

struct big_database {
    temp_dir dir;
    std::string path = dir.path + "/pristine.db4";
    big_database()
    {
        create_loot_db(path, {}, loot_rows_sql(row_count));
    }
};

TEST(KilledUpdate, NativeProgramLeavesAllOrNothing)
{
    big_database pristine;
    game_install game;
    program p = { { HOTFIX_BINARY }, game.prefix.path, game.db };

    // The check tells a half-done rename and a damaged file from the rest,
    // and a write into the file shows.
    std::string detail;
    ASSERT_TRUE(restore(pristine.path, game.db));
    EXPECT_FALSE(check_written(game.db));
    ASSERT_EQ(run_sql(game.db, "UPDATE _QKT_LootTables SET LootTableName = 'loot_raeuber_gross' "
                               "WHERE LootTableName LIKE 'loot_raeuber_gro%' AND id % 2 = 0;"),
              SQLITE_OK);
    EXPECT_TRUE(check_written(game.db));
    EXPECT_EQ(check_table(game.db, &detail), state_partial) << detail;
    std::string bytes = read_file(game.db);
    bytes.replace(bytes.size() / 2, 4096, 4096, '\x5a');
    ASSERT_TRUE(write_file(game.db, bytes));
    EXPECT_EQ(check_table(game.db, &detail), state_damaged) << detail;

    unsigned seed = (unsigned)env_number("HOTFIX_KILL_SEED", 20261222);
    long trials = env_number("HOTFIX_KILL_TRIALS", 50);
    printf("native program, seed %u\n", seed);
    kill_trials(p, pristine.path, trials, seed);
}

// Runs a Wine tool (wineboot, reg, wineserver) in `prefix` to its end.
int wine_tool(const std::string &prefix, const std::vector<std::string> &argv,
              const std::string &log)
{
    return end_run(start_logged(argv, prefix, "/dev/null", log), end_seconds);
}

TEST(KilledUpdate, WindowsProgramUnderWineLeavesAllOrNothing)
{
    std::string exe = WINDOWS_PROGRAM;
    if (!path_exists(exe))
        GTEST_SKIP()
            << exe << " is not built; scripts/test-reliability.sh builds it and runs these trials";
    for (const char *tool : { "wine", "wineboot", "wineserver" })
        if (!find_on_path(tool))
            GTEST_SKIP() << tool
                         << " is not installed; the Windows program's kill trials are skipped";
    setenv("WINEDEBUG", "-all", 1);
    setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
    unsetenv("DISPLAY");
    big_database pristine;
    temp_dir prefix;
    std::string folder = prefix.path + "/drive_c/Games/Morvanthel/export/db",
                log = prefix.path + "/wine.log";
    ASSERT_EQ(wine_tool(prefix.path, { "wineboot", "-i" }, log), 0) << read_file(log);
    ASSERT_EQ(wine_tool(prefix.path,
                        { "wine", "reg", "add", "HKCU\\Software\\VXN\\Morvanthel", "/v",
                          "target_folder", "/t", "REG_SZ", "/d", "C:\\Games\\Morvanthel", "/f" },
                        log),
              0)
        << read_file(log);
    std::error_code error;
    ASSERT_TRUE(std::filesystem::create_directories(folder, error)) << error.message();
    // A server that outlives the killed runs, in its own process group; it
    // ends by itself shortly after the last run should the test stop early.
    pid_t server = start_logged({ "wineserver", "-f", "-p30" }, prefix.path, "/dev/null", log);

    program p = { { "wine", exe }, prefix.path, folder + "/static.db4" };
    unsigned seed = (unsigned)env_number("HOTFIX_KILL_SEED", 20261222);
    long trials = env_number("HOTFIX_KILL_WINE_TRIALS", 5);
    printf("Windows program under Wine, seed %u\n", seed);
    kill_trials(p, pristine.path, trials, seed);

    wine_tool(prefix.path, { "wineserver", "-k" }, log);
    (void)end_run(server, end_seconds);
}

}  // namespace
