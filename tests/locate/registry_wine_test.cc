// Tests of the Wine registry backend: lookups in registry files that Wine
// itself wrote (the prefixes make-wine-prefix.sh builds in WINE_FIXTURE_DIR),
// which hive each lookup reads and where the prefix comes from. The corners
// of the format are tested on the hive reader itself (tests/wine/registry).
#include "locate/registry.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/registry_file.h"
#include "support/temp_dir.h"
#include "support/wine_fixture_gate.h"
#include "support/wine_game.h"
#include "wine/host/prefix.h"

#ifndef WINE_FIXTURE_DIR
#error "WINE_FIXTURE_DIR must name the folder make-wine-prefix.sh filled"
#endif

namespace {

// Skips the run when the Wine-made prefixes it reads are missing.
testing::Environment *const gate = add_wine_fixture_gate(WINE_FIXTURE_DIR, WINE_MADE_TESTS);

const char game[] = "Software\\VXN\\Morvanthel";

// Opens `path` under `hive` through the Wine backend, handed the prefix
// that the environment names now, as the locator picks it.
long open_current_key(reg_hive hive, const char *path, reg_key *key)
{
    run_environment env;
    read_environment(&env);
    default_prefix prefix;
    find_default_prefix(&env, &prefix);
    reg_backend registry = platform_registry;
    registry.prefix = prefix.path;
    long rc = registry.open_key(&registry, hive, path, key);
    free(prefix.path);
    return rc;
}

// What a whole lookup gave: the first failing code (open, then query) and,
// on success, the value's type and bytes.
struct lookup {
    long rc;
    uint32_t type;
    std::string bytes;
};

// Opens, asks for the size, then reads the value into a buffer of exactly
// that size, checking that the two queries agree.
lookup query(reg_hive hive, const char *path, const char *name)
{
    lookup r = { 0, 0xdeadu, "" };
    reg_key key = nullptr;
    r.rc = open_current_key(hive, path, &key);
    if (r.rc != reg_ok)
        return r;
    uint32_t size = 0;
    r.rc = platform_registry.query_value(key, name, &r.type, nullptr, &size);
    if (r.rc == reg_ok) {
        std::string buf(size + 1, '\x5a');
        uint32_t type = 0xdeadu, got = size;
        EXPECT_EQ(reg_ok,
                  platform_registry.query_value(key, name, &type, (unsigned char *)&buf[0], &got));
        EXPECT_EQ(size, got);
        EXPECT_EQ(r.type, type);
        EXPECT_EQ('\x5a', buf[size]) << "wrote past the size it reported";
        r.bytes.assign(buf, 0, got);
    }
    platform_registry.close_key(key);
    return r;
}

std::string fixture(const char *arch)
{
    return std::string(WINE_FIXTURE_DIR) + "/" + arch;
}

void use_prefix(const std::string &dir)
{
    setenv("WINEPREFIX", dir.c_str(), 1);
}

// Makes `dir` the prefix, holding `system` as system.reg and `user` as
// user.reg (a null text writes no file); returns its path.
std::string make_prefix(const temp_dir &dir, const char *system, const char *user = nullptr)
{
    if (system) {
        EXPECT_TRUE(write_file(dir.path + "/system.reg", system));
    }
    if (user) {
        EXPECT_TRUE(write_file(dir.path + "/user.reg", user));
    }
    use_prefix(dir.path);
    return dir.path;
}

// ---------------------------------------------------------------------------
// Files written by Wine

struct fixture_case {
    const char *path;
    const char *name;
    uint32_t type;
    std::string bytes;
};

const fixture_case fixture_cases[] = {
    { game, "InstallPath", 1, B("C:\\Spiele\\Morv\xc3\xa4nthel\0") },
    { game, "Quoted", 1, B("say \"hi\" \\\\ back\\slash\0") },
    { game, "Empty", 1, B("\0") },
    { game, "Unicode", 1,
      B("\xce\xa9mega \xe2\x80\x93 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80\0") },
    { game, "Odd \"name\" [x]", 1, B("odd\0") },
    { game, "", 1, B("default text\0") },
    { game, "Expand", 2, B("%ProgramFiles%\\Morvanthel\0") },
    { game, "Multi", 7, B("one\0two\0three\0\0") },
    { game, "Version", 4, B("\x78\x56\x34\x12") },
    { game, "Blob", 3, B("\x01\x02\xde\xad\xbe\xef") },
    { game, "Nothing", 0, B("\0\0") },
    { game, "Big", 11, B("\x88\x77\x66\x55\x44\x33\x22\x11") },
    { "sOfTwArE\\vxn\\MORVANTHEL", "iNsTaLlPaTh", 1, B("C:\\Spiele\\Morv\xc3\xa4nthel\0") },
    { "Software\\VXN\\Morvanthel\\Settings", "Language", 1, B("de-DE\0") },
    { "SOFTWARE\\VXN\\MORVANTHEL\\SETTINGS", "language", 1, B("de-DE\0") },
    { "Software\\VXN\\Morvanthel\\[Beta]", "Channel", 1, B("beta\0") },
};

TEST(WineFixture, ValuesComeBackWithTheirTypeAndBytes)
{
    std::string blob;
    for (int i = 0; i < 120; i++)
        blob += (char)i;
    for (const char *arch : { "win64", "win32" }) {
        use_prefix(fixture(arch));
        for (const fixture_case &c : fixture_cases) {
            SCOPED_TRACE(std::string(arch) + " " + c.path + " : " + c.name);
            lookup r = query(reg_local_machine, c.path, c.name);
            EXPECT_EQ(reg_ok, r.rc);
            EXPECT_EQ(c.type, r.type);
            EXPECT_EQ(c.bytes, r.bytes);
        }
        SCOPED_TRACE(arch);
        lookup r = query(reg_local_machine, game, "LongBlob");  // wrapped over lines
        EXPECT_EQ(reg_ok, r.rc);
        EXPECT_EQ(3u, r.type);
        EXPECT_EQ(blob, r.bytes);
    }
}

TEST(WineFixture, MissingKeysAndValues)
{
    static const struct {
        const char *path, *name;
    } cases[] = {
        { "Software\\VXN\\Nowhere", "InstallPath" },
        { "Software\\VXN\\Morvanthe", "InstallPath" },
        { "Software\\VXN\\Morvanthel\\Settings\\Deeper", "Language" },
        { game, "InstallPat" },
        { game, "InstallPathX" },
        { game, "Language" },
        { "Software\\VXN", "InstallPath" },  // exists, as a parent only
    };
    for (const char *arch : { "win64", "win32" }) {
        use_prefix(fixture(arch));
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(arch) + " " + c.path + " : " + c.name);
            EXPECT_EQ(reg_not_found, query(reg_local_machine, c.path, c.name).rc);
        }
        reg_key key;
        ASSERT_EQ(reg_ok, open_current_key(reg_local_machine, "Software\\VXN", &key)) << arch;
        platform_registry.close_key(key);
        EXPECT_EQ(reg_not_found, open_current_key(reg_local_machine, "Software\\VXN\\Nope", &key));
    }
}

