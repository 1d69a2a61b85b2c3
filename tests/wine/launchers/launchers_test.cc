// The readers of the launchers' files: for each format a table of files
// (the fixtures that the launchers' own writers made, and small texts for
// the rest) and the paths each gives; then the bounded read they share.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "wine/launchers/launcher_tree.h"
#include "wine/launchers/launchers.h"

namespace {

using namespace std::string_literals;

// One signature for the YAML, JSON, INI and VDF readers lets `check_cases` drive them alike.
// `paths` holds `count` key paths, and `take` is called with each value found and the index in
// `paths` of the key path it matched.
typedef wine_status (*reader)(const char *file, const char *const *paths, int count, take_path take,
                              void *context);

// Keeps each path, after "N:" when found at key path N other than the first.
wine_status collect(const char *path, int key, void *context)
{
    ((std::vector<std::string> *)context)->push_back(key ? std::to_string(key) + ":" + path : path);
    // This tells the reader to go on: cases that expect two or more paths rely on the calls
    // continuing after the first one.
    return wine_ok;
}

// One file: a fixture's name ("@" and the name) or the text itself, and
// the paths it must give.
struct file_case {
    // A `std::string` rather than a C string, so that a text may hold NUL bytes, as the cases with
    // an `s` literal do.
    std::string what, file;
    // Expected in the order in which the file gives the values, not the order of the key paths, so
    // "1:/g/m.exe" can stand before "/p".
    std::vector<std::string> paths;
};

// Puts an inline text into a file, or points at a fixture, then runs the reader with `collect`
// gathering into a vector. An inline text cannot begin with "@", as that marks a fixture.
std::vector<std::string> read_paths(reader read, const temp_dir &dir, const std::string &file,
                                    const std::vector<const char *> &keys)
{
    // The name has no extension and is the same for each inline text, so a reader can't learn the
    // format from it, and each text replaces the one before.
    std::string path = dir.path + "/file";
    // An empty text is allowed here: `file[0]` of an empty `std::string` is a NUL, so it goes on
    // to be written as an empty file.
    if (file[0] == '@')
        path = std::string(LAUNCHER_FIXTURES) + "/" + file.substr(1);
    else if (!write_file(path, file))
        ADD_FAILURE() << "cannot write " << path;
    std::vector<std::string> got;
    // Damaged and cut files must give `wine_ok` too: a syntax error ends the reading but is not an
    // error to the caller, who keeps what came before it. `EXPECT` is used because `ASSERT` can't
    // return from a function that has a result.
    EXPECT_EQ(wine_ok, read(path.c_str(), keys.data(), (int)keys.size(), collect, &got));
    return got;
}

void check_cases(reader read, const std::vector<const char *> &keys,
                 const std::vector<file_case> &cases)
{
    // One folder serves all the cases of a call and goes away with it; fixtures are read where
    // they lie.
    temp_dir dir;
    for (const file_case &c : cases) {
        SCOPED_TRACE(c.what);
        // The whole vectors are compared, so an extra path, a missing one or another order fails
        // the case.
        EXPECT_EQ(read_paths(read, dir, c.file, keys), c.paths);
    }
}

// `text` nested `depth` levels deep in `open` ... `close`.
std::string nested(int depth, const std::string &open, const std::string &close,
                   const std::string &text)
{
    // For example `nested(2, "[", "]", "")` gives "[[]]". The callers use 30 levels for a file
    // that must still be read and 40 for one that must not, so the readers' limit has to lie
    // between the two.
    std::string out;
    for (int i = 0; i < depth; i++)
        out += open;
    out += text;
    for (int i = 0; i < depth; i++)
        out += close;
    return out;
}

// 69 characters long: after "/run/media/deck/SD Card 512/Lutris/" the value has 104, past the 80
// columns at which PyYAML folds by default. The paths built on it thus check that folded lines are
// joined with single spaces.
const std::string long_title =
    "Morvanthel The Long Winter of the Northern Reaches Definitive Edition";

// A plain path in the results is `game/prefix` and one after "1:" is `game/exe`. The same key
// under `system` must give nothing, which shows that the whole key path is matched and not its
// last part alone.
TEST(LauncherFiles, LutrisYaml)
{
    // Null in both spellings, an alias and a list are not text and are passed over, while a quoted
    // '~' is text. The literal in the escapes case is split before "d", since C++ would otherwise
    // read that letter as one more hex digit of `\xB3`.
    check_cases(
        read_yaml_file, { "game/prefix", "game/exe" },
        {
            { "an exe and no prefix",
              "@lutris-exe.yml",
              { "1:/home/deck/Games/morvanthel/drive_c/Games/Morv\xC3\xA4nthel/Morvanthel.exe" } },
            { "an exe and a prefix, in the file's order",
              "game:\n  exe: /g/m.exe\n  prefix: /p\n",
              { "1:/g/m.exe", "/p" } },
            { "4 KiB of NULs after a sound file", "@lutris-crashed.yml", { "/games/start" } },
            { "escapes in double quotes, folded; nested mappings first",
              "@lutris-escapes.yml",
              { "1:/x/morv.exe", "/run/media/j\xC3\xB3zef/Games/Morv\xC3\xA4nthel \xC5\x81\xC3\xB3"
                                 "d\xC5\xBA "
                                 "\xF0\x9F\x98\x80\tx\\y" } },
            { "plain value folded",
              "@lutris-folded-plain.yml",
              { "/run/media/deck/SD Card 512/Lutris/" + long_title } },
            { "single quotes doubled and folded",
              "@lutris-folded-single.yml",
              { "/run/media/deck/SD Card 512/Lutris/Morvanthel: it's " + long_title } },
            { "document start", "@lutris-start.yml", { "/games/start" } },
            { "comments, keys in any order, flow style",
              "# by hand\nname: x  # the name\ngame: {exe: a.exe, prefix: /flow}  # one line\n",
              { "1:a.exe", "/flow" } },
            { "a complex key before game",
              "? [a, b]\n: c\ngame:\n  prefix: /after\n",
              { "/after" } },
            { "only the first document",
              "game:\n  prefix: /one\n---\ngame:\n  prefix: /two\n",
              { "/one" } },
            { "null, an alias, a list and another block give nothing",
              "x: &a /alias\ngame:\n  prefix: null\n  prefix: ~\n  prefix: *a\n  prefix: [/list]\n"
              "system:\n  prefix: /system\n",
              {} },
            { "quoted ~ is text", "game:\n  prefix: '~'\n", { "~" } },
            { "cut short: what came before stands",
              "game:\n  prefix: /kept\nwine: {version: [\n",
              { "/kept" } },
            { "not closed", "game:\n  prefix: \"/unclosed\n", {} },
            { "within the nesting limit",
              "x: " + nested(30, "[", "]", "") + "\ngame: {prefix: /deep}\n",
              { "/deep" } },
            { "past the nesting limit the file ends",
              "x: " + nested(40, "[", "]", "") + "\ngame: {prefix: /deep}\n",
              {} },
        });
}

// Key paths of one part match keys at the top level of the file. Both are asked for in one call
// though they stand in different files, so "1:" shows which of the two matched.
TEST(LauncherFiles, BottlesYaml)
{
    check_cases(read_yaml_file, { "Path", "custom_bottles_path" },
                {
                    { "a placeholder",
                      "@bottles-placeholder.yml",
                      { "/mnt/Spiele/Bottles/Morv\xC3\xA4nthel" } },
                    { "Bottles' settings",
                      "@bottles-data.yml",
                      { "1:/run/media/deck/SD Card 512/Bottles for " + long_title } },
                });
}

// The `*` stands for exactly one key, whatever its name: "/top", at the top level, has no key
// above it and is not given.
TEST(LauncherFiles, HeroicJson)
{
    check_cases(
        read_json_file, { "*/winePrefix" },
        {
            { "today's layout",
              "@heroic-game.json",
              { "/home/deck/Games/Heroic/Prefixes/Morv\xC3\xA4nthel" } },
            { "older layout, tabs",
              "@heroic-game-tabs.json",
              { "/home/deck/Games/Heroic/Prefixes/Morv\xC3\xA4nthel" } },
            { "one line, \\u and \\/ escapes",
              "@heroic-game-line.json",
              { "/home/deck/Games/Morv\xC3\xA4nthel \xF0\x9F\x98\x80" } },
            { "4 KiB of NULs after a sound file",
              "@heroic-game-crashed.json",
              { "/home/deck/Games/Heroic/Prefixes/Morv\xC3\xA4nthel" } },
            { "not under a game, not text, or holding NUL",
              "{\"winePrefix\": \"/top\", \"a\": {\"winePrefix\": null}, \"b\": {\"winePrefix\": "
              "[\"/list\"]}, \"c\": {\"winePrefix\": \"/x\\u0000y\"}}",
              {} },
            { "cut short: what came before stands",
              "{\"a\": {\"winePrefix\": \"/kept\"}, \"b\": {",
              { "/kept" } },
            { "YAML is no JSON", "a:\n  winePrefix: /yaml\n", {} },
            { "past the nesting limit the file ends",
              "{\"x\": " + nested(40, "[", "]", "") + ", \"a\": {\"winePrefix\": \"/deep\"}}",
              {} },
        });
    // The case with both folder names gives "2:", "1:" and then the plain path, because the
    // fixture has the keys in that order. A caller that prefers one key must choose by the index,
    // not by what comes first.
    check_cases(read_json_file,
                { "defaultSettings/winePrefix", "defaultSettings/defaultWinePrefixDir",
                  "defaultSettings/defaultWinePrefix" },
                {
                    { "Heroic's default prefix",
                      "@heroic-config.json",
                      { "/home/deck/Games/Heroic/Prefixes/default" } },
                    { "the folder for new games' prefixes, both names",
                      "@heroic-config-dirs.json",
                      { "2:/run/media/deck/SD/Prefixes", "1:/run/media/deck/SD/Prefixes",
                        "/home/deck/Games/Heroic/Prefixes/shared" } },
                    { "a game's file has none", "@heroic-game.json", {} },
                });
}

// The `#` stands for an item of a list, or for a key made of digits, and for one level only.
TEST(LauncherFiles, FaugusAndMinigalaxyJson)
{
    // In the second case the paths would be `#/#/prefix` and `#/x/prefix`, one level too deep for
    // `#/prefix`. The "~" in the fixture's second path comes out as written, since expanding it is
    // not the reader's work.
    check_cases(read_json_file, { "#/prefix" },
                {
                    { "Faugus's games.json, a list of games",
                      "@faugus-games.json",
                      { "/home/deck/Faugus/morv\xC3\xA4nthel", "~/Faugus/other" } },
                    { "an item's item, and a key of digits",
                      "[[{\"prefix\": \"/deeper\"}], {\"x\": {\"prefix\": \"/below\"}}]",
                      {} },
                    { "a mapping's keys of digits count as a list's",
                      "{\"0\": {\"prefix\": \"/zero\"}, \"a\": {\"prefix\": \"/a\"}}",
                      { "/zero" } },
                    { "a list holding text", "[\"/a\", {\"prefix\": [\"/b\"]}]", {} },
                });
    // "$HOME/Prefixes" is also given unexpanded. An object inside a top-level list doesn't match,
    // as the list adds a level above `install_dir`.
    check_cases(read_json_file, { "default-prefix", "install_dir" },
                {
                    { "Faugus's config.json", "@faugus-config.json", { "$HOME/Prefixes" } },
                    { "Minigalaxy's config.json, one line",
                      "@minigalaxy-config.json",
                      { "1:/home/deck/GOG Spiele" } },
                    { "a list at the top", "[{\"install_dir\": \"/no\"}]", {} },
                });
}

// In `*.env` the star may stand for nothing, so [.env] matches, but the name must end in ".env":
// [env] and [x.env.y] do not.
TEST(LauncherFiles, Ini)
{
    // 38 characters of folder, three titles of 69 and two slashes make 247, so this value alone is
    // longer than inih's 200 bytes.
    const std::string long_path =
        "/run/media/deck/SD Card 512/legendary/" + long_title + "/" + long_title + "/" + long_title;
    // Values come out raw: "%%" stays doubled, ";1 #2" is part of the value, and continued lines
    // are joined with a newline after their indent is cut. In the 500-byte case the tail "=[b]"
    // would look like a key if the rest of a long line were taken as a line of its own.
    check_cases(
        read_ini_file, { "*/wine_prefix", "*.env/WINEPREFIX", "*.env/STEAM_COMPAT_DATA_PATH" },
        {
            { "legendary's config.ini, as configparser wrote it",
              "@legendary-config.ini",
              { "/home/deck/Games/epic/Morv\xC3\xA4nthel ;1 #2",
                "1:/home/deck/Games/epic/env 100%%", "2:" + long_path, "/two\nlines" } },
            { "4 KiB of NULs after a sound file",
              "@legendary-crashed.ini",
              { "/home/deck/Games/epic/Morv\xC3\xA4nthel ;1 #2",
                "1:/home/deck/Games/epic/env 100%%", "2:" + long_path, "/two\nlines" } },
            { "comment lines, a colon, CRLF, a key without a value",
              "; wine_prefix = /no\r\n# wine_prefix = /no\r\n[a]\r\nnote\r\nwine_prefix: "
              "/colon\r\n",
              { "/colon" } },
            { "keys before any section, and sections of other names",
              "wine_prefix = /top\n[env]\nWINEPREFIX = /env\n[x.env.y]\nWINEPREFIX = /y\n"
              "[.env]\nWINEPREFIX = /dot\n",
              { "1:/dot" } },
            { "keys keep their case",
              "[a]\nWine_Prefix = /no\n[a.env]\nwineprefix = /no\nWINEPREFIX = /yes\n",
              { "1:/yes" } },
            { "continued lines, and an empty value",
              "[a]\nwine_prefix = /one\n  two\n\tthree\nx =\n  /x\n[b]\nwine_prefix =\n",
              { "/one\ntwo\nthree" } },
            { "a damaged line, and the file goes on",
              "[a]\n[unclosed\n=/no\nwine_prefix = /after\n",
              { "/after" } },
            { "a line past inih's 200 bytes is read whole",
              "[a]\nwine_prefix = /" + std::string(500, 'x') + "=[b]\nwine_prefix = /next\n",
              { "/" + std::string(500, 'x') + "=[b]", "/next" } },
            { "text after a NUL is not read",
              "[a]\nwine_prefix = /a\0\nwine_prefix = /b\n"s,
              { "/a" } },
            { "a section repeated, and a key",
              "[a]\nwine_prefix = /1\n[a]\nwine_prefix = /2\n",
              { "/1", "/2" } },
        });
    // A key path without a section matches keys before the first section only. The quotes around
    // the value are kept, so the caller has to strip them.
    check_cases(read_ini_file, { "default-prefix" },
                {
                    { "Faugus's old config.ini, as Faugus wrote it",
                      "@faugus-config.ini",
                      { "\"/home/deck/Faugus Old\"" } },
                    { "inside a section", "[x]\ndefault-prefix=/no\n", {} },
                });
}

TEST(LauncherFiles, SteamVdf)
{
    // A file at the size limit, as full of libraries as it can be: all are
    // given.
    std::string many = "libraryfolders{";
    // Filled in step with the text, so the expected list has an entry for each library, repeats
    // included.
    std::vector<std::string> all;
    // An entry is at most 7 bytes, as in "0 /999 ", so stopping 20 bytes short leaves room for the
    // last entry and the closing brace: the file can't pass the limit and be refused.
    for (int i = 0; many.size() < launcher_file_limit - 20; i++) {
        // The remainder keeps the names short, which packs in more entries: number 1234 becomes
        // "/234".
        std::string lib = "/" + std::to_string(i % 1000);
        many += "0 " + lib + " ";
        all.push_back("1:" + lib);
    }
    many += "}";
    check_cases(
        read_vdf_file, { "libraryfolders/*/path", "libraryfolders/#" },
        {
            { "today's layout",
              "@libraryfolders.vdf",
              { "/home/deck/.local/share/Steam", "/run/media/mmcblk0p1" } },
            { "the old layout",
              "@libraryfolders-old.vdf",
              { "1:/mnt/games/SteamLibrary", "1:D:\\Steam" } },
            { "4 KiB of NULs after a sound file",
              "@libraryfolders-crashed.vdf",
              { "/home/deck/.local/share/Steam", "/run/media/mmcblk0p1" } },
            { "text after a NUL is not read",
              "\"libraryfolders\" { \"0\" { \"path\" \"/a\" }\0 \"1\" { \"path\" \"/b\" } }"s,
              { "/a" } },
            { "all on one line, keys in any case",
              "\"LibraryFolders\" { \"0\" { \"path\" \"/x\" } \"1\" { \"Path\" \"/y\" \"apps\" { } "
              "} }",
              { "/x", "/y" } },
            { "BOM, CRLF, comments and escapes",
              "\xEF\xBB\xBF// by hand\r\n\"libraryfolders\"\r\n{\r\n\t\"0\"\t// first\r\n\t{\r\n"
              "\t\t\"PATH\"\t\t\"/a\\\\b\\\"c\"\r\n\t}\r\n}\r\n",
              { "/a\\b\"c" } },
            { "bare tokens and a condition",
              "libraryfolders{0{path /bare [$LINUX] label x}1 { path \"/q\" } 2 /old}",
              { "/bare", "/q", "1:/old" } },
            { "another top key", "\"other\" { \"0\" { \"path\" \"/no\" } }", {} },
            { "cut short: what came before stands",
              "\"libraryfolders\" { \"0\" { \"path\" \"/kept\" } \"1\" { \"path\" \"/cut",
              { "/kept" } },
            { "one brace too many ends the file",
              "\"libraryfolders\" { } } \"libraryfolders\" { \"0\" { \"path\" \"/no\" } }",
              {} },
            { "a block without a key",
              "{ \"libraryfolders\" { \"0\" { \"path\" \"/no\" } } }",
              {} },
            { "past the nesting limit the file ends",
              "\"x\" " + nested(40, "{ \"k\" ", "} ", "") +
                  "\"libraryfolders\" { \"0\" \"/deep\" }",
              {} },
            { "a 1 MiB file of libraries gives them all", many, all },
        });
}

// The read every reader starts with.
TEST(LauncherFiles, ReadIsBounded)
{
    temp_dir dir;
    std::string at_limit = dir.path + "/at-limit", over = dir.path + "/over";
    std::string fifo = dir.path + "/fifo", nul = dir.path + "/nul";
    // The limit itself is allowed and one byte more is not; the two files differ by that byte
    // alone.
    ASSERT_TRUE(write_file(at_limit, std::string(launcher_file_limit, '#')));
    ASSERT_TRUE(write_file(over, std::string(launcher_file_limit + 1, '#')));
    // The length has to be given, since a string built from the bare literal would end at its
    // first NUL. The file has 5 bytes, of which the read reports 2.
    ASSERT_TRUE(write_file(nul, std::string("ab\0c\0", 5)));
    // Nobody writes to this pipe, so a plain blocking open for reading would hang the test.
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    // The 11 bytes of /proc/self/comm are the process name and a newline, so that row depends on a
    // test program whose name there has 10 characters.
    const struct {
        std::string file;
        long size;  // -1: not read, and then why in the status
        wine_status error;
    } cases[] = {
        { at_limit, (long)launcher_file_limit, wine_ok },
        { over, -1, wine_too_large },
        { nul, 2, wine_ok },                           // up to the first NUL
        { "/proc/self/comm", 11, wine_ok },            // size 0 as fstat has it, and read whole
        { "/proc/self/pagemap", -1, wine_too_large },  // size 0 too, and it goes on and on
        { "/dev/zero", -1, wine_not_found },
        { fifo, -1, wine_not_found },
        { dir.path, -1, wine_not_found },
        { dir.path + "/missing", -1, wine_not_found },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        // Set afresh for each case, so that a refused read can't pass with the text or size of the
        // case before.
        size_t size = 0;
        char *text = nullptr;
        wine_status error = read_launcher_file(c.file.c_str(), &text, &size);
        // The size is looked at only when there is a text; without one the row must say -1. The
        // cast to `long` keeps the comparison signed.
        EXPECT_EQ(text ? (long)size : -1, c.size);
        EXPECT_EQ(error, c.error);
        // The text belongs to the caller and is released with `free`, which does nothing for the
        // null pointer of a refused read.
        free(text);
    }
}

}  // namespace
