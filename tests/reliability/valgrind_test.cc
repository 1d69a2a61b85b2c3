// The whole program under valgrind's memcheck on each way a run can end:
// no invalid access, no use of uninitialised memory, no leak of any kind.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/dialogue_text.h"
#include "support/loot_db.h"
#include "support/tool_run.h"

namespace {

// Differs from both statuses the cases expect, 0 and 255, so a memcheck error cannot pass for the
// program's own result.
const int valgrind_error_status = 99;
const dialogue_text say = make_dialogue_text("\n");

bool have_valgrind()
{
    // The shell returns nonzero when it cannot find the command, so a missing valgrind gives
    // false.
    return system("valgrind --version >/dev/null 2>&1") == 0;
}

TEST(Valgrind, EveryEndOfARunIsClean)
{
#ifdef HOTFIX_SANITIZED
    GTEST_SKIP() << "a sanitized program cannot run under valgrind";
#endif
    if (!have_valgrind()) {
        // Being set is enough, even to an empty value: a missing valgrind then fails the test
        // instead of skipping it.
        if (getenv("HOTFIX_REQUIRE_VALGRIND"))
            FAIL() << "valgrind is required but not installed";
        GTEST_SKIP() << "valgrind is not installed";
    }
    enum { no_file, loot_table, not_sqlite };
    const struct {
        const char *what;
        bool registry;
        int database;
        std::string input;
        std::string ending;
        int status;
    } cases[] = {
        { "success", true, loot_table, "y\ny\n\n", say.done + posix_pause_line, 0 },
        { "refused folder", true, loot_table, "n\n", say.refuse_folder, 255 },
        { "refused backup", true, loot_table, "y\nn\n", say.refuse_backup, 255 },
        // Ends in the line on WINEPREFIX, which names the prefix.
        { "not found", false, loot_table, "y\ny\n\n", "", 255 },
        { "missing database", true, no_file, "y\ny\n\n",
          make_line(say, "Error 14 while opening the database.") + posix_pause_line, 255 },
        { "not a database", true, not_sqlite, "y\ny\n\n",
          make_line(say, "Error 26 while preparing the statement.") + posix_pause_line, 255 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        game_install game;
        if (!c.registry)
            remove((game.prefix.path + "/user.reg").c_str());
        // With no_file neither branch runs and no database is created here. The 4096 bytes of 'x'
        // lack SQLite's header, which SQLite checks only on first reading the file, hence error 26
        // at prepare and not at open.
        if (c.database == not_sqlite)
            write_file(game.db, std::string(4096, 'x'));
        else if (c.database == loot_table)
            create_loot_db(game.db, { "loot_goblin", "LOOT_RAEUBER_GROSS" });
        std::string log = game.prefix.path + "/valgrind.log";
        tool_options options;
        options.prefix = game.prefix.path;
        options.input = c.input;
        // Leaks count towards the error status only for the kinds in --errors-for-leak-kinds;
        // --show-leak-kinds just prints them. The log file keeps valgrind's messages out of the
        // program's output.
        options.wrapper = { "valgrind",
                            "-q",
                            "--error-exitcode=" + std::to_string(valgrind_error_status),
                            "--leak-check=full",
                            "--show-leak-kinds=all",
                            "--errors-for-leak-kinds=all",
                            "--track-origins=yes",
                            "--log-file=" + log };
        tool_run r = run_tool(options);
        // The prefix path exists only once game_install has run, so this ending cannot stand in
        // the table.
        const std::string ending =
            c.registry ? c.ending : make_wineprefix_line(game.prefix.path, wineprefix_no_registry);
        EXPECT_EQ(r.status, c.status) << read_file(log);
        // With -q valgrind writes nothing unless it finds an error.
        EXPECT_EQ(read_file(log), "");
        EXPECT_GE(r.out.size(), ending.size());
        // EXPECT_GE does not stop the test, so min keeps the start from wrapping: 10 bytes of
        // output against an ending of 30 start at 0.
        EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), ending.size())), ending);
    }
}

}  // namespace
