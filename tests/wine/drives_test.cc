// Windows paths mapped onto a prefix's drives, and file names compared as
// Wine compares them when no entry has exactly the name.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"
#include "wine/drives.h"
#include "wine/fold.h"

namespace {

// A prefix folder whose drive C: links to its drive_c, as Wine lays it out.
struct drive_prefix {
    // Declared before c, whose initialiser reads prefix.path; members are initialised in
    // declaration order, so swapping the two would read an unconstructed object.
    temp_dir prefix;
    std::string c = prefix.path + "/drive_c";
    drive_prefix()
    {
        std::filesystem::create_directories(c);
        std::filesystem::create_directories(prefix.path + "/dosdevices");
        // The target is relative to the folder holding the link, so from dosdevices it leads to
        // the prefix's own drive_c. A failure aborts because gtest's ASSERT macros can't be used
        // in a constructor.
        if (symlink("../drive_c", (prefix.path + "/dosdevices/c:").c_str()) != 0)
            abort();
    }
    std::string map(const std::string &path) const
    {
        char *host = map_drive_path(prefix.path.c_str(), path.c_str());
        // Building a std::string from null is undefined, so a null result becomes a marker text
        // that shows up in the failed comparison. The string is a copy, which lets the buffer be
        // freed before returning.
        std::string result = host ? host : "<null>";
        free(host);
        return result;
    }
};

TEST(DrivePath, FollowsTheDriveAndMatchesCase)
{
    drive_prefix p;
    const std::string root = p.prefix.path + "/dosdevices/c:";
    // The file static.db4 is not created, so its name must come back as asked, while the folders
    // before it take their spelling from disk.
    std::filesystem::create_directories(p.c + "/Games/Morvanthel/export/db");
    std::filesystem::create_directories(p.c + "/Spiele/Morv\xc3\xa4nthel");
    // Each host part is appended to the unresolved c: link. In the row with x\.., no folder x
    // exists, yet the path must still reduce to export. Both "C:" and "C:\" give the bare link,
    // without a trailing slash.
    const struct { const char *windows, *host; } cases[] = {
        { "C:\\Games\\Morvanthel\\export\\db\\static.db4",
          "/Games/Morvanthel/export/db/static.db4" },
        { "c:\\games\\MORVANTHEL\\Export\\DB\\static.db4",
          "/Games/Morvanthel/export/db/static.db4" },
        { "C:\\Games\\Morvanthel\\\\export\\db\\static.db4",
          "/Games/Morvanthel/export/db/static.db4" },
        { "C:\\Games\\Morvanthel\\.\\x\\..\\export", "/Games/Morvanthel/export" },
        { "C:\\Spiele\\Morv\xc3\xa4nthel\\export", "/Spiele/Morv\xc3\xa4nthel/export" },
        { "C:\\SPIELE\\MORV\xc3\x84NTHEL\\export", "/Spiele/Morv\xc3\xa4nthel/export" },
        { "C:\\Games\\Missing\\export\\db", "/Games/Missing/export/db" },
        { "C:", "" },
        { "C:\\", "" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.windows);
        EXPECT_EQ(p.map(c.windows), root + c.host);
    }
}

TEST(DrivePath, OtherDrivesAndPathsWithoutALetter)
{
    drive_prefix p;
    // The fixture makes no d: or z: entry, so these names have nothing on disk to match and keep
    // their spelling; just the drive letter is lowered. Paths without a letter go to z:, whether
    // or not they start with a backslash.
    const std::string devices = p.prefix.path + "/dosdevices/";
    EXPECT_EQ(p.map("D:\\Spiele\\x"), devices + "d:/Spiele/x");
    EXPECT_EQ(p.map("\\Games\\x"), devices + "z:/Games/x");
    EXPECT_EQ(p.map("\\\\"), devices + "z:");
    EXPECT_EQ(p.map("Games\\x"), devices + "z:/Games/x");
}

// Pairs of a folder's name on disk and the name asked for, each in a folder
// of its own, and whether the asked name finds the folder.
const struct fold_case {
    // Names are spelled as raw bytes. A literal is split, as in "\x9f" "e", where the next letter
    // is a hex digit that would otherwise be read into the escape.
    const char *what, *on_disk, *asked;
    bool found;
} fold_cases[] = {
    { "Latin-1 A umlaut", "Morv\xc3\xa4nthel", "MORV\xc3\x84NTHEL", true },
    { "Latin-1 E acute", "\xc3\x89t\xc3\xa9", "\xc3\xa9T\xc3\x89", true },
    { "Latin Extended-A O double acute", "\xc5\x90", "\xc5\x91", true },
    { "Greek omega", "\xce\xa9", "\xcf\x89", true },
    { "Greek capital and small sigma", "\xce\xa3", "\xcf\x83", true },
    { "Greek capital and final sigma", "\xce\xa3", "\xcf\x82", true },
    { "Greek small and final sigma", "\xcf\x83", "\xcf\x82", true },
    { "Cyrillic zhe", "\xd0\x96", "\xd0\xb6", true },
    { "Cyrillic io", "\xd0\x81", "\xd1\x91", true },
    { "Kelvin sign, longer on disk", "\xe2\x84\xaa" "elvin", "KELVIN", true },
    { "long s, shorter on disk", "Stadt", "\xc5\xbftadt", true },
    { "capital sharp s folds to sharp s", "Stra\xc3\x9f" "e", "STRA\xe1\xba\x9e" "E", true },
    { "Turkish dotted I is not i", "i", "\xc4\xb0", false },
    { "Turkish dotted I is not I", "I", "\xc4\xb0", false },
    { "sharp s is not ss", "Strasse", "Stra\xc3\x9f" "e", false },
    { "sharp s is not SS", "STRASSE", "stra\xc3\x9f" "e", false },
    { "different letters", "\xd0\x96", "\xd0\xb7", false },
    { "a longer name", "\xc3\x84x", "\xc3\xa4", false },
    { "malformed byte equals only itself", "Morv\xe4nthel", "MORV\xe4NTHEL", true },
    { "malformed byte is not the character", "Morv\xe4nthel", "Morv\xc3\xa4nthel", false },
    { "malformed bytes do not fold", "Morv\xc4nthel", "Morv\xe4nthel", false },
    { "truncated sequence", "x\xc3", "X\xc3\x84", false },
    { "overlong form of A", "\xc1\x81", "a", false },
    { "encoded surrogate", "\xed\xa0\x80", "\xed\xa0\x81", false },
};

TEST(DrivePath, MatchesNamesByUnicodeSimpleCaseFolding)
{
    drive_prefix p;
    const std::string root = p.prefix.path + "/dosdevices/c:";
    int n = 0;
    for (const fold_case &c : fold_cases) {
        SCOPED_TRACE(c.what);
        std::string folder = "case" + std::to_string(n++);
        ASSERT_TRUE(std::filesystem::create_directory(p.c + "/" + folder + "/"));
        ASSERT_TRUE(std::filesystem::create_directory(p.c + "/" + folder + "/" + c.on_disk));
        std::string host = root + "/" + folder + "/" + (c.found ? c.on_disk : c.asked) + "/x";
        EXPECT_EQ(p.map("C:\\" + folder + "\\" + c.asked + "\\x"), host);
    }
}

TEST(FoldNames, EqualBothWaysOrNeither)
{
    for (const fold_case &c : fold_cases) {
        SCOPED_TRACE(c.what);
        // Lengths are in bytes and may differ between equal names: the Kelvin row has 8 on disk
        // and 6 asked, so unequal lengths can't rule out a match.
        size_t disk = strlen(c.on_disk), asked = strlen(c.asked);
        EXPECT_EQ(equal_folded(c.on_disk, disk, c.asked, asked), c.found);
        EXPECT_EQ(equal_folded(c.asked, asked, c.on_disk, disk), c.found);
        EXPECT_TRUE(equal_folded(c.asked, asked, c.asked, asked));
    }
    // A malformed sequence cut short at the end of the name.
    EXPECT_FALSE(equal_folded("\xe2\x84", 2, "k", 1));
    // These bytes are the first two of the Kelvin sign's three. Cut short, they must equal
    // themselves but not k, which the whole sign folds to.
    EXPECT_TRUE(equal_folded("\xe2\x84", 2, "\xe2\x84", 2));
}

TEST(FoldNames, CodePoints)
{
    // Folding maps one code point to one, so 0xDF stays as it is instead of becoming ss. 0x3A3 and
    // 0x3C2 both reach 0x3C3, which is why all three sigmas match in fold_cases. 0x10400 needs
    // more than 16 bits.
    const struct { uint32_t c, folded; } cases[] = {
        { 'A', 'a' }, { 'z', 'z' }, { 0xC4, 0xE4 }, { 0xDF, 0xDF }, { 0x1E9E, 0xDF },
        { 0x130, 0x130 }, { 0x131, 0x131 }, { 0x150, 0x151 }, { 0x151, 0x151 },
        { 0x3A3, 0x3C3 }, { 0x3C2, 0x3C3 }, { 0x416, 0x436 }, { 0x401, 0x451 },
        { 0x212A, 'k' }, { 0x17F, 's' }, { 0x10400, 0x10428 }, { 0x10FFFF, 0x10FFFF },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.c);
        EXPECT_EQ(fold_code_point(c.c), c.folded);
    }
}

}  // namespace
