// The update losing power at any moment: apply_loot_fix runs over the crash
// VFS, which cuts the power at a seeded xSync call (or after the run) and
// keeps only a random part of what was not yet synced. SQLite then opens the
// file as the game next would, with the plain "unix" VFS, and the database
// must be intact and hold all of the renames or none of them, with nothing
// left behind that a later open would still roll back.
//
// HOTFIX_POWER_CUTS sets the number of random trials, HOTFIX_POWER_SEED the
// seed of the first; trial k uses seed + k, and a failing trial prints it.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "support/crash_vfs.h"
#include "support/loot_db.h"
#include "support/temp_dir.h"
#include "support/wine_game.h"
#include "update/loot_fix.h"

namespace {

using names = std::vector<std::string>;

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
};

// A few pages, committed in one go; and rows enough that the changed pages
// overflow SQLite's page cache, so that the journal is synced and the file
// written several times before the commit.
std::vector<fixture_db> fixtures = {
    { "a few pages", 2000, "", {}, {} },
    { "more pages than the cache holds", 80000, "", {}, {} },
};

temp_dir *fixture_dir = nullptr;

void make_fixtures()
{
    if (fixture_dir)
        return;
    fixture_dir = new temp_dir;
    for (fixture_db &f : fixtures) {
        f.path = fixture_dir->path + "/" + std::to_string(f.rows) + ".db4";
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
    }
}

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

enum class rows_state { old, renamed, mixed };

struct trial_result {
    int status;          // apply_loot_fix's return
    std::string output;  // what it printed
    crash_report report;
    bool journal_left;   // a journal beside the file after the cut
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

    if (install_crash_vfs(plan) != SQLITE_OK)
        abort();
    fflush(stdout);
    FILE *captured = tmpfile();
    int saved = dup(1);
    dup2(fileno(captured), 1);
    r.status = apply_loot_fix(game.windows_db.c_str());
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    cut_power();
    r.report = read_crash_report();
    if (remove_crash_vfs() != SQLITE_OK)
        abort();
    rewind(captured);
    char buffer[256];
    size_t n = fread(buffer, 1, sizeof buffer, captured);
    r.output.assign(buffer, n);
    fclose(captured);

    r.journal_left = path_exists(journal);
    opened_db first = open_plain(game.db);
    r.rows = first.rows == f.before ? rows_state::old
             : first.rows == f.after ? rows_state::renamed
                                     : rows_state::mixed;
    if (first.integrity != "ok")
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

std::string describe(rows_state rows)
{
    return rows == rows_state::old ? "old" : rows == rows_state::renamed ? "renamed" : "mixed";
}

// The syncs of an uncut run of each fixture, so that the trials can cut at
// each of them; -1 until measured.
std::vector<int> uncut_syncs(fixtures.size(), -1);

int syncs_of(size_t fixture)
{
    make_fixtures();
    if (uncut_syncs[fixture] < 0) {
        crash_plan plan;
        trial_result r = run_trial(fixtures[fixture], plan);
        uncut_syncs[fixture] = r.status == 0 ? r.report.syncs : 0;
    }
    return uncut_syncs[fixture];
}

// Checks one trial whose power was cut at `plan.cut_at_sync` of an update
// that syncs `syncs` times: a cut before the last sync has returned leaves
// none of the renames, since the commit is the journal's deletion after it;
// a cut after the run leaves them all, unless the deletion itself was lost.
void expect_trial(const fixture_db &f, const crash_plan &plan, int syncs, const trial_result &r)
{
    EXPECT_EQ(r.fault, "");
    if (plan.cut_at_sync >= 1 && plan.cut_at_sync <= syncs) {
        EXPECT_EQ(r.status, -1);
        EXPECT_EQ(r.output, "Error 10 while stepping the statement.\n");
        EXPECT_EQ(describe(r.rows), "old");
    } else {
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.output, "");
        EXPECT_EQ(describe(r.rows), r.report.deletes_lost ? "old" : "renamed");
    }
    (void)f;
}

TEST(PowerCut, UncutUpdateSyncsTheJournalBeforeTheFileAndTheFileBeforeTheCommit)
{
    make_fixtures();
    const fixture_db &f = fixtures[0];
    trial_result r = run_trial(f, crash_plan());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.fault, "");
    // The power is cut only after the run: the deletion of the journal
    // (the commit) is all that may be lost.
    EXPECT_EQ(describe(r.rows), r.report.deletes_lost ? "old" : "renamed");
    EXPECT_EQ(r.report.sectors_old + r.report.sectors_new + r.report.sectors_torn +
                  r.report.sectors_garbage,
              0);
    // The journal is synced once with its pages and again with their count
    // in its header; only then is the file written, and synced before the
    // journal goes.
    EXPECT_EQ(r.report.steps, "jw js jw js dw ds jx");
    EXPECT_EQ(r.report.syncs, 3);

    // With more changed pages than the cache holds, every spill of pages
    // into the file still comes after a sync of the journal.
    const fixture_db &big = fixtures[1];
    trial_result spilled = run_trial(big, crash_plan());
    EXPECT_EQ(spilled.status, 0);
    EXPECT_EQ(spilled.fault, "");
    const std::string &steps = spilled.report.steps;
    EXPECT_GT(spilled.report.syncs, 3) << steps;
    for (size_t at = steps.find("dw"); at != std::string::npos; at = steps.find("dw", at + 1)) {
        size_t last_journal_write = steps.rfind("jw", at);
        size_t last_journal_sync = steps.rfind("js", at);
        ASSERT_NE(last_journal_sync, std::string::npos) << steps;
        EXPECT_TRUE(last_journal_write == std::string::npos ||
                    last_journal_sync > last_journal_write)
            << steps;
    }
    EXPECT_EQ(steps.substr(steps.size() - 5), "ds jx") << steps;
}

