// The update losing power at any moment: apply_loot_fix runs over the crash
// VFS, which cuts the power at a chosen xSync call (or after the run) and
// keeps only a random part of what was not yet synced. SQLite then opens the
// file as the game next would, with the plain "unix" VFS, and the database
// must be intact and hold all of the renames or none of them, with nothing
// left behind that a later open would still roll back.
//
// HOTFIX_POWER_CUTS sets the number of cuts, HOTFIX_POWER_SEED the seed of
// the first; cut k uses seed + k, and a failing cut prints its seed.
// HOTFIX_POWER_PRAGMA, for trials by hand, is SQL run on each connection the
// update opens, e.g. "PRAGMA synchronous=OFF;", to show that the cuts catch
// an update that syncs less.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/crash_vfs.h"
#include "support/loot_db.h"
#include "support/temp_dir.h"
#include "support/wine_game.h"
#include "support/trial_env.h"
#include "update/loot_fix.h"

namespace {

using names = std::vector<std::string>;

// Names in a cycle of eight: what each row is called, and whether the
// update's pattern matches it (case, '-' for '_', a tail after "gro", and the
// fixed name itself all match; "gr" alone and other tables do not).
const struct {
    const char *format;
    bool renamed;
} name_cycle[] = {
    { "loot_raeuber_grosz_%d", true },  { "LOOT_RAEUBER_GROSS", true },
    { "loot-raeuber-gro#%d", true },    { "loot_raeuber_gross", true },
    { "loot_raeuber_gr", false },       { "loot_goblin_%d", false },
    { "loot_raeuber_klein_%d", false }, { "Loot_Raeuber_Grosz", true },
};

struct fixture_db {
    const char *label;
    int rows;
    std::string path;  // filled in by make_fixtures
    names before, after;
    int syncs;  // xSync calls of an uncut update; filled in by make_fixtures
};

// A few pages, committed in one go; and changed pages enough to overflow
// SQLite's page cache several times, so that the journal is synced and the
// file written again and again before the commit.
std::vector<fixture_db> fixtures = {
    { "a few pages", 2000, "", {}, {}, 0 },
    { "more pages than the cache holds", 200000, "", {}, {}, 0 },
};

temp_dir fixture_dir;  // removed when the test program ends

// Runs `sql` and returns the first column of each row joined by newlines,
// or SQLite's message when it fails.
std::string query_column(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
        return sqlite3_errmsg(db);
    std::string out;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const unsigned char *text = sqlite3_column_text(st, 0);
        if (!out.empty())
            out += '\n';
        out += text ? (const char *)text : "<null>";
    }
    if (rc != SQLITE_DONE)
        out = sqlite3_errmsg(db);
    sqlite3_finalize(st);
    return out;
}

struct opened_db {
    std::string integrity;  // PRAGMA integrity_check
    names rows;             // LootTableName in id order
    std::string weights;    // the column the update never touches
};

// Opens `path` read-write through "unix" as the game would, which rolls back
// a hot journal, and reads it.
opened_db open_plain(const std::string &path)
{
    opened_db out;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, "unix") != SQLITE_OK) {
        out.integrity = "cannot open: " + std::string(sqlite3_errmsg(db));
    } else {
        out.integrity = query_column(db, "PRAGMA integrity_check;");
        std::string text =
            query_column(db, "SELECT LootTableName FROM _QKT_LootTables ORDER BY id;");
        size_t start = 0;
        while (!text.empty() && start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            out.rows.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        out.weights = query_column(db, "SELECT group_concat(Weight) FROM _QKT_LootTables;");
    }
    sqlite3_close(db);
    return out;
}

// Whether a journal is at `path` that SQLite would take as hot: there and
// not empty, with a first byte that is not zero.
bool journal_is_hot(const std::string &path)
{
    std::string bytes = read_file(path);
    return !bytes.empty() && bytes[0] != 0;
}

std::string expected_weights(const fixture_db &f)
{
    std::string out;
    for (int i = 0; i < f.rows; i++)
        out += (i ? "," : "") + std::to_string(i % 13);
    return out;
}

