// Broken and hostile registry files read through the real Wine backend and
// the locator: each lookup gives a text or nothing, never a crash or a
// hang, and a good key after the damage is still found.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <random>
#include <string>

#include "locate/locate.h"
#include "support/registry_file.h"
#include "support/tool_run.h"
#include "support/temp_dir.h"

namespace {

const char user_path[] = "Software\\VXN\\Morvanthel";
const char machine_path[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Morvanthel_is1";

// What the two lookups and the locator gave; "-" for nothing.
struct found {
    std::string user, machine, folder;
};

std::string text_or_dash(char *text)
{
    std::string s = text ? text : "-";
    free(text);
    return s;
}

// Writes `bytes` as both registry files of a fresh prefix and looks up.
found look_up(const std::string &bytes)
{
    temp_dir prefix;
    setenv("WINEPREFIX", prefix.path.c_str(), 1);
    write_file(prefix.path + "/user.reg", bytes);
    write_file(prefix.path + "/system.reg", bytes);
    reg_backend registry = platform_registry;
    registry.prefix = prefix.path.c_str();
    run_environment env;
    read_environment(&env);
    found f;
    f.user =
        text_or_dash(read_registry_string(&registry, reg_current_user, user_path, "target_folder"));
    f.machine = text_or_dash(
        read_registry_string(&registry, reg_local_machine, machine_path, "InstallLocation"));
    testing::internal::CaptureStdout();
    install_location location;
    locate_install_folder(&platform_registry, &env, &location);
    f.folder = location.folder ? location.folder : "-";
    free_install_location(&location);
    std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(said.empty(), f.folder != "-")
        << "the not-found message exactly when nothing is found";
    unsetenv("WINEPREFIX");
    return f;
}

// The locator takes the user's text with a backslash, else the machine's.
void expect_consistent(const found &f)
{
    if (f.user != "-")
        EXPECT_EQ(f.folder, f.user + "\\");
    else
        EXPECT_EQ(f.folder, f.machine);
}

// A small but complete pair of keys: the user's as text, the machine's as
// UTF-16 hex data over two lines (machine_key alone).
const std::string user_value = "C:\\Games\\Morvanthel";
const std::string machine_value = "D:\\Spiele\\Morv";
std::string machine_key()
{
    std::string hex;
    for (size_t i = 0; i <= machine_value.size(); i++) {
        char byte[8];
        snprintf(byte, sizeof byte, "%02x,00,", i < machine_value.size() ? machine_value[i] : 0);
        hex += byte;
        if (i == 7)
            hex += "\\\n  ";
    }
    hex.pop_back();
    return uninstall_section("\"InstallLocation\"=hex(1):" + hex);
}
std::string good_keys()
{
    return user_section("\"target_folder\"=\"C:\\\\Games\\\\Morvanthel\"") + machine_key();
}

TEST(BadRegistry, CutAtEveryByte)
{
    // A file cut inside a line is read without that line, as one that Wine
    // is still writing: each value is whole or missing.
    std::string whole = wine_registry(good_keys());
    found full = look_up(whole);
    ASSERT_EQ(full.user, user_value);
    ASSERT_EQ(full.machine, machine_value);
    for (size_t cut = 0; cut < whole.size(); cut++) {
        SCOPED_TRACE("cut at " + std::to_string(cut) + ": ..." +
                     whole.substr(cut > 20 ? cut - 20 : 0, 20));
        found f = look_up(whole.substr(0, cut));
        EXPECT_TRUE(f.user == "-" || f.user == user_value) << f.user;
        EXPECT_TRUE(f.machine == "-" || f.machine == machine_value) << f.machine;
        expect_consistent(f);
    }
}

TEST(BadRegistry, HeaderMissingOrWrong)
{
    const struct {
        const char *what;
        std::string bytes;
        bool finds;
    } cases[] = {
        { "no header", good_keys(), false },
        { "header of another version", "WINE REGISTRY Version 1\n\n" + good_keys(), false },
        { "header after a byte order mark", "\xef\xbb\xbfWINE REGISTRY Version 2\n\n" + good_keys(),
          false },
        { "header only", "WINE REGISTRY Version 2\n", false },
        { "header without its line end", "WINE REGISTRY Version 2", false },
        { "header and keys with CRLF line ends",
          "WINE REGISTRY Version 2\r\n\r\n[Software\\\\VXN\\\\Morvanthel] 1\r\n"
          "\"target_folder\"=\"C:\\\\G\"\r\n",
          true },
        { "an unknown #arch", wine_registry(good_keys(), "win128"), false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        found f = look_up(c.bytes);
        EXPECT_EQ(f.folder != "-", c.finds) << f.folder;
        expect_consistent(f);
    }
}

TEST(BadRegistry, GarbageBytes)
{
    // Random bytes alone, after the header, and between the header and the
    // good keys; with line ends and brackets mixed in so that the garbage
    // forms key and value lines too. The garbage never names the game's
    // keys, so it gives nothing, and good keys after it are found whole.
    const found nothing = { "-", "-", "-" };
    const found good = { user_value, machine_value, user_value + "\\" };
    std::mt19937 gen(20261222);
    for (int round = 0; round < 60; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        size_t size = 1 + gen() % 20000;
        std::string junk(size, 0);
        static const char common[] = "\n\n[[]]\\\\\"\"=@:,hexstr(2)dword";
        for (char &c : junk)
            c = gen() % 3 ? (char)(gen() & 0xff) : common[gen() % (sizeof common - 1)];
        std::string bytes = round % 3 == 0   ? junk
                            : round % 3 == 1 ? wine_registry(junk)
                                             : wine_registry(junk + "\n\n" + good_keys());
        const found &expected = round % 3 == 2 ? good : nothing;
        found f = look_up(bytes);
        EXPECT_EQ(f.user, expected.user);
        EXPECT_EQ(f.machine, expected.machine);
        EXPECT_EQ(f.folder, expected.folder);
    }
}

TEST(BadRegistry, LinesOfSeveralMegabytes)
{
    const size_t big = 8u << 20;
    std::string lines;
    for (int i = 0; i < 200000; i++)
        lines += "\"v\"=hex:01,\\\n";
    const struct {
        const char *what;
        std::string before;
    } cases[] = {
        { "comment line", ";" + std::string(big, 'c') + "\n" },
        { "key line without its bracket", "[" + std::string(big, 'k') + "\n\n" },
        { "key line of many separators", "[" + std::string(big, '\\') + "] 1\n\n" },
        { "line of brackets", std::string(big, '[') + "\n\n" },
        { "value name in another key", "[Other] 1\n\"" + std::string(big, 'n') + "\"=\"x\"\n\n" },
        { "unterminated string in another key",
          "[Other] 1\n\"v\"=\"" + std::string(big, 's') + "\n\n" },
        { "hex data going on over many lines into the next key", "[Other] 1\n" + lines + "00\n\n" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        found f = look_up(wine_registry(c.before + good_keys()));
        EXPECT_EQ(f.user, user_value);
        EXPECT_EQ(f.machine, machine_value);
        expect_consistent(f);
    }
}

// The game's user key written `times` times, each stretch with 100 values
// of 200 bytes and the folder, the last one `last_folder`.
std::string user_key_written_again(int times, const std::string &last_folder)
{
    std::string values;
    for (int i = 0; i < 100; i++)
        values += "\"value" + std::to_string(i) + "\"=\"" + std::string(190, 'v') + "\"\n";
    std::string sections;
    for (int i = 1; i <= times; i++)
        sections += user_section(values + "\"target_folder\"=\"" +
                                 (i == times ? last_folder : std::string("C:\\\\Old")) + "\"");
    return sections;
}

TEST(BadRegistry, GameKeyPastItsCaps)
{
    // Past the cap of a line and of a value (1 MiB), or of the key's lines
    // (4 MiB) over all the stretches that Wine's loader would take as
    // one: the user's key is not found, as in a damaged file, though a
    // later stretch of it holds a good value, and the machine's value is
    // taken instead. Below the caps the later stretch stands.
    const struct {
        const char *what;
        std::string sections;
        std::string user;
    } cases[] = {
        { "a value of 100 MB",
          user_section("\"target_folder\"=\"C:\\\\" + std::string(100u << 20, 'a') + "\"") +
              good_keys(),
          "-" },
        { "the key written 3,000 times with 100 values each (63 MB)",
          user_key_written_again(3000, "C:\\\\Later") + good_keys(), "-" },
        { "the key written 30 times with 100 values each (630 KB)",
          user_key_written_again(30, "C:\\\\Later") + machine_key(), "C:\\Later" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        found f = look_up(wine_registry(c.sections));
        EXPECT_EQ(f.user, c.user);
        EXPECT_EQ(f.machine, machine_value);
        expect_consistent(f);
    }
}

TEST(BadRegistry, DeepNesting)
{
    // Two thousand levels of subkeys inside the game's key, each with its
    // own value of the same name, and a key line of a million levels.
    std::string nested, path = "Software\\\\VXN\\\\Morvanthel";
    for (int level = 0; level < 2000; level++) {
        path += "\\\\a";
        nested += "[" + path + "] 1\n\"target_folder\"=\"deep\"\n\n";
    }
    std::string million = "[Software";
    for (int level = 0; level < 1000000; level++)
        million += "\\\\a";
    million += "] 1\n\"InstallLocation\"=\"deep\"\n\n";
    found f = look_up(wine_registry(nested + million + good_keys()));
    EXPECT_EQ(f.user, user_value);
    EXPECT_EQ(f.machine, machine_value);
    expect_consistent(f);
    f = look_up(wine_registry(nested + million));
    EXPECT_EQ(f.folder, "-");
}

TEST(BadRegistry, EveryValueTypeUnderBothNames)
{
    // Only text (REG_SZ, however it is spelt) is a folder.
    const struct {
        const char *data, *text;
    } cases[] = {
        { "\"C:\\\\G\"", "C:\\G" },
        { "str:\"C:\\\\G\"", "C:\\G" },
        { "hex(1):43,00,3a,00,5c,00,47,00,00,00", "C:\\G" },
        { "hex(1):43,00,3a,00", "C:" },
        { "hex(1):", "" },
        { "\"\"", "" },
        { "str(2):\"%ProgramFiles%\\\\G\"", nullptr },
        { "hex(2):43,00,00,00", nullptr },
        { "str(7):\"C:\\\\G\\0\"", nullptr },
        { "hex(7):43,00,00,00,00,00", nullptr },
        { "dword:00000007", nullptr },
        { "hex:43,3a", nullptr },
        { "hex(0):", nullptr },
        { "hex(3):43,3a", nullptr },
        { "hex(4):07,00,00,00", nullptr },
        { "hex(5):00,00,00,07", nullptr },
        { "hex(6):43,00", nullptr },
        { "hex(8):00", nullptr },
        { "hex(9):00", nullptr },
        { "hex(a):00", nullptr },
        { "hex(b):07,00,00,00,00,00,00,00", nullptr },
        { "hex(ffffffff):43,00,00,00", nullptr },
        { "hex(100000001):43,00,00,00", nullptr },
        { "", nullptr },
        { "\"C:\\\\G", nullptr },
        { "hex(1):43,00,zz", nullptr },
        { "dword:123456789", nullptr },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.data);
        found f =
            look_up(wine_registry(user_section(std::string("\"target_folder\"=") + c.data) +
                                  uninstall_section(std::string("\"InstallLocation\"=") + c.data)));
        EXPECT_EQ(f.user, c.text ? c.text : "-");
        EXPECT_EQ(f.machine, c.text ? c.text : "-");
        expect_consistent(f);
    }
}

}  // namespace
