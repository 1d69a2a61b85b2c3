// The built program, run with piped answers over a throwaway Wine prefix:
// whole transcripts, exit statuses and the rows afterwards. After the found
// line the Linux build names the database's path on the host.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/db_holder.h"
#include "support/dialogue_text.h"
#include "support/loot_db.h"
#include "support/registry_file.h"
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
    EXPECT_EQ(r.out,
              make_both_questions(say, "C:\\Games\\Morvanthel\\", make_database_line(game.db)) +
                  say.done + pause_prompt);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_loot_names(game.db), fixed);
}

TEST(Hotfix, AnswersAndRefusals)
{
    const struct {
        const char *what;
        std::string input;
        bool second;       // the second question was asked
        std::string tail;  // what follows the last question
        int status;
        bool fixes;
    } cases[] = {
        { "refused folder", "n\n", false, say.refuse_folder, 255, false },
        { "refused backup", "y\nno\n", true, say.refuse_backup, 255, false },
        { "end of input at the first question", "", false, say.refuse_folder, 255, false },
        { "end of input at the second question", "yes\n", true, say.refuse_backup, 255, false },
        { "empty lines keep waiting", "\n\n  \ny\n\n\t\nYes please\n", true,
          say.done + pause_prompt, 0, true },
        { "rest of a line is not the next answer", "nY\ny\n", false, say.refuse_folder, 255,
          false },
        { "end of input at the final wait", "y\ny", true, say.done + pause_prompt, 0, true },
        { "binary bytes", std::string("\0\xff\n", 3), false, say.refuse_folder, 255, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        game_prefix game;
        game.registry(user_key("\"C:\\\\Games\\\\Morvanthel\""), "");
        create_loot_db(game.db, broken);
        tool_run r = run_in(game.prefix.path, c.input);
        const std::string folder = "C:\\Games\\Morvanthel\\", at = make_database_line(game.db);
        EXPECT_EQ(r.out, (c.second ? make_both_questions(say, folder, at)
                                   : make_first_question(say, folder, at)) +
                             c.tail);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(read_loot_names(game.db), c.fixes ? fixed : broken);
    }
}

TEST(Hotfix, NoInstallationFound)
{
    const struct {
        const char *what;
        std::string user, machine, arch;
    } cases[] = {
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
        EXPECT_EQ(r.out, say.banner + say.not_found +
                             make_wineprefix_line(game.prefix.path, wineprefix_without_game));
        EXPECT_EQ(r.status, 255);
    }
    // No registry files at all.
    game_prefix game;
    EXPECT_EQ(run_in(game.prefix.path, "y\ny\n").out,
              say.banner + say.not_found +
                  make_wineprefix_line(game.prefix.path, wineprefix_no_registry));
}

TEST(Hotfix, MachineKeyInTheThirtyTwoBitView)
{
    const struct {
        const char *what, *arch, *view;
    } cases[] = {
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
                  make_both_questions(say, "C:\\Games\\Morvanthel\\", make_database_line(game.db)) +
                      say.done + pause_prompt);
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
    // Shown as the drive's link leads: the same form as a file found.
    std::string looked_at =
        real_path(game.prefix.path) + "/drive_c/Games/Morvanthelexport/db/static.db4";
    EXPECT_EQ(r.out, make_both_questions(say, "C:\\Games\\Morvanthel",
                                         make_database_line(looked_at, false)) +
                         make_line(say, "Error 14 while opening the database.") + pause_prompt);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(read_loot_names(game.db), broken);
    EXPECT_FALSE(path_exists(game.prefix.path + "/drive_c/Games/Morvanthelexport"));
}

TEST(Hotfix, NonAsciiInstallFolder)
{
    game_prefix game;
    std::filesystem::create_directories(game.prefix.path +
                                        "/drive_c/Spiele/Morv\xc3\xa4nthel/export/db");
    game.registry(user_key("\"c:\\\\spiele\\\\Morv\\xe4nthel\""), "");
    std::string db = game.prefix.path + "/drive_c/Spiele/Morv\xc3\xa4nthel/export/db/static.db4";
    create_loot_db(db, broken);
    tool_run r = run_in(game.prefix.path, "y\ny\n\n");
    EXPECT_EQ(r.out,
              make_both_questions(say, "c:\\spiele\\Morv\xc3\xa4nthel\\", make_database_line(db)) +
                  say.done + pause_prompt);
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
    // The database line gives the folder as the disk spells it.
    EXPECT_EQ(r.out, make_both_questions(say, "C:\\SPIELE\\MORV\xc3\x84NTHEL\\",
                                         make_database_line(folder + "/export/db/static.db4")) +
                         say.done + pause_prompt);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_loot_names(folder + "/export/db/static.db4"), fixed);
}