TEST(WineFixture, ThirtyTwoBitViewOnSixtyFourBitPrefix)
{
    use_prefix(fixture("win64"));
    // The /reg:64 copy holds another path; a 32-bit program never sees it.
    lookup r = query(reg_local_machine, game, "InstallPath");
    EXPECT_EQ(B("C:\\Spiele\\Morv\xc3\xa4nthel\0"), r.bytes);
    EXPECT_EQ(reg_not_found, query(reg_local_machine, "Software\\VXN\\Only64", "InstallPath").rc);
    EXPECT_EQ(reg_not_found, query(reg_local_machine, "software\\vxn\\only64", "InstallPath").rc);
    // Naming the redirected key outright lands on the same key.
    r = query(reg_local_machine, "Software\\Wow6432Node\\VXN\\Morvanthel", "InstallPath");
    EXPECT_EQ(B("C:\\Spiele\\Morv\xc3\xa4nthel\0"), r.bytes);
    // Keys outside Software are shared by both views.
    EXPECT_EQ(B("shared\0"), query(reg_local_machine, "System\\VXN", "Shared").bytes);
}

TEST(WineFixture, NoRedirectionOnThirtyTwoBitPrefix)
{
    use_prefix(fixture("win32"));
    reg_key key;
    EXPECT_EQ(reg_not_found,
              open_current_key(reg_local_machine, "Software\\Wow6432Node\\VXN\\Morvanthel", &key));
    EXPECT_EQ(reg_not_found, open_current_key(reg_local_machine, "Software\\VXN\\Only64", &key));
    EXPECT_EQ(reg_ok, query(reg_local_machine, game, "InstallPath").rc);
    EXPECT_EQ(B("shared\0"), query(reg_local_machine, "System\\VXN", "Shared").bytes);
}