std::string weakening_error;  // what HOTFIX_POWER_PRAGMA's SQL last said

// Runs HOTFIX_POWER_PRAGMA on a connection being opened; registered as an
// automatic extension only while the update runs. Returns SQLITE_OK.
int run_weakening(sqlite3 *db, char **, const sqlite3_api_routines *)
{
    char *message = nullptr;
    if (sqlite3_exec(db, getenv("HOTFIX_POWER_PRAGMA"), nullptr, nullptr, &message) != SQLITE_OK)
        weakening_error = message ? message : "failed";
    sqlite3_free(message);
    return SQLITE_OK;
}

enum class rows_state { old, renamed, mixed };

std::string describe(rows_state rows)
{
    return rows == rows_state::old ? "old" : rows == rows_state::renamed ? "renamed" : "mixed";
}

struct trial_result {
    int status;          // apply_loot_fix's return
    std::string output;  // what it printed
    crash_report report;
    bool journal_left;  // a journal beside the file after the cut
    rows_state rows;
    // Empty when the database came through: intact, all old or all new,
    // nothing hot left, a second open sees the same.
    std::string fault;
};

// Runs apply_loot_fix on a copy of `f` over the crash VFS following `plan`,
// cuts the power after the run unless it was cut during it, and checks the
// file through "unix".
trial_result run_trial(const fixture_db &f, const crash_plan &plan)
{
    trial_result r;
    wine_game game;
    std::filesystem::copy_file(f.path, game.db);
    std::string journal = game.db + "-journal";

    const char *weakening = getenv("HOTFIX_POWER_PRAGMA");
    if (weakening && *weakening)
        sqlite3_auto_extension((void (*)(void))run_weakening);
    if (install_crash_vfs(plan) != SQLITE_OK)
        abort();
    fflush(stdout);
    FILE *captured = tmpfile();
    int saved = dup(1);
    dup2(fileno(captured), 1);
    database_files files;
    name_database_files(game.db.c_str(), &files);
    r.status = apply_loot_fix(&files);
    free_database_files(&files);
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    cut_power();
    r.report = read_crash_report();
    if (remove_crash_vfs() != SQLITE_OK)
        abort();
    sqlite3_reset_auto_extension();
    rewind(captured);
    char buffer[256];
    size_t n = fread(buffer, 1, sizeof buffer, captured);
    r.output.assign(buffer, n);
    fclose(captured);

    r.journal_left = path_exists(journal);
    opened_db first = open_plain(game.db);
    r.rows = first.rows == f.before  ? rows_state::old
             : first.rows == f.after ? rows_state::renamed
                                     : rows_state::mixed;
    if (!weakening_error.empty())
        r.fault = "HOTFIX_POWER_PRAGMA: " + weakening_error;
    else if (first.integrity != "ok")
        r.fault = "integrity_check: " + first.integrity.substr(0, 200);
    else if (r.rows == rows_state::mixed)
        r.fault = "rows neither all old nor all renamed (" + std::to_string(first.rows.size()) +
                  " rows read)";
    else if (first.weights != expected_weights(f))
        r.fault = "the untouched column changed";
    else if (journal_is_hot(journal))
        r.fault = "a hot journal is still there after the file was opened";
    else if (open_plain(game.db).rows != first.rows)
        r.fault = "a second open sees other rows";
    return r;
}

void make_fixtures()
{
    if (!fixtures[0].path.empty())
        return;
    for (fixture_db &f : fixtures) {
        f.path = fixture_dir.path + "/" + std::to_string(f.rows) + ".db4";
        std::string sql = "BEGIN;";
        for (int i = 0; i < f.rows; i++) {
            const auto &c = name_cycle[i % 8];
            char name[64];
            snprintf(name, sizeof name, c.format, i);
            f.before.push_back(name);
            f.after.push_back(c.renamed ? "loot_raeuber_gross" : name);
            sql += "INSERT INTO _QKT_LootTables (LootTableName, Weight) VALUES ('";
            sql += name;
            sql += "', " + std::to_string(i % 13) + ");";
        }
        sql += "COMMIT;";
        create_loot_db(f.path, {}, sql);
        if (read_loot_names(f.path) != f.before)
            abort();
        f.syncs = run_trial(f, crash_plan()).report.syncs;
    }
}

