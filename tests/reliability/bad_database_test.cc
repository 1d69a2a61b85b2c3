// The game database in every broken state a player's install can leave it
// in: what the tool says, and that it neither creates nor damages anything.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "support/db_holder.h"
#include "support/loot_db.h"
#include "support/tool_run.h"

namespace {

using names = std::vector<std::string>;

names loot_rows(long count)
{
    names rows;
    for (long i = 0; i < count; i++)
        rows.push_back(loot_cycle[i % loot_cycle_length]);
    return rows;
}

names fixed(names rows)
{
    for (std::string &row : rows)
        if (row == "LOOT_RAEUBER_GROSS" || row == "loot_raeuber_grosz")
            row = "loot_raeuber_gross";
    return rows;
}

std::string random_bytes(size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::string bytes(n, 0);
    for (char &c : bytes)
        c = (char)(gen() & 0xff);
    return bytes;
}

TEST(BadDatabase, EachBrokenFileGivesItsErrorAndStaysAsItWas)
{
    std::string good;
    {
        game_install scratch;
        create_loot_db(scratch.db, {}, loot_rows_sql(4000));
        good = read_file(scratch.db);
    }
    ASSERT_EQ(good.size() % 4096, 0u);
    const struct {
        const char *what;
        std::string bytes;  // the file; a folder when "dir"
        const char *line;
    } cases[] = {
        { "a folder where the file should be", "dir", "Error 14 while opening the database." },
        { "a zero-byte file", "", "Error 1 while preparing the statement." },
        { "cut inside the header", good.substr(0, 50), "Error 11 while preparing the statement." },
        { "only the first page", good.substr(0, 4096), "Error 11 while preparing the statement." },
        { "cut at half its pages", good.substr(0, good.size() / 2 / 4096 * 4096),
          "Error 11 while preparing the statement." },
        { "cut in the middle of a page", good.substr(0, good.size() / 2 + 100),
          "Error 11 while preparing the statement." },
        { "a short text file", "hello", "Error 26 while preparing the statement." },
        { "random bytes", random_bytes(100000, 1), "Error 26 while preparing the statement." },
        { "an SQLite header over random bytes",
          std::string("SQLite format 3\0", 16) + random_bytes(8176, 2),
          "Error 26 while preparing the statement." },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        game_install game;
        if (c.bytes == "dir")
            ASSERT_TRUE(std::filesystem::create_directory(game.db));
        else
            ASSERT_TRUE(write_file(game.db, c.bytes));
        tool_run r = game.run();
        EXPECT_EQ(outcome(r), c.line);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(listing(game.db_dir), names{ "static.db4" });
        if (c.bytes == "dir")
            EXPECT_EQ(listing(game.db), names{});
        else
            EXPECT_EQ(read_file(game.db), c.bytes);
    }
}

TEST(BadDatabase, FileCutInsideItsLastPageIsUpdatedWithoutFurtherLoss)
{
    // SQLite reads the missing end of the last page as zeros, so the file
    // opens; the rows kept in that end were lost before the tool ran. The
    // tool must not lose more: every row still readable comes out renamed
    // or as it was.
    game_install game;
    create_loot_db(game.db, {}, loot_rows_sql(4000));
    std::string bytes = read_file(game.db);
    ASSERT_TRUE(write_file(game.db, bytes.substr(0, bytes.size() - 700)));
    names readable = read_loot_names(game.db);
    ASSERT_EQ(readable.size(), 4000u);
    EXPECT_NE(integrity(game.db), "ok") << "the cut must damage the file for this case";
    ASSERT_TRUE(write_file(game.db, bytes.substr(0, bytes.size() - 700)));

    tool_run r = game.run();
    EXPECT_EQ(outcome(r), "All done.");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_loot_names(game.db), fixed(readable));
    EXPECT_EQ(listing(game.db_dir), names{ "static.db4" });
}

// Leaves `db` as a writer killed in the middle of a large change leaves it:
// some of its pages already written over, the rollback journal beside it.
void kill_large_writer(const std::string &db)
{
    EXPECT_TRUE(kill_writer_midway(
        db, "UPDATE _QKT_LootTables SET LootTableName = 'half_written', Weight = 9;"));
}

TEST(BadDatabase, HotJournalOfAKilledWriterIsRolledBackThenFixed)
{
    game_install game;
    names rows = loot_rows(20000);
    create_loot_db(game.db, {}, loot_rows_sql(20000));
    std::string before = read_file(game.db);
    kill_large_writer(game.db);
    ASSERT_TRUE(path_exists(game.db + "-journal"));
    ASSERT_NE(read_file(game.db), before) << "the writer must have spilled pages to the file";

    tool_run r = game.run();
    EXPECT_EQ(outcome(r), "All done.");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(listing(game.db_dir), names{ "static.db4" });
    EXPECT_EQ(integrity(game.db), "ok");
    EXPECT_EQ(read_loot_names(game.db), fixed(rows));
}

TEST(BadDatabase, StrayFileWhereTheJournalGoes)
{
    // A journal that is empty or has no valid header holds nothing to roll
    // back; SQLite removes it. A folder in its place stops the update
    // before anything is opened.
    const struct {
        const char *what;
        std::string journal;  // a folder when "dir"
        const char *line;
    } cases[] = {
        { "a folder", "dir", "Error 10 while opening the database." },
        { "an empty file", "", "All done." },
        { "random bytes", random_bytes(3000, 3), "All done." },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        game_install game;
        names rows = loot_rows(1000);
        create_loot_db(game.db, {}, loot_rows_sql(1000));
        std::string bytes = read_file(game.db), journal = game.db + "-journal";
        if (c.journal == "dir")
            ASSERT_TRUE(std::filesystem::create_directory(journal));
        else
            ASSERT_TRUE(write_file(journal, c.journal));
        tool_run r = game.run();
        EXPECT_EQ(outcome(r), c.line);
        bool done = c.line[0] == 'A';
        EXPECT_EQ(r.status, done ? 0 : 255);
        if (done) {
            EXPECT_EQ(read_loot_names(game.db), fixed(rows));
            EXPECT_EQ(integrity(game.db), "ok");
            EXPECT_EQ(listing(game.db_dir), names{ "static.db4" });
        } else {
            EXPECT_EQ(read_file(game.db), bytes);
            EXPECT_EQ(listing(game.db_dir), (names{ "static.db4", "static.db4-journal" }));
        }
    }
}

}  // namespace
