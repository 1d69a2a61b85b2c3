// Running the built program over a game installed in a throwaway prefix.
#include "support/tool_run.h"

#include <sys/stat.h>

#include <filesystem>

#include "support/loot_db.h"
#include "support/registry_file.h"
#include "support/temp_dir.h"

// Builds and launches command lines for the program under test, and prepares the files such a run
// reads. Runs made through game_install go through run_tool, which turns the options into a
// program_start for run_program. An unprivileged run first needs its folders opened with open_up,
// because uid 65534 cannot enter the temporary folders otherwise. The text that comes back can be
// cut down to its closing line with outcome.
const char hotfix_binary[] = HOTFIX_BINARY;

tool_run run_tool(const tool_options &options, const std::string &program)
{
    program_start start;
    start.argv = options.wrapper;
    // The program follows the wrapper's own words, so a wrapper of { "valgrind", "-q" } receives
    // it as its last argument.
    start.argv.push_back(program);
    if (!options.prefix.empty())
        start.env.push_back("WINEPREFIX=" + options.prefix);
    start.unprivileged = options.unprivileged;
    start.file_size_limit = options.file_size_limit;
    return run_program(start, options.input, options.seconds);
}

// Climbs from `path` to `top`, adding read bits to files and read and enter bits to folders: 0600
// becomes 0644 and 0700 becomes 0755. Write permission is not added.
void open_up(const std::string &top, const std::string &path)
{
    std::filesystem::path p = path;
    for (;;) {
        struct stat st;
        // chmod follows links, so a link is passed over rather than changing the mode of whatever
        // it points to.
        if (lstat(p.c_str(), &st) == 0 && !S_ISLNK(st.st_mode))
            chmod(p.c_str(), (st.st_mode & 07777) | (S_ISDIR(st.st_mode) ? 0555 : 0444));
        // Only lengths are compared, so `path` must lie at or below `top`. The check comes after
        // the chmod, which means `top` itself is opened too.
        if (p.string().size() <= top.size() || !p.has_parent_path())
            break;
        p = p.parent_path();
    }
}

std::string copy_program_for_anyone(const std::string &folder)
{
    std::string copy = folder + "/morvanthel-hotfix";
    std::error_code error;
    // copy_file does not overwrite, so a second copy into the same folder gives "". The mode is
    // set here because open_up adds no execute bit to files.
    if (!std::filesystem::copy_file(hotfix_binary, copy, error) || chmod(copy.c_str(), 0755) != 0)
        return "";
    open_up(folder, copy);
    return copy;
}

game_install::game_install()
{
    write_file(prefix.path + "/user.reg",
               wine_registry(user_section("\"target_folder\"=\"C:\\\\Games\\\\Morvanthel\"")));
}

tool_run game_install::run(const std::string &input, bool unprivileged) const
{
    tool_options options;
    options.prefix = prefix.path;
    options.input = input;
    options.unprivileged = unprivileged;
    if (unprivileged)
        open_up(prefix.path, db_dir);
    return run_tool(options);
}

void install_one_row_game(const wine_game &game, bool named)
{
    create_loot_db(game.db, { "loot_raeuber_grosz" });
    if (named)
        write_file(game.prefix.path + "/user.reg",
                   "WINE REGISTRY Version 2\n\n[Software\\\\VXN\\\\Morvanthel] 1\n"
                   "\"target_folder\"=\"C:\\\\Games\\\\Morvanthel\"\n");
}

// Piped answers are not echoed, so the result follows the question directly: "(y/n) All
// done.\nPress any key" gives "All done.". Without the pause text, the rest of the output is
// taken.
std::string outcome(const tool_run &run)
{
    static const char asked[] = "continue anyway? (y/n) ", pause[] = "Press any key";
    size_t at = run.out.find(asked);
    if (at == std::string::npos)
        return "";
    at += sizeof asked - 1;
    size_t end = run.out.find(pause, at);
    std::string line = run.out.substr(at, end == std::string::npos ? end : end - at);
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    return line;
}

// The second and third names are the ones to fix. The number of entries must stay equal to
// loot_cycle_length, since the header declares the array without a size.
const char *const loot_cycle[] = { "loot_goblin", "LOOT_RAEUBER_GROSS", "loot_raeuber_grosz",
                                   "loot_wolf" };

// The recursive query counts i from 0 to count - 1 and picks the name by i % 4, so a count of 6
// gives entries 0, 1, 2, 3, 0, 1. `count` must be at least 1, because row 0 is produced before the
// limit is tested.
std::string loot_rows_sql(long count)
{
    std::string names;
    for (long i = 0; i < loot_cycle_length; i++)
        names += std::string(" WHEN ") + std::to_string(i) + " THEN '" + loot_cycle[i] + "'";
    return "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < " +
           std::to_string(count) +
           ") INSERT INTO _QKT_LootTables (LootTableName, Weight) "
           "SELECT CASE i % " +
           std::to_string(loot_cycle_length) + names + " END, 1 FROM n;";
}
