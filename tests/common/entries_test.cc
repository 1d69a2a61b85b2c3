// The one walk over a folder's entries: every entry, "." and ".." among
// them, each with the folder open for a look at it; a visit that stops
// the walk ends it there; a folder that cannot be listed has no entries.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/entries.h"
#include "support/temp_dir.h"

namespace {

// What a walk saw: each name, with the size fstatat gave for it through
// the folder the walk handed over (-1 when it gave none), and after how
// many visits to stop (0: never).
struct seen_entries {
    std::vector<std::string> names;
    std::vector<long> sizes;
    size_t stop_after = 0;
};

entries_step note_entry(int folder, const char *name, void *context)
{
    seen_entries *seen = (seen_entries *)context;
    struct stat st;
    seen->names.push_back(name);
    seen->sizes.push_back(fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 ? (long)st.st_size
                                                                               : -1);
    return seen->names.size() == seen->stop_after ? entries_stopped : entries_go_on;
}

TEST(WalkFolderEntries, VisitsEachEntryWithTheFolderOpen)
{
    temp_dir dir;
    ASSERT_EQ(mkdir((dir.path + "/games").c_str(), 0755), 0);
    ASSERT_TRUE(write_file(dir.path + "/games/one", "1"));
    ASSERT_TRUE(write_file(dir.path + "/games/three", "333"));
    ASSERT_EQ(symlink("nowhere", (dir.path + "/games/dangling").c_str()), 0);
    // Taken from a folder opened elsewhere, as the search walks down.
    int at = open(dir.path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(at, 0);
    seen_entries seen;
    EXPECT_EQ(walk_folder_entries(at, "games", note_entry, &seen), entries_go_on);
    close(at);
    std::vector<std::pair<std::string, long>> got;
    for (size_t i = 0; i < seen.names.size(); i++)
        if (seen.names[i] != "." && seen.names[i] != "..")
            got.push_back({ seen.names[i], seen.sizes[i] });
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::pair<std::string, long>>{
                       { "dangling", 7 }, { "one", 1 }, { "three", 3 } }));
    EXPECT_EQ(seen.names.size(), 5u) << "\".\" and \"..\" are entries too";
}

TEST(WalkFolderEntries, AVisitThatStopsEndsTheWalkThere)
{
    temp_dir dir;
    for (const char *name : { "a", "b", "c", "d" })
        ASSERT_TRUE(write_file(dir.path + "/" + name, ""));
    seen_entries seen;
    seen.stop_after = 2;
    EXPECT_EQ(walk_folder_entries(AT_FDCWD, dir.path.c_str(), note_entry, &seen), entries_stopped);
    EXPECT_EQ(seen.names.size(), 2u);
}

TEST(WalkFolderEntries, WhatCannotBeListedHasNoEntries)
{
    temp_dir dir;
    ASSERT_TRUE(write_file(dir.path + "/file", "x"));
    for (const std::string &path : { dir.path + "/missing", dir.path + "/file" }) {
        SCOPED_TRACE(path);
        seen_entries seen;
        EXPECT_EQ(walk_folder_entries(AT_FDCWD, path.c_str(), note_entry, &seen), entries_go_on);
        EXPECT_TRUE(seen.names.empty());
    }
}

}  // namespace
