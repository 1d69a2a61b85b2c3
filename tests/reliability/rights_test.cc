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
#include "support/dialogue_text.h"
#include "support/loot_db.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"

namespace {

using names = std::vector<std::string>;

// Returns the bytes of database `db` once a writer with every right has
// rolled back the journal beside it: the two are copied to a folder of
// their own and opened there.
std::string rolled_back_bytes(const std::string &db)
{
    temp_dir copy;
    std::string path = copy.path + "/static.db4";
    write_file(path, read_file(db));
    write_file(path + "-journal", read_file(db + "-journal"));
    if (run_sql(path, "SELECT count(*) FROM _QKT_LootTables;") != SQLITE_OK ||
        path_exists(path + "-journal"))
        return "";
    return read_file(path);
}

TEST(NoRights, ReadOnlyFolderOrFile)
{
    temp_dir bin;
    std::string program = copy_program_for_anyone(bin.path);
    ASSERT_NE(program, "") << "could not copy " << HOTFIX_BINARY;

    // What the user may do is set by the modes alone, so that the cases
    // mean the same whether the test runs as root (the tool then runs as
    // uid 65534 over root's files) or as that user over the user's own.
    // The database line says where the file is, or, when the user may not
    // search its folder, that the file may be there all the same.
    enum journal_kind { no_journal, hot_journal, empty_journal };
    const struct {
        const char *what;
        mode_t folder, file;
        journal_kind journal;
        mode_t journal_mode;
        const char *line;
        bool rolled_back;           // the database ends as the journal's rollback leaves it
        bool unsearchable = false;  // the user may not search the folder
    } cases[] = {
        { "read-only folder", 0555, 0666, no_journal, 0, "Error 8 while stepping the statement.",
          false },
        { "read-only folder and file", 0555, 0444, no_journal, 0,
          "Error 8 while stepping the statement.", false },
        // The file cannot be opened at all, as when another user made it
        // with mode 600.
        { "unreadable file", 0755, 0000, no_journal, 0, "Error 14 while opening the database.",
          false },
        { "folder not to be searched", 0666, 0666, no_journal, 0,
          "Error 14 while opening the database.", false, true },
        { "folder with no rights at all", 0000, 0666, no_journal, 0,
          "Error 14 while opening the database.", false, true },
        // A killed writer's journal that the user may not write cannot be
        // rolled back.
        { "hot journal in a read-only folder", 0555, 0666, hot_journal, 0444,
          "Error 14 while preparing the statement.", false },
        { "hot journal beside a read-only file", 0777, 0444, hot_journal, 0444,
          "Error 8 while preparing the statement.", false },
        // The user's own game's journal: SQLite rolls it back into the
        // database, then cannot delete it, so it stays hot and the next
        // writer rolls the same pages back again.
        { "own hot journal in a read-only folder", 0555, 0666, hot_journal, 0666,
          "Error 10 while preparing the statement.", true },
        // SQLite writes the rename's journal into the player's leftover one,
        // then cannot delete it: the change stays to be rolled back.
        { "empty journal in a read-only folder", 0555, 0666, empty_journal, 0666,
          "Error 10 while stepping the statement.", false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        game_install game;
        create_loot_db(game.db, {}, loot_rows_sql(3000));
        names files = { "static.db4" };
        if (c.journal == empty_journal) {
            ASSERT_TRUE(write_file(game.db + "-journal", ""));
        } else if (c.journal == hot_journal) {
            EXPECT_TRUE(leave_hot_journal(game.db));
        }
        if (c.journal != no_journal) {
            ASSERT_TRUE(path_exists(game.db + "-journal"));
            files.push_back("static.db4-journal");
            ASSERT_EQ(chmod((game.db + "-journal").c_str(), c.journal_mode), 0);
        }
        std::string bytes = read_file(game.db), journal = read_file(game.db + "-journal");
        std::string rolled = c.rolled_back ? rolled_back_bytes(game.db) : bytes;
        ASSERT_NE(rolled, "");
        std::string database_line =
            c.unsearchable ? make_unsearchable_database_line(real_path(game.db))
                           : "On this computer the database is " + real_path(game.db) + "\n";
        open_up(game.prefix.path, game.db_dir);
        ASSERT_EQ(chmod(game.db.c_str(), c.file), 0);
        ASSERT_EQ(chmod(game.db_dir.c_str(), c.folder), 0);

        tool_options options;
        options.prefix = game.prefix.path;
        options.input = "y\ny\n\n";
        options.unprivileged = true;
        tool_run r = run_tool(options, program);
        // 125 to 127: the child could not become the user or start the program.
        ASSERT_TRUE(r.status < 125 || r.status > 127)
            << "the program did not run as uid 65534 (status " << r.status << ")";
        ASSERT_NE(outcome(r), "") << "the program did not reach its questions:\n" << r.out << r.err;
        EXPECT_EQ(outcome(r), c.line) << r.out;
        EXPECT_NE(r.out.find(database_line), std::string::npos) << r.out;
        EXPECT_EQ(r.status, 255);

        chmod(game.db_dir.c_str(), 0755);
        chmod(game.db.c_str(), 0644);
        EXPECT_EQ(listing(game.db_dir), files);
        if (c.journal != empty_journal) {
            EXPECT_TRUE(read_file(game.db + "-journal") == journal) << "the journal changed";
        }
        if (c.rolled_back) {
            EXPECT_FALSE(rolled == bytes) << "the journal held no change to roll back";
            EXPECT_TRUE(read_file(game.db) == rolled) << "not as the rollback leaves it";
        }
        if (c.journal == empty_journal || c.rolled_back) {
            // The next writer, as the game would, rolls it back.
            EXPECT_EQ(run_sql(game.db, "SELECT count(*) FROM _QKT_LootTables;"), SQLITE_OK);
            EXPECT_EQ(listing(game.db_dir), names{ "static.db4" });
        }
        EXPECT_TRUE(read_file(game.db) == rolled) << "the database changed";
    }
}

}  // namespace