TEST(WineFixture, CurrentUserIsNeverRedirected)
{
    for (const char *arch : { "win64", "win32" }) {
        SCOPED_TRACE(arch);
        use_prefix(fixture(arch));
        lookup r = query(reg_current_user, "software\\vxn\\morvanthel", "PLAYER");
        EXPECT_EQ(reg_ok, r.rc);
        EXPECT_EQ(1u, r.type);
        EXPECT_EQ(B("J\xc3\xb6rg\0"), r.bytes);
        EXPECT_EQ(reg_not_found, query(reg_current_user, game, "InstallPath").rc);
    }
}

TEST(WineFixture, QueryFollowsRegQueryValueEx)
{
    use_prefix(fixture("win64"));
    reg_key key;
    ASSERT_EQ(reg_ok, open_current_key(reg_local_machine, game, &key));
    const std::string want = B("C:\\Spiele\\Morv\xc3\xa4nthel\0");

    uint32_t type = 0, size = 0;
    EXPECT_EQ(reg_ok, platform_registry.query_value(key, "InstallPath", &type, nullptr, &size));
    EXPECT_EQ(want.size(), size);
    EXPECT_EQ(1u, type);

    unsigned char buf[64];
    for (uint32_t small : { 0u, 1u, (uint32_t)want.size() - 1 }) {
        SCOPED_TRACE(small);
        size = small;
        EXPECT_EQ(reg_more_data,
                  platform_registry.query_value(key, "InstallPath", &type, buf, &size));
        EXPECT_EQ(want.size(), size);
    }
    size = sizeof buf;
    EXPECT_EQ(reg_ok, platform_registry.query_value(key, "InstallPath", nullptr, buf, &size));
    EXPECT_EQ(want, std::string((char *)buf, size));

    size = 4;
    EXPECT_EQ(reg_ok, platform_registry.query_value(key, "Version", &type, buf, &size));
    EXPECT_EQ(4u, size);
    EXPECT_EQ(4u, type);

    size = sizeof buf;
    EXPECT_EQ(reg_not_found, platform_registry.query_value(key, "Missing", &type, buf, &size));
    EXPECT_EQ(reg_not_found, platform_registry.query_value(key, "Missing", &type, nullptr, &size));

    // A null name asks for the default value, like an empty one.
    size = sizeof buf;
    EXPECT_EQ(reg_ok, platform_registry.query_value(key, nullptr, &type, buf, &size));
    EXPECT_EQ(B("default text\0"), std::string((char *)buf, size));
    platform_registry.close_key(key);
}

// Returns the values of `key` that `wine reg query` lists in prefix
// `copy`, one "name TYPE data" line each, as Wine's loader read the files;
// "" when Wine did not run to its end. Waits for the prefix's wineserver,
// which saves the hives again as it ends.
std::string ask_wine_reg_query(const std::string &copy, const char *key)
{
    program_start start;
    start.argv = { "sh", "-c", "wine reg query \"$0\" && wineserver -w", key };
    start.env = { "WINEPREFIX=" + copy, "WINEDEBUG=-all" };
    run_result run = run_program(start, "", 120);
    if (run.status != 0)
        return "";
    std::string listed;
    size_t at = 0;
    while (at < run.out.size()) {
        size_t end = run.out.find('\n', at);
        std::string line = run.out.substr(at, end == std::string::npos ? end : end - at);
        at = end == std::string::npos ? run.out.size() : end + 1;
        // "    name    REG_SZ    data\r\n": the fields, one blank apart.
        char name[128], type[32], data[256] = "";
        if (line[0] == ' ' &&
            sscanf(line.c_str(), " %127s %31s %255[^\r\n]", name, type, data) >= 2)
            listed += std::string(name) + " " + type + " " + data + "\n";
    }
    return listed;
}

