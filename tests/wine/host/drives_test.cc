// Windows paths mapped onto a prefix's drives, and file names compared as
// Wine compares them when no entry has exactly the name; the WineNames
// tests check both against the test Wine's own lookups of real folders.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"
#include "support/process.h"
#include "support/wine_fixture_gate.h"
#include "support/wine_game.h"
#include "wine/host/drives.h"
#include "wine/host/fold.h"

namespace {

// Marks a path that Wine refuses to look up, as map_path gives it.
const char refused[] = "<refused>";

// The linked (or with `real` the real) host path of `path` under `prefix`,
// as map_drive_paths gives it; refused when it refuses the path, and
// "<null>" when it fails otherwise. A refusal gives neither path.
std::string map_path(const std::string &prefix, const std::string &path, bool real = false)
{
    char *linked = nullptr, *resolved = nullptr;
    wine_status rc = map_drive_paths(prefix.c_str(), path.c_str(), &linked, &resolved);
    std::string result = rc == wine_refused ? refused : "<null>";
    if (rc == wine_ok)
        result = real ? resolved : linked;
    else if (linked || resolved)
        result = "<a path beside the failure>";
    free(linked);
    free(resolved);
    return result;
}

// Skips the run when the Wine-made prefixes it reads are missing.
testing::Environment *const gate = add_wine_fixture_gate(WINE_FIXTURE_DIR, WINE_MADE_TESTS);

// A prefix folder whose drive C: links to its drive_c, as Wine lays it out.
struct drive_prefix {
    temp_dir prefix;
    std::string c = prefix.path + "/drive_c";
    drive_prefix()
    {
        make_prefix_drives(prefix.path);
    }
    std::string map(const std::string &path, bool real = false) const
    {
        return map_path(prefix.path, path, real);
    }
};

std::string current_folder()
{
    char *cwd = getcwd(nullptr, 0);
    std::string result = cwd ? cwd : "<no cwd>";
    free(cwd);
    return result;
}

TEST(DrivePath, FormsOfPaths)
{
    drive_prefix p;
    std::filesystem::create_directories(p.c + "/Games/Morvanthel/export/db");
    std::filesystem::create_directories(p.prefix.path + "/dosdevices/unc/fileserver");
    std::filesystem::create_directories(p.prefix.path + "/shares/Games/Morvanthel");
    ASSERT_EQ(0, symlink("../../../shares",
                         (p.prefix.path + "/dosdevices/unc/fileserver/Public").c_str()));
    const std::string cwd = current_folder();
    // Host paths below <prefix>/dosdevices/.
    const struct {
        const char *windows;
        std::string host;
    } cases[] = {
        // Drive letters; names matched by case; "." and ".." in the text.
        { "C:\\Games\\Morvanthel\\export\\db\\static.db4",
          "c:/Games/Morvanthel/export/db/static.db4" },
        { "c:\\games\\MORVANTHEL\\Export\\DB\\static.db4",
          "c:/Games/Morvanthel/export/db/static.db4" },
        { "C:/Games//Morvanthel\\\\export", "c:/Games/Morvanthel/export" },
        { "C:\\Games\\Morvanthel\\.\\x\\..\\export", "c:/Games/Morvanthel/export" },
        { "C:\\..\\..\\Games", "c:/Games" },
        { "C:\\Games.\\Morvanthel\\export", "c:/Games/Morvanthel/export" },
        { "C:\\Games\\Morvanthel\\static.db4. .", "c:/Games/Morvanthel/static.db4" },
        { "C:\\Games\\Missing\\export\\db", "c:/Games/Missing/export/db" },
        { "D:\\Spiele\\x", "d:/Spiele/x" },
        { "C:", "c:" },
        { "C:\\", "c:" },
        // Drive-relative: from the drive's root. Without a letter: the
        // current drive (the root's), or the current folder on it.
        { "C:Games\\Morvanthel", "c:/Games/Morvanthel" },
        { "\\Games\\x", "z:/Games/x" },
        { "Games\\x", "z:" + cwd + "/Games/x" },
        { "..\\Games", "z:" + std::filesystem::path(cwd).parent_path().string() + "/Games" },
        // UNC, through dosdevices/unc, whether that exists or not.
        { "\\\\fileserver\\Public\\Games\\Morvanthel", "unc/fileserver/Public/Games/Morvanthel" },
        { "\\\\FILESERVER\\public\\games\\MORVANTHEL", "unc/fileserver/Public/Games/Morvanthel" },
        { "//fileserver/Public/Games", "unc/fileserver/Public/Games" },
        { "\\\\fileserver\\Public\\..\\..\\Games", "unc/fileserver/Public/Games" },
        { "\\\\fileserver", "unc/fileserver" },
        { "\\\\nas\\Games\\Morvanthel", "unc/nas/Games/Morvanthel" },
        // Device paths: \\.\ resolved, \\?\ and \??\ as they are.
        { "\\\\.\\C:\\Games\\x\\..\\Morvanthel", "c:/Games/Morvanthel" },
        { "\\\\.\\C:\\..\\C:\\Games", "c:/Games" },
        { "\\\\.\\UNC\\fileserver\\Public\\Games", "unc/fileserver/Public/Games" },
        { "\\\\?\\C:\\Games\\Morvanthel", "c:/Games/Morvanthel" },
        { "\\\\?\\c:\\GAMES\\morvanthel\\", "c:/Games/Morvanthel" },
        { "\\??\\C:\\Games\\Morvanthel", "c:/Games/Morvanthel" },
        { "\\\\?\\UNC\\fileserver\\Public\\Games", "unc/fileserver/Public/Games" },
        { "\\\\?\\GLOBALROOT\\Device", "globalroot/Device" },
        { "\\\\?/C:\\Games", "c:/Games" },
        // What Wine refuses.
        { "\\\\?\\C:\\Games\\..\\Games", refused },
        { "\\\\?\\C:\\Games\\.\\Morvanthel", refused },
        { "\\\\?\\C:\\Games\\\\Morvanthel", refused },
        { "\\\\?\\C:/Games", refused },
        { "\\\\?\\C:", refused },
        { "\\\\.\\C:", refused },
        { "\\\\.\\C:\\..", refused },
        { "\\\\fileserver\\\\Public", refused },
        { "\\\\", refused },
        { "C:\\Games\\...\\x", refused },
        { "C:\\Ga*es", refused },
        { "C:\\Games\\Morvanthel?", refused },
        { "C:\\a\"b", refused },
        { "C:\\a|b\\c", refused },
        { "C:\\a<b", refused },
        { "C:\\tab\there", refused },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.windows);
        EXPECT_EQ(p.map(c.windows), c.host == refused ? std::string(refused)
                                                      : p.prefix.path + "/dosdevices/" + c.host);
    }
}

