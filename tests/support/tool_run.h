// Running the built program the way a player's console does: answers piped
// in from a file, everything it prints captured, optionally as an ordinary
// user or under a checking wrapper such as valgrind.
#ifndef HOTFIX_TESTS_SUPPORT_TOOL_RUN_H
#define HOTFIX_TESTS_SUPPORT_TOOL_RUN_H

#include <string>
#include <vector>

#include "support/process.h"
#include "support/wine_game.h"

// A run of the tool; its status is an exit status or 1000 + a signal number.
using tool_run = run_result;

struct tool_options {
    std::string prefix;                // WINEPREFIX for the run
    std::string input;                 // bytes on standard input
    bool unprivileged = false;         // run as uid/gid 65534 when root
    std::vector<std::string> wrapper;  // program and arguments put before the tool
    long file_size_limit = -1;         // RLIMIT_FSIZE in bytes, when not -1
    int seconds = 0;                   // killed after so long (status -1000), when not 0
};

// The built program under test (HOTFIX_BINARY of the support library).
extern const char hotfix_binary[];

// Runs `program` (the hotfix binary unless given) to its end.
tool_run run_tool(const tool_options &options, const std::string &program = hotfix_binary);

// Lets uid 65534 reach and read `path` and every folder from `top` down to
// it (mkdtemp makes folders only their owner may enter).
void open_up(const std::string &top, const std::string &path);

// Copies the program into `folder` and opens both up to uid 65534, so that
// it runs as that user wherever the build tree is (a checkout under /root,
// say); returns the copy's path, or "" when the copy failed.
std::string copy_program_for_anyone(const std::string &folder);

// A game installed in a throwaway prefix (see wine_game) whose user.reg
// names it, as its installer leaves it.
struct game_install : wine_game {
    std::string db_dir = folder + "/export/db";

    game_install();
    // Runs the tool on this prefix with `input` as the answers.
    tool_run run(const std::string &input = "y\ny\n\n", bool unprivileged = false) const;
};

// Gives `game` a database of one row that needs the fix and, when
// `named`, a short user.reg that names its folder, for the runs on a
// terminal.
void install_one_row_game(const wine_game &game, bool named = true);

// The line the tool printed after the second question: "All done." or the
// error line, without its line end; empty when it printed none.
std::string outcome(const tool_run &run);

// The names of a large loot table, in a fixed cycle: two of every four
// rows need the fix.
extern const char *const loot_cycle[];
constexpr long loot_cycle_length = 4;

// SQL that fills the loot table with `count` rows of the cycle in one go,
// for create_loot_db's extra statement.
std::string loot_rows_sql(long count);

#endif
