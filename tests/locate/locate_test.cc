// Reading registry text and choosing the install folder, against the fake.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "locate/locate.h"
#include "locate/registry_fake.h"
#include "support/dialogue_text.h"
#include "support/temp_dir.h"

namespace {

const char game_key[] = "Software\\VXN\\Morvanthel";
const char uninstall_key[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Morvanthel_is1";

fake_row user_row(const char *text, uint32_t type = reg_type_sz)
{
    return { reg_current_user, game_key, "target_folder", type, text, (uint32_t)strlen(text) + 1,
             fault_none,       0 };
}

fake_row machine_row(const char *text, uint32_t type = reg_type_sz)
{
    return { reg_local_machine,
             uninstall_key,
             "InstallLocation",
             type,
             text,
             (uint32_t)strlen(text) + 1,
             fault_none,
             0 };
}

// The locator with a prefix named, so that it asks that one alone and the
// fake's rows are the whole registry.
char *locate_in_named_prefix()
{
    run_environment env = {};
    env.wineprefix = "/nonexistent/prefix";
    install_location found;
    locate_install_folder(&fake_registry, &env, &found);
    char *folder = found.folder;
    found.folder = nullptr;
    free_install_location(&found);
    return folder;
}

// The install folder for `rows`, or "<none>".
std::string folder_for(std::initializer_list<fake_row> rows)
{
    set_fake_registry(rows.begin(), rows.size());
    char *folder = locate_in_named_prefix();
    std::string result = folder ? folder : "<none>";
    free(folder);
    EXPECT_EQ(fake_open_keys, 0) << "a key was left open";
    return result;
}

TEST(LocateInstallFolder, SeparatorRulesAndSourceOrder)
{
    fake_row user_missing_value = user_row("C:\\Other");
    user_missing_value.name = "other_value";
    fake_row user_size_fails = user_row("C:\\Other");
    user_size_fails.fault = fault_size_query;
    fake_row user_data_fails = user_row("C:\\Other");
    user_data_fails.fault = fault_data_query;
    fake_row user_open_fails = user_row("C:\\Other");
    user_open_fails.fault = fault_open;

    const struct {
        const char *what;
        std::initializer_list<fake_row> rows;
        const char *folder;
    } cases[] = {
        { "user text gets one backslash",
          { user_row("C:\\Games\\Morvanthel") },
          "C:\\Games\\Morvanthel\\" },
        { "trailing backslash is doubled",
          { user_row("C:\\Games\\Morvanthel\\") },
          "C:\\Games\\Morvanthel\\\\" },
        { "empty user text still counts", { user_row(""), machine_row("D:\\X\\") }, "\\" },
        { "user source wins", { user_row("C:\\A"), machine_row("D:\\B\\") }, "C:\\A\\" },
        { "machine text unchanged",
          { machine_row("D:\\Spiele\\Morvanthel\\") },
          "D:\\Spiele\\Morvanthel\\" },
        { "machine text without backslash",
          { machine_row("D:\\Spiele\\Morvanthel") },
          "D:\\Spiele\\Morvanthel" },
        { "expand_sz is absent",
          { user_row("%X%", reg_type_expand_sz), machine_row("D:\\B") },
          "D:\\B" },
        { "multi_sz is absent",
          { user_row("C:\\A", reg_type_multi_sz), machine_row("D:\\B") },
          "D:\\B" },
        { "binary is absent", { user_row("C:\\A", 3), machine_row("D:\\B") }, "D:\\B" },
        { "other value name", { user_missing_value, machine_row("D:\\B") }, "D:\\B" },
        { "key cannot be opened", { user_open_fails, machine_row("D:\\B") }, "D:\\B" },
        { "size query fails", { user_size_fails, machine_row("D:\\B") }, "D:\\B" },
        { "data query fails", { user_data_fails, machine_row("D:\\B") }, "D:\\B" },
        { "neither", {}, "<none>" },
        { "both of wrong type", { user_row("a", 2), machine_row("b", 4) }, "<none>" },
        { "non-ASCII bytes pass through",
          { user_row("C:\\Spiele\\Morv\xc3\xa4nthel") },
          "C:\\Spiele\\Morv\xc3\xa4nthel\\" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStdout();
        EXPECT_EQ(folder_for(c.rows), c.folder);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, std::string(c.folder) == "<none>" ? make_dialogue_text("\n").not_found : "");
    }
}

TEST(LocateInstallFolder, MachineSourceIsNotReadWhenUserSourceGivesText)
{
    fake_row rows[] = { user_row(""), machine_row("D:\\B") };
    set_fake_registry(rows, 2);
    free(locate_in_named_prefix());
    EXPECT_EQ(fake_opened[reg_current_user], 1);
    EXPECT_EQ(fake_opened[reg_local_machine], 0);
}

TEST(LocateInstallFolder, DatabasePathFollowsTheFolder)
{
    fake_row rows[] = { user_row("C:\\G") };
    set_fake_registry(rows, 1);
    char *folder = locate_in_named_prefix();
    ASSERT_NE(folder, nullptr);
    char *database = join_database_path(folder);
    EXPECT_STREQ(database, "C:\\G\\export\\db\\static.db4");
    free(database);
    free(folder);
}

// Without WINEPREFIX, ~/.wine is asked before the search, and the search,
// which lists it too, does not ask it again.
TEST(LocateInstallFolder, WinesOwnPrefixIsAskedOnce)
{
    temp_dir home;
    ASSERT_EQ(0, mkdir((home.path + "/.wine").c_str(), 0700));
    ASSERT_TRUE(write_file(home.path + "/.wine/user.reg", "WINE REGISTRY Version 2\n"));
    set_fake_registry(nullptr, 0);
    run_environment env = {};
    env.home = home.path.c_str();
    testing::internal::CaptureStdout();
    install_location found;
    EXPECT_EQ(locate_install_folder(&fake_registry, &env, &found), locate_not_found);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(found.source, prefix_from_search);
    EXPECT_EQ(found.search.looked_count, 1u);
    EXPECT_EQ(fake_opened[reg_current_user], 1);
    free_install_location(&found);
}

// Reads `row` back through read_registry_string, or "<none>".
std::string read_row(const fake_row &row)
{
    set_fake_registry(&row, 1);
    char *text = read_registry_string(&fake_registry, row.hive, row.path, row.name);
    std::string result = text ? text : "<none>";
    free(text);
    EXPECT_EQ(fake_open_keys, 0);
    return result;
}

TEST(ReadRegistryString, StoredBytesBecomeTerminatedText)
{
    // Stored without terminator: terminated all the same.
    fake_row unterminated = { reg_current_user, game_key, "target_folder", reg_type_sz,
                              "C:\\Games",      8,        fault_none,      0 };
    EXPECT_EQ(read_row(unterminated), "C:\\Games");

    // An embedded zero ends the text.
    fake_row embedded = { reg_current_user, game_key, "target_folder", reg_type_sz,
                          "C:\\A\0junk",    10,       fault_none,      0 };
    EXPECT_EQ(read_row(embedded), "C:\\A");

    fake_row empty = { reg_current_user, game_key, "target_folder", reg_type_sz, "", 0,
                       fault_none,       0 };
    EXPECT_EQ(read_row(empty), "");
}

TEST(ReadRegistryString, ValueThatGrowsBetweenTheQueries)
{
    // "C:\Games" (8 bytes) asked for, then grown: by one byte it exactly fills
    // the capacity of 9 and must still be terminated inside the buffer; by
    // more it no longer fits and gives nothing.
    const char grown[] = "C:\\GamesXYZ";
    fake_row row = { reg_current_user, game_key, "target_folder", reg_type_sz, grown, 8,
                     fault_none,       1 };
    EXPECT_EQ(read_row(row), "C:\\GamesX");
    row.grow = 2;
    EXPECT_EQ(read_row(row), "<none>");
}

// Runs `call` as a death test with its standard output in a file, expects
// the out-of-memory exit (255), and returns what it printed.
template <typename Call> std::string out_of_memory_exit(Call call)
{
    temp_dir dir;
    std::string out = dir.path + "/stdout";
    EXPECT_EXIT(
        {
            if (!freopen(out.c_str(), "w", stdout))
                abort();
            call();
        },
        testing::ExitedWithCode(255), "");
    return read_file(out);
}

TEST(ReadRegistryStringDeathTest, OutOfMemoryEndsTheRun)
{
    // A byte count whose buffer cannot be had: the largest the registry can
    // report, so size + 1 must not wrap around to an empty buffer.
    fake_row huge = { reg_current_user, game_key, "target_folder", reg_type_sz, "", UINT32_MAX,
                      fault_none,       0 };
    set_fake_registry(&huge, 1);
    EXPECT_EQ(out_of_memory_exit(
                  [&] { read_registry_string(&fake_registry, huge.hive, huge.path, huge.name); }),
              "Error: cannot allocate buffer.\n");
}

TEST(SizeValueBuffer, HoldsForEveryWidthOfSizeT)
{
    const struct {
        uint32_t count;
        size_t size_max;
        bool ok;
        size_t bytes;
    } cases[] = {
        { 0, UINT32_MAX, true, 2 },
        { 9, UINT32_MAX, true, 11 },
        // On a 32-bit host count + 2 would wrap to 0 or 1.
        { UINT32_MAX - 2, UINT32_MAX, true, UINT32_MAX },
        { UINT32_MAX - 1, UINT32_MAX, false, 0 },
        { UINT32_MAX, UINT32_MAX, false, 0 },
        // With a 64-bit size_t only the 32-bit capacity limits it.
        { UINT32_MAX - 1, SIZE_MAX, SIZE_MAX > UINT32_MAX, (size_t)UINT32_MAX + 1 },
        { UINT32_MAX, SIZE_MAX, false, 0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " of at most " << c.size_max);
        size_t bytes = 0;
        EXPECT_EQ(size_value_buffer(c.count, c.size_max, &bytes), c.ok);
        if (c.ok) {
            EXPECT_EQ(bytes, c.bytes);
        }
    }
}

TEST(ReadRegistryStringDeathTest, BackendOutOfMemoryEndsTheRun)
{
    // Running out of memory while opening the key is not a missing key: the
    // run ends with the message instead of going on to the next source.
    fake_row row = user_row("C:\\Games");
    row.fault = fault_open_memory;
    set_fake_registry(&row, 1);
    EXPECT_EQ(out_of_memory_exit([] { free(locate_in_named_prefix()); }),
              "Error: cannot allocate buffer.\n");
}

}  // namespace
