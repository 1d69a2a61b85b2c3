// The built program searching the prefixes of a fixture home: whole
// transcripts, exit statuses, and which prefix's database it changed. One
// home holds a prefix that Wine made, and one run is by an ordinary user
// who may not read parts of the home. The search's own lines name the
// prefixes, the chosen one's database follows the found line, and a
// WINEPREFIX that names no prefix is explained.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/db_holder.h"
#include "support/dialogue_text.h"
#include "support/loot_db.h"
#include "support/prefix_home.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"
#include "support/wine_fixture_gate.h"

namespace {

// Skips the run when the Wine-made prefixes it reads are missing.
testing::Environment *const gate = add_wine_fixture_gate(WINE_FIXTURE_DIR, WINE_MADE_TESTS);

using names = std::vector<std::string>;

const dialogue_text say = make_dialogue_text("\n");
// The update's success and the final wait after it.
const std::string done = say.done + posix_pause_line;
const std::string game = "C:\\Games\\Morvanthel";
const std::string steam = "~/.local/share/Steam/steamapps/compatdata/";

// The program as the commands in its hints name it: /proc/self/exe's target.
const std::string tool = real_path(HOTFIX_BINARY);

const names broken = { "loot_goblin", "LOOT_RAEUBER_GROSS", "loot_raeuber_grosz" };
const names fixed = { "loot_goblin", "loot_raeuber_gross", "loot_raeuber_gross" };

// Where the game's database of a fixture prefix is on the host.
std::string database(const std::string &prefix)
{
    return prefix + "/drive_c/Games/Morvanthel/export/db/static.db4";
}

// The game's folder found in `prefix`, its database there, and the first
// question.
std::string asked_folder(const std::string &prefix)
{
    return make_found_line(say, game + "\\") + make_database_line(database(prefix)) +
           say.ask_folder;
}

// A prefix holding the game at C:\Games\Morvanthel with a database that
// needs the fix, its user.reg changed at `changed`.
std::string add_game_to_fix(const prefix_home &h, const std::string &path, time_t changed)
{
    std::string prefix = h.add_game(path, game, changed);
    create_loot_db(database(prefix), broken);
    return prefix;
}

// Runs the program in the fixture home, with WINEPREFIX as the test's
// process has it.
tool_run run_home(const std::string &input, const std::string &program = HOTFIX_BINARY,
                  bool unprivileged = false)
{
    tool_options options;
    options.input = input;
    options.unprivileged = unprivileged;
    return run_tool(options, program);
}

// The search chooses the newest of the prefixes that hold the game and
// changes that one's database alone.
TEST(PrefixSearchRun, NewestPrefixIsFixedAndNoOther)
{
    const struct {
        const char *what;
        time_t steam, heroic, bottles;
        int chosen;  // 0 Steam, 1 Heroic, 2 Bottles
    } cases[] = {
        { "Steam newest", 3000, 2000, 1000, 0 },
        { "Heroic newest", 2000, 3000, 1000, 1 },
        { "Bottles newest", 1000, 2000, 3000, 2 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        prefix_home h;
        h.add_prefix("~/.wine", other_reg(), other_reg());
        std::string prefixes[3] = {
            add_game_to_fix(h, steam + "1091500/pfx", c.steam),
            add_game_to_fix(h, "~/Games/Heroic/Prefixes/Morvanthel", c.heroic),
            add_game_to_fix(h, "~/.local/share/bottles/bottles/Morvanthel", c.bottles),
        };
        // The others are named played last first.
        std::vector<std::pair<time_t, std::string>> others;
        const time_t changed[3] = { c.steam, c.heroic, c.bottles };
        for (int i = 0; i < 3; i++)
            if (i != c.chosen)
                others.push_back({ changed[i], make_other_holder_line(prefixes[i], tool) });
        std::sort(others.rbegin(), others.rend());
        tool_run r = run_home("y\ny\n\n");
        EXPECT_EQ(r.out, say.banner + make_found_in_line(prefixes[c.chosen]) + make_others_line(2) +
                             others[0].second + others[1].second +
                             asked_folder(prefixes[c.chosen]) + say.ask_backup + done);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(read_loot_names(database(prefixes[i])), i == c.chosen ? fixed : broken)
                << prefixes[i];
    }
}

TEST(PrefixSearchRun, RefusalAfterTheSearch)
{
    prefix_home h;
    std::string a = add_game_to_fix(h, steam + "1/pfx", 2000);
    std::string b = add_game_to_fix(h, "~/.cxoffice/Morvanthel", 1000);
    tool_run r = run_home("n\n");
    EXPECT_EQ(r.out, say.banner + make_found_in_line(a) + make_others_line(1) +
                         make_other_holder_line(b, tool) + asked_folder(a) + say.refuse_folder +
                         make_search_advice(tool));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(read_loot_names(database(a)), broken);
    EXPECT_EQ(read_loot_names(database(b)), broken);
}

TEST(PrefixSearchRun, OnePrefixHoldsTheGame)
{
    prefix_home h;
    h.add_prefix(steam + "1/pfx", other_reg(), other_reg());
    std::string a = add_game_to_fix(h, "~/.local/share/wineprefixes/morvanthel", 1000);
    tool_run r = run_home("y\ny\n\n");
    EXPECT_EQ(r.out, say.banner + make_found_in_line(a) + asked_folder(a) + say.ask_backup + done);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_loot_names(database(a)), fixed);
}

// Past five, the other holders are counted, not named.
TEST(PrefixSearchRun, AtMostFiveOtherPrefixesAreNamed)
{
    prefix_home h;
    std::string newest = add_game_to_fix(h, steam + "1/pfx", 9000);
    std::string named;
    for (int i = 2; i <= 6; i++)
        named += make_other_holder_line(
            add_game_to_fix(h, steam + std::to_string(i) + "/pfx", 9000 - i), tool);
    add_game_to_fix(h, steam + "7/pfx", 1000);
    add_game_to_fix(h, "~/.local/share/wineprefixes/oldest", 500);
    tool_run r = run_home("n\n");
    EXPECT_EQ(r.out, say.banner + make_found_in_line(newest) + make_others_line(7) + named +
                         "  and 2 more\n" + asked_folder(newest) + say.refuse_folder +
                         make_search_advice(tool));
    EXPECT_EQ(r.status, 255);
}

// Controls in a prefix's path reach the terminal escaped, in the line
// that names the chosen prefix and in those naming the others, which then
// give no command; printable text beyond ASCII stays as it is.
TEST(PrefixSearchRun, ControlsInPrefixPathsAreShownEscaped)
{
    const std::string heroic = "~/Games/Heroic/Prefixes/";
    const std::string forged = "M\x1b[2K\rFound in x\x7f\xc2\x9b\xff\xc3\xa4";
    const std::string shown = "M\\x1b[2K\\x0dFound in x\\x7f\\xc2\\x9b\\xff\xc3\xa4";
    const struct {
        const char *what;
        time_t forged_changed;  // the other prefix changed at 2000
    } cases[] = { { "chosen", 3000 }, { "another holder", 1000 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        prefix_home h;
        std::string odd = add_game_to_fix(h, heroic + forged, c.forged_changed);
        std::string plain = add_game_to_fix(h, steam + "1/pfx", 2000);
        std::string odd_shown = real_path(h.at(heroic)) + "/" + shown;
        bool odd_chosen = c.forged_changed > 2000;
        std::string chosen_line =
            odd_chosen ? "Found in the Wine prefix " + odd_shown + "\n" : make_found_in_line(plain);
        // No command is given for a path shown escaped: it would paste as
        // another path.
        std::string other_line =
            odd_chosen ? make_other_holder_line(plain, tool) : make_unshown_holder_line(odd_shown);
        std::string database_line = odd_chosen
                                        ? "On this computer the database is " + odd_shown +
                                              "/drive_c/Games/Morvanthel/export/db/static.db4\n" +
                                              backup_unshown_line
                                        : make_database_line(database(plain));
        tool_run r = run_home("n\n");
        EXPECT_EQ(r.out, say.banner + chosen_line + make_others_line(1) + other_line +
                             make_found_line(say, game + "\\") + database_line + say.ask_folder +
                             say.refuse_folder + make_search_advice(tool));
    }
}

// Returns the line of `text` after the first line that is `before` (line
// end included), without its indent and line end; "" when there is none.
std::string line_after(const std::string &text, const std::string &before)
{
    size_t at = text.find(before);
    if (at == std::string::npos)
        return "";
    at += before.size();
    size_t end = text.find('\n', at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    return line.substr(std::min(line.find_first_not_of(' '), line.size()));
}

// Runs `command` as a player who pasted it into a shell in another folder,
// with `input` as the answers.
tool_run run_pasted(const std::string &command, const std::string &input)
{
    program_start start;
    start.argv = { "/bin/sh", "-c", "cd / && " + command };
    return run_program(start, input);
}

// The command given for another prefix that holds the game runs the tool
// on that prefix as it is pasted, whatever the prefix's name and wherever
// its library is, the SD card's included.
TEST(PrefixSearchRun, CommandForAnotherHolderRunsAsPasted)
{
    const struct {
        const char *what;
        std::string holder;  // the other prefix, see prefix_home::at
        bool on_card;        // in a Steam library that libraryfolders.vdf lists
    } cases[] = {
        { "a space", "~/Games/Heroic/Prefixes/Morvanthel Deluxe", false },
        { "single quotes", "~/Games/Heroic/Prefixes/Bob's 'Morvanthel'", false },
        { "the SD card's library", "run/media/mmcblk0p1/steamapps/compatdata/1091500/pfx", true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        prefix_home h;
        if (c.on_card)
            h.write("~/.local/share/Steam/steamapps/libraryfolders.vdf",
                    "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" +
                        h.at("run/media/mmcblk0p1") + "\"\n\t}\n}\n");
        std::string chosen = add_game_to_fix(h, steam + "1/pfx", 3000);
        std::string other = add_game_to_fix(h, c.holder, 1000);
        tool_run r = run_home("n\n");
        EXPECT_EQ(r.out, say.banner + make_found_in_line(chosen) + make_others_line(1) +
                             make_other_holder_line(other, tool) + asked_folder(chosen) +
                             say.refuse_folder + make_search_advice(tool));

        std::string command = line_after(r.out, make_others_line(1));
        ASSERT_NE(command, "");
        tool_run pasted = run_pasted(command, "y\ny\n\n");
        EXPECT_EQ(pasted.out, say.banner + asked_folder(other) + say.ask_backup + done);
        EXPECT_EQ(pasted.err, "");
        EXPECT_EQ(pasted.status, 0);
        EXPECT_EQ(read_loot_names(database(other)), fixed);
        EXPECT_EQ(read_loot_names(database(chosen)), broken);
    }
}

// WINEPREFIX and ~/.wine come before any search: the dialogue is the
// usual one and only their database changes.
TEST(PrefixSearchRun, WineprefixAndHomeWineComeFirst)
{
    const struct {
        const char *what;
        bool named, named_has_game, home_wine_has_game;
        int fixed_one;  // 0 the named prefix, 1 ~/.wine, -1 none
    } cases[] = {
        { "WINEPREFIX with the game", true, true, true, 0 },
        { "WINEPREFIX without the game: no search", true, false, true, -1 },
        { "~/.wine with the game, older than the others", false, false, true, 1 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        prefix_home h;
        std::string named = c.named_has_game ? add_game_to_fix(h, "named", 1000)
                                             : h.add_prefix("named", other_reg(), other_reg());
        std::string home_wine = c.home_wine_has_game ? add_game_to_fix(h, "~/.wine", 1000)
                                                     : h.add_prefix("~/.wine", other_reg());
        std::string newer = add_game_to_fix(h, steam + "1/pfx", 5000);
        if (c.named)
            setenv("WINEPREFIX", named.c_str(), 1);
        tool_run r = run_home("y\ny\n\n");
        if (c.fixed_one < 0) {
            EXPECT_EQ(r.out, say.banner + say.not_found +
                                 make_wineprefix_line(named, wineprefix_without_game));
        } else {
            EXPECT_EQ(r.out, say.banner + asked_folder(c.fixed_one == 0 ? named : home_wine) +
                                 say.ask_backup + done);
        }
        EXPECT_EQ(r.status, c.fixed_one < 0 ? 255 : 0);
        if (c.named_has_game) {
            EXPECT_EQ(read_loot_names(database(named)), c.fixed_one == 0 ? fixed : broken);
        }
        if (c.home_wine_has_game) {
            EXPECT_EQ(read_loot_names(database(home_wine)), c.fixed_one == 1 ? fixed : broken);
        }
        EXPECT_EQ(read_loot_names(database(newer)), broken);
    }
}

// A WINEPREFIX that names no prefix: the usual not-found message, then
// what is wrong with the value; no search, and no wait. One that is not an
// absolute path is refused as Wine refuses it, empty or naming a prefix
// that holds the game from the current folder.
TEST(PrefixSearchRun, WineprefixThatIsNoPrefixIsExplained)
{
    enum place { as_is, in_top, from_here };
    const struct {
        const char *what;
        std::string value;
        place where;  // as it stands, below the fixture's top folder, or relative to it from here
        std::string wrong;       // with the value's full path as {inner} for "did you mean"
        std::string shown = "";  // the value on screen, when it is not the value itself
    } cases[] = {
        { "Proton's compatdata folder, not its pfx", "compatdata/1091500", in_top, "pfx" },
        { "a missing folder", "nowhere", in_top, wineprefix_missing },
        { "a folder without registry files", "compatdata/empty", in_top, wineprefix_no_registry },
        { "empty", "", as_is, "" },
        { "a relative path to the prefix holding the game", "compatdata/1091500/pfx", from_here,
          wineprefix_relative },
        { "the same, from ./", "./compatdata/1091500/pfx", from_here, wineprefix_relative },
        { "a name alone", "relative", as_is, wineprefix_relative },
        { "a ~ the shell did not expand", "~/.wine", as_is, wineprefix_tilde },
        { "a quoted ~ the shell did not expand", "'~/.wine'", as_is, wineprefix_tilde },
        { "a control character", "x\x1b[2K", as_is, wineprefix_relative, "x\\x1b[2K" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        prefix_home h;
        std::string pfx = add_game_to_fix(h, "compatdata/1091500/pfx", 1000);
        h.folder("compatdata/empty");
        std::string home_game = add_game_to_fix(h, "~/.wine", 1000);
        std::string value = c.value;
        if (c.where == in_top)
            value = h.at(c.value);
        if (c.where == from_here) {
            std::string up = std::filesystem::relative(h.top.path).string();
            ASSERT_TRUE(std::filesystem::exists(up + "/" + c.value));
            value =
                c.value.rfind("./", 0) == 0 ? "./" + up + c.value.substr(1) : up + "/" + c.value;
        }
        setenv("WINEPREFIX", value.c_str(), 1);
        tool_run r = run_home("y\ny\n\n");
        std::string wrong = c.wrong == "pfx" ? wineprefix_did_you_mean(value + "/pfx") : c.wrong;
        std::string shown = c.shown.empty() ? value : c.shown;
        EXPECT_EQ(r.out,
                  say.banner + say.not_found +
                      (value.empty() ? wineprefix_empty_line : make_wineprefix_line(shown, wrong)));
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(read_loot_names(database(pfx)), broken);
        EXPECT_EQ(read_loot_names(database(home_game)), broken);
    }
}

// Where no prefix is known, the command holds a placeholder: with a
// folder put in its place, one where no launcher keeps prefixes, it runs
// the tool on that prefix.
TEST(PrefixSearchRun, NotFoundSaysHowManyWereAskedAndDoesNotWait)
{
    const struct {
        int prefixes;
        std::string line;
    } cases[] = {
        { 0,
          "Looked in 0 Wine prefixes; if the game is in another one, run this with its folder in "
          "place of <prefix>:\n" },
        { 1, "Looked in 1 Wine prefix; if the game is in another one, run this with its folder in "
             "place of <prefix>:\n" },
        { 3,
          "Looked in 3 Wine prefixes; if the game is in another one, run this with its folder in "
          "place of <prefix>:\n" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.prefixes);
        prefix_home h;
        for (int i = 0; i < c.prefixes; i++)
            h.add_prefix(i == 0 ? "~/.wine" : steam + std::to_string(i) + "/pfx", other_reg(),
                         other_reg());
        std::string elsewhere = add_game_to_fix(h, "my prefixes/morvanthel", 1000);
        tool_run r = run_home("y\ny\n\n");
        EXPECT_EQ(r.out, say.banner + say.not_found + c.line +
                             make_command_line(prefix_placeholder, tool));
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 255);

        std::string command = line_after(r.out, c.line);
        size_t at = command.find(prefix_placeholder);
        ASSERT_NE(at, std::string::npos);
        command.replace(at, strlen(prefix_placeholder), elsewhere);
        tool_run pasted = run_pasted(command, "y\ny\n\n");
        EXPECT_EQ(pasted.out, say.banner + asked_folder(elsewhere) + say.ask_backup + done);
        EXPECT_EQ(pasted.status, 0);
        EXPECT_EQ(read_loot_names(database(elsewhere)), fixed);
    }
}

// Copies the built program to `program`, making its folders, as a player
// unpacks it wherever they like.
void copy_program_to(const std::string &program)
{
    std::string folder = program.substr(0, program.rfind('/'));
    ASSERT_TRUE(std::filesystem::create_directories(folder));
    ASSERT_TRUE(std::filesystem::copy_file(HOTFIX_BINARY, program));
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
}

// A program whose path the terminal shows escaped gives no command, after
// a search in vain and after a refusal alike: pasted, the escaped path
// would name another file.
TEST(PrefixSearchRun, NoCommandForAProgramWhosePathShowsEscaped)
{
    temp_dir bin;
    std::string program = bin.path + "/tools\x1b[2K/morvanthel-hotfix";
    ASSERT_NO_FATAL_FAILURE(copy_program_to(program));

    prefix_home h;
    tool_run r = run_home("y\ny\n\n", program);
    EXPECT_EQ(r.out, say.banner + say.not_found +
                         "Looked in 0 Wine prefixes; if the game is in another one, run this "
                         "with its folder in place of <prefix>:\n" +
                         program_unshown_line);
    EXPECT_EQ(r.status, 255);

    std::string chosen = add_game_to_fix(h, steam + "1/pfx", 1000);
    r = run_home("n\n", program);
    EXPECT_EQ(r.out, say.banner + make_found_in_line(chosen) + asked_folder(chosen) +
                         say.refuse_folder +
                         "To fix the game in another Wine prefix, run this with its folder in "
                         "place of <prefix>:\n" +
                         program_unshown_line);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(read_loot_names(database(chosen)), broken);
}

// The command names the program's own file however long its path: the
// name is read into room that grows until it fits, past 256 bytes and past
// several doublings of that.
TEST(PrefixSearchRun, TheCommandNamesAProgramOfAnyPathLength)
{
    for (size_t length : { 100, 600, 3000 }) {
        SCOPED_TRACE(length);
        temp_dir bin;
        std::string folder = real_path(bin.path), name = "/morvanthel-hotfix";
        while (folder.size() + name.size() < length)
            folder += "/" + std::string(std::min<size_t>(200, length - folder.size()), 'd');
        std::string program = folder + name;
        ASSERT_NO_FATAL_FAILURE(copy_program_to(program));

        prefix_home h;
        tool_run r = run_home("y\ny\n\n", program);
        EXPECT_EQ(r.out, say.banner + say.not_found +
                             "Looked in 0 Wine prefixes; if the game is in another one, run this "
                             "with its folder in place of <prefix>:\n" +
                             make_command_line(prefix_placeholder, program));
        EXPECT_EQ(r.status, 255);
    }
}

// Without HOME, or with one that is not an absolute path, which Wine
// refuses, nothing is looked in: not ~/.wine, not a launcher's place, not
// even when the value names the home from the current folder.
TEST(PrefixSearchRun, WithoutHome)
{
    const char *const refused_start = "HOME is ";
    const char *const refused_end =
        ", but it must be an absolute path (one starting with /), so no Wine prefix was looked "
        "in.\n";
    const struct {
        const char *what;
        const char *value;  // null: unset; "": the home's path from here
        std::string shown;  // the value on screen, when it is not the value itself
    } cases[] = {
        { "unset", nullptr, "" },
        { "the home's path from the current folder", "", "" },
        { "a ~ the shell did not expand", "~", "" },
        { "a control character", "x\x1b[2K", "x\\x1b[2K" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        prefix_home h;
        std::string home_game = add_game_to_fix(h, "~/.wine", 1000);
        std::string steam_game = add_game_to_fix(h, steam + "1/pfx", 2000);
        std::string value = c.value && !*c.value ? std::filesystem::relative(h.home).string()
                            : c.value            ? c.value
                                                 : "";
        if (c.value)
            setenv("HOME", value.c_str(), 1);
        else
            unsetenv("HOME");
        tool_run r = run_home("y\ny\n\n");
        std::string why = c.value
                              ? refused_start + (c.shown.empty() ? value : c.shown) + refused_end
                              : "HOME is not set, so no Wine prefix was looked in; set "
                                "WINEPREFIX to the game's prefix.\n";
        EXPECT_EQ(r.out, say.banner + say.not_found + why);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(read_loot_names(database(home_game)), broken);
        EXPECT_EQ(read_loot_names(database(steam_game)), broken);
    }
}

// The registry files of the 64-bit prefix make-wine-prefix.sh had Wine
// write, as a Proton prefix in a Steam library: the game's entry is found
// in the machine hive's 32-bit view, and the database mapped through this
// prefix's drive C:.
// A prefix that Wine made, where a launcher's file leads: the tool finds
// it and fixes its database and no other.
TEST(PrefixSearchRun, PrefixThatWineMadeWhereALauncherFileLeads)
{
    const struct {
        const char *what;
        const char *prefix;  // where the Wine-made prefix goes (prefix_home::at)
        void (*make)(const prefix_home &h);
    } cases[] = {
        { "a Steam library on the SD card", "sdcard/steamapps/compatdata/1091500/pfx",
          [](const prefix_home &h) {
              h.write("~/.steam/steam/steamapps/libraryfolders.vdf",
                      "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + h.at("sdcard") +
                          "\"\n\t}\n}\n");
          } },
        { "a Steam library list with 4 KiB of NULs at its end",
          "sd/steamapps/compatdata/1091500/pfx",
          [](const prefix_home &h) {
              h.write("~/.local/share/Steam/steamapps/libraryfolders.vdf",
                      "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + h.at("sd") +
                          "\"\n\t}\n}\n" + std::string(4096, '\0'));
          } },
        { "a Lutris game with an exe and no prefix", "lutris/morvanthel",
          [](const prefix_home &h) {
              h.write("~/.config/lutris/games/morvanthel-1.yml",
                      "game:\n  exe: " + h.at("lutris/morvanthel/drive_c/Games/Morvanthel/m.exe") +
                          "\nname: Morvanthel\nrunner: wine\n");
          } },
        { "Heroic's folder for new games' prefixes", "SD/Heroic/Morvanthel",
          [](const prefix_home &h) {
              h.write("~/.config/heroic/config.json",
                      "{\n  \"defaultSettings\": {\n    \"defaultWinePrefixDir\": \"" +
                          h.at("SD/Heroic") + "\"\n  }\n}\n");
          } },
        { "Faugus's games.json", "Faugus Prefixes/morvanthel",
          [](const prefix_home &h) {
              h.write("~/.local/share/faugus-launcher/games.json",
                      "[\n    {\n        \"title\": \"Morvanthel\",\n        \"prefix\": \"" +
                          h.at("Faugus Prefixes/morvanthel") + "\"\n    }\n]");
          } },
        { "legendary's config.ini, Proton as the wrapper", "epic/morvanthel/pfx",
          [](const prefix_home &h) {
              h.write("~/.config/legendary/config.ini",
                      "[Legendary]\n; Disables the automatic update check\n"
                      "disable_update_check = false\n\n[Morvanthel]\n"
                      "wrapper = \"/opt/proton/proton\" run\n\n[Morvanthel.env]\n"
                      "STEAM_COMPAT_DATA_PATH = " +
                          h.at("epic/morvanthel") + "\n\n");
          } },
        { "umu's prefix for a game id", "~/Games/umu/umu-morvanthel", [](const prefix_home &) {} },
        { "PortProton's install folder in PortProton.conf", "PP/data/prefixes/DEFAULT",
          [](const prefix_home &h) { h.write("~/.config/PortProton.conf", h.at("PP") + "\n"); } },
        { "Minigalaxy's install_dir", "GOG/Morvanthel/prefix",
          [](const prefix_home &h) {
              h.write("~/.config/minigalaxy/config.json",
                      "{\"install_dir\": \"" + h.at("GOG") + "\"}");
          } },
    };
    const std::string made = std::string(WINE_FIXTURE_DIR) + "/win64";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        prefix_home h;
        c.make(h);
        std::string pfx = h.add_prefix(c.prefix, "");
        for (const char *file : { "/user.reg", "/system.reg", "/userdef.reg" })
            std::filesystem::copy_file(made + file, pfx + file);
        create_loot_db(database(pfx), broken);
        std::string older = add_game_to_fix(h, steam + "2/pfx", 1000);
        tool_run r = run_home("y\ny\n\n");
        EXPECT_EQ(r.out, say.banner + make_found_in_line(pfx) + make_others_line(1) +
                             make_other_holder_line(older, tool) + asked_folder(pfx) +
                             say.ask_backup + done);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(read_loot_names(database(pfx)), fixed);
        EXPECT_EQ(read_loot_names(database(older)), broken);
    }
}

// A game on an SD card, in the Steam library that libraryfolders.vdf names
// below /run/media, killed while it wrote: the backup line copies the
// database and its log, quoted for the shell (no command for a label the
// terminal shows escaped), and the line before the backup question names
// the log.
TEST(PrefixSearchRun, SideFilesOfAGameOnAnSdCard)
{
    const struct {
        const char *what;
        std::string label, shown;  // the card's folder below run/media/deck, and on screen
    } cases[] = {
        { "a label with a space and a quote", "SD Card's 512", "SD Card's 512" },
        { "a label with a control character", "SD\x1b[2K card", "SD\\x1b[2K card" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        prefix_home h;
        std::string library = "run/media/deck/" + c.label;
        h.write("~/.local/share/Steam/steamapps/libraryfolders.vdf",
                "\"libraryfolders\"\n{\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + h.at(library) +
                    "\"\n\t}\n}\n");
        std::string pfx = add_game_to_fix(h, library + "/steamapps/compatdata/1091500/pfx", 1000);
        ASSERT_TRUE(leave_wal(database(pfx), "loot_raeuber_grosz"));
        tool_run r = run_home("y\nn\n");
        std::string shown =
            real_path(h.at("run/media/deck")) + "/" + c.shown + "/steamapps/compatdata/1091500/pfx";
        std::string db_shown = shown + "/drive_c/Games/Morvanthel/export/db/static.db4";
        EXPECT_EQ(r.out, say.banner + "Found in the Wine prefix " + shown + "\n" +
                             make_found_line(say, game + "\\") +
                             "On this computer the database is " + db_shown + "\n" +
                             (c.label == c.shown ? make_backup_line(db_shown, { "-wal" })
                                                 : std::string(backup_unshown_line)) +
                             say.ask_folder + side_wal_line + "\n" + say.ask_backup +
                             say.refuse_backup);
        EXPECT_EQ(r.status, 255);
        if (c.label != c.shown)
            continue;
        // Pasted into a shell, the command makes a copy that holds the
        // log's row, as one database.
        const std::string lead = "To back it up, run: ";
        size_t at = r.out.find(lead), end = r.out.find('\n', at);
        ASSERT_NE(at, std::string::npos);
        program_start shell;
        shell.argv = { "sh", "-c", r.out.substr(at + lead.size(), end - at - lead.size()) };
        EXPECT_EQ(run_program(shell, "").status, 0);
        names copied = broken;
        copied.push_back("loot_raeuber_grosz");
        EXPECT_EQ(read_loot_names(database(pfx) + ".backup"), copied);
    }
}

// Lets anyone read everything below `top` (links are left as they are).
void open_tree(const std::string &top)
{
    chmod(top.c_str(), 0755);
    for (const auto &e : std::filesystem::recursive_directory_iterator(top)) {
        if (e.is_symlink())
            continue;
        chmod(e.path().c_str(), e.is_directory() ? 0755 : 0644);
    }
}

// Broken and unreadable things in the places looked at before the one
// prefix holding the game (CrossOver's, the last place), for a user who
// may not read some of them: none stops the search, none prints a word.
TEST(PrefixSearchRun, HostileLayoutAsAnOrdinaryUser)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to run as uid 65534";
    temp_dir bin;
    std::string program = copy_program_for_anyone(bin.path);
    ASSERT_NE(program, "");
    prefix_home h;
    h.write("~/.steam/root/steamapps/libraryfolders.vdf",
            std::string("\"libraryfolders\"\n{\x01\xff{{\n") + std::string(10000, '"') + "\n");
    h.write("~/.local/share/Steam/steamapps/libraryfolders.vdf",
            "\"libraryfolders\"\n{\n\"0\"\n{\n\"path\" \"/nonexistent/library\"\n}\n}\n");
    h.folder(steam + "10");  // compatdata without pfx
    h.link(steam + "11", "nowhere");
    h.link(steam + "12", "13");
    h.link(steam + "13", "12");
    std::string user = game_user_reg(game);
    h.write(steam + "14/pfx/user.reg", user.substr(0, user.size() / 2));  // half written
    std::string locked = h.add_prefix(steam + "15/pfx", game_user_reg("C:\\Locked"), "", 9000);
    h.add_prefix("~/Games/Heroic/Prefixes/shut", game_user_reg("C:\\Shut"), "", 9000);
    h.write("~/.config/heroic/GamesConfig/a.json",
            "{\"a\": {\"winePrefix\": \"" + h.at("hidden") + "\"}}\n");
    h.add_prefix("hidden", game_user_reg("C:\\Hidden"), "", 9000);
    h.write("~/.config/lutris/games/a.yml", "game:\n  prefix: ~/lutris\n");
    h.write("~/.local/share/bottles/bottles/B/placeholder.yml", "Path: ~/bottle\n");
    std::string chosen = add_game_to_fix(h, "~/.cxoffice/Morvanthel", 1000);
    open_tree(h.top.path);
    chmod(database(chosen).c_str(), 0666);
    chmod((chosen + "/drive_c/Games/Morvanthel/export/db").c_str(), 0777);
    // Not for uid 65534 to read: a prefix's user.reg, a launcher folder,
    // a file and a prefix that a launcher file names.
    chmod((locked + "/user.reg").c_str(), 0600);
    chmod(h.at("~/Games/Heroic/Prefixes").c_str(), 0700);
    chmod(h.at("~/.config/lutris/games/a.yml").c_str(), 0600);
    chmod(h.at("hidden").c_str(), 0700);
    chmod(h.at("~/.local/share/bottles/bottles/B").c_str(), 0311);  // entered, not listed
    tool_run r = run_home("y\ny\n\n", program, true);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, say.banner + make_found_in_line(chosen) + asked_folder(chosen) +
                         say.ask_backup + done);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_loot_names(database(chosen)), fixed);
}

}  // namespace
