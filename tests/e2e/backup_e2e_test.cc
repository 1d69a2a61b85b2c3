// The Linux build's backup and undo commands, pasted into real shells as
// a player pastes them: the backup never overwrites a file and makes a set
// that SQLite reads as one database, the undo gives back exactly the
// backed-up database whatever the game left beside it since, no command is
// given for a path that the terminal shows escaped, and a side file that
// is no regular file stops nothing but the update, at once.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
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
const char backup_lead[] = "To back it up, run: ";
const char undo_start[] = "To undo the fix later, run: ";

// A game on drive D:, whose folder on the host is `card` below the prefix:
// a name of the test's choosing, which the drive's link keeps out of the
// registry's way.
struct card_game : wine_game {
    std::string card_folder, db_dir, card_db;

    explicit card_game(const std::string &card)
        : card_folder(prefix.path + "/" + card), db_dir(card_folder + "/Morvanthel/export/db"),
          card_db(db_dir + "/static.db4")
    {
        std::filesystem::create_directories(db_dir);
        if (symlink(("../" + card).c_str(), (prefix.path + "/dosdevices/d:").c_str()) != 0)
            ADD_FAILURE() << "cannot link drive D:";
        write_file(prefix.path + "/user.reg",
                   wine_registry(user_section("\"target_folder\"=\"D:\\\\Morvanthel\"")));
    }
};

// Runs the tool on `prefix` with `input` as the answers, killed after 20
// seconds, so that a run that hangs fails rather than blocks.
tool_run run_on(const std::string &prefix, const std::string &input)
{
    tool_options options;
    options.prefix = prefix;
    options.input = input;
    options.seconds = 20;
    return run_tool(options);
}

// Returns the rest of the line of `out` that starts with `lead`; "" when
// there is none.
std::string find_command(const std::string &out, const std::string &lead)
{
    size_t at = out.rfind("\n" + lead);
    if (at == std::string::npos)
        return "";
    at += 1 + lead.size();
    return out.substr(at, out.find('\n', at) - at);
}

// Runs `command` in `shell` as pasted in the fresh folder `here`.
run_result paste(const std::string &shell, const std::string &command, const std::string &here)
{
    program_start start;
    start.argv = { shell, "-c", "cd " + quote_for_shell(here) + " && " + command };
    return run_program(start, "", 60);
}

// Returns the time the tool shows for the file at `path`.
std::string show_written(const std::string &path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return "";
    struct tm local;
    char when[64];
    localtime_r(&st.st_mtime, &local);
    strftime(when, sizeof when, "%Y-%m-%d %H:%M", &local);
    return when;
}

// What the game leaves beside its database after the fix, when the undo
// is pasted: nothing, a log with a row committed after the fix, or a
// journal of a change cut short, which SQLite would roll back into the
// copy put back.
enum live_state { nothing_beside, live_log, hot_journal };

class UndoInEachShell : public testing::TestWithParam<const char *> {};

