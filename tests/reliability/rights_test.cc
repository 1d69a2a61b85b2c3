// A player without the right to change the game's files: the tool runs as
// an ordinary user (uid 65534 when the tests run as root) and must give its
// error line, change nothing and leave no journal behind. That user runs a
// copy of the program, since the build tree may lie where only its owner can
// go (a checkout under /root).
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/db_holder.h"
#include "support/loot_db.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"

namespace {

using names = std::vector<std::string>;

TEST(NoRights, ReadOnlyFolderOrFile)
{
    temp_dir bin;
    std::string program = copy_program_for_anyone(bin.path);
    ASSERT_NE(program, "") << "could not copy " << HOTFIX_BINARY;

    const struct {
        const char *what;
        mode_t folder, file;
        int journal;  // 0 none, 1 hot, 2 empty
        const char *line;
    } cases[] = {
        { "read-only folder", 0555, 0666, 0, "Error 8 while stepping the statement." },
        { "read-only folder and file", 0555, 0444, 0, "Error 8 while stepping the statement." },
        // The journal is not the user's to write, so it cannot be rolled back.
        { "hot journal in a read-only folder", 0555, 0666, 1,
          "Error 14 while preparing the statement." },
        { "hot journal beside a read-only file", 0777, 0444, 1,
          "Error 8 while preparing the statement." },
        // SQLite writes the rename's journal into the player's leftover one,
        // then cannot delete it: the change stays to be rolled back.
        { "empty journal in a read-only folder", 0555, 0666, 2,
          "Error 10 while stepping the statement." },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        game_install game;
        create_loot_db(game.db, {}, loot_rows_sql(3000));
        names files = { "static.db4" };
        if (c.journal == 2)
            ASSERT_TRUE(write_file(game.db + "-journal", ""));
        if (c.journal == 1)
            EXPECT_TRUE(leave_hot_journal(game.db));
        if (c.journal) {
            ASSERT_TRUE(path_exists(game.db + "-journal"));
            files.push_back("static.db4-journal");
            // A leftover journal is the player's own; a killed writer's is not.
            chmod((game.db + "-journal").c_str(), c.journal == 2 ? 0666 : 0644);
        }
        std::string bytes = read_file(game.db), journal = read_file(game.db + "-journal");
        ASSERT_EQ(chmod(game.db.c_str(), c.file), 0);
        ASSERT_EQ(chmod(game.db_dir.c_str(), c.folder), 0);

        tool_options options;
        options.prefix = game.prefix.path;
        options.input = "y\ny\n\n";
        options.unprivileged = true;
        open_up(game.prefix.path, game.db_dir);
        tool_run r = run_tool(options, program);
        // 125 to 127: the child could not become the user or start the program.
        ASSERT_TRUE(r.status < 125 || r.status > 127)
            << "the program did not run as uid 65534 (status " << r.status << ")";
        ASSERT_NE(outcome(r), "") << "the program did not reach its questions:\n" << r.out << r.err;
        EXPECT_EQ(outcome(r), c.line) << r.out;
        EXPECT_EQ(r.status, 255);

        chmod(game.db_dir.c_str(), 0755);
        EXPECT_EQ(listing(game.db_dir), files);
        if (c.journal == 2) {
            // The next writer, as the game would, rolls it back.
            EXPECT_EQ(run_sql(game.db, "SELECT count(*) FROM _QKT_LootTables;"), SQLITE_OK);
            EXPECT_EQ(listing(game.db_dir), names{ "static.db4" });
        } else {
            EXPECT_TRUE(read_file(game.db + "-journal") == journal) << "the journal changed";
        }
        EXPECT_TRUE(read_file(game.db) == bytes) << "the database changed";
    }
}

}  // namespace
