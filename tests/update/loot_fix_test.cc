// The rename against real SQLite files, including every way it can fail.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/db_holder.h"
#include "support/loot_db.h"
#include "support/wine_game.h"
#include "update/loot_fix.h"
#include "wine/host/drives.h"

namespace {

using names = std::vector<std::string>;

// `status` is what apply_loot_fix returned, and `output` is everything written to stdout
// meanwhile.
struct fix_result {
    int status;
    std::string output;
};

// Runs the update on `windows_db` mapped onto the test's prefix, as the
// locator maps the path it hands on.
int fix_on_prefix(const std::string &windows_db)
{
    char *host, *real;
    // WINEPREFIX has to name the test's prefix, so a wine_game must be alive here. Only running
    // out of memory counts as a failure of the mapping: paths to missing files or drives must
    // still reach apply_loot_fix, whose error the tests check.
    wine_status rc = map_drive_paths(getenv("WINEPREFIX"), windows_db.c_str(), &host, &real);
    EXPECT_NE(rc, wine_no_memory);
    database_files files;
    name_database_files(host, &files);
    int status = apply_loot_fix(&files);
    free_database_files(&files);
    free(host);
    free(real);
    return status;
}

fix_result run_fix(const std::string &windows_db)
{
    testing::internal::CaptureStdout();
    // The status is stored before the capture is collected, so that the output is complete.
    // GoogleTest allows one stdout capture at a time, so calls to this cannot be nested.
    int status = fix_on_prefix(windows_db);
    return { status, testing::internal::GetCapturedStdout() };
}

TEST(ApplyLootFix, RenamesEveryNameTheLikePatternMatches)
{
    // The expected names follow LIKE's rules for a pattern such as loot_raeuber_gro%. An
    // underscore stands for any one character, so "loot-raeuber-gro" matches; ASCII case is
    // ignored; and the tail may be empty. "loot_raeuber_gr" is one letter short, a leading x
    // spoils the match, and an a-umlaut is one character where "ae" needs two.
    const struct {
        const char *before, *after;
    } rows[] = {
        { "loot_raeuber_gross", "loot_raeuber_gross" },
        { "LOOT_RAEUBER_GROSS", "loot_raeuber_gross" },
        { "Loot_Raeuber_Gross", "loot_raeuber_gross" },
        { "loot_raeuber_grosz", "loot_raeuber_gross" },
        { "loot_raeuber_gro", "loot_raeuber_gross" },
        { "loot-raeuber-gro", "loot_raeuber_gross" },
        { "loot-raeuber-gro_anything after", "loot_raeuber_gross" },
        { "loot raeuber.gro\xc3\x9f", "loot_raeuber_gross" },
        { "loot_raeuber_gr", "loot_raeuber_gr" },
        { "xloot_raeuber_gross", "xloot_raeuber_gross" },
        { "loot_r\xc3\xa4uber_gross", "loot_r\xc3\xa4uber_gross" },
        { "loot_raeuber_klein", "loot_raeuber_klein" },
        { "", "" },
    };
    wine_game game;
    names before, after;
    for (const auto &row : rows) {
        before.push_back(row.before);
        after.push_back(row.after);
    }
    // LIKE on NULL is not true, so this row must come through untouched. It is inserted after the
    // others, and its "<null>" is therefore appended last to the expected names.
    create_loot_db(game.db, before, "INSERT INTO _QKT_LootTables (LootTableName) VALUES (NULL);");
    after.push_back("<null>");

    fix_result result = run_fix(game.windows_db);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(read_loot_names(game.db), after);
    // Only the database may remain, with no SQLite journal beside it.
    EXPECT_EQ(listing(game.folder + "/export/db"), names{ "static.db4" });
}

TEST(ApplyLootFix, NoMatchingRowIsASilentSuccess)
{
    wine_game game;
    create_loot_db(game.db, { "loot_goblin", "loot_raeuber_gr" });
    fix_result result = run_fix(game.windows_db);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "");
    // The parentheses keep the preprocessor from splitting the macro's arguments at the comma
    // inside the braces.
    EXPECT_EQ(read_loot_names(game.db), (names{ "loot_goblin", "loot_raeuber_gr" }));
}