// Returns "" when a trial cut at `plan.cut_at_sync` of an update that syncs
// `syncs` times came out as it must, else what went wrong. A cut at one of
// the syncs leaves none of the renames, since the commit is the journal's
// deletion after the last one; a cut after the run leaves them all, unless
// that deletion itself was lost. A deletion that did nothing leaves the
// journal hot, which the next opener rolls back: the update must report
// that its close failed.
std::string judge_trial(const crash_plan &plan, int syncs, const trial_result &r)
{
    if (!r.fault.empty())
        return r.fault;
    bool during = plan.cut_at_sync >= 1 && plan.cut_at_sync <= syncs;
    std::string rows = describe(r.rows);
    if (during && (r.status != -1 || r.output != "Error 10 while stepping the statement.\n"))
        return "cut during the update, yet it returned " + std::to_string(r.status) +
               " and printed \"" + r.output + "\"";
    const char *after = plan.deletes_ignored ? "Error 10 while closing the database.\n" : "";
    if (!during && (r.status != (*after ? -1 : 0) || r.output != after))
        return "cut after the update, yet it returned " + std::to_string(r.status) +
               " and printed \"" + r.output + "\"";
    std::string expected =
        during || r.report.deletes_lost || plan.deletes_ignored ? "old" : "renamed";
    if (rows != expected)
        return "rows " + rows + ", expected " + expected;
    return "";
}

// Returns the kind of `fault`: its text up to a colon or a parenthesis.
std::string fault_kind(const std::string &fault)
{
    std::string kind = fault.substr(0, fault.find_first_of(":("));
    while (!kind.empty() && kind.back() == ' ')
        kind.pop_back();
    return kind;
}

TEST(PowerCut, UpdateSyncsTheJournalBeforeTheFileAndTheFileBeforeTheCommit)
{
    make_fixtures();
    // One round: the journal is synced once with its pages and again with
    // their count in its header; only then is the file written, and it is
    // synced before the journal goes. Every sync reached fsync().
    crash_report small = run_trial(fixtures[0], crash_plan()).report;
    EXPECT_EQ(small.steps, "jw js jw js dw ds jx");
    EXPECT_EQ(small.durable_syncs, 3);

    // With more changed pages than the cache holds, pages are written into
    // the file before the commit, each spill after the same two journal
    // syncs; the commit ends as above.
    crash_report big = run_trial(fixtures[1], crash_plan()).report;
    const std::string &steps = big.steps;
    size_t second_sync = steps.find("js", steps.find("js") + 1);
    EXPECT_EQ(steps.substr(0, 12), "jw js jw js ") << steps;
    EXPECT_LT(second_sync, steps.find("dw")) << steps;
    EXPECT_EQ(steps.substr(steps.size() - 20), "jw js jw js dw ds jx") << steps;
    EXPECT_EQ(big.durable_syncs, big.syncs);
    EXPECT_GT(big.syncs, 5) << steps;
}

