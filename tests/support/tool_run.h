// Running the built program the way a player's console does: answers piped
// in from a file, everything it prints captured, optionally as an ordinary
// user or under a checking wrapper such as valgrind.
#ifndef HOTFIX_TESTS_SUPPORT_TOOL_RUN_H
#define HOTFIX_TESTS_SUPPORT_TOOL_RUN_H

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/wine_game.h"

struct tool_run {
    int status;       // exit status, or 1000 + signal number
    std::string out;  // standard output
    std::string err;  // standard error
};

struct tool_options {
    std::string prefix;                // WINEPREFIX for the run
    std::string input;                 // bytes on standard input
    bool unprivileged = false;         // run as uid/gid 65534 when root
    std::vector<std::string> wrapper;  // program and arguments put before the tool
    long file_size_limit = -1;         // RLIMIT_FSIZE in bytes, when not -1
};

// Runs `program` (the hotfix binary unless given) to its end.
tool_run run_tool(const tool_options &options, const std::string &program = HOTFIX_BINARY);

// Starts `argv` with standard input read from `input_file`, standard
// output appended to `output_file` and standard error to `error_file` (or
// to `output_file` when empty), WINEPREFIX set to `prefix` when not empty;
// returns its pid. The child leads its own process group, so that a
// wrapper and what it starts can be killed together. With a file size
// limit, writes beyond it fail as on a full disk (SIGXFSZ is ignored).
pid_t start_program(const std::vector<std::string> &argv, const std::string &prefix,
                    const std::string &input_file, const std::string &output_file,
                    const std::string &error_file = "", bool unprivileged = false,
                    long file_size_limit = -1);

// Waits for `pid`; returns its exit status or 1000 + the signal that ended it.
int wait_program(pid_t pid);

// Lets uid 65534 reach and read `path` and every folder from `top` down to
// it (mkdtemp makes folders only their owner may enter).
void open_up(const std::string &top, const std::string &path);

// Copies the program into `folder` and opens both up to uid 65534, so that
// it runs as that user wherever the build tree is (a checkout under /root,
// say); returns the copy's path, or "" when the copy failed.
std::string copy_program_for_anyone(const std::string &folder);

// A registry file as Wine writes it, holding `sections`.
std::string wine_registry(const std::string &sections, const std::string &arch = "win64");

// The game's HKCU key section with `value_line` in it, and the uninstall
// key section in HKLM, by default in a 64-bit prefix's 32-bit view
// (`view` is what stands between "Software\\" and the rest of the path),
// in Wine's spelling.
std::string user_section(const std::string &value_line);
std::string uninstall_section(const std::string &value_line,
                              const std::string &view = "Wow6432Node\\\\");

// A game installed in a throwaway prefix (see wine_game) whose user.reg
// names it, as its installer leaves it.
struct game_install : wine_game {
    std::string db_dir = folder + "/export/db";

    game_install();
    // Runs the tool on this prefix with `input` as the answers.
    tool_run run(const std::string &input = "y\ny\n\n", bool unprivileged = false) const;
};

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