// Error 14 is SQLITE_CANTOPEN. All three paths must end in it, whichever part is missing, and the
// checks after the loop show that neither an empty database nor a folder was made on the way.
TEST(ApplyLootFix, MissingDatabaseIsNeverCreated)
{
    wine_game game;
    const std::string missing[] = {
        game.windows_db,                                  // folder there, file not
        "C:\\Games\\Nowhere\\export\\db\\static.db4",     // folder not there
        "Q:\\Games\\Morvanthel\\export\\db\\static.db4",  // drive not there
    };
    for (const std::string &path : missing) {
        SCOPED_TRACE(path);
        fix_result result = run_fix(path);
        EXPECT_EQ(result.status, -1);
        EXPECT_EQ(result.output, "Error 14 while opening the database.\n");
    }
    EXPECT_EQ(listing(game.folder + "/export/db"), names{});
    EXPECT_FALSE(path_exists(game.prefix.path + "/drive_c/Games/Nowhere"));
}

// SQLite resolves table and column names while preparing, so both shapes fail there with
// SQLITE_ERROR (1), before any row is touched. Comparing the file's bytes catches even a change
// that leaves the rows alike.
TEST(ApplyLootFix, DatabaseOfTheWrongShape)
{
    const struct {
        const char *what, *sql, *error;
    } cases[] = {
        { "no loot table", "CREATE TABLE Other (LootTableName TEXT);",
          "Error 1 while preparing the statement.\n" },
        { "no name column", "CREATE TABLE _QKT_LootTables (Name TEXT);",
          "Error 1 while preparing the statement.\n" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        wine_game game;
        ASSERT_EQ(run_sql(game.db, c.sql), SQLITE_OK);
        std::string bytes = read_file(game.db);
        fix_result result = run_fix(game.windows_db);
        EXPECT_EQ(result.status, -1);
        EXPECT_EQ(result.output, c.error);
        EXPECT_EQ(read_file(game.db), bytes);
    }
}

// SQLite does not read the file's header until it first needs the schema. Opening therefore
// succeeds, and SQLITE_NOTADB (26) appears only when the statement is prepared.
TEST(ApplyLootFix, FileThatIsNotADatabase)
{
    wine_game game;
    std::string bytes(4096, 'x');
    ASSERT_TRUE(write_file(game.db, bytes));
    fix_result result = run_fix(game.windows_db);
    EXPECT_EQ(result.status, -1);
    EXPECT_EQ(result.output, "Error 26 while preparing the statement.\n");
    EXPECT_EQ(read_file(game.db), bytes);
    EXPECT_EQ(listing(game.folder + "/export/db"), names{ "static.db4" });
}

TEST(ApplyLootFix, ConstraintFailureLeavesTheTableUnchanged)
{
    // Two matching rows cannot both take the one new name.
    wine_game game;
    // The three names differ at first, so the unique index can be built. Renaming the second
    // matching row then collides with the first, and SQLITE_CONSTRAINT (19) undoes the whole
    // UPDATE, including the row already renamed.
    create_loot_db(game.db, { "loot_goblin", "LOOT_RAEUBER_GROSS", "loot_raeuber_grosz" },
                   "CREATE UNIQUE INDEX one_name ON _QKT_LootTables (LootTableName);");
    fix_result result = run_fix(game.windows_db);
    EXPECT_EQ(result.status, -1);
    EXPECT_EQ(result.output, "Error 19 while stepping the statement.\n");
    EXPECT_EQ(read_loot_names(game.db),
              (names{ "loot_goblin", "LOOT_RAEUBER_GROSS", "loot_raeuber_grosz" }));
    EXPECT_EQ(listing(game.folder + "/export/db"), names{ "static.db4" });
}

TEST(ApplyLootFix, DatabaseHeldByAnotherProcessFailsAtOnce)
{
    // Each case holds a stronger lock, and SQLITE_BUSY (5) appears where that lock first gets in
    // the way. The reader's transaction keeps a shared lock, which stops the commit, and BEGIN
    // IMMEDIATE reserves the right to write; both still let the schema be read. An exclusive lock
    // blocks even that, so preparing fails.
    const struct {
        const char *what, *sql, *error;
    } cases[] = {
        { "reader", "BEGIN; SELECT count(*) FROM _QKT_LootTables;",
          "Error 5 while stepping the statement.\n" },
        { "writer before commit", "BEGIN IMMEDIATE; UPDATE _QKT_LootTables SET Weight = 2;",
          "Error 5 while stepping the statement.\n" },
        { "exclusive", "BEGIN EXCLUSIVE; UPDATE _QKT_LootTables SET Weight = 3;",
          "Error 5 while preparing the statement.\n" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        wine_game game;
        create_loot_db(game.db, { "loot_raeuber_grosz" });
        holder other(game.db, { { 0, c.sql, SQLITE_OK } });
        // The other process must have its lock before the fix starts, or the update would simply
        // succeed.
        ASSERT_TRUE(other.ready()) << c.sql;
        fix_result result = run_fix(game.windows_db);
        EXPECT_EQ(result.status, -1);
        EXPECT_EQ(result.output, c.error);
        // Closing the other connection rolls its transaction back.
        EXPECT_TRUE(other.release());
        EXPECT_EQ(read_loot_names(game.db), names{ "loot_raeuber_grosz" });
    }
}

TEST(ApplyLootFix, WriteProtectedDatabase)
{
    wine_game game;
    create_loot_db(game.db, { "loot_raeuber_grosz" });
    // SQLite falls back to opening a write-protected file read-only, so the failure,
    // SQLITE_READONLY (8), comes at the step and not at the open.
    ASSERT_EQ(chmod(game.db.c_str(), 0444), 0);
    // The root user ignores file modes, so the fix runs as an ordinary user.
    for (const std::string &dir :
         { game.prefix.path, game.prefix.path + "/drive_c", game.prefix.path + "/drive_c/Games",
           game.folder, game.folder + "/export", game.folder + "/export/db" })
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0);

    // The child's output goes to a file that the parent reads afterwards. It lies outside the
    // database folder, so the listing below stays exact, and mode 0666 lets the child reopen it
    // after giving up root.
    std::string out = game.prefix.path + "/stdout";
    ASSERT_TRUE(write_file(out, ""));
    ASSERT_EQ(chmod(out.c_str(), 0666), 0);
    // Giving up root cannot be undone, so it happens in a child and the other tests keep their
    // user.
    pid_t pid = fork();
    if (pid == 0) {
        // The group must change first, because after setuid the process no longer has the right to
        // change it.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(3);
        if (!freopen(out.c_str(), "w", stdout))
            _exit(4);
        // _exit skips the destructors, one of which would remove the prefix the parent still
        // needs. It does not flush stdio either, so the message reaches the file only if the fix
        // flushes it. Exit codes 3 and 4 mark a failed setup and 1 an unexpected status; the
        // parent prints the raw wait status, where 3 shows as 768.
        _exit(fix_on_prefix(game.windows_db) == -1 ? 0 : 1);
    }
    int status;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(read_file(out), "Error 8 while stepping the statement.\n");
    EXPECT_EQ(read_loot_names(game.db), names{ "loot_raeuber_grosz" });
    EXPECT_EQ(listing(game.folder + "/export/db"), names{ "static.db4" });
}

// The first argument is the code received and the second the one expected. Equal codes give 0 and
// print nothing, even 101 (SQLITE_DONE), which is not zero; 5 against 0 gives -1 and one line made
// of the code and the suffix.
TEST(CheckResult, PrintsTheCodeAndSuffixOnlyOnMismatch)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(check_result(101, 101, " while stepping the statement."), 0);
    EXPECT_EQ(check_result(5, 0, " while closing the database."), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error 5 while closing the database.\n");
}

}  // namespace
