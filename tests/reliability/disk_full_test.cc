// The disk filling up while the update writes: with the size a file may
// grow to capped (RLIMIT_FSIZE, so writes beyond it fail as on a full
// disk), the run must fail with an error line, and the database must come
// out intact with none of the renames once SQLite next opens it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/tool_run.h"
#include "support/loot_db.h"

namespace {

using names = std::vector<std::string>;

TEST(DiskFull, FailedWritesLeaveTheDatabaseAsItWas)
{
    // Renames on every page need a journal as large as the file, so the
    // journal meets the cap first. Renames on the last pages only need a
    // small journal, and then the pages written back at the end of the file
    // meet the cap after the journal is complete.
    const char every_page[] =
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < 20000) "
        "INSERT INTO _QKT_LootTables (LootTableName, Weight) "
        "SELECT CASE i % 2 WHEN 0 THEN 'loot_goblin' ELSE 'loot_raeuber_grosz' END, 1 FROM n;";
    const char last_pages[] =
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < 20000) "
        "INSERT INTO _QKT_LootTables (LootTableName, Weight) "
        "SELECT CASE WHEN i < 19500 THEN 'loot_goblin' ELSE 'loot_raeuber_grosz' END, 1 FROM n;";
    const struct {
        const char *rows;
        long cap;
        bool done, hot;  // completes; leaves a hot journal
    } cases[] = {
        { every_page, 2048, false, false },   { every_page, 65536, false, false },
        { every_page, 262144, false, false }, { every_page, 1L << 20, true, false },
        { last_pages, 2048, false, false },   { last_pages, 65536, false, true },
        { last_pages, 262144, false, true },  { last_pages, 1L << 20, true, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.rows == every_page ? "every page" : "last pages") +
                     ", files capped at " + std::to_string(c.cap) + " bytes");
        game_install game;
        create_loot_db(game.db, {}, c.rows);
        names before = read_loot_names(game.db);

        tool_options options;
        options.prefix = game.prefix.path;
        options.input = "y\ny\n\n";
        options.file_size_limit = c.cap;
        tool_run r = run_tool(options);
        EXPECT_EQ(outcome(r), c.done ? "All done." : "Error 10 while stepping the statement.");
        EXPECT_EQ(r.status, c.done ? 0 : 255);
        // A journal left behind is hot: the next open rolls it back.
        EXPECT_EQ(listing(game.db_dir),
                  (c.hot ? names{ "static.db4", "static.db4-journal" } : names{ "static.db4" }));

        EXPECT_EQ(integrity(game.db), "ok");
        EXPECT_EQ(listing(game.db_dir), names{ "static.db4" });
        names after = read_loot_names(game.db);
        if (c.done)
            EXPECT_NE(after, before);
        else
            EXPECT_EQ(after, before);
    }
}

}  // namespace
