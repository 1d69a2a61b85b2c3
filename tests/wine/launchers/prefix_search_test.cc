// The locator on fixture homes: where each launcher keeps its prefixes,
// which prefix wins, and layouts that are broken or hostile. The registry
// is read by the real Wine backend from the hand-written files.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "front/host_notes.h"
#include "locate/locate.h"
#include "support/dialogue_text.h"
#include "support/prefix_home.h"
#include "support/process.h"
#include "wine/launchers/launcher_tree.h"
#include "wine/launchers/launchers.h"
#include "wine/host/prefix.h"
#include "wine/launchers/search.h"

namespace {

// What stdout starts with when no game is found; the tests append the expected notes to it and
// compare the whole.
const std::string not_found = make_dialogue_text("\n").not_found;
// Without a closing backslash, while the folder found is compared with `game + "\\"`.
const std::string game = "C:\\Games\\Morvanthel";
// The "~" is the fixture home's, resolved by `prefix_home`, and the slash at the end lets a test
// append an entry's name, as in `steam + "1/pfx"`.
const std::string steam = "~/.local/share/Steam/steamapps/compatdata/";
// This test program, which the locator's commands name as the program to run.
const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();

// Holds copies in strings, so the C structures of a run can be freed before the test checks the
// result.
struct located {
    std::string folder;  // "<none>" when not found
    // The prefix the run reads afterwards: the one chosen, else the one
    // Wine would use.
    std::string prefix;
    // What the run wrote to stdout and stderr, kept apart so that a test can ask for an empty
    // stderr.
    std::string out, err;
};

// Runs the locator once as the program would: reads the environment, searches, prints the notes,
// then works out which prefix is used afterwards. It takes no arguments; a test steers it through
// the environment and the files it has laid out.
located locate()
{
    // Capturing starts before the search, so messages printed while searching are caught as well
    // as the notes. GoogleTest allows one capture of a stream at a time, so both must be ended
    // before the next call.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    run_environment env;
    // Read anew in each call, so that a `setenv` between two calls in one test takes effect.
    read_environment(&env);
    install_location found;
    locate_install_folder(&platform_registry, &env, &found);
    print_location_notes(&found, &env);
    located l;
    l.out = testing::internal::GetCapturedStdout();
    l.err = testing::internal::GetCapturedStderr();
    l.folder = found.folder ? found.folder : "<none>";
    default_prefix wine = {};
    // The chosen prefix is duplicated because `found` owns its own string; that way the one `free`
    // below fits both branches.
    if (found.prefix)
        wine.path = strdup(found.prefix);
    else
        find_default_prefix(&env, &wine);
    l.prefix = wine.path ? wine.path : "<none>";
    free(wine.path);
    // Comes last, since the folder and the prefix are copied out of `found` above.
    free_install_location(&found);
    return l;
}

// One layout: what `make` lays out in the home, and the prefix (see
// prefix_home::at) the search must choose, "" when none.
struct layout {
    // Shown by `SCOPED_TRACE` when the layout fails, so it says what the layout is about.
    const char *what;
    // A plain function pointer, so the lambdas in the tables can't capture: they work with `h` and
    // the constants of this file.
    void (*make)(const prefix_home &h);
    // For a layout that must give nothing this is the empty string, not null, as `check_layouts`
    // reads its first character.
    const char *chosen;
};

// Each row gets a home of its own. Where a row lays out a second prefix, that one is a decoy: it
// lacks the game, or has another folder and a newer time, so that taking it by mistake changes the
// result.
const layout layouts[] = {
    { "Steam, native",
      [](const prefix_home &h) { h.add_prefix(steam + "1091500/pfx", game_user_reg(game)); },
      "~/.local/share/Steam/steamapps/compatdata/1091500/pfx" },
    { "Proton prefix without pfx/",
      [](const prefix_home &h) { h.add_prefix(steam + "7", game_user_reg(game)); },
      "~/.local/share/Steam/steamapps/compatdata/7" },
    { "Steam through ~/.steam/steam, counted once",
      [](const prefix_home &h) {
          // One prefix, reachable by three paths. Were it counted twice, the output would have a
          // line about other holders after the found line, and the comparison of the whole output
          // would fail.
          h.add_prefix(steam + "1/pfx", game_user_reg(game));
          // A relative target is resolved from the folder of the link: from ~/.steam it leads to
          // ~/.local/share/Steam. The next link gives the same folder as an absolute path.
          h.link("~/.steam/steam", "../.local/share/Steam");
          h.link("~/.steam/root", h.at("~/.local/share/Steam"));
      },
      "~/.local/share/Steam/steamapps/compatdata/1/pfx" },
    { "Steam Deck: compatdata of the SD card's library",
      [](const prefix_home &h) {
          h.folder("~/.local/share/Steam/steamapps");
          // The first library is the root itself, with an `apps` block whose digit key has the
          // text "1", which must not pass for a library. The second spells its key "PATH", so the
          // match has to ignore case.
          h.write("~/.local/share/Steam/steamapps/libraryfolders.vdf",
                  "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + h.home +
                      "/.local/share/Steam\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"228980\"\t\t\"1\"\n"
                      "\t\t}\n\t}\n\t\"1\"\n\t{\n\t\t\"PATH\"\t\t\"" +
                      h.at("sdcard") + "\"\n\t\t\"label\"\t\t\"\"\n\t}\n}\n");
          h.add_prefix("sdcard/steamapps/compatdata/3/pfx", game_user_reg(game));
      },
      "sdcard/steamapps/compatdata/3/pfx" },
    { "old library list, SteamApps spelling, escaped backslash",
      [](const prefix_home &h) {
          // Four backslashes in the source are two in the file, and the VDF escape makes them one:
          // the folder on disk is `lib\two`. The value "1" of TimeNextStatsReport is no library,
          // as its key is not made of digits.
          h.write("~/.steam/debian-installation/SteamApps/libraryfolders.vdf",
                  "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1\"\n\t\"1\"\t\t\"" +
                      h.at("lib\\\\two") + "\"\n}\n");
          h.add_prefix("lib\\two/steamapps/compatdata/4/pfx", game_user_reg(game));
      },
      "lib\\two/steamapps/compatdata/4/pfx" },
    { "library list in another root's library",
      [](const prefix_home &h) {
          // Here ~/.steam/steam is a real folder and not a link, and the "~" in the library's path
          // has to be expanded.
          h.write("~/.steam/steam/steamapps/libraryfolders.vdf",
                  "\"libraryfolders\"\n{\n\"1\"\n{\n\"path\" \"~/Library\"\n}\n}\n");
          h.add_prefix("~/Library/steamapps/compatdata/5/pfx", game_user_reg(game));
      },
      "~/Library/steamapps/compatdata/5/pfx" },
    { "Steamapps spelt another way",
      [](const prefix_home &h) {
          // Neither "steamapps" nor "SteamApps", so trying just those two names would miss the
          // prefix.
          h.add_prefix("~/.local/share/Steam/Steamapps/compatdata/8/pfx", game_user_reg(game));
      },
      "~/.local/share/Steam/Steamapps/compatdata/8/pfx" },
    { "both spellings of steamapps, the game under the lower case one",
      [](const prefix_home &h) {
          // The mixed case folder exists too and has an entry without a prefix, so a search that
          // stopped at the first spelling it met could miss the game. The next layout swaps the
          // two.
          h.folder("~/.local/share/Steam/SteamApps/compatdata/2");
          h.add_prefix("~/.local/share/Steam/steamapps/compatdata/8/pfx", game_user_reg(game));
      },
      "~/.local/share/Steam/steamapps/compatdata/8/pfx" },
    { "both spellings of steamapps, the game under the mixed case one",
      [](const prefix_home &h) {
          h.folder("~/.local/share/Steam/steamapps/compatdata/2");
          h.add_prefix("~/.local/share/Steam/SteamApps/compatdata/8/pfx", game_user_reg(game));
      },
      "~/.local/share/Steam/SteamApps/compatdata/8/pfx" },
    { "library named in another case than on disk",
      [](const prefix_home &h) {
          // The list says MEDIA/Games, the disk has media/games, and "SteamApps" differs as well:
          // each part of the path must be matched without regard to case.
          h.write("~/.local/share/Steam/steamapps/libraryfolders.vdf",
                  "\"libraryfolders\" { \"1\" { \"path\" \"" + h.at("MEDIA/Games") + "\" } }");
          h.add_prefix("media/games/SteamApps/compatdata/3/pfx", game_user_reg(game));
      },
      "media/games/SteamApps/compatdata/3/pfx" },
    { "library list in config/",
      [](const prefix_home &h) {
          // There is no list in steamapps/ here, so the library can be learned only from the one
          // in config/.
          h.write("~/.local/share/Steam/config/libraryfolders.vdf",
                  "\"libraryfolders\"\n{\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + h.at("lib3") +
                      "\"\n\t}\n}\n");
          h.add_prefix("lib3/steamapps/compatdata/3/pfx", game_user_reg(game));
      },
      "lib3/steamapps/compatdata/3/pfx" },
    { "Steam, Flatpak",
      [](const prefix_home &h) {
          h.add_prefix("~/.var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/"
                       "compatdata/9/pfx",
                       game_user_reg(game));
      },
      "~/.var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/compatdata/9/pfx" },
    { "Steam, Flatpak data",
      [](const prefix_home &h) {
          // Flatpak gives an application the data/ folder below its own ~/.var/app folder as
          // XDG_DATA_HOME, so Steam can lie there as well as below .local/share.
          h.add_prefix("~/.var/app/com.valvesoftware.Steam/data/Steam/steamapps/compatdata/9/pfx",
                       game_user_reg(game));
      },
      "~/.var/app/com.valvesoftware.Steam/data/Steam/steamapps/compatdata/9/pfx" },
    { "Steam, Snap",
      [](const prefix_home &h) {
          h.add_prefix("~/snap/steam/common/.local/share/Steam/steamapps/compatdata/9/pfx",
                       game_user_reg(game));
      },
      "~/snap/steam/common/.local/share/Steam/steamapps/compatdata/9/pfx" },
    { "Steam, Snap's hidden home",
      [](const prefix_home &h) {
          h.add_prefix("~/.snap/data/steam/common/.local/share/Steam/steamapps/compatdata/9/pfx",
                       game_user_reg(game));
      },
      "~/.snap/data/steam/common/.local/share/Steam/steamapps/compatdata/9/pfx" },
    { "Steam under XDG_DATA_HOME",
      [](const prefix_home &h) {
          // The game is below the folder the variable names. The usual place has an entry of the
          // same number but without the game, so reading that one alone finds nothing.
          setenv("XDG_DATA_HOME", h.at("data").c_str(), 1);
          h.add_prefix("data/Steam/steamapps/compatdata/2/pfx", game_user_reg(game));
          h.add_prefix(steam + "2/pfx", other_reg());
      },
      "data/Steam/steamapps/compatdata/2/pfx" },
    // The XDG base folders must be absolute: another value is not used, and
    // the folder below the home is.
    { "XDG_DATA_HOME relative: ~/.local/share still",
      [](const prefix_home &h) {
          // The prefix lies below ~/.local/share, so the search must fall back to it rather than
          // give up on a value it can't use.
          setenv("XDG_DATA_HOME", "data", 1);
          h.add_prefix(steam + "2/pfx", game_user_reg(game));
      },
      "~/.local/share/Steam/steamapps/compatdata/2/pfx" },
    { "XDG_DATA_HOME empty: ~/.local/share still",
      [](const prefix_home &h) {
          setenv("XDG_DATA_HOME", "", 1);
          h.add_prefix("~/.local/share/wineprefixes/morv", game_user_reg(game));
      },
      "~/.local/share/wineprefixes/morv" },
    { "XDG_CONFIG_HOME relative: ~/.config still",
      [](const prefix_home &h) {
          // The fallback is checked through a Lutris file: ~/.config is where the file is found,
          // and the prefix it names is what the search returns.
          setenv("XDG_CONFIG_HOME", "conf", 1);
          h.write("~/.config/lutris/games/a.yml", "game:\n  prefix: ~/cfg\n");
          h.add_prefix("~/cfg", game_user_reg(game));
      },
      "~/cfg" },
    { "Heroic, wine prefix",
      [](const prefix_home &h) {
          h.add_prefix("~/Games/Heroic/Prefixes/Morvanthel", game_user_reg(game));
      },
      "~/Games/Heroic/Prefixes/Morvanthel" },
    { "Heroic, default folder, Proton",
      [](const prefix_home &h) {
          h.add_prefix("~/Games/Heroic/Prefixes/default/Morvanthel/pfx", game_user_reg(game));
      },
      "~/Games/Heroic/Prefixes/default/Morvanthel/pfx" },
    { "Heroic, winePrefix of the game's settings",
      [](const prefix_home &h) {
          // The file holds "~\/Prefixes\/Morv"; JSON's `\/` is a plain slash and "~" is the home.
          // The setting names the folder above pfx/, so both the folder and its pfx/ have to be
          // tried.
          h.write(
              "~/.config/heroic/GamesConfig/abc.json",
              "{\n  \"abc\": {\n    \"autoInstallDxvk\": true,\n"
              "    \"winePrefix\": \"~\\/Prefixes\\/Morv\",\n    \"wineVersion\": {}\n  }\n}\n");
          h.add_prefix("~/Prefixes/Morv/pfx", game_user_reg(game));
      },
      "~/Prefixes/Morv/pfx" },
    { "Heroic, Flatpak settings",
      [](const prefix_home &h) {
          // The settings are in the Flatpak's folder but name a prefix outside it, which must be
          // taken as it stands.
          h.write("~/.var/app/com.heroicgameslauncher.hgl/config/heroic/GamesConfig/x.json",
                  "{\"x\":{\"winePrefix\":\"" + h.at("elsewhere") + "\"}}\n");
          h.add_prefix("elsewhere", game_user_reg(game));
      },
      "elsewhere" },
    { "Lutris, prefix under game:",
      [](const prefix_home &h) {
          // Two keys are called `prefix`; the one under `system` must not be taken. The quotes and
          // the comment after the value must not end up in the path.
          h.write("~/.config/lutris/games/morvanthel-1.yml",
                  "name: Morvanthel\nsystem:\n  prefix: ~/wrong\ngame:\n  exe: x.exe\n"
                  "  prefix: '~/Lutris/morv'  # set by the installer\nwine:\n  version: 9\n");
          // Changed later than the right prefix and with another game folder, so it would win as
          // the newest if `system: prefix:` were followed.
          h.add_prefix("~/wrong", game_user_reg("C:\\Wrong"), "", 2000000000);
          h.add_prefix("~/Lutris/morv", game_user_reg(game), "", 1000000000);
      },
      "~/Lutris/morv" },
    { "Heroic's default prefix, for a game without its own",
      [](const prefix_home &h) {
          // The game has a settings file, but without `winePrefix`, so its prefix can come only
          // from `defaultSettings` in config.json.
          h.write("~/.config/heroic/GamesConfig/abc.json",
                  "{\n  \"abc\": {\n    \"wineVersion\": {}\n  }\n}");
          h.write("~/.config/heroic/config.json",
                  "{\n  \"defaultSettings\": {\n    \"winePrefix\": \"~/Heroic Default\"\n  }\n}");
          h.add_prefix("~/Heroic Default", game_user_reg(game));
      },
      "~/Heroic Default" },
    { "Heroic's default prefix, Flatpak, Proton",
      [](const prefix_home &h) {
          h.write("~/.var/app/com.heroicgameslauncher.hgl/config/heroic/config.json",
                  "{\"defaultSettings\":{\"winePrefix\":\"" + h.at("hd") + "\"}}");
          h.add_prefix("hd/pfx", game_user_reg(game));
      },
      "hd/pfx" },
    { "Lutris, escapes as PyYAML writes them",
      [](const prefix_home &h) {
          // The file holds the six-character text `\xE4nt...` as a YAML escape for U+00E4, which
          // must come out as the two UTF-8 bytes C3 A4 of the folder's name.
          h.write("~/.config/lutris/games/m.yml",
                  "game:\n  exe: m.exe\n  prefix: \"" + h.at("Spiele/Morv") + "\\xE4nthel\"\n");
          h.add_prefix("Spiele/Morv\xC3\xA4nthel", game_user_reg(game));
      },
      "Spiele/Morv\xC3\xA4nthel" },
    { "Lutris, data folder and its Flatpak",
      [](const prefix_home &h) {
          // The native file leads to a prefix without the game, the Flatpak's to the one with it,
          // so the search must go on to the Flatpak after the native folder gave a prefix.
          setenv("XDG_DATA_HOME", h.at("data").c_str(), 1);
          h.write("data/lutris/games/a.yml", "game:\n    prefix: \"" + h.at("lut") + "\"\n");
          h.write("~/.var/app/net.lutris.Lutris/data/lutris/games/b.yml", "game:\n  prefix: ~/b\n");
          h.add_prefix("lut", other_reg());
          h.add_prefix("~/b", game_user_reg(game));
      },
      "~/b" },
    { "Lutris under XDG_CONFIG_HOME",
      [](const prefix_home &h) {
          setenv("XDG_CONFIG_HOME", h.at("conf").c_str(), 1);
          h.write("conf/lutris/games/a.yml", "game:\n  prefix: ~/cfg\n");
          h.add_prefix("~/cfg", game_user_reg(game));
      },
      "~/cfg" },
    { "Lutris, ~/Games/*/prefix",
      [](const prefix_home &h) { h.add_prefix("~/Games/morvanthel/prefix", game_user_reg(game)); },
      "~/Games/morvanthel/prefix" },
    { "Lutris, ~/Games/*",
      [](const prefix_home &h) { h.add_prefix("~/Games/morvanthel", game_user_reg(game)); },
      "~/Games/morvanthel" },
    { "Bottles, and a bottle kept elsewhere",
      [](const prefix_home &h) {
          // The bottle Morv has only a placeholder.yml in the usual folder and no registry files;
          // its `Path` leads to the real bottle, while Other is an ordinary bottle without the
          // game.
          h.add_prefix("~/.local/share/bottles/bottles/Other", other_reg());
          h.write("~/.local/share/bottles/bottles/Morv/placeholder.yml",
                  "Name: Morv\nPath: " + h.at("ext/Morv") + "\n");
          h.add_prefix("ext/Morv", game_user_reg(game));
      },
      "ext/Morv" },
    { "Bottles' own folder for bottles",
      [](const prefix_home &h) {
          // The value names the folder that holds the bottles, so the prefix is an entry below it
          // and not the folder itself. It has a space and no quotes, which YAML allows.
          h.write("~/.local/share/bottles/data.yml",
                  "custom_bottles_path: " + h.at("SD Card/Bottles") + "\nlibrary: {}\n");
          h.add_prefix("SD Card/Bottles/Morv", game_user_reg(game));
      },
      "SD Card/Bottles/Morv" },
    { "Bottles' own folder, Flatpak",
      [](const prefix_home &h) {
          h.write("~/.var/app/com.usebottles.bottles/data/bottles/data.yml",
                  "custom_bottles_path: '" + h.at("sd") + "'\n");
          h.add_prefix("sd/Morv", game_user_reg(game));
      },
      "sd/Morv" },
    { "Bottles, Flatpak",
      [](const prefix_home &h) {
          h.add_prefix("~/.var/app/com.usebottles.bottles/data/bottles/bottles/Morv",
                       game_user_reg(game));
      },
      "~/.var/app/com.usebottles.bottles/data/bottles/bottles/Morv" },
    { "winetricks",
      [](const prefix_home &h) {
          h.add_prefix("~/.local/share/wineprefixes/morv", game_user_reg(game));
      },
      "~/.local/share/wineprefixes/morv" },
    { "PlayOnLinux",
      [](const prefix_home &h) {
          h.add_prefix("~/.PlayOnLinux/wineprefix/Morv", game_user_reg(game));
      },
      "~/.PlayOnLinux/wineprefix/Morv" },
    { "CrossOver",
      [](const prefix_home &h) { h.add_prefix("~/.cxoffice/Morv", game_user_reg(game)); },
      "~/.cxoffice/Morv" },
    { "uninstall entry alone",
      [](const prefix_home &h) { h.add_prefix(steam + "6/pfx", "", game_system_reg(game + "\\")); },
      "~/.local/share/Steam/steamapps/compatdata/6/pfx" },
    { "Lutris, exe and no prefix: the prefix above the exe",
      [](const prefix_home &h) {
          // Without a `prefix` key the search climbs from the exe's folder: Morvanthel, Games and
          // drive_c are passed, and lut/morv, which has a drive_c/, is the prefix.
          h.write("~/.config/lutris/games/m.yml",
                  "game:\n  exe: " + h.at("lut/morv/drive_c/Games/Morvanthel/Morvanthel.exe") +
                      "\nname: Morvanthel\nwine: {}\n");
          h.add_prefix("lut/morv", game_user_reg(game));
      },
      "lut/morv" },
    { "Lutris, exe and no prefix: the exe's folders in another case, ~, a missing exe",
      [](const prefix_home &h) {
          // LUT, Morv, Drive_C and GAMES differ in case from the disk, and "gone" and the exe do
          // not exist. The climb must get past the missing parts and still reach lut/morv.
          h.write("~/.config/lutris/games/m.yml",
                  "game:\n  exe: ~/LUT/Morv/Drive_C/GAMES/gone/m.exe\n");
          h.add_prefix("~/lut/morv", game_user_reg(game));
          h.folder("~/lut/morv/drive_c/games");
      },
      "~/lut/morv" },
    { "Lutris, exe and no prefix: prefix/ before pfx/, the first folder up wins",
      [](const prefix_home &h) {
          // The climb starts at outer/drive_c/g/x and meets prefix/ and pfx/ at g before it gets
          // to outer.
          h.write("~/.config/lutris/games/m.yml",
                  "game:\n  exe: " + h.at("outer/drive_c/g/x/m.exe") + "\n");
          // The wrong prefixes have the newer times, 3000 and 2000 against 1000, and hold games
          // too. The expected output has no line about others, so they must not even become
          // candidates.
          h.add_prefix("outer", game_user_reg("C:\\Outer"), "", 3000);
          h.add_prefix("outer/drive_c/g/prefix", game_user_reg(game), "", 1000);
          h.add_prefix("outer/drive_c/g/pfx", game_user_reg("C:\\Pfx"), "", 2000);
      },
      "outer/drive_c/g/prefix" },
    { "Lutris, exe and no prefix: pfx/, with . and .. taken as the kernel takes them",
      [](const prefix_home &h) {
          // Since `link` leads to real/deep, `link/..` is real, and the path comes to
          // real/proton/game/m.exe. From there proton/ is the first folder up that has a pfx/.
          h.folder("real/deep");
          h.link("real/link", "deep");
          h.write("~/.config/lutris/games/m.yml",
                  "game:\n  exe: " + h.at("real/./link/../proton/game/m.exe") + "\n");
          h.add_prefix("real/proton/pfx", game_user_reg(game));  // below real/deep/.. = real
      },
      "real/proton/pfx" },
    { "Lutris, a prefix without drive_c/ is not Lutris's",
      [](const prefix_home &h) {
          h.write("~/.config/lutris/games/m.yml", "game:\n  exe: " + h.at("bare/g/m.exe") + "\n");
          // The registry file is written by itself, so "bare" looks like a prefix but has no
          // drive_c/, and the climb from the exe must not take it.
          h.write("bare/user.reg", game_user_reg(game));
      },
      "" },
    { "Lutris, a prefix: given, the exe is not followed",
      [](const prefix_home &h) {
          // The exe lies in a prefix that is newer and holds a game in another folder, so
          // following it as well would change both the choice and the notes.
          h.write("~/.config/lutris/games/m.yml", "game:\n  exe: " + h.at("byexe/drive_c/m.exe") +
                                                      "\n  prefix: " + h.at("named") + "\n");
          h.add_prefix("byexe", game_user_reg("C:\\ByExe"), "", 2000);
          h.add_prefix("named", game_user_reg(game), "", 1000);
      },
      "named" },
    { "Heroic's folder for new games' prefixes",
      [](const prefix_home &h) {
          // `winePrefix` names one prefix and `defaultWinePrefixDir` the folder around it. The
          // prefix named has no game, so it is found only when the folder's other entries are
          // looked at too.
          h.write("~/.config/heroic/config.json",
                  "{\n  \"defaultSettings\": {\n    \"defaultWinePrefixDir\": \"" +
                      h.at("SD/Prefixes") + "\",\n    \"winePrefix\": \"" +
                      h.at("SD/Prefixes/shared") + "\"\n  }\n}");
          h.add_prefix("SD/Prefixes/shared", other_reg());
          h.add_prefix("SD/Prefixes/Morvanthel The Long Winter", game_user_reg(game));
      },
      "SD/Prefixes/Morvanthel The Long Winter" },
    { "Heroic's folder for new games' prefixes, old name, Proton",
      [](const prefix_home &h) {
          // The older key also names a folder of prefixes; the entry below it keeps the prefix in
          // pfx/.
          h.write("~/.config/heroic/config.json",
                  "{\"defaultSettings\":{\"defaultWinePrefix\":\"~/HP\"}}");
          h.add_prefix("~/HP/abcdef123/pfx", game_user_reg(game));
      },
      "~/HP/abcdef123/pfx" },
    { "Steam, library list with 4 KiB of NULs at its end",
      [](const prefix_home &h) {
          // The NULs follow a complete list, as in a file whose end was lost in a crash; the
          // library before them must still count.
          h.write("~/.local/share/Steam/steamapps/libraryfolders.vdf",
                  "\"libraryfolders\"\n{\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + h.at("sd") +
                      "\"\n\t}\n}\n" + std::string(4096, '\0'));
          h.add_prefix("sd/steamapps/compatdata/3/pfx", game_user_reg(game));
      },
      "sd/steamapps/compatdata/3/pfx" },
    { "Steam, 1,000 libraries listed, the game's last",
      [](const prefix_home &h) {
          // The 999 libraries before the last do not exist on disk. A cap on the number of
          // libraries, or stopping at a missing one, would lose the game.
          std::string list = "\"libraryfolders\" {";
          for (int i = 0; i < 1000; i++)
              list += " \"" + std::to_string(i) + "\" { \"path\" \"" +
                      h.at("l/" + std::to_string(i)) + "\" }";
          h.write("~/.local/share/Steam/steamapps/libraryfolders.vdf", list + " }");
          h.add_prefix("l/999/steamapps/compatdata/3/pfx", game_user_reg(game));
      },
      "l/999/steamapps/compatdata/3/pfx" },
    { "Steam, a library's path with . and .. taken as the kernel takes them",
      [](const prefix_home &h) {
          // `near` leads to far/away, so `near/..` is far and the library is far/lib, after LIB is
          // matched to lib. Cancelling `near/..` in the text would give lib beside `near`, where
          // the decoy without the game is.
          h.folder("far/away");
          h.link("near", "far/away");
          h.write("~/.local/share/Steam/steamapps/libraryfolders.vdf",
                  "\"libraryfolders\" { \"1\" { \"path\" \"" + h.at(".//near/./../LIB/.") +
                      "\" } }");
          h.add_prefix("lib/steamapps/compatdata/3/pfx", other_reg());  // near/.. is not here
          h.add_prefix("far/lib/steamapps/compatdata/3/pfx", game_user_reg(game));
      },
      "far/lib/steamapps/compatdata/3/pfx" },
    { "dot folders are not entries",
      [](const prefix_home &h) { h.add_prefix("~/.cxoffice/.hidden", game_user_reg(game)); }, "" },
    { "a folder without registry files is no prefix",
      [](const prefix_home &h) { h.folder("~/.cxoffice/empty/drive_c"); }, "" },
};

// Faugus Launcher: games.json's prefixes, ~ and $VAR expanded; the default
// prefix's default/ for games without one.
const layout faugus_layouts[] = {
    { "games.json in the data folder",
      [](const prefix_home &h) {
          h.write("~/.local/share/faugus-launcher/games.json",
                  "[\n    {\n        \"gameid\": \"m\",\n        \"prefix\": \"" +
                      h.at("Faugus/morv") + "\"\n    }\n]");
          h.add_prefix("Faugus/morv", game_user_reg(game));
      },
      "Faugus/morv" },
    { "games.json of the config folder, before 2.0, ~ and ${XDG_DATA_HOME}",
      [](const prefix_home &h) {
          // The variable is set for the search and also used inside the file, so
          // "${XDG_DATA_HOME}/m" becomes the data/m of this layout. The first game's prefix lacks
          // the game, so the later item must be read too.
          setenv("XDG_DATA_HOME", h.at("data").c_str(), 1);
          h.write("~/.config/faugus-launcher/games.json",
                  "[{\"prefix\": \"~/Faugus/other\"}, {\"prefix\": \"${XDG_DATA_HOME}/m\"}]");
          h.add_prefix("~/Faugus/other", other_reg());
          h.add_prefix("data/m", game_user_reg(game));
      },
      "data/m" },
    { "games.json, Flatpak, $HOME",
      [](const prefix_home &h) {
          // `$HOME` in the Flatpak's file means the user's own home, not the Flatpak's folder
          // below ~/.var/app.
          h.write("~/.var/app/io.github.Faugus.faugus-launcher/data/faugus-launcher/games.json",
                  "[{\"prefix\": \"$HOME/Spiele/m\"}]");
          h.add_prefix("~/Spiele/m", game_user_reg(game));
      },
      "~/Spiele/m" },
    { "a game without a prefix: config.json's default prefix",
      [](const prefix_home &h) {
          // An empty `prefix` means that the game has none of its own, so config.json's default
          // prefix applies, with default/ below it.
          h.write("~/.config/faugus-launcher/games.json", "[{\"prefix\": \"\"}]");
          h.write("~/.config/faugus-launcher/config.json",
                  "{\n    \"default-prefix\": \"~/Pfx\"\n}");
          h.add_prefix("~/Pfx/default", game_user_reg(game));
      },
      "~/Pfx/default" },
    { "the old config.ini's quoted default prefix, Flatpak",
      [](const prefix_home &h) {
          // The INI reader gives the value with its quotes, so the search must strip them before
          // it appends "/default".
          h.write("~/.var/app/io.github.Faugus.faugus-launcher/config/faugus-launcher/config.ini",
                  "close-onlaunch=False\ndefault-prefix=\"" + h.at("Old Faugus") +
                      "\"\ndefault-runner=\"GE-Proton\"\n");
          h.add_prefix("Old Faugus/default", game_user_reg(game));
      },
      "Old Faugus/default" },
    { "no settings: ~/Faugus/default",
      [](const prefix_home &h) { h.add_prefix("~/Faugus/default", game_user_reg(game)); },
      "~/Faugus/default" },
    { "a variable that is not set stays, and names nothing",
      [](const prefix_home &h) {
          // The first path still begins with "$" and the second is relative, so neither is
          // absolute. Expanding the unset variable to nothing would give another path, and taking
          // "rel/m" would depend on where the program was started.
          h.write("~/.local/share/faugus-launcher/games.json",
                  "[{\"prefix\": \"$FAUGUS_UNSET_VARIABLE/m\"}, {\"prefix\": \"rel/m\"}]");
          h.add_prefix("~/m", game_user_reg(game));
          h.add_prefix("rel/m", game_user_reg(game));
          // With this as the current folder rel/m really exists, so finding nothing shows that
          // relative paths are refused and not merely missing.
          std::filesystem::current_path(h.top.path);  // where rel/m would be
      },
      "" },
};

// legendary: config.ini's wine_prefix, the env sections' WINEPREFIX, and
// Proton's pfx/ of their STEAM_COMPAT_DATA_PATH.
const layout legendary_layouts[] = {
    { "a game's wine_prefix, configparser's %% and a ';' in the value",
      [](const prefix_home &h) {
          // In the file "100%% ;m" stands for a folder called "100% ;m": the doubled sign becomes
          // one, and the semicolon after a space does not start a comment.
          h.write("~/.config/legendary/config.ini",
                  "[Legendary]\n; Disables the automatic update check\ndisable_update_check = "
                  "false\n\n[Morvanthel]\nwine_prefix = " +
                      h.at("epic/100%% ;m") + "\n\n");
          h.add_prefix("epic/100% ;m", game_user_reg(game));
      },
      "epic/100% ;m" },
    { "WINEPREFIX of the default env section, under XDG_CONFIG_HOME",
      [](const prefix_home &h) {
          setenv("XDG_CONFIG_HOME", h.at("conf").c_str(), 1);
          // `default.env` matches `*.env/WINEPREFIX` like any game's section, so the default
          // prefix needs no rule of its own.
          h.write("conf/legendary/config.ini",
                  "[default.env]\nWINEPREFIX = " + h.at("epic/default") + "\n");
          h.add_prefix("epic/default", game_user_reg(game));
      },
      "epic/default" },
    { "Proton as the wrapper: STEAM_COMPAT_DATA_PATH's pfx/, in LEGENDARY_CONFIG_PATH",
      [](const prefix_home &h) {
          setenv("LEGENDARY_CONFIG_PATH", h.at("heroic/legendary").c_str(), 1);
          // The variable names the folder, and config.ini is looked for in it.
          // STEAM_COMPAT_DATA_PATH names the folder above the prefix, so pfx/ has to be appended.
          h.write("heroic/legendary/config.ini",
                  "[Morvanthel]\nwrapper = \"/opt/proton/proton\" run\nno_wine = true\n\n"
                  "[Morvanthel.env]\nSTEAM_COMPAT_DATA_PATH = " +
                      h.at("proton/m") + "\n");
          h.add_prefix("proton/m/pfx", game_user_reg(game));
      },
      "proton/m/pfx" },
    { "with LEGENDARY_CONFIG_PATH set, the usual config.ini is not read",
      [](const prefix_home &h) {
          // The folder is not even made: a path that leads nowhere must not bring the usual file
          // back.
          setenv("LEGENDARY_CONFIG_PATH", h.at("elsewhere").c_str(), 1);
          h.write("~/.config/legendary/config.ini",
                  "[Morvanthel]\nwine_prefix = " + h.at("epic/m") + "\n");
          h.add_prefix("epic/m", game_user_reg(game));
      },
      "" },
    { "a relative LEGENDARY_CONFIG_PATH names no file, nor the usual config.ini",
      [](const prefix_home &h) {
          // Both files exist and both prefixes hold the game, so reading either one would find it
          // and fail the layout.
          setenv("LEGENDARY_CONFIG_PATH", "rel", 1);
          h.write("rel/config.ini", "[Morvanthel]\nwine_prefix = " + h.at("epic/r") + "\n");
          h.write("~/.config/legendary/config.ini",
                  "[Morvanthel]\nwine_prefix = " + h.at("epic/m") + "\n");
          h.add_prefix("epic/r", game_user_reg(game));
          h.add_prefix("epic/m", game_user_reg(game));
          std::filesystem::current_path(h.top.path);  // where rel/ would be
      },
      "" },
    { "no ~ expanded, a lone % and keys in another case name nothing",
      [](const prefix_home &h) {
          // Three values that look usable: a "~" that is taken literally, a "%" that is not
          // doubled, and a key in lower case. The prefixes below hold the game, so a reading that
          // is too lenient finds one of them.
          h.write("~/.config/legendary/config.ini",
                  "[a]\nwine_prefix = ~/epic\n[b]\nwine_prefix = " + h.at("100% m") +
                      "\n[c.env]\nwineprefix = " + h.at("lower") + "\n");
          h.add_prefix("~/epic", game_user_reg(game));
          h.add_prefix("100% m", game_user_reg(game));
          h.add_prefix("lower", game_user_reg(game));
      },
      "" },
};

// umu-launcher: a prefix per game id below ~/Games/umu.
const layout umu_layouts[] = {
    { "no game id: umu-default",
      [](const prefix_home &h) { h.add_prefix("~/Games/umu/umu-default", game_user_reg(game)); },
      "~/Games/umu/umu-default" },
    { "a game id",
      [](const prefix_home &h) {
          // The default prefix is there without the game, so the search must look at all entries
          // of ~/Games/umu and not stop at umu-default.
          h.add_prefix("~/Games/umu/umu-default", other_reg());
          h.add_prefix("~/Games/umu/umu-1091500", game_user_reg(game));
      },
      "~/Games/umu/umu-1091500" },
};

// PortProton: data/prefixes/ of the install folder.
const layout portproton_layouts[] = {
    { "the install folder on PortProton.conf's first line",
      [](const prefix_home &h) {
          // The path has a space and ends at the newline; the second line must not be joined to it
          // or used in its place.
          h.write("~/.config/PortProton.conf", h.at("SSD/Port Proton") + "\n" + h.at("no") + "\n");
          h.add_prefix("SSD/Port Proton/data/prefixes/DEFAULT", game_user_reg(game));
      },
      "SSD/Port Proton/data/prefixes/DEFAULT" },
    { "no PortProton.conf: ~/PortProton",
      [](const prefix_home &h) {
          h.add_prefix("~/PortProton/data/prefixes/DOTNET", game_user_reg(game));
      },
      "~/PortProton/data/prefixes/DOTNET" },
    { "the older folder it looks for",
      [](const prefix_home &h) {
          h.add_prefix("~/.local/share/PortWINE/PortProton/data/prefixes/DEFAULT",
                       game_user_reg(game));
      },
      "~/.local/share/PortWINE/PortProton/data/prefixes/DEFAULT" },
    { "Flatpak",
      [](const prefix_home &h) {
          h.add_prefix("~/.var/app/ru.linux_gaming.PortProton/data/prefixes/DEFAULT",
                       game_user_reg(game));
      },
      "~/.var/app/ru.linux_gaming.PortProton/data/prefixes/DEFAULT" },
    { "a second line, or a first that is not absolute, names nothing",
      [](const prefix_home &h) {
          // The first line is relative and the second absolute, and both lead to prefixes with the
          // game. Nothing may be found, so the second line is no substitute for a bad first one.
          h.write("~/.config/PortProton.conf", "PP\n" + h.at("PP2"));
          h.add_prefix("PP/data/prefixes/DEFAULT", game_user_reg(game));
          h.add_prefix("PP2/data/prefixes/DEFAULT", game_user_reg(game));
          std::filesystem::current_path(h.top.path);
      },
      "" },
};

// Minigalaxy: prefix/ of each game in the install folder.
const layout minigalaxy_layouts[] = {
    { "install_dir of config.json",
      [](const prefix_home &h) {
          // The folder holds games, and each game has its prefix in prefix/, so the path to look
          // in is GOG, any entry, then prefix.
          h.write("~/.config/minigalaxy/config.json", "{\"locale\": \"\", \"install_dir\": \"" +
                                                          h.at("GOG") +
                                                          "\", \"keep_installers\": false}");
          h.add_prefix("GOG/Morvanthel/prefix", game_user_reg(game));
      },
      "GOG/Morvanthel/prefix" },
    { "no settings: ~/GOG Games",
      [](const prefix_home &h) {
          h.add_prefix("~/GOG Games/Morvanthel/prefix", game_user_reg(game));
      },
      "~/GOG Games/Morvanthel/prefix" },
    { "Flatpak, and XDG_CONFIG_HOME for the native one",
      [](const prefix_home &h) {
          // The native file is read from the folder the variable names and leads to a prefix
          // without the game; the Flatpak's file lies at its fixed place, whatever the variable
          // says.
          setenv("XDG_CONFIG_HOME", h.at("conf").c_str(), 1);
          h.write("conf/minigalaxy/config.json", "{\"install_dir\": \"" + h.at("a") + "\"}");
          h.write("~/.var/app/io.github.sharkwouter.Minigalaxy/config/minigalaxy/config.json",
                  "{\"install_dir\": \"" + h.at("b") + "\"}");
          h.add_prefix("a/Other/prefix", other_reg());
          h.add_prefix("b/Morvanthel/prefix", game_user_reg(game));
      },
      "b/Morvanthel/prefix" },
    { "a relative install_dir names nothing; the game's folder is no prefix",
      [](const prefix_home &h) {
          // A relative value must not be resolved from the current folder, where GOG exists. The
          // game below ~/GOG Games has a pfx/ in place of prefix/, which is not a place for this
          // launcher.
          h.write("~/.config/minigalaxy/config.json", "{\"install_dir\": \"GOG\"}");
          h.add_prefix("GOG/Morvanthel/prefix", game_user_reg(game));
          h.add_prefix("~/GOG Games/Morvanthel/pfx", game_user_reg(game));
          std::filesystem::current_path(h.top.path);
      },
      "" },
};

// Looks for the game in each layout of `layouts`, in the folder the test
// started in unless the layout moves to another (where a path that is not
// absolute would lead).
template <size_t n> void check_layouts(const layout (&layouts)[n])
{
    // Kept before the first layout, because some of them move into their own temporary folder.
    const std::filesystem::path start = std::filesystem::current_path();
    for (const layout &l : layouts) {
        SCOPED_TRACE(l.what);
        // Made inside the loop, so that each layout starts with an empty home and its files are
        // gone before the next.
        prefix_home h;
        l.make(h);
        located r = locate();
        // Goes back at once, before `h` is destroyed at the end of the pass; otherwise the program
        // would be left in a folder that no longer exists and the next relative path would fail.
        std::filesystem::current_path(start);
        EXPECT_EQ(r.err, "");
        // With nothing chosen the count of prefixes looked in differs from layout to layout, so
        // only the start of the output is compared.
        if (!*l.chosen) {
            EXPECT_EQ(r.folder, "<none>");
            EXPECT_EQ(r.out.substr(0, not_found.size()), not_found);
            EXPECT_EQ(r.prefix, h.home + "/.wine") << "back to the environment's rule";
            continue;
        }
        EXPECT_EQ(r.folder, game + "\\");
        // Compared in resolved form, since a layout may reach its prefix through a link.
        EXPECT_EQ(r.prefix, real_path(h.at(l.chosen)));
        // The whole output is compared, so this also checks that no other prefix was reported as
        // holding the game.
        EXPECT_EQ(r.out, make_found_in_line(h.at(l.chosen)));
    }
}

TEST(PrefixSearch, EachLauncherPlace)
{
    // The length of the table is deduced from the array, so a row added to it is tested without a
    // change here.
    check_layouts(layouts);
}

TEST(PrefixSearch, Faugus)
{
    check_layouts(faugus_layouts);
}

TEST(PrefixSearch, Legendary)
{
    check_layouts(legendary_layouts);
}

TEST(PrefixSearch, Umu)
{
    check_layouts(umu_layouts);
}

TEST(PrefixSearch, PortProton)
{
    check_layouts(portproton_layouts);
}

TEST(PrefixSearch, Minigalaxy)
{
    check_layouts(minigalaxy_layouts);
}

// Two other prefixes hold games, one of them ~/.wine, and both are newer. With WINEPREFIX set
// neither may be found or counted, whether the named prefix has the game or not.
TEST(PrefixSearch, WineprefixIsFinal)
{
    prefix_home h;
    h.add_game(steam + "1/pfx", "C:\\Steam", 2000000000);
    h.add_game("~/.wine", "C:\\Home", 2000000000);
    std::string named = h.add_prefix("named", other_reg());
    setenv("WINEPREFIX", named.c_str(), 1);
    located r = locate();
    EXPECT_EQ(r.folder, "<none>");
    // The second line is about WINEPREFIX and takes the place of the number of prefixes looked in.
    EXPECT_EQ(r.out, not_found + make_wineprefix_line(named, wineprefix_without_game))
        << "no search, no count";
    EXPECT_EQ(r.prefix, named);

    // The second half of the rule: when the named prefix has the game it is used without a note,
    // though it is the oldest of the three.
    h.add_game("named2", "C:\\Named", 1000000000);
    setenv("WINEPREFIX", h.at("named2").c_str(), 1);
    r = locate();
    EXPECT_EQ(r.folder, "C:\\Named\\");
    EXPECT_EQ(r.out, "");
}

TEST(PrefixSearch, HomeWineComesFirst)
{
    prefix_home h;
    // The Steam prefix is a million times a thousand seconds newer, so choosing by time alone
    // would take it: ~/.wine is asked first, and a hit there ends the matter without a note about
    // others.
    h.add_game(steam + "1/pfx", "C:\\Steam", 2000000000);
    h.add_game("~/.wine", "C:\\Home", 1000000000);
    located r = locate();
    EXPECT_EQ(r.folder, "C:\\Home\\");
    EXPECT_EQ(r.out, "") << "the dialogue is unchanged";
    EXPECT_EQ(r.prefix, h.home + "/.wine");
}

TEST(PrefixSearch, HomeWineWithoutTheGameIsCountedOnce)
{
    prefix_home h;
    h.add_prefix("~/.wine", other_reg());
    // From ~/.cxoffice the target ../.wine is ~/.wine, so one prefix is reached both as the
    // default and as a CrossOver bottle.
    h.link("~/.cxoffice/same", "../.wine");
    h.add_prefix(steam + "1/pfx", other_reg());
    located r = locate();
    // Two: ~/.wine, with its link not counted again, and the Steam prefix.
    EXPECT_EQ(r.out, not_found + make_looked_in_lines(2, self));
    EXPECT_EQ(r.err, "");

    // The same home with one more prefix: a ~/.wine without the game must not keep the search from
    // finding it elsewhere.
    h.add_game(steam + "2/pfx", "C:\\Steam", 1000000000);
    r = locate();
    EXPECT_EQ(r.folder, "C:\\Steam\\");
    EXPECT_EQ(r.out, make_found_in_line(h.at(steam + "2/pfx")));
}

TEST(PrefixSearch, NewestPrefixWins)
{
    const struct {
        const char *what;
        // Change times in seconds of the three prefixes, in the order in which they are made
        // below.
        time_t a, b, c;
        bool user_a;  // false: a's game key is in system.reg alone
        // Without the closing backslash in the row where system.reg alone has the game, and with
        // it where user.reg has it.
        const char *folder;
    } cases[] = {
        { "a newest", 3000, 2000, 1000, true, "C:\\A\\" },
        { "b newest", 2000, 3000, 1000, true, "C:\\B\\" },
        { "c newest", 1000, 2000, 3000, true, "C:\\C\\" },
        { "a's system.reg counts when it has no user.reg", 4000, 3000, 1000, false, "C:\\A" },
        { "and loses when older", 500, 3000, 1000, false, "C:\\B\\" },
        // Changed at once: the first by path (.cxoffice, .local, Games),
        // whichever is listed first.
        { "a and b at once", 3000, 3000, 1000, true, "C:\\A\\" },
        { "a and c at once", 3000, 1000, 3000, true, "C:\\A\\" },
        { "b and c at once", 1000, 3000, 3000, true, "C:\\B\\" },
        { "all three at once", 2000, 2000, 2000, true, "C:\\A\\" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new home per row, since the times and the hives of the three prefixes change.
        prefix_home h;
        h.add_game("~/.cxoffice/a", "C:\\A", c.a, c.user_a);
        h.add_game(steam + "2/pfx", "C:\\B", c.b);
        h.add_game("~/Games/Heroic/Prefixes/c", "C:\\C", c.c);
        located r = locate();
        EXPECT_EQ(r.folder, c.folder);
        // Index 3 is the letter after "C:\", so "C:\B\" gives 'B' and leads to the Steam prefix.
        std::string chosen = c.folder[3] == 'A'   ? "~/.cxoffice/a"
                             : c.folder[3] == 'B' ? steam + "2/pfx"
                                                  : "~/Games/Heroic/Prefixes/c";
        EXPECT_EQ(r.prefix, real_path(h.at(chosen)));
        // The others, played last first, and by path when changed at once.
        std::vector<std::pair<time_t, std::string>> others = {
            { c.a, "~/.cxoffice/a" }, { c.b, steam + "2/pfx" }, { c.c, "~/Games/Heroic/Prefixes/c" }
        };
        // The order the notes must have: newest first, equal times by path. Comparing the "~"
        // paths is enough, as all share the same home, and '.' sorts before 'G'. With times 3000,
        // 2000 and 1000 the others are b and then c.
        std::sort(others.begin(), others.end(), [](const auto &x, const auto &y) {
            return x.first != y.first ? x.first > y.first : x.second < y.second;
        });
        std::string commands;
        // The winner is left out, which leaves two commands, matching the 2 in the line before
        // them.
        for (const auto &other : others)
            if (other.second != chosen)
                commands += make_other_holder_line(real_path(h.at(other.second)), self);
        EXPECT_EQ(r.out, make_found_in_line(h.at(chosen)) + make_others_line(2) + commands);
    }
}

TEST(PrefixSearch, UserRegTimeCountsEvenWhenSystemRegIsNewer)
{
    prefix_home h;
    std::string a = h.add_game("~/.cxoffice/a", "C:\\A", 1000);
    // This hive has no game. It is the newest file of all, so taking the newest time of either
    // file would choose a with 9000 over b with 2000.
    write_file(a + "/system.reg", other_reg());
    // Set after the writing, which would itself change the time to now.
    set_changed(a + "/system.reg", 9000);
    h.add_game("~/.cxoffice/b", "C:\\B", 2000);
    located r = locate();
    EXPECT_EQ(r.folder, "C:\\B\\");
    EXPECT_EQ(r.out, make_found_in_line(h.at("~/.cxoffice/b")) + make_others_line(1) +
                         make_other_holder_line(real_path(h.at("~/.cxoffice/a")), self));
}

// Two prefixes saved within one second: the later wins by its
// nanoseconds, though the other comes first by path.
TEST(PrefixSearch, SavedWithinOneSecondComparedByNanoseconds)
{
    prefix_home h;
    std::string a = h.add_game("~/.cxoffice/a", "C:\\A", 0);
    std::string b = h.add_game(steam + "2/pfx", "C:\\B", 0);
    // Both have second 5000, with 0.2 s and 0.7 s after it. Comparing whole seconds would make
    // them equal, and then a would win by its path.
    set_changed(a + "/user.reg", 5000, 200000000);
    set_changed(b + "/user.reg", 5000, 700000000);
    located r = locate();
    EXPECT_EQ(r.folder, "C:\\B\\");
    EXPECT_EQ(r.out, make_found_in_line(b) + make_others_line(1) +
                         make_other_holder_line(real_path(a), self));
}

TEST(PrefixSearch, NotFoundSaysHowManyWereAsked)
{
    const struct {
        // How many prefixes are made, and so the number the message must give; zero checks that an
        // empty home is reported as well.
        int prefixes;
    } cases[] = { { 0 }, { 1 }, { 5 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.prefixes);
        prefix_home h;
        for (int i = 0; i < c.prefixes; i++)
            h.add_prefix(steam + std::to_string(i) + "/pfx", other_reg(), other_reg());
        // An entry of compatdata that is looked at but must not be added to the count.
        h.folder(steam + "99");  // no prefix: no registry file
        located r = locate();
        EXPECT_EQ(r.folder, "<none>");
        EXPECT_EQ(r.out, not_found + make_looked_in_lines(c.prefixes, self));
        EXPECT_EQ(r.prefix, h.home + "/.wine");
    }
}

TEST(PrefixSearch, WithoutHomeNothingIsSearched)
{
    // An empty HOME must act like one that is not set, rather than turn "~/..." into paths from
    // the root.
    for (bool empty : { false, true }) {
        SCOPED_TRACE(empty ? "HOME empty" : "HOME unset");
        prefix_home h;
        // A prefix with the game is there, so finding nothing comes from HOME and not from an
        // empty layout.
        h.add_game(steam + "1/pfx", "C:\\Steam", 1000);
        if (empty)
            setenv("HOME", "", 1);
        else
            unsetenv("HOME");
        located r = locate();
        EXPECT_EQ(r.folder, "<none>");
        EXPECT_EQ(r.out, not_found + "HOME is not set, so no Wine prefix was looked in; set "
                                     "WINEPREFIX to the game's prefix.\n");
        // Without a home there is no ~/.wine to fall back on either, so the run has no prefix at
        // all.
        EXPECT_EQ(r.prefix, "<none>");
    }
}

// A HOME that is not an absolute path, here one that names the home from
// the current folder, gives no place below it, as Wine refuses it.
TEST(PrefixSearch, RelativeHomeGivesNoPlace)
{
    prefix_home h;
    h.add_game("~/.wine", "C:\\Home", 1000);
    h.add_game(steam + "1/pfx", "C:\\Steam", 1000);
    // Worked out from the current folder, so the value does lead to the fixture home; it is
    // refused for its form and not because nothing is there.
    const std::string relative = std::filesystem::relative(h.home).string();
    setenv("HOME", relative.c_str(), 1);
    run_environment env;
    read_environment(&env);
    // The list is asked for directly as well, since the locator's output alone would not show
    // whether places were gathered and then dropped.
    wine_prefix_list list = {};
    // No place to search is an empty list and `wine_ok`, not an error.
    EXPECT_EQ(list_wine_prefixes(&env, &list), wine_ok);
    EXPECT_EQ(list.count, 0u);
    free_wine_prefixes(&list);
    located r = locate();
    EXPECT_EQ(r.folder, "<none>");
    EXPECT_EQ(r.prefix, "<none>");
    // The note repeats the value of HOME as it was given, so the user can see what was refused.
    EXPECT_EQ(r.out, not_found + "HOME is " + relative +
                         ", but it must be an absolute path (one starting with /), so no Wine "
                         "prefix was looked in.\n");
}

// Broken files and links in every kind of place, before the one prefix
// that holds the game (in Minigalaxy's default folder, the last place
// looked at).
TEST(PrefixSearch, HostileLayoutsDoNotStopTheSearch)
{
    prefix_home h;
    std::string junk;
    // Repeatable bytes from 1 to 251, for example 139 for i = 1, since 7919 % 251 is 138. There is
    // no NUL among them, so a reader that stops at NULs still has to go through all 20,000.
    for (int i = 0; i < 20000; i++)
        junk += (char)(i * 7919 % 251 + 1);
    h.write("~/.local/share/Steam/steamapps/libraryfolders.vdf", junk);
    // A library that does not exist, an empty path, one of 9,000 bytes, longer than Linux's limit
    // of 4,096 for a path, and a quote that is not closed.
    h.write("~/.var/app/com.valvesoftware.Steam/data/Steam/steamapps/libraryfolders.vdf",
            "\"libraryfolders\"\n{\n\"0\"\n{\n\"path\" \"/nonexistent/library\"\n}\n\"1\"\n{\n"
            "\"path\" \"\"\n\"path\" \"" +
                std::string(9000, 'x') + "\"\n\"path\" \"unclosed\n}\n}\n");
    h.folder(steam + "10");  // compatdata entry without pfx
    // A link to nothing; the next two lead to each other, and 14/pfx leads to itself, so resolving
    // them fails instead of ending at a folder.
    h.link(steam + "11", "nowhere");
    h.link(steam + "12", "13");
    h.link(steam + "13", "12");
    h.link(steam + "14/pfx", "../14/pfx");
    h.link("~/.steam/root", "root");  // a looping root
    // Ends in the middle of a section's name, without the closing bracket.
    h.write(steam + "15/pfx/user.reg", "WINE REGISTRY Version 2\n\n[Software\\\\VXN\\\\Morv");
    std::string user = game_user_reg(game);
    // A good hive without its last 8 bytes. The output expected below has no line about others, so
    // this one must not count as holding the game.
    h.write(steam + "16/pfx/user.reg", user.substr(0, user.size() - 8));
    h.write(steam + "16/pfx/system.reg", "WINE REGISTRY Version 1\n");
    h.folder(steam + "17/pfx/user.reg");  // a folder where a file should be
    h.folder("~/.config/heroic/GamesConfig");
    // Opening a pipe without a writer for reading would block, and the search would not come back.
    ASSERT_EQ(0, mkfifo(h.at("~/.config/heroic/GamesConfig/fifo.json").c_str(), 0600));
    h.write("~/.config/heroic/GamesConfig/bad.json",
            "{\"winePrefix\": \"/unclosed\n\"winePrefix\": \"\\u0041\"}\n");
    h.folder("~/.config/lutris/games/folder.yml");
    h.write("~/.config/lutris/games/bad.yml", "game:\n  prefix: \"unclosed\n  prefix:\n");
    h.write("~/.local/share/bottles/bottles/B/placeholder.yml", "Path: /nonexistent/bottle\n");
    // This is below ~/Games, where several launchers keep prefixes, so the loop is met when its
    // entries are looked at.
    h.link("~/Games/loop", "loop");
    h.write("~/.local/share/faugus-launcher/games.json", "[{\"prefix\": \"/unclosed\n" + junk);
    h.write("~/.config/faugus-launcher/config.ini", junk);
    h.write("~/.config/legendary/config.ini", "[a]\nwine_prefix = /nonexistent\n[" + junk);
    h.write("~/.config/PortProton.conf", junk);
    // A number where a path is expected and then damaged text: the file gives no folder, and the
    // default ~/GOG Games must still be looked in.
    h.write("~/.config/minigalaxy/config.json", "{\"install_dir\": 7, " + junk);
    h.add_game("~/GOG Games/Morv/prefix", game, 1000);
    located r = locate();
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.folder, game + "\\");
    // One found line and nothing else, so none of the broken places was taken for a prefix with
    // the game.
    EXPECT_EQ(r.out, make_found_in_line(h.at("~/GOG Games/Morv/prefix")));
}

// Watches `paths` for opens; returns the inotify descriptor and fills
// `names` with the watch of each path. The kernel merges an event into the
// one before it when the two are alike and that one is not read yet, so
// closes are watched too: they keep one open from the next apart. Opens
// nested in one another (a folder, then its "." to list it) count as one.
int watch_opens(const prefix_home &h, const std::vector<std::string> &paths,
                std::map<int, std::string> *names)
{
    // Non-blocking, so that `count_opens` can read until the queue is empty and stop instead of
    // waiting for more.
    int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    for (const std::string &p : paths) {
        // The watch is on the file itself and not its name, so opens through a link or another
        // spelling are counted too. The path must exist already, and a link to it shares its
        // watch.
        int wd = fd < 0 ? -1 : inotify_add_watch(fd, h.at(p).c_str(), IN_OPEN | IN_CLOSE);
        EXPECT_GE(wd, 0) << p;
        (*names)[wd] = p;
    }
    // The caller hands this to `count_opens`, which closes it.
    return fd;
}

// How often each watch saw an open, and closes `fd`.
std::map<int, int> count_opens(int fd)
{
    // Holds only watches that saw an open; looking up another with `[]` gives 0, which is what the
    // tests that expect no open rely on.
    std::map<int, int> opens;
    // The kernel writes whole `inotify_event` structures into the buffer, so it needs their
    // alignment, which a plain `char` array does not promise.
    alignas(struct inotify_event) char buf[4096];
    ssize_t n;
    // One read may return several events, each followed by `len` bytes of name, so the step is the
    // size of the structure plus `len`. An empty queue makes `read` return -1 and ends the loop.
    while ((n = read(fd, buf, sizeof buf)) > 0)
        for (char *p = buf; p < buf + n;
             p += sizeof(struct inotify_event) + ((struct inotify_event *)p)->len)
            if (((struct inotify_event *)p)->mask & IN_OPEN)
                opens[((struct inotify_event *)p)->wd]++;
    // Closing the descriptor removes its watches, so a result can be taken once per `watch_opens`.
    close(fd);
    return opens;
}

// One library named in many spellings, in both lists of two roots, and a
// root reached through links: each compatdata is listed once, and each
// library list read once.
TEST(PrefixSearch, EachLibraryIsLookedIntoOnce)
{
    prefix_home h;
    std::string lib = h.at("lib");
    std::string list = "\"libraryfolders\" {";
    // Six names for one folder: plain, with a slash at the end, through ".", through "x/..", in
    // upper case and through a link. The third-last form needs the folder x, which is made below,
    // for the kernel to resolve it.
    const std::string spellings[] = { lib,         lib + "/",   h.at("./lib"), h.at("x/../lib"),
                                      h.at("LIB"), h.at("link") };
    // Repeats the six in turn: in 100 entries each comes up 16 or 17 times.
    for (int i = 0; i < 100; i++)
        list += " \"" + std::to_string(i) + "\" { \"path\" \"" + spellings[i % 6] + "\" }";
    list += " }";
    // The same list in three places, so repeats have to be noticed across lists and roots and not
    // just within one file.
    h.write("~/.local/share/Steam/steamapps/libraryfolders.vdf", list);
    h.write("~/.local/share/Steam/config/libraryfolders.vdf", list);
    h.write("~/.var/app/com.valvesoftware.Steam/data/Steam/SteamApps/libraryfolders.vdf", list);
    h.folder("x");
    h.link("link", "lib");
    h.link("~/.steam/steam", "../.local/share/Steam");
    h.link("~/.steam/root", h.at("~/.local/share/Steam"));
    h.add_prefix(steam + "1/pfx", other_reg());
    h.add_game("lib/steamapps/compatdata/2/pfx", "C:\\Lib", 1000);

    std::map<int, std::string> names;
    // Set once the layout is finished and right before the search, so that writing the files is
    // not counted.
    int fd = watch_opens(h,
                         { "lib/steamapps/compatdata", "~/.local/share/Steam/steamapps/compatdata",
                           "~/.local/share/Steam/steamapps/libraryfolders.vdf",
                           "~/.local/share/Steam/config/libraryfolders.vdf" },
                         &names);
    located r = locate();
    std::map<int, int> opens = count_opens(fd);
    EXPECT_EQ(r.folder, "C:\\Lib\\");
    for (const auto &[wd, name] : names) {
        SCOPED_TRACE(name);
        // Exactly one: 2 would be a repeated look, and 0 would mean that the place was skipped.
        EXPECT_EQ(opens[wd], 1);
    }
}

// A folder that Heroic's two keys for new games' prefixes name, once
// through a link, is listed once; the same folder named as another kind of
// place (Lutris's ~/Games) is listed for that too.
TEST(PrefixSearch, EachFolderIsListedOnceForEachKind)
{
    for (bool games : { false, true }) {
        SCOPED_TRACE(games ? "also ~/Games" : "Heroic's keys alone");
        prefix_home h;
        const std::string shared = games ? "~/Games" : "SD/Prefixes";
        // The second key names the folder through this link, so comparing the two paths as text
        // would not show that they are the same.
        h.link("link", h.at(shared));
        h.write("~/.config/heroic/config.json",
                "{\"defaultSettings\":{\"defaultWinePrefixDir\":\"" + h.at(shared) +
                    "\",\"defaultWinePrefix\":\"" + h.at("link") + "\"}}");
        // The one prefix is an entry of the shared folder, so in the second pass it is met both as
        // Heroic's and as Lutris's.
        h.add_game(shared + "/Morvanthel", "C:\\Morv", 1000);
        std::map<int, std::string> names;
        int fd = watch_opens(h, { shared }, &names);
        located r = locate();
        std::map<int, int> opens = count_opens(fd);
        EXPECT_EQ(r.folder, "C:\\Morv\\");
        EXPECT_EQ(r.out, make_found_in_line(h.at(shared + "/Morvanthel"))) << "found once";
        // One path is watched, so the first entry of `names` is its watch. Two opens are right
        // when the folder is also ~/Games, as each kind looks for prefixes in its own way below
        // the entries.
        EXPECT_EQ(opens[names.begin()->first], games ? 2 : 1);
    }
}

// Lutris files whose exe paths go into a folder and out again, each often
// enough to spend the listings alone: together they list the folder no
// more often than one of them may.
TEST(PrefixSearch, TheListingsOfFoldersHoldForTheWholeSearch)
{
    prefix_home h;
    h.folder("big/sub");
    std::string exe = h.at("big");
    // The disk has "sub", so each "SUB" makes the search list big/ to find the right spelling, and
    // ".." leads back to big/. One path asks for twice the allowed number of listings.
    for (int i = 0; i < 2 * case_listing_limit; i++)
        exe += "/SUB/..";
    // Ten files of that kind: with a limit per file the folder would be listed ten times as often
    // as allowed.
    for (int i = 0; i < 10; i++)
        h.write("~/.config/lutris/games/g" + std::to_string(i) + ".yml",
                "game:\n  exe: " + exe + "/x.exe\n");
    // Its prefix is spelt as on disk, so it must be found even after the listings are used up.
    h.write("~/.config/lutris/games/last.yml", "game:\n  prefix: ~/morv\n");
    h.add_game("~/morv", "C:\\Morv", 1000);
    std::map<int, std::string> names;
    int fd = watch_opens(h, { "big" }, &names);
    located r = locate();
    std::map<int, int> opens = count_opens(fd);
    EXPECT_EQ(r.folder, "C:\\Morv\\") << "a prefix named after them is still found";
    // Equality and not an upper bound: it also shows that the paths did reach the limit, without
    // which the test would prove nothing.
    EXPECT_EQ(opens[names.begin()->first], case_listing_limit);
}

// Launcher files that are links to a named pipe or a folder, in every
// format's place: each is looked at and never opened, as some devices act
// on an open.
TEST(PrefixSearch, LauncherFilesThatAreNotRegularAreNotOpened)
{
    const char *const files[] = {
        "~/.local/share/Steam/steamapps/libraryfolders.vdf",
        "~/.config/heroic/GamesConfig/a.json",
        "~/.config/heroic/config.json",
        "~/.config/lutris/games/a.yml",
        "~/.local/share/bottles/data.yml",
        "~/.local/share/bottles/bottles/B/placeholder.yml",
        "~/.local/share/faugus-launcher/games.json",
        "~/.config/faugus-launcher/config.json",
        "~/.config/faugus-launcher/config.ini",
        "~/.config/legendary/config.ini",
        "~/.config/PortProton.conf",
        "~/.config/minigalaxy/config.json",
    };
    // Two kinds of target: a pipe, whose open could block, and a folder, whose open succeeds where
    // reading it as a file fails.
    for (const char *target : { "fifo", "folder" }) {
        SCOPED_TRACE(target);
        prefix_home h;
        if (std::string(target) == "fifo")
            ASSERT_EQ(0, mkfifo(h.at(target).c_str(), 0600));
        else
            h.folder(target);
        // All the files are links to one target, so a single watch covers the whole list.
        for (const char *file : files)
            h.link(file, h.at(target));
        std::map<int, std::string> names;
        // Adding a watch does not itself open the pipe, so nothing blocks here and the count
        // starts at 0.
        int fd = watch_opens(h, { target }, &names);
        located r = locate();
        EXPECT_EQ(r.folder, "<none>");
        // The layout is in place before the watch, so any open seen here was made by the search.
        EXPECT_EQ(count_opens(fd)[names.begin()->first], 0);
    }
}

// Launcher files that never end or repeat one library, in every format:
// the search must end. The deadline is far above the real time
// (bench/search.py measures it); only a hang misses it.
TEST(PrefixSearch, EndlessAndRepeatingFilesEnd)
{
    prefix_home h;
    const char *const endless[] = {
        "~/.local/share/Steam/steamapps/libraryfolders.vdf",
        "~/.local/share/Steam/config/libraryfolders.vdf",
        "~/.config/heroic/GamesConfig/a.json",
        "~/.config/heroic/config.json",
        "~/.config/lutris/games/a.yml",
        "~/.local/share/bottles/data.yml",
        "~/.local/share/bottles/bottles/B/placeholder.yml",
        "~/.local/share/faugus-launcher/games.json",
        "~/.config/faugus-launcher/config.json",
        "~/.config/faugus-launcher/config.ini",
        "~/.config/legendary/config.ini",
        "~/.config/PortProton.conf",
        "~/.config/minigalaxy/config.json",
    };
    // This file reports size 0 and goes on far past the limit, so a reader can stop only by
    // counting what it has read.
    for (const char *file : endless)
        h.link(file, "/proc/self/pagemap");
    std::string repeated = "\"libraryfolders\" {";
    // Stays below the limit, so that the file is read and not refused for its size; the last entry
    // and the closing brace have to fit into the 100 bytes left.
    for (int i = 0; repeated.size() < launcher_file_limit - 100; i++)
        repeated += "\"" + std::to_string(i) + "\"{\"path\" \"" + h.at("lib") + "\"}";
    repeated += "}";
    h.write("~/.steam/debian-installation/steamapps/libraryfolders.vdf", repeated);
    // Makes one listing of the library costly: if it were repeated for each mention in the list,
    // the work would be the entries times 2,000.
    for (int i = 0; i < 2000; i++)
        h.folder("lib/steamapps/compatdata/" + std::to_string(i));
    h.add_game("lib/steamapps/compatdata/x/pfx", "C:\\Lib", 1000);

    // The search runs in a child process, so that a hang there can be given up on without holding
    // up the other tests.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        wine_prefix_list list = {};
        run_environment env;
        read_environment(&env);
        wine_status rc = list_wine_prefixes(&env, &list);
        // The child reports through its exit status: 0 only if the list was made and holds just
        // the one prefix, however often its library is named. `_exit` skips GoogleTest's cleanup
        // and does not flush output buffers copied from the parent.
        _exit(rc == wine_ok && list.count == 1 ? 0 : 1);
    }
    // The parent compares with 0, so an error, a wrong count and a missed deadline all fail here.
    EXPECT_EQ(wait_for(pid, 20), 0);
}