// The same listing from the tool's lookup of each of `names`.
std::string list_values(const char *key, const std::vector<std::string> &names)
{
    std::string listed;
    for (const std::string &name : names) {
        lookup r = query(reg_current_user, key, name.c_str());
        if (r.rc != reg_ok)
            continue;
        std::string data;
        if (r.type == 1) {
            listed += name + " REG_SZ " + r.bytes.substr(0, r.bytes.find('\0')) + "\n";
        } else if (r.type == 4 && r.bytes.size() == 4) {
            char hex[16];
            snprintf(hex, sizeof hex, "0x%x",
                     (unsigned)(unsigned char)r.bytes[0] |
                         (unsigned)(unsigned char)r.bytes[1] << 8 |
                         (unsigned)(unsigned char)r.bytes[2] << 16 |
                         (unsigned)(unsigned char)r.bytes[3] << 24);
            listed += name + " REG_DWORD " + hex + "\n";
        } else if (r.type == 3) {
            for (unsigned char c : r.bytes) {
                char hex[4];
                snprintf(hex, sizeof hex, "%02X", c);
                data += hex;
            }
            listed += name + " REG_BINARY " + data + "\n";
        } else {
            listed += name + " type " + std::to_string(r.type) + "\n";
        }
    }
    return listed;
}

TEST(WineFixture, KeyWrittenTwiceReadsAsWineReadsIt)
{
    // A copy of the 64-bit prefix that shares its drive_c, with its own
    // registry files: the fixture's, and the key twice added to user.reg.
    const std::string fixture64 = fixture("win64");
    temp_dir copy_dir;
    const std::string copy = copy_dir.path;
    for (const char *file : { "system.reg", "userdef.reg", ".update-timestamp" }) {
        std::filesystem::copy_file(fixture64 + "/" + file, copy + "/" + file);
    }
    ASSERT_EQ(0, symlink((fixture64 + "/drive_c").c_str(), (copy + "/drive_c").c_str()));
    make_prefix_drives(copy);
    ASSERT_EQ(0, symlink("/", (copy + "/dosdevices/z:").c_str()));
    // The key twice, with another between: a value in both, one in each,
    // one that changes its type, hex data going on over two lines.
    ASSERT_TRUE(write_file(copy + "/user.reg",
                           read_file(fixture64 + "/user.reg") +
                               "\n[Software\\\\VXN\\\\Twice] 1700000000\n#time=1d9\n"
                               "\"a\"=\"first\"\n\"b\"=\"only first\"\n\"c\"=dword:0000002a\n"
                               "\"e\"=hex:de,ad\n"
                               "\n[Software\\\\VXN\\\\Between] 1700000000\n\"a\"=\"between\"\n"
                               "\n[software\\\\vxn\\\\twice] 1700000001\n"
                               "\"A\"=\"second\"\n\"c\"=\"now text\"\n\"d\"=hex:01,02,\\\n  03\n"
                               "\"e\"=dword:00000007\n"));
    // The tool reads first: Wine saves the hive again when it ends.
    use_prefix(copy);
    const char key[] = "Software\\VXN\\Twice";
    std::string tool = list_values(key, { "a", "b", "c", "d", "e" });
    std::string wine = ask_wine_reg_query(copy, "HKCU\\Software\\VXN\\Twice");
    EXPECT_EQ("a REG_SZ second\nb REG_SZ only first\nc REG_SZ now text\n"
              "d REG_BINARY 010203\ne REG_DWORD 0x7\n",
              wine)
        << "the test Wine";
    EXPECT_EQ(wine, tool);
}

// ---------------------------------------------------------------------------
// Hand-written files

const char vxn[] = "Software\\VXN";