// Pairs of a folder's name on disk and the name asked for, and whether the
// asked name finds the folder. Checked against the test Wine by WineNames.
const struct fold_case {
    const char *what, *on_disk, *asked;
    bool found;
} fold_cases[] = {
    { "Latin-1 A umlaut", "Morv\xc3\xa4nthel", "MORV\xc3\x84NTHEL", true },
    { "Latin-1 E acute", "\xc3\x89t\xc3\xa9", "\xc3\xa9T\xc3\x89", true },
    { "Latin Extended-A O double acute", "\xc5\x90", "\xc5\x91", true },
    { "Greek omega", "\xce\xa9", "\xcf\x89", true },
    { "Greek capital and small sigma", "\xce\xa3", "\xcf\x83", true },
    { "Cyrillic zhe", "\xd0\x96", "\xd0\xb6", true },
    { "Cyrillic io", "\xd0\x81", "\xd1\x91", true },
    { "Greek alpha with ypogegrammeni", "\xe1\xbe\x80", "\xe1\xbe\x88", true },
    { "long s is not S", "Stadt", "\xc5\xbftadt", false },
    { "long s is not s", "stadt", "\xc5\xbftadt", false },
    { "Kelvin sign is not K",
      "\xe2\x84\xaa"
      "elvin",
      "Kelvin", false },
    { "Kelvin sign is not k",
      "\xe2\x84\xaa"
      "elvin",
      "kelvin", false },
    { "capital sharp s is not sharp s",
      "Stra\xc3\x9f"
      "e",
      "STRA\xe1\xba\x9e"
      "E",
      false },
    { "final sigma is not sigma", "\xcf\x83", "\xcf\x82", false },
    { "final sigma is not capital sigma", "\xce\xa3", "\xcf\x82", false },
    { "Ohm sign is not omega", "\xe2\x84\xa6", "\xcf\x89", false },
    { "Ohm sign is not capital omega", "\xe2\x84\xa6", "\xce\xa9", false },
    { "Angstrom sign is not a ring", "\xe2\x84\xab", "\xc3\xa5", false },
    { "Angstrom sign is not A ring", "\xe2\x84\xab", "\xc3\x85", false },
    { "micro sign is not mu", "\xc2\xb5", "\xce\x9c", false },
    { "dotless i is not I", "I", "\xc4\xb1", false },
    { "Turkish dotted I is not i", "i", "\xc4\xb0", false },
    { "titlecase dz is not DZ", "\xc7\x84", "\xc7\x85", false },
    { "Deseret beyond the first plane", "\xf0\x90\x90\x80", "\xf0\x90\x90\xa8", false },
    { "sharp s is not SS", "STRASSE",
      "stra\xc3\x9f"
      "e",
      false },
    { "different letters", "\xd0\x96", "\xd0\xb7", false },
    { "a longer name", "\xc3\x84x", "\xc3\xa4", false },
};