// A registry value's controls reach the terminal escaped, in the found
// line and in the database line made from it, so that they cannot rewrite
// the line the player checks; printable text beyond ASCII stays as it is.
// Wine looks up no name with a control below U+0020 in it: for those the
// database line says so and shows no host path.
TEST(Hotfix, ControlsInTheRegistryValueAreShownEscaped)
{
    const struct {
        const char *what;
        std::string stored;  // the value in user.reg, in Wine's escapes
        std::string shown;   // the folder on screen
        std::string mapped;  // the host path below drive C:, on screen; empty when none
    } cases[] = {
        { "erase the line and forge it", "C:\\\\G\\x1b[2K\\rMorvanthel found at C:\\\\Games",
          "C:\\G\\x1b[2K\\x0dMorvanthel found at C:\\Games", "" },
        { "C1 CSI, DEL and tab", "C:\\\\G\\x009b2K\\x7f\\t", "C:\\G\\xc2\\x9b2K\\x7f\\x09", "" },
        { "C1 CSI and DEL", "C:\\\\G\\x009b2K\\x7f", "C:\\G\\xc2\\x9b2K\\x7f",
          "G\\xc2\\x9b2K\\x7f" },
        { "first past C1, and beyond ASCII", "C:\\\\G\\xa0\\x009fe\\xe9\\x436",
          "C:\\G\xc2\xa0\\xc2\\x9fe\xc3\xa9\xd0\xb6", "G\xc2\xa0\\xc2\\x9fe\xc3\xa9\xd0\xb6" },
        // A terminal that does bidi would show the line reversed from there.
        { "a right-to-left override and a mark", "C:\\\\Games\\\\\\x202elehtnavroM\\x200f",
          "C:\\Games\\\\xe2\\x80\\xaelehtnavroM\\xe2\\x80\\x8f",
          "Games/\\xe2\\x80\\xaelehtnavroM\\xe2\\x80\\x8f" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        game_prefix game;
        game.registry(user_key("\"" + c.stored + "\""), "");
        tool_run r = run_in(game.prefix.path, "n\n");
        std::string database_line =
            c.mapped.empty() ? database_unreachable_line
                             : make_database_line(real_path(game.prefix.path) + "/drive_c/" +
                                                      c.mapped + "/export/db/static.db4",
                                                  false);
        EXPECT_EQ(r.out,
                  make_first_question(say, c.shown + "\\", database_line) + say.refuse_folder);
        EXPECT_EQ(r.status, 255);
    }
}

// A game killed while it writes leaves files beside its database that hold
// data the database alone lacks. The backup line copies them with it, to
// names that keep them one database (none for a path that shows escaped),
// and a line before the backup
// question names them; journals that SQLite would not roll back are
// neither named nor copied. A writer at work holds its journal: not hot.
TEST(Hotfix, SideFilesOfAKilledGameAreNamedAndBackedUp)
{
    enum maker { wal, hot, both, empty, zeroed, at_work, empty_database };
    const struct {
        const char *what;
        std::string windows;  // the game folder in the registry, below a drive
        std::string host;     // that folder below the prefix's drive_c (C:) or card (D:)
        std::string shown;    // the same as the terminal shows it
        maker make;
        names sides;       // the side files that the backup line copies
        std::string line;  // said before the backup question
    } cases[] = {
        { "a log, in a folder with a space and a quote",
          "C:\\\\Games\\\\Morv anthel's",
          "drive_c/Games/Morv anthel's",
          "drive_c/Games/Morv anthel's",
          wal,
          { "-wal" },
          side_wal_line },
        { "a log, on a drive whose folder has a control character",
          "D:\\\\Morvanthel",
          "card\x01 d/Morvanthel",
          "card\\x01 d/Morvanthel",
          wal,
          { "-wal" },
          side_wal_line },
        { "a hot journal",
          "C:\\\\Games\\\\Morvanthel",
          "drive_c/Games/Morvanthel",
          "drive_c/Games/Morvanthel",
          hot,
          { "-journal" },
          side_journal_line },
        { "a log and a hot journal",
          "C:\\\\Games\\\\Morvanthel",
          "drive_c/Games/Morvanthel",
          "drive_c/Games/Morvanthel",
          both,
          { "-wal", "-journal" },
          side_both_line },
        { "an empty journal",
          "C:\\\\Games\\\\Morvanthel",
          "drive_c/Games/Morvanthel",
          "drive_c/Games/Morvanthel",
          empty,
          {},
          "" },
        { "a journal with a zeroed header",
          "C:\\\\Games\\\\Morvanthel",
          "drive_c/Games/Morvanthel",
          "drive_c/Games/Morvanthel",
          zeroed,
          {},
          "" },
        { "the journal of a writer at work",
          "C:\\\\Games\\\\Morvanthel",
          "drive_c/Games/Morvanthel",
          "drive_c/Games/Morvanthel",
          at_work,
          {},
          "" },
        { "a hot journal beside an empty database",
          "C:\\\\Games\\\\Morvanthel",
          "drive_c/Games/Morvanthel",
          "drive_c/Games/Morvanthel",
          empty_database,
          {},
          "" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        game_prefix game;
        std::filesystem::create_directories(game.prefix.path + "/card\x01 d");
        ASSERT_EQ(symlink("../card\x01 d", (game.prefix.path + "/dosdevices/d:").c_str()), 0);
        game.registry(user_key("\"" + c.windows + "\""), "");
        std::string folder = game.prefix.path + "/" + c.host + "/export/db";
        std::filesystem::create_directories(folder);
        std::string db = folder + "/static.db4";
        create_loot_db(db, {}, loot_rows_sql(3000));
        std::unique_ptr<holder> writer;
        bool made = true;
        if (c.make == wal || c.make == both)
            made = leave_wal(db, "loot_raeuber_grosz");
        if (c.make == both) {
            // A log and a hot journal from two databases, as one database.
            std::string other = folder + "/other.db4";
            create_loot_db(other, {}, loot_rows_sql(3000));
            made = made && leave_hot_journal(other);
            std::filesystem::rename(other + "-journal", db + "-journal");
        }
        if (c.make == hot || c.make == empty_database)
            made = leave_hot_journal(db);
        // What is left when the database's bytes are lost: no rows to roll
        // back into, so SQLite drops the journal.
        if (c.make == empty_database)
            std::filesystem::resize_file(db, 0);
        if (c.make == empty)
            made = leave_empty_journal(db);
        if (c.make == zeroed)
            made = leave_zeroed_journal(db);
        if (c.make == at_work) {
            writer.reset(new holder(db, { { 0,
                                            "PRAGMA cache_size = 2; BEGIN; "
                                            "UPDATE _QKT_LootTables SET Weight = 6;",
                                            0 } }));
            made = writer->ready();
        }
        ASSERT_TRUE(made);
        ASSERT_TRUE(path_exists(db + (c.make == wal ? "-wal" : "-journal")));

        tool_run r = run_in(game.prefix.path, "y\nn\n");
        std::string shown = real_path(game.prefix.path) + "/" + c.shown + "/export/db/static.db4";
        std::string folder_shown = c.windows.substr(0, 2);
        for (size_t i = 2; i < c.windows.size(); i += c.windows[i] == '\\' ? 2 : 1)
            folder_shown += c.windows[i];
        // A path shown escaped would paste as another: no command for it.
        std::string commands =
            c.shown == c.host ? make_backup_line(shown, c.sides) : backup_unshown_line;
        EXPECT_EQ(r.out,
                  make_both_questions(say, folder_shown + "\\",
                                      "On this computer the database is " + shown + "\n" + commands,
                                      c.line) +
                      say.refuse_backup);
        EXPECT_EQ(r.status, 255);
        if (writer) {
            EXPECT_TRUE(writer->release());
        }
    }
}

// The log's committed rows are in no copy of static.db4 alone; the update
// takes them in, fixed, and leaves no side file.
TEST(Hotfix, CommittedRowsInTheLogAreFixedToo)
{
    game_prefix game;
    game.registry(user_key("\"C:\\\\Games\\\\Morvanthel\""), "");
    create_loot_db(game.db, broken);
    ASSERT_TRUE(leave_wal(game.db, "loot_raeuber_grosz"));
    temp_dir copy;
    std::filesystem::copy_file(game.db, copy.path + "/static.db4");
    EXPECT_EQ(read_loot_names(copy.path + "/static.db4"), broken);

    tool_run r = run_in(game.prefix.path, "y\ny\n\n");
    EXPECT_EQ(r.out,
              make_both_questions(say, "C:\\Games\\Morvanthel\\",
                                  make_database_line(game.db, true, { "-wal" }), side_wal_line) +
                  say.done + pause_prompt);
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(path_exists(game.db + "-wal"));
    names all = fixed;
    all.push_back("loot_raeuber_gross");
    EXPECT_EQ(read_loot_names(game.db), all);
}

}  // namespace