TEST(WineText, HivesReadTheirOwnFile)
{
    temp_dir prefix;
    std::string dir =
        make_prefix(prefix, HEAD "#arch=win64\n\n[Software\\\\Wow6432Node\\\\VXN] 1\n\"v\"=\"m\"\n",
                    HEAD "#arch=win64\n\n" KEY "\"v\"=\"u\"\n");
    EXPECT_EQ(B("m\0"), query(reg_local_machine, vxn, "v").bytes);
    EXPECT_EQ(B("u\0"), query(reg_current_user, vxn, "v").bytes);
    remove((dir + "/user.reg").c_str());
    EXPECT_EQ(reg_not_found, query(reg_current_user, vxn, "v").rc);
    EXPECT_EQ(reg_ok, query(reg_local_machine, vxn, "v").rc);
}

TEST(WineText, PrefixComesFromTheEnvironmentEachTime)
{
    temp_dir prefix_a, prefix_b, home_dir;
    std::string a = make_prefix(prefix_a, HEAD KEY "\"v\"=\"a\"\n");
    std::string b = make_prefix(prefix_b, HEAD KEY "\"v\"=\"b\"\n");
    const std::string &home = home_dir.path;
    ASSERT_EQ(0, mkdir((home + "/.wine").c_str(), 0700));
    ASSERT_TRUE(write_file(home + "/.wine/system.reg", HEAD KEY "\"v\"=\"home\"\n"));
    const char *old_home = getenv("HOME");
    std::string saved_home = old_home ? old_home : "";
    setenv("HOME", home.c_str(), 1);

    use_prefix(a);
    EXPECT_EQ(B("a\0"), query(reg_local_machine, vxn, "v").bytes);
    use_prefix(b);
    EXPECT_EQ(B("b\0"), query(reg_local_machine, vxn, "v").bytes);
    unsetenv("WINEPREFIX");
    EXPECT_EQ(B("home\0"), query(reg_local_machine, vxn, "v").bytes) << "unset";
    // Set at all, WINEPREFIX is final, and Wine refuses one that is not an
    // absolute path, however it is read from here.
    for (const std::string &refused : { std::string(), std::filesystem::relative(a).string(),
                                        "./" + std::filesystem::relative(a).string() }) {
        setenv("WINEPREFIX", refused.c_str(), 1);
        EXPECT_EQ(reg_not_found, query(reg_local_machine, vxn, "v").rc) << "'" << refused << "'";
    }
    use_prefix(a + "/nowhere");
    EXPECT_EQ(reg_not_found, query(reg_local_machine, vxn, "v").rc);

    if (old_home)
        setenv("HOME", saved_home.c_str(), 1);
    else
        unsetenv("HOME");
}

TEST(WineText, KeyOutlivesItsFile)
{
    temp_dir prefix;
    std::string dir = make_prefix(prefix, HEAD KEY "\"v\"=\"old\"\n");
    reg_key key;
    ASSERT_EQ(reg_ok, open_current_key(reg_local_machine, vxn, &key));
    // Wine saves by writing a new file and renaming it over the old one.
    ASSERT_TRUE(write_file(dir + "/new.reg", HEAD KEY "\"v\"=\"new\"\n"));
    ASSERT_EQ(0, rename((dir + "/new.reg").c_str(), (dir + "/system.reg").c_str()));
    unsetenv("WINEPREFIX");
    unsigned char buf[8];
    uint32_t size = sizeof buf, type = 0;
    EXPECT_EQ(reg_ok, platform_registry.query_value(key, "v", &type, buf, &size));
    EXPECT_EQ(B("old\0"), std::string((char *)buf, size));
    platform_registry.close_key(key);
}

TEST(WineText, NullArgumentsAreRefused)
{
    temp_dir prefix;
    make_prefix(prefix, HEAD KEY "\"v\"=\"p\"\n");
    reg_key key;
    ASSERT_EQ(reg_ok, open_current_key(reg_local_machine, vxn, &key));
    unsigned char buf[4];
    EXPECT_NE(reg_ok, platform_registry.query_value(key, "v", nullptr, buf, nullptr));
    EXPECT_EQ(reg_ok, platform_registry.query_value(key, "v", nullptr, nullptr, nullptr));
    EXPECT_NE(reg_ok, platform_registry.query_value(nullptr, "v", nullptr, nullptr, nullptr));
    platform_registry.close_key(key);
    platform_registry.close_key(nullptr);
    EXPECT_NE(reg_ok, open_current_key(reg_local_machine, vxn, nullptr));
}

}  // namespace