// Names that only the tool meets, from bytes that are no UTF-8.
const fold_case raw_cases[] = {
    { "malformed byte equals only itself", "Morv\xe4nthel", "MORV\xe4NTHEL", true },
    { "malformed byte is not the character", "Morv\xe4nthel", "Morv\xc3\xa4nthel", false },
    { "malformed bytes do not fold", "Morv\xc4nthel", "Morv\xe4nthel", false },
    { "truncated sequence", "x\xc3", "X\xc3\x84", false },
    { "overlong form of A", "\xc1\x81", "a", false },
    { "encoded surrogate", "\xed\xa0\x80", "\xed\xa0\x81", false },
};

// For the player, a path is shown with its drive's link resolved, so that
// a file that is not there reads as the one that is; the names after the
// drive are matched as always, and a device that leads to no folder stays
// as it is.
TEST(DrivePath, ShownWithTheDrivesLinkResolved)
{
    drive_prefix p;
    const std::string real_c = real_path(p.c), dosdevices = p.prefix.path + "/dosdevices/";
    std::filesystem::create_directories(p.c + "/Games/Morvanthel");
    temp_dir card;
    std::filesystem::create_directories(card.path + "/SD card's\x01/Games");
    ASSERT_EQ(0, symlink((card.path + "/SD card's\x01").c_str(), (dosdevices + "d:").c_str()));
    ASSERT_EQ(0, symlink("/", (dosdevices + "z:").c_str()));
    ASSERT_EQ(0, symlink("../nowhere", (dosdevices + "e:").c_str()));
    ASSERT_TRUE(write_file(p.prefix.path + "/file", ""));
    ASSERT_EQ(0, symlink("../file", (dosdevices + "f:").c_str()));
    const struct {
        const char *windows;
        std::string host;
    } cases[] = {
        { "C:\\games\\morvanthel\\export\\db\\static.db4",
          real_c + "/Games/Morvanthel/export/db/static.db4" },
        { "C:\\Games", real_c + "/Games" },
        { "C:\\", real_c },
        { "D:\\GAMES\\x", real_path(card.path) + "/SD card's\x01/Games/x" },
        { "Z:\\nonexistent\\x", "/nonexistent/x" },
        { "Z:\\", "/" },
        { "E:\\Games", dosdevices + "e:/Games" },
        { "F:\\Games", dosdevices + "f:/Games" },
        { "G:\\Games", dosdevices + "g:/Games" },
        { "C:\\a|b", refused },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.windows);
        EXPECT_EQ(p.map(c.windows, true), c.host);
    }
}

TEST(DrivePath, MatchesNamesByWinesUppercase)
{
    drive_prefix p;
    const std::string root = p.prefix.path + "/dosdevices/c:";
    int n = 0;
    auto check = [&](const fold_case &c) {
        SCOPED_TRACE(c.what);
        std::string folder = "case" + std::to_string(n++);
        ASSERT_TRUE(std::filesystem::create_directories(p.c + "/" + folder + "/" + c.on_disk));
        std::string host = root + "/" + folder + "/" + (c.found ? c.on_disk : c.asked) + "/x";
        EXPECT_EQ(p.map("C:\\" + folder + "\\" + c.asked + "\\x"), host);
        size_t disk = strlen(c.on_disk), asked = strlen(c.asked);
        EXPECT_EQ(match_upcased(c.asked, asked, c.on_disk, disk), c.found) << "asked first";
    };
    for (const fold_case &c : fold_cases)
        check(c);
    for (const fold_case &c : raw_cases)
        check(c);
    // A malformed sequence cut short at the end of the name.
    EXPECT_FALSE(match_upcased("\xe2\x84", 2, "k", 1));
    EXPECT_TRUE(match_upcased("\xe2\x84", 2, "\xe2\x84", 2));
}