TEST(PowerCut, CutAtEverySyncLeavesAllOrNothing)
{
    make_fixtures();
    long cuts = env_number("HOTFIX_POWER_CUTS", 300);
    unsigned long first_seed = (unsigned long)env_number("HOTFIX_POWER_SEED", 20261222);
    std::map<std::string, long> cut_points, outcomes, faults;
    crash_report sum;
    long faulty = 0;
    double start = now_seconds();
    // Cut k goes to the fixtures in turn and, within a fixture, to each of
    // its syncs and then to the end of the run in turn; its seed draws the
    // sector size and which unsynced changes survive.
    std::vector<long> turns(fixtures.size());
    for (long k = 0; k < cuts; k++) {
        unsigned seed = (unsigned)(first_seed + k);
        size_t fixture = (size_t)k % fixtures.size();
        const fixture_db &f = fixtures[fixture];
        crash_plan plan;
        plan.seed = seed;
        plan.cut_at_sync = (int)(turns[fixture]++ % (f.syncs + 1)) + 1;
        plan.sector_size = seed % 2 ? 512 : 4096;
        trial_result r = run_trial(f, plan);
        std::string fault = judge_trial(plan, f.syncs, r);
        std::string point = plan.cut_at_sync > f.syncs
                                ? "after the run"
                                : "at sync " + std::to_string(plan.cut_at_sync);
        if (!fault.empty()) {
            faults[fault_kind(fault)]++;
            if (++faulty <= 5)
                ADD_FAILURE() << "seed " << seed << " (" << f.label << ", cut " << point << " of "
                              << f.syncs << ", sectors of " << plan.sector_size
                              << " bytes): " << fault;
        }
        cut_points[std::string(f.label) + ", cut " + point]++;
        outcomes[describe(r.rows) + (r.journal_left ? ", journal left by the cut" : "")]++;
        sum.sectors_kept += r.report.sectors_kept;
        sum.sectors_lost += r.report.sectors_lost;
        sum.sizes_kept += r.report.sizes_kept;
        sum.sizes_lost += r.report.sizes_lost;
        sum.creations_kept += r.report.creations_kept;
        sum.creations_lost += r.report.creations_lost;
        sum.deletes_kept += r.report.deletes_kept;
        sum.deletes_lost += r.report.deletes_lost;
    }
    printf("%ld cuts from seed %lu in %.1f s, %ld came out wrong\n", cuts, first_seed,
           now_seconds() - start, faulty);
    for (const auto &[point, count] : cut_points)
        printf("  %s: %ld\n", point.c_str(), count);
    for (const auto &[outcome, count] : outcomes)
        printf("  rows %s: %ld\n", outcome.c_str(), count);
    for (const auto &[fault, count] : faults)
        printf("  wrong: %s: %ld\n", fault.c_str(), count);
    printf("  unsynced at the cut, kept / lost: sectors %d / %d, sizes %d / %d, "
           "new files %d / %d, deletions %d / %d\n",
           sum.sectors_kept, sum.sectors_lost, sum.sizes_kept, sum.sizes_lost, sum.creations_kept,
           sum.creations_lost, sum.deletes_kept, sum.deletes_lost);
    EXPECT_EQ(faulty, 0);
}

// A journal whose deletion the file system acknowledged but never carried
// out, as Wine's delete of a file open elsewhere: the commit did not happen,
// and the update must say so rather than "All done.".
TEST(PowerCut, JournalThatADeleteLeftFailsTheClose)
{
    make_fixtures();
    for (const fixture_db &f : fixtures) {
        SCOPED_TRACE(f.label);
        crash_plan plan;
        plan.deletes_ignored = true;
        trial_result r = run_trial(f, plan);
        EXPECT_TRUE(r.journal_left);
        EXPECT_EQ(judge_trial(plan, f.syncs, r), "");
    }
}

// The same cuts on a disk that acknowledges syncs it never carries out
// must break the database at least once: this shows the checks above catch
// an update whose syncs do not hold.
TEST(PowerCut, ChecksCatchSyncsThatDoNotHold)
{
    make_fixtures();
    long broken = 0, trials = 0;
    std::map<std::string, long> faults;
    for (unsigned seed = 1; seed <= 40; seed++) {
        const fixture_db &f = fixtures[seed % fixtures.size()];
        crash_plan plan;
        plan.seed = seed;
        plan.syncs_ignored = true;
        plan.cut_at_sync = (int)(seed / fixtures.size()) % (f.syncs + 1) + 1;
        std::string fault = judge_trial(plan, f.syncs, run_trial(f, plan));
        trials++;
        if (!fault.empty()) {
            broken++;
            faults[fault_kind(fault)]++;
        }
    }
    printf("%ld of %ld cuts with syncs ignored came out wrong\n", broken, trials);
    for (const auto &[fault, count] : faults)
        printf("  %s: %ld\n", fault.c_str(), count);
    EXPECT_GT(broken, 0);
}

}  // namespace