TEST(PowerCut, CutBeforeTheFirstSyncOrAfterTheLastLosesNothing)
{
    for (size_t fixture = 0; fixture < fixtures.size(); fixture++) {
        int syncs = syncs_of(fixture);
        ASSERT_GT(syncs, 0);
        const fixture_db &f = fixtures[fixture];
        for (int cut : { 1, syncs + 1 }) {
            for (unsigned seed = 1; seed <= 8; seed++) {
                crash_plan plan;
                plan.seed = seed;
                plan.cut_at_sync = cut;
                plan.sector_size = seed % 2 ? 512 : 4096;
                SCOPED_TRACE(std::string(f.label) + ", cut at sync " + std::to_string(cut) +
                             " of " + std::to_string(syncs) + ", seed " + std::to_string(seed));
                trial_result r = run_trial(f, plan);
                expect_trial(f, plan, syncs, r);
            }
        }
    }
}

TEST(PowerCut, CutAtRandomSyncsLeavesAllOrNothing)
{
    long trials = env_number("HOTFIX_POWER_CUTS", 300);
    unsigned long first_seed = (unsigned long)env_number("HOTFIX_POWER_SEED", 20261222);
    std::map<std::string, long> cut_points, outcomes;
    crash_report sum;
    long failed = 0;
    double start = now_seconds();
    for (long k = 0; k < trials; k++) {
        unsigned seed = (unsigned)(first_seed + k);
        std::mt19937 random(seed);
        size_t fixture = std::uniform_int_distribution<size_t>(0, fixtures.size() - 1)(random);
        int syncs = syncs_of(fixture);
        ASSERT_GT(syncs, 0);
        const fixture_db &f = fixtures[fixture];
        crash_plan plan;
        plan.seed = seed;
        plan.cut_at_sync = std::uniform_int_distribution<int>(1, syncs + 1)(random);
        plan.sector_size = random() % 2 ? 512 : 4096;
        SCOPED_TRACE("trial seed " + std::to_string(seed) + " (" + f.label + ", cut at sync " +
                     std::to_string(plan.cut_at_sync) + " of " + std::to_string(syncs) +
                     ", sectors of " + std::to_string(plan.sector_size) + " bytes)");
        trial_result r = run_trial(f, plan);
        expect_trial(f, plan, syncs, r);
        if (::testing::Test::HasFailure() && ++failed >= 5)
            break;

        std::string point = plan.cut_at_sync > syncs ? "after the run"
                                                     : "sync " + std::to_string(plan.cut_at_sync);
        cut_points[std::string(f.label) + ": " + point]++;
        outcomes[describe(r.rows) + (r.journal_left ? ", hot journal left by the cut" : "")]++;
        sum.sectors_old += r.report.sectors_old;
        sum.sectors_new += r.report.sectors_new;
        sum.sectors_torn += r.report.sectors_torn;
        sum.sectors_garbage += r.report.sectors_garbage;
        sum.deletes_kept += r.report.deletes_kept;
        sum.deletes_lost += r.report.deletes_lost;
    }
    printf("%ld trials from seed %lu in %.1f s; %zu cut points hit\n", trials, first_seed,
           now_seconds() - start, cut_points.size());
    for (const auto &[point, count] : cut_points)
        printf("  cut at %s: %ld\n", point.c_str(), count);
    for (const auto &[outcome, count] : outcomes)
        printf("  rows %s: %ld\n", outcome.c_str(), count);
    printf("  unsynced sectors: %d old, %d new, %d torn, %d garbage; journal deletions: %d kept, "
           "%d lost\n",
           sum.sectors_old, sum.sectors_new, sum.sectors_torn, sum.sectors_garbage,
           sum.deletes_kept, sum.deletes_lost);
}

// The same trials on a disk that acknowledges syncs it never carries out
// must break the database at least once: this shows the checks above catch
// an update whose syncs do not hold.
TEST(PowerCut, ChecksCatchSyncsThatDoNotHold)
{
    long broken = 0, trials = 0;
    std::map<std::string, long> faults;
    for (unsigned seed = 1; seed <= 40; seed++) {
        std::mt19937 random(seed);
        size_t fixture = seed % fixtures.size();
        int syncs = syncs_of(fixture);
        ASSERT_GT(syncs, 0);
        crash_plan plan;
        plan.seed = seed;
        plan.syncs_ignored = true;
        plan.cut_at_sync = std::uniform_int_distribution<int>(1, syncs + 1)(random);
        trial_result r = run_trial(fixtures[fixture], plan);
        trials++;
        if (!r.fault.empty()) {
            broken++;
            faults[r.fault.substr(0, r.fault.find(':'))]++;
        }
    }
    printf("%ld of %ld trials with syncs ignored broke the database\n", broken, trials);
    for (const auto &[fault, count] : faults)
        printf("  %s: %ld\n", fault.c_str(), count);
    EXPECT_GT(broken, 0);
}

}  // namespace
