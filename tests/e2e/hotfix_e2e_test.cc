// The built program, run with piped answers over a throwaway Wine prefix:
// whole transcripts, exit statuses and the rows afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/dialogue_text.h"
#include "support/loot_db.h"
#include "support/tool_run.h"

namespace {

using names = std::vector<std::string>;

const dialogue_text say = make_dialogue_text("\n");
const std::string pause_prompt = posix_pause_line;

// Runs the tool in `prefix` with `input` as its standard input.
tool_run run_in(const std::string &prefix, const std::string &input)
{
    tool_options options;
    options.prefix = prefix;
    options.input = input;
    return run_tool(options);
}

std::string user_key(const std::string &escaped_value)
{
    return user_section("\"target_folder\"=" + escaped_value);
}

std::string uninstall_key(const std::string &view, const std::string &escaped_value)
{
    return uninstall_section("\"InstallLocation\"=" + escaped_value, view);
}

struct game_prefix : wine_game {
    void registry(const std::string &user_sections, const std::string &machine_sections,
                  const std::string &arch = "win64")
    {
        write_file(prefix.path + "/user.reg", wine_registry(user_sections, arch));
        write_file(prefix.path + "/system.reg", wine_registry(machine_sections, arch));
    }
};

const names broken = { "loot_goblin", "LOOT_RAEUBER_GROSS", "loot_raeuber_grosz" };
const names fixed = { "loot_goblin", "loot_raeuber_gross", "loot_raeuber_gross" };

TEST(Hotfix, SuccessfulRunThroughTheUserKey)
{
    game_prefix game;
    game.registry(user_key("\"C:\\\\Games\\\\Morvanthel\""), "");
    create_loot_db(game.db, broken);
    tool_run r = run_in(game.prefix.path, "y\ny\nx");
    EXPECT_EQ(r.out, make_both_questions(say, "C:\\Games\\Morvanthel\\") + say.done + pause_prompt);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_loot_names(game.db), fixed);
}

TEST(Hotfix, AnswersAndRefusals)
{
    const std::string asked = make_both_questions(say, "C:\\Games\\Morvanthel\\");
    const std::string refused =
        make_first_question(say, "C:\\Games\\Morvanthel\\") + say.refuse_folder;
    const struct {
        const char *what;
        std::string input, out;
        int status;
        bool fixes;
    } cases[] = {
        { "refused folder", "n\n", refused, 255, false },
        { "refused backup", "y\nno\n", asked + say.refuse_backup, 255, false },
        { "end of input at the first question", "", refused, 255, false },
        { "end of input at the second question", "yes\n", asked + say.refuse_backup, 255, false },
        { "empty lines keep waiting", "\n\n  \ny\n\n\t\nYes please\n", asked + say.done +
          pause_prompt, 0, true },
        { "rest of a line is not the next answer", "nY\ny\n", refused, 255, false },
        { "end of input at the final wait", "y\ny", asked + say.done + pause_prompt, 0, true },
        { "binary bytes", std::string("\0\xff\n", 3), refused, 255, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        game_prefix game;
        game.registry(user_key("\"C:\\\\Games\\\\Morvanthel\""), "");
        create_loot_db(game.db, broken);
        tool_run r = run_in(game.prefix.path, c.input);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(read_loot_names(game.db), c.fixes ? fixed : broken);
    }
}

TEST(Hotfix, NoInstallationFound)
{
    const struct { const char *what; std::string user, machine, arch; } cases[] = {
        { "no keys", "", "", "win64" },
        { "64-bit view only", "", uninstall_key("", "\"C:\\\\Games\\\\Morvanthel\\\\\""), "win64" },
        { "wrong type", "[Software\\\\VXN\\\\Morvanthel] 1\n\"target_folder\"=str(2):\"C:\\\\G\"\n",
          "", "win64" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        game_prefix game;
        game.registry(c.user, c.machine, c.arch);
        tool_run r = run_in(game.prefix.path, "y\ny\n");
        EXPECT_EQ(r.out, say.banner + say.not_found);
        EXPECT_EQ(r.status, 255);
    }
    // No registry files at all.
    game_prefix game;
    EXPECT_EQ(run_in(game.prefix.path, "y\ny\n").out, say.banner + say.not_found);
}

TEST(Hotfix, MachineKeyInTheThirtyTwoBitView)
{
    const struct { const char *what, *arch, *view; } cases[] = {
        { "64-bit prefix", "win64", "Wow6432Node\\\\" },
        { "32-bit prefix", "win32", "" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        game_prefix game;
        game.registry("", uninstall_key(c.view, "\"C:\\\\Games\\\\Morvanthel\\\\\""), c.arch);
        create_loot_db(game.db, broken);
        tool_run r = run_in(game.prefix.path, "y\ny\n\n");
        EXPECT_EQ(r.out,
                  make_both_questions(say, "C:\\Games\\Morvanthel\\") + say.done + pause_prompt);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(read_loot_names(game.db), fixed);
    }
}

TEST(Hotfix, FailedUpdateStillWaitsButReportsFailure)
{
    // Without a trailing backslash the relative path runs into the folder
    // name, and no such file exists.
    game_prefix game;
    game.registry("", uninstall_key("Wow6432Node\\\\", "\"C:\\\\Games\\\\Morvanthel\""));
    create_loot_db(game.db, broken);
    tool_run r = run_in(game.prefix.path, "y\ny\n\n");
    EXPECT_EQ(r.out, make_both_questions(say, "C:\\Games\\Morvanthel") +
                         make_line(say, "Error 14 while opening the database.") + pause_prompt);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(read_loot_names(game.db), broken);
    EXPECT_FALSE(path_exists(game.prefix.path + "/drive_c/Games/Morvanthelexport"));
}

TEST(Hotfix, NonAsciiInstallFolder)
{
    game_prefix game;
    std::filesystem::create_directories(game.prefix.path + "/drive_c/Spiele/Morv\xc3\xa4nthel/export/db");
    game.registry(user_key("\"c:\\\\spiele\\\\Morv\\xe4nthel\""), "");
    std::string db = game.prefix.path + "/drive_c/Spiele/Morv\xc3\xa4nthel/export/db/static.db4";
    create_loot_db(db, broken);
    tool_run r = run_in(game.prefix.path, "y\ny\n\n");
    EXPECT_EQ(r.out,
              make_both_questions(say, "c:\\spiele\\Morv\xc3\xa4nthel\\") + say.done + pause_prompt);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_loot_names(db), fixed);
}

TEST(Hotfix, NonAsciiFolderInOtherCase)
{
    // The registry spells the folder in capitals, the disk in small letters.
    game_prefix game;
    std::string folder = game.prefix.path + "/drive_c/Spiele/Morv\xc3\xa4nthel";
    std::filesystem::create_directories(folder + "/export/db");
    game.registry(user_key("\"C:\\\\SPIELE\\\\MORV\\xc4NTHEL\""), "");
    create_loot_db(folder + "/export/db/static.db4", broken);
    tool_run r = run_in(game.prefix.path, "y\ny\n\n");
    EXPECT_EQ(r.out,
              make_both_questions(say, "C:\\SPIELE\\MORV\xc3\x84NTHEL\\") + say.done + pause_prompt);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_loot_names(folder + "/export/db/static.db4"), fixed);
}

}  // namespace