// Other spellings of a name beside it, for folders that hold both. A
// folder lists its entries in an order of its own (a hash of the names on
// ext4, the order made on others), so each pair is made in its own folder,
// half of them twin first: in some of them the twin is listed before the
// name.
const char *const twin_names[] = { "exporT", "EXPORT", "Export", "eXport", "exPort", "expOrt",
                                   "expoRt", "ExporT", "EXport", "ExPoRt", "eXpOrT", "EXPort",
                                   "expORT", "exPORT", "EXpoRT", "eXPORT" };

// Makes below `root` one folder for each pair (twins<n>/) holding the
// folder `name`, with db/ and x/ in it, and its twin `twin_names[n]`, with
// db/ alone. Returns how many.
size_t make_twins(const std::string &root, const std::string &name)
{
    size_t n = 0;
    for (const char *twin : twin_names) {
        const std::string folder = root + "/twins" + std::to_string(n);
        std::filesystem::create_directories(folder + "/" + (n % 2 ? twin : name) + "/db");
        std::filesystem::create_directories(folder + "/" + (n % 2 ? name : twin) + "/db");
        std::filesystem::create_directories(folder + "/" + name + "/x");
        n++;
    }
    return n;
}

// Where a name is there as it is, Wine takes it, whatever else would match
// it regardless of case and however the folder lists them.
TEST(DrivePath, NameThatIsThereBeforeItsOtherSpellings)
{
    drive_prefix p;
    size_t pairs = make_twins(p.c, "export");
    for (size_t i = 0; i < pairs; i++) {
        SCOPED_TRACE(twin_names[i]);
        const std::string folder = "twins" + std::to_string(i);
        EXPECT_EQ(p.map("C:\\" + folder + "\\export\\db\\static.db4"),
                  p.prefix.path + "/dosdevices/c:/" + folder + "/export/db/static.db4");
    }
}

TEST(FoldNames, CodePoints)
{
    const struct {
        uint32_t c, upper;
    } cases[] = {
        { 'a', 'A' },         { 'Z', 'Z' },           { 0xE4, 0xC4 },   { 0xDF, 0xDF },
        { 0x1E9E, 0x1E9E },   { 0xFF, 0x178 },        { 0x101, 0x100 }, { 0x100, 0x100 },
        { 0x3C3, 0x3A3 },     { 0x3C2, 0x3C2 },       { 0x17F, 0x17F }, { 0x212A, 0x212A },
        { 0x2126, 0x2126 },   { 0x3C9, 0x3A9 },       { 0x436, 0x416 }, { 0xFF5A, 0xFF3A },
        { 0x10428, 0x10428 }, { 0x10FFFF, 0x10FFFF },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.c);
        EXPECT_EQ(upcase_code_point(c.c), c.upper);
    }
}

// ---------------------------------------------------------------------------
// The test Wine's own lookups, in the 64-bit prefix that make-wine-prefix.sh
// made, against the host paths the mapping gives.

// Runs `wine cmd /c` in `prefix` on one line of "(if exist PATH echo N)&"
// for each path; returns, for each, whether Wine found it, or "" when Wine
// did not run to its end.
std::string ask_wine_exist(const std::string &prefix, const std::vector<std::string> &paths)
{
    std::string line;
    for (size_t i = 0; i < paths.size(); i++)
        line += "(if exist " + paths[i] + " echo " + std::to_string(i) + ")&";
    line += "echo end";
    program_start start;
    start.argv = { "wine", "cmd", "/c", line };
    start.env = { "WINEPREFIX=" + prefix, "WINEDEBUG=-all", "LC_ALL=C.UTF-8" };
    run_result run = run_program(start, "", 120);
    if (run.status != 0)
        return "";
    std::string found(paths.size(), '0');
    const std::string &out = run.out;
    if (out.find("end") == std::string::npos)
        return "";
    size_t at = 0;
    while (at < out.size()) {
        size_t end = out.find('\n', at);
        int n = atoi(out.c_str() + at);
        if (out[at] >= '0' && out[at] <= '9' && n >= 0 && (size_t)n < paths.size())
            found[n] = '1';
        at = end == std::string::npos ? out.size() : end + 1;
    }
    return found;
}