// Counts the opens of each registry file while the locator runs.
TEST(PrefixSearch, EachHiveIsReadOnceAndSystemRegOnlyWhenNeeded)
{
    prefix_home h;
    h.add_prefix("~/.wine", other_reg(), other_reg());
    // Gives ~/.wine a second name among the CrossOver bottles; its hives must not be read again
    // when the search comes to it.
    h.link("~/.cxoffice/home", "../.wine");
    // Its user.reg has the game, so its system.reg is not needed, though that holds the game too,
    // with another folder.
    h.add_prefix(steam + "1/pfx", game_user_reg(game), game_system_reg("D:\\"), 2000);
    // Its user.reg lacks the game, so system.reg has to be read as well. It is the older of the
    // two holders and doesn't win.
    h.add_prefix(steam + "2/pfx", other_reg(), game_system_reg("D:\\Old\\"), 1000);
    const struct {
        const char *file;
        // The exact number of opens expected: 0 where the hive must be left alone, 1 where it is
        // read.
        int opens;
    } files[] = {
        { "~/.wine/user.reg", 1 },
        { "~/.wine/system.reg", 1 },
        { "~/.local/share/Steam/steamapps/compatdata/1/pfx/user.reg", 1 },
        { "~/.local/share/Steam/steamapps/compatdata/1/pfx/system.reg", 0 },
        { "~/.local/share/Steam/steamapps/compatdata/2/pfx/user.reg", 1 },
        { "~/.local/share/Steam/steamapps/compatdata/2/pfx/system.reg", 1 },
    };
    std::vector<std::string> paths;
    for (const auto &f : files)
        paths.push_back(f.file);
    std::map<int, std::string> names;
    // One watch per registry file. As a watch follows the file and not the path, reading ~/.wine
    // through the CrossOver link would be counted here too.
    int fd = watch_opens(h, paths, &names);
    located r = locate();
    // The folder from prefix 1's user.reg and not the "D:\" of its system.reg.
    EXPECT_EQ(r.folder, game + "\\");
    std::map<int, int> opens = count_opens(fd);
    for (const auto &[wd, name] : names) {
        SCOPED_TRACE(name);
        // The watches are keyed by number, so the expected count is looked up by path. A path that
        // is not in the table would expect 0.
        int expected = 0;
        for (const auto &f : files)
            if (f.file == name)
                expected = f.opens;
        EXPECT_EQ(opens[wd], expected);
    }
}

}  // namespace