// The database backed up, fixed, then left by a killed game, comes back
// as it was backed up, every row and nothing else, through the two lines
// pasted into each shell, in a folder whose name holds what the quoting
// must keep: quotes, backslashes, a ; and a #.
TEST_P(UndoInEachShell, GivesBackTheBackedUpDatabase)
{
    const std::string shell = GetParam();
    if (!find_on_path(shell))
        GTEST_SKIP() << shell << " is not installed (scripts/test.sh installs it as root)";
    const struct {
        const char *what;
        live_state live;
        names aside;  // what the undo moves out of the way
    } cases[] = {
        { "nothing beside it", nothing_beside, {} },
        { "a live log", live_log, { "static.db4-shm", "static.db4-wal" } },
        { "a hot journal", hot_journal, { "static.db4-journal" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        card_game game("x\\'; touch PWNED # it's \\\\ $(id)");
        create_loot_db(game.card_db, {}, loot_rows_sql(3000));
        const names original = read_loot_names(game.card_db);
        temp_dir here;

        tool_run asked = run_on(game.prefix.path, "y\nn\n");
        std::string shown = real_path(game.card_db);
        ASSERT_NE(asked.out.find(make_backup_line(shown)), std::string::npos) << asked.out;
        run_result backed_up = paste(shell, find_command(asked.out, backup_lead), here.path);
        ASSERT_EQ(backed_up.status, 0) << backed_up.err;
        tool_run fixed = run_on(game.prefix.path, "y\ny\n\n");
        ASSERT_EQ(fixed.status, 0) << fixed.out;
        ASSERT_NE(read_loot_names(game.card_db), original);
        if (c.live == live_log) {
            ASSERT_TRUE(leave_wal(game.card_db, "loot_after_the_fix"));
        }
        if (c.live == hot_journal) {
            ASSERT_TRUE(leave_hot_journal(game.card_db));
        }

        std::string undo = find_command(asked.out, undo_start);
        run_result undone = paste(shell, undo, here.path);
        EXPECT_EQ(undone.status, 0) << undone.err;
        EXPECT_EQ(undone.err, "");
        EXPECT_EQ(listing(game.db_dir),
                  (names{ "static.db4", "static.db4.backup", "static.db4.before-undo" }));
        EXPECT_EQ(listing(game.db_dir + "/static.db4.before-undo"), c.aside);
        EXPECT_EQ(read_loot_names(game.card_db), original);
        EXPECT_EQ(integrity(game.card_db), "ok");
        EXPECT_EQ(listing(game.card_folder), names{ "Morvanthel" });
        EXPECT_EQ(listing(here.path), names{});

        // Pasted again, it stops at the folder that is there, saying so.
        run_result again = paste(shell, undo, here.path);
        EXPECT_NE(again.status, 0);
        EXPECT_NE(again.err.find("File exists"), std::string::npos) << again.err;
        EXPECT_EQ(read_loot_names(game.card_db), original);
    }
}

INSTANTIATE_TEST_SUITE_P(Shells, UndoInEachShell, testing::Values("dash", "bash", "zsh", "fish"));

// A second run's backup line leaves the first backup alone: the first set
// holds the database and the log of a game killed while it wrote; after
// the fix the next line names that set with its time and copies to the
// next free set, whose copy is sound on its own. The first line, pasted
// again, fails and says why rather than overwrite.
TEST(Backup, SecondRunKeepsTheFirstSet)
{
    wine_game game;
    write_file(game.prefix.path + "/user.reg",
               wine_registry(user_section("\"target_folder\"=\"C:\\\\Games\\\\Morvanthel\"")));
    std::filesystem::create_directories(game.folder + "/export/db");
    create_loot_db(game.db, {}, loot_rows_sql(3000));
    ASSERT_TRUE(leave_wal(game.db, "loot_raeuber_grosz"));
    std::string shown = real_path(game.db), db_dir = game.folder + "/export/db";
    temp_dir here;

    tool_run first = run_on(game.prefix.path, "y\nn\n");
    ASSERT_NE(first.out.find(make_backup_line(shown, { "-wal" })), std::string::npos) << first.out;
    std::string first_backup = find_command(first.out, backup_lead);
    ASSERT_EQ(paste("sh", first_backup, here.path).status, 0);
    std::string first_set = read_file(shown + ".backup"),
                first_log = read_file(shown + ".backup-wal");
    ASSERT_EQ(run_on(game.prefix.path, "y\ny\n\n").status, 0);
    const names fixed_rows = read_loot_names(game.db);

    tool_run second = run_on(game.prefix.path, "y\nn\n");
    EXPECT_NE(
        second.out.find("On this computer the database is " + shown + "\n" +
                        make_kept_backup_line(shown + ".backup", show_written(shown + ".backup")) +
                        make_backup_line(shown, {}, ".backup-2")),
        std::string::npos)
        << second.out;
    ASSERT_EQ(paste("sh", find_command(second.out, backup_lead), here.path).status, 0);
    run_result again = paste("sh", first_backup, here.path);
    EXPECT_NE(again.status, 0);
    EXPECT_NE(again.err.find("File exists"), std::string::npos) << again.err;

    EXPECT_TRUE(read_file(shown + ".backup") == first_set) << "the first copy changed";
    EXPECT_TRUE(read_file(shown + ".backup-wal") == first_log) << "the first log changed";
    // The live database's own side files come and go as it is read.
    names backups;
    for (const std::string &name : listing(db_dir))
        if (name.rfind("static.db4.", 0) == 0)
            backups.push_back(name);
    EXPECT_EQ(backups,
              (names{ "static.db4.backup", "static.db4.backup-2", "static.db4.backup-wal" }));
    EXPECT_EQ(integrity(shown + ".backup-2"), "ok");
    EXPECT_EQ(read_loot_names(shown + ".backup-2"), fixed_rows);
    names first_rows = read_loot_names(shown + ".backup");
    EXPECT_EQ(first_rows.back(), "loot_raeuber_grosz");
    EXPECT_EQ(integrity(shown + ".backup"), "ok");
}

// A set is free only when none of its names is there, so that no stale
// side file joins a new copy; the folder the undo makes is new too.
TEST(Backup, FirstFreeSetIsNamed)
{
    const struct {
        const char *what;
        names there;  // beside the database, empty files
        std::string backup, aside;
        bool kept;  // the line that names .backup with its time
    } cases[] = {
        { "a stale log of an earlier set", { ".backup-wal" }, ".backup-2", ".before-undo", true },
        { "a stale journal of an earlier set",
          { ".backup-journal" },
          ".backup-2",
          ".before-undo",
          true },
        { "a stale index of an earlier set", { ".backup-shm" }, ".backup-2", ".before-undo", true },
        { "two sets, the second one's log alone",
          { ".backup", ".backup-2-wal" },
          ".backup-3",
          ".before-undo",
          true },
        { "only a later set", { ".backup-2" }, ".backup", ".before-undo", false },
        { "an earlier undo's folder", { ".before-undo" }, ".backup", ".before-undo-2", false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        wine_game game;
        write_file(game.prefix.path + "/user.reg",
                   wine_registry(user_section("\"target_folder\"=\"C:\\\\Games\\\\Morvanthel\"")));
        std::filesystem::create_directories(game.folder + "/export/db");
        create_loot_db(game.db, { "loot_raeuber_grosz" });
        std::string shown = real_path(game.db);
        for (const std::string &name : c.there)
            ASSERT_TRUE(write_file(shown + name, ""));
        std::string first_there = shown + c.there.front();
        tool_run r = run_on(game.prefix.path, "y\nn\n");
        std::string kept =
            c.kept ? make_kept_backup_line(first_there, show_written(first_there)) : "";
        EXPECT_NE(r.out.find("On this computer the database is " + shown + "\n" + kept +
                             make_backup_line(shown, {}, c.backup, c.aside) + say.ask_folder),
                  std::string::npos)
            << r.out;
    }
}

// A path that the terminal shows with \x escapes (a control, a bidi
// control, a byte that is not UTF-8) would paste as another path: beside
// the real folder there is one named as the escapes spell it. The tool
// gives no command, says why in one line, and whatever the player pastes
// from its lines leaves that other folder as it was.
TEST(Backup, NoCommandForAPathShownEscaped)
{
    const struct {
        const char *what;
        std::string card, shown;
    } cases[] = {
        { "an escape",
          "a\x1b"
          "b",
          "a\\x1bb" },
        { "a right-to-left override",
          "a\xe2\x80\xae"
          "b",
          "a\\xe2\\x80\\xaeb" },
        { "a byte that is not UTF-8",
          "a\xff"
          "b",
          "a\\xffb" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        card_game game(c.card);
        create_loot_db(game.card_db, { "loot_raeuber_grosz" });
        std::string decoy = game.prefix.path + "/" + c.shown + "/Morvanthel/export/db";
        std::filesystem::create_directories(decoy);
        create_loot_db(decoy + "/static.db4", { "loot_goblin" });

        tool_run r = run_on(game.prefix.path, "y\nn\n");
        std::string shown =
            real_path(game.prefix.path) + "/" + c.shown + "/Morvanthel/export/db/static.db4";
        EXPECT_EQ(r.out, make_both_questions(say, "D:\\Morvanthel\\",
                                             "On this computer the database is " + shown + "\n" +
                                                 backup_unshown_line) +
                             say.refuse_backup);
        temp_dir here;
        for (const char *lead : { backup_lead, undo_start }) {
            std::string command = find_command(r.out, lead);
            if (!command.empty())
                paste("sh", command, here.path);
        }
        EXPECT_EQ(listing(decoy), names{ "static.db4" });
        EXPECT_EQ(listing(game.db_dir), names{ "static.db4" });
    }
}

// A -wal or -journal that is a FIFO (or a link to one, or a folder) would
// keep SQLite's open waiting for a writer: the tool looks at its kind
// without opening it, says so in place of the commands, and the update
// refuses before it opens anything, changing nothing.
TEST(Backup, SideFileThatIsNoRegularFileStopsTheUpdateAtOnce)
{
    enum kind { fifo, link_to_fifo, folder };
    const struct {
        const char *what;
        const char *side;
        kind make;
    } cases[] = {
        { "a FIFO journal", "-journal", fifo },
        { "a FIFO log", "-wal", fifo },
        { "a journal linked to a FIFO", "-journal", link_to_fifo },
        { "a folder as the log", "-wal", folder },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        wine_game game;
        write_file(game.prefix.path + "/user.reg",
                   wine_registry(user_section("\"target_folder\"=\"C:\\\\Games\\\\Morvanthel\"")));
        std::string db_dir = game.folder + "/export/db", side = game.db + c.side;
        std::filesystem::create_directories(db_dir);
        create_loot_db(game.db, { "loot_raeuber_grosz" });
        if (c.make == fifo) {
            ASSERT_EQ(mkfifo(side.c_str(), 0600), 0);
        }
        if (c.make == link_to_fifo) {
            ASSERT_EQ(mkfifo((game.prefix.path + "/pipe").c_str(), 0600), 0);
            ASSERT_EQ(symlink((game.prefix.path + "/pipe").c_str(), side.c_str()), 0);
        }
        if (c.make == folder) {
            ASSERT_TRUE(std::filesystem::create_directory(side));
        }
        std::string bytes = read_file(game.db);
        names before = listing(db_dir);

        tool_run r = run_on(game.prefix.path, "y\ny\n\n");
        EXPECT_EQ(r.out,
                  make_both_questions(say, "C:\\Games\\Morvanthel\\",
                                      "On this computer the database is " + real_path(game.db) +
                                          "\n" + side_not_regular_line) +
                      "Error 10 while opening the database.\n" + posix_pause_line);
        EXPECT_EQ(r.status, 255);
        EXPECT_TRUE(read_file(game.db) == bytes) << "the database changed";
        EXPECT_EQ(listing(db_dir), before);
        struct stat st;
        ASSERT_EQ(lstat(side.c_str(), &st), 0);
        EXPECT_EQ(S_ISFIFO(st.st_mode), c.make == fifo);
    }
}

}  // namespace