TEST(WineNames, LookupsAsTheTestWineDoesThem)
{
    const std::string prefix = std::string(WINE_FIXTURE_DIR) + "/win64";
    const std::string tag = "hotfix-names-" + std::to_string(getpid());
    const std::string root = prefix + "/drive_c/" + tag, unc = prefix + "/dosdevices/unc";
    temp_dir share;
    std::filesystem::create_directories(root);
    std::filesystem::create_directories(unc);
    ASSERT_EQ(0, symlink(share.path.c_str(), (unc + "/" + tag).c_str()));
    std::filesystem::create_directories(share.path + "/Games/Morvanthel/x");
    std::filesystem::create_directories(root + "/Games/Morvanthel/x");

    // Each path names x inside a folder, so that the name before it goes
    // through Wine's lookup of a folder's entries.
    std::vector<std::string> paths;
    std::vector<bool> expected;
    int n = 0;
    for (const fold_case &c : fold_cases) {
        std::string folder = "case" + std::to_string(n++);
        std::filesystem::create_directories(root + "/" + folder + "/" + c.on_disk + "/x");
        paths.push_back("C:\\" + tag + "\\" + folder + "\\" + c.asked + "\\x");
        expected.push_back(c.found);
    }
    const struct {
        std::string windows;
        bool found;
    } forms[] = {
        { "\\\\" + tag + "\\Games\\Morvanthel\\x", true },
        { "\\\\" + tag + "\\GAMES\\morvanthel\\x", true },
        { "\\\\?\\UNC\\" + tag + "\\Games\\Morvanthel\\x", true },
        { "\\\\.\\UNC\\" + tag + "\\Games\\Morvanthel\\x", true },
        { "\\\\" + tag + "-missing\\Games\\Morvanthel\\x", false },
        { "\\\\?\\C:\\" + tag + "\\Games\\Morvanthel\\x", true },
        { "\\\\?\\C:\\" + tag + "\\Games\\x\\..\\Morvanthel\\x", false },
        { "\\\\.\\C:\\" + tag + "\\Games\\x\\..\\Morvanthel\\x", true },
        { "C:\\" + tag + "\\Games.\\Morvanthel\\x", true },
        { "C:\\" + tag + "\\..\\..\\" + tag + "\\Games\\Morvanthel\\x", true },
        { "\\" + tag + "\\Games\\Morvanthel\\x", false },
    };
    for (const auto &f : forms) {
        paths.push_back(f.windows);
        expected.push_back(f.found);
    }
    // Two spellings of a name, x/ in the name's alone: asked as it is, Wine
    // takes it; asked in a third spelling, the first the folder lists, so
    // whether x is found depends on the order, and the tool must agree.
    const struct {
        const char *folder, *asked;
        bool found;  // whether Wine finds x, where that does not depend on the order
    } twins[] = { { "exact", "export", true }, { "third", "EXPORt", false } };
    size_t first_twin = paths.size();
    for (const auto &t : twins) {
        size_t pairs = make_twins(root + "/" + t.folder, "export");
        for (size_t i = 0; i < pairs; i++) {
            paths.push_back("C:\\" + tag + "\\" + t.folder + "\\twins" + std::to_string(i) + "\\" +
                            t.asked + "\\x");
            expected.push_back(t.found);
        }
    }
    size_t order_dependent = first_twin + sizeof twin_names / sizeof *twin_names;

    std::string wine = ask_wine_exist(prefix, paths);
    std::string tool;
    for (const std::string &path : paths) {
        std::string host = map_path(prefix, path);
        struct stat st;
        tool += stat(host.c_str(), &st) == 0 ? '1' : '0';
    }
    std::error_code ignored;
    std::filesystem::remove(unc + "/" + tag, ignored);
    std::filesystem::remove(unc, ignored);  // when no other share is left in it
    remove_tree(root);
    ASSERT_EQ(paths.size(), wine.size()) << "wine cmd did not run to its end";
    for (size_t i = 0; i < paths.size(); i++) {
        SCOPED_TRACE(paths[i]);
        if (i < order_dependent) {
            EXPECT_EQ(expected[i], wine[i] == '1') << "the test Wine";
        }
        EXPECT_EQ(wine[i], tool[i]) << "the mapping";
    }
}

}  // namespace
