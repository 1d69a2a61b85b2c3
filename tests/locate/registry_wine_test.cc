// Tests of the Wine registry backend: lookups in registry files that Wine
// itself wrote (the prefixes make-wine-prefix.sh builds in WINE_FIXTURE_DIR)
// and in small hand-written files that reach the corners of the format.
#include "locate/registry.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#ifndef WINE_FIXTURE_DIR
#error "WINE_FIXTURE_DIR must name the folder make-wine-prefix.sh filled"
#endif

namespace {

const char game[] = "Software\\VXN\\Morvanthel";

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
    lookup r = {0, 0xdeadu, ""};
    reg_key key = nullptr;
    r.rc = reg_open_key(hive, path, &key);
    if (r.rc != reg_ok)
        return r;
    uint32_t size = 0;
    r.rc = reg_query_value(key, name, &r.type, nullptr, &size);
    if (r.rc == reg_ok) {
        std::string buf(size + 1, '\x5a');
        uint32_t type = 0xdeadu, got = size;
        EXPECT_EQ(reg_ok, reg_query_value(key, name, &type, (unsigned char *)&buf[0], &got));
        EXPECT_EQ(size, got);
        EXPECT_EQ(r.type, type);
        EXPECT_EQ('\x5a', buf[size]) << "wrote past the size it reported";
        r.bytes.assign(buf, 0, got);
    }
    reg_close_key(key);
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

std::string make_temp_dir()
{
    const char *tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/regwine-XXXXXX";
    EXPECT_NE(nullptr, mkdtemp(&pattern[0]));
    return pattern;
}

int remove_entry(const char *path, const struct stat *, int, struct FTW *)
{
    return remove(path);
}

void remove_tree(const std::string &dir)
{
    nftw(dir.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

void write_file(const std::string &path, const std::string &text)
{
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f) << path;
    ASSERT_EQ(text.size(), fwrite(text.data(), 1, text.size(), f));
    ASSERT_EQ(0, fclose(f));
}

// A prefix holding `system` as system.reg and `user` as user.reg (a null
// text writes no file).
std::string make_prefix(const char *system, const char *user = nullptr)
{
    std::string dir = make_temp_dir();
    if (system)
        write_file(dir + "/system.reg", system);
    if (user)
        write_file(dir + "/user.reg", user);
    use_prefix(dir);
    return dir;
}

std::string bytes(const char *s, size_t n)
{
    return std::string(s, n);
}
#define B(s) bytes(s, sizeof(s) - 1)

// ---------------------------------------------------------------------------
// Files written by Wine

struct fixture_case {
    const char *path;
    const char *name;
    uint32_t type;
    std::string bytes;
};

const fixture_case fixture_cases[] = {
    {game, "InstallPath", 1, B("C:\\Spiele\\Morv\xc3\xa4nthel\0")},
    {game, "Quoted", 1, B("say \"hi\" \\\\ back\\slash\0")},
    {game, "Empty", 1, B("\0")},
    {game, "Unicode", 1,
     B("\xce\xa9mega \xe2\x80\x93 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80\0")},
    {game, "Odd \"name\" [x]", 1, B("odd\0")},
    {game, "", 1, B("default text\0")},
    {game, "Expand", 2, B("%ProgramFiles%\\Morvanthel\0")},
    {game, "Multi", 7, B("one\0two\0three\0\0")},
    {game, "Version", 4, B("\x78\x56\x34\x12")},
    {game, "Blob", 3, B("\x01\x02\xde\xad\xbe\xef")},
    {game, "Nothing", 0, B("\0\0")},
    {game, "Big", 11, B("\x88\x77\x66\x55\x44\x33\x22\x11")},
    {"sOfTwArE\\vxn\\MORVANTHEL", "iNsTaLlPaTh", 1, B("C:\\Spiele\\Morv\xc3\xa4nthel\0")},
    {"Software\\VXN\\Morvanthel\\Settings", "Language", 1, B("de-DE\0")},
    {"SOFTWARE\\VXN\\MORVANTHEL\\SETTINGS", "language", 1, B("de-DE\0")},
    {"Software\\VXN\\Morvanthel\\[Beta]", "Channel", 1, B("beta\0")},
};

TEST(WineFixture, ValuesComeBackWithTheirTypeAndBytes)
{
    std::string blob;
    for (int i = 0; i < 120; i++)
        blob += (char)i;
    for (const char *arch : {"win64", "win32"}) {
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
        {"Software\\VXN\\Nowhere", "InstallPath"},
        {"Software\\VXN\\Morvanthe", "InstallPath"},
        {"Software\\VXN\\Morvanthel\\Settings\\Deeper", "Language"},
        {game, "InstallPat"},
        {game, "InstallPathX"},
        {game, "Language"},
        {"Software\\VXN", "InstallPath"},  // exists, as a parent only
    };
    for (const char *arch : {"win64", "win32"}) {
        use_prefix(fixture(arch));
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(arch) + " " + c.path + " : " + c.name);
            EXPECT_EQ(reg_not_found, query(reg_local_machine, c.path, c.name).rc);
        }
        reg_key key;
        ASSERT_EQ(reg_ok, reg_open_key(reg_local_machine, "Software\\VXN", &key)) << arch;
        reg_close_key(key);
        EXPECT_EQ(reg_not_found, reg_open_key(reg_local_machine, "Software\\VXN\\Nope", &key));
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
              reg_open_key(reg_local_machine, "Software\\Wow6432Node\\VXN\\Morvanthel", &key));
    EXPECT_EQ(reg_not_found, reg_open_key(reg_local_machine, "Software\\VXN\\Only64", &key));
    EXPECT_EQ(reg_ok, query(reg_local_machine, game, "InstallPath").rc);
    EXPECT_EQ(B("shared\0"), query(reg_local_machine, "System\\VXN", "Shared").bytes);
}

TEST(WineFixture, CurrentUserIsNeverRedirected)
{
    for (const char *arch : {"win64", "win32"}) {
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
    ASSERT_EQ(reg_ok, reg_open_key(reg_local_machine, game, &key));
    const std::string want = B("C:\\Spiele\\Morv\xc3\xa4nthel\0");

    uint32_t type = 0, size = 0;
    EXPECT_EQ(reg_ok, reg_query_value(key, "InstallPath", &type, nullptr, &size));
    EXPECT_EQ(want.size(), size);
    EXPECT_EQ(1u, type);

    unsigned char buf[64];
    for (uint32_t small : {0u, 1u, (uint32_t)want.size() - 1}) {
        SCOPED_TRACE(small);
        size = small;
        EXPECT_EQ(reg_more_data, reg_query_value(key, "InstallPath", &type, buf, &size));
        EXPECT_EQ(want.size(), size);
    }
    size = sizeof buf;
    EXPECT_EQ(reg_ok, reg_query_value(key, "InstallPath", nullptr, buf, &size));
    EXPECT_EQ(want, std::string((char *)buf, size));

    size = 4;
    EXPECT_EQ(reg_ok, reg_query_value(key, "Version", &type, buf, &size));
    EXPECT_EQ(4u, size);
    EXPECT_EQ(4u, type);

    size = sizeof buf;
    EXPECT_EQ(reg_not_found, reg_query_value(key, "Missing", &type, buf, &size));
    EXPECT_EQ(reg_not_found, reg_query_value(key, "Missing", &type, nullptr, &size));

    // A null name asks for the default value, like an empty one.
    size = sizeof buf;
    EXPECT_EQ(reg_ok, reg_query_value(key, nullptr, &type, buf, &size));
    EXPECT_EQ(B("default text\0"), std::string((char *)buf, size));
    reg_close_key(key);
}

// ---------------------------------------------------------------------------
// Hand-written files

#define HEAD "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n"
#define KEY "[Software\\\\VXN] 1700000000\n#time=1d9\n"

struct text_case {
    const char *label;
    const char *file;  // system.reg
    const char *path;
    const char *name;
    long rc;  // first failing code of the lookup
    uint32_t type;
    std::string bytes;
};

const char vxn[] = "Software\\VXN";

const text_case text_cases[] = {
    // Escapes in strings.
    {"quote backslash brackets", HEAD KEY R"("v"="\\ \" \[ \]")", vxn, "v", 0, 1, B("\\ \" [ ]\0")},
    {"C escapes", HEAD KEY R"("v"="\a\b\t\n\v\f\r\e")", vxn, "v", 0, 1,
     B("\a\b\t\n\v\f\r\x1b\0")},
    {"other escapes stand for themselves", HEAD KEY R"("v"="\q\%\ \'")", vxn, "v", 0, 1,
     B("q% '\0")},
    {"escaped non-ASCII", HEAD KEY "\"v\"=\"\\\xc3\xa4\"", vxn, "v", 0, 1, B("\xc3\xa4\0")},
    {"octal", HEAD KEY R"("v"="\101\60\0end\1012\1234\8")", vxn, "v", 0, 1,
     B("A0\0endA2S48\0")},
    {"hex escapes", HEAD KEY R"("v"="\x41\x4a\x4142\x41424\xg\x00e9t")", vxn, "v", 0, 1,
     B("AJ\xe4\x85\x82\xe4\x85\x82"
       "4xg\xc3\xa9t\0")},
    {"surrogate pair", HEAD KEY R"("v"="\xd83d\xde00!")", vxn, "v", 0, 1,
     B("\xf0\x9f\x98\x80!\0")},
    {"unpaired surrogates", HEAD KEY R"("v"="\xd83dA\xde00\xd83d\xd83d\xde00\xd800")", vxn, "v",
     0, 1,
     B("\xef\xbf\xbd"
       "A\xef\xbf\xbd\xef\xbf\xbd\xf0\x9f\x98\x80\xef\xbf\xbd\0")},
    {"UTF-8 text", HEAD KEY "\"v\"=\"Morv\xc3\xa4nthel \xf0\x9f\x98\x80\"", vxn, "v", 0, 1,
     B("Morv\xc3\xa4nthel \xf0\x9f\x98\x80\0")},
    {"bad UTF-8", HEAD KEY "\"v\"=\"a\xff\xc3(\"", vxn, "v", 0, 1,
     B("a\xef\xbf\xbd\xef\xbf\xbd(\0")},
    {"escapes in names", HEAD KEY R"("a\"b\\c\x41"="1")", vxn, "a\"b\\cA", 0, 1, B("1\0")},
    {"str: tag", HEAD KEY R"("v"=str:"x")", vxn, "v", 0, 1, B("x\0")},
    {"empty string", HEAD KEY R"("v"="")", vxn, "v", 0, 1, B("\0")},
    {"text after the closing quote", HEAD KEY R"("v"="x" junk)", vxn, "v", 0, 1, B("x\0")},

    // hex(1): text kept as stored, UTF-16LE.
    {"hex(1) empty", HEAD KEY "\"v\"=hex(1):\n", vxn, "v", 0, 1, ""},
    {"hex(1) unterminated", HEAD KEY "\"v\"=hex(1):41,00,42,00\n", vxn, "v", 0, 1, "AB"},
    {"hex(1) terminated", HEAD KEY "\"v\"=hex(1):41,00,42,00,00,00\n", vxn, "v", 0, 1, B("AB\0")},
    {"hex(1) odd length", HEAD KEY "\"v\"=hex(1):41,00,42\n", vxn, "v", 0, 1, "A"},
    {"hex(1) one byte", HEAD KEY "\"v\"=hex(1):41\n", vxn, "v", 0, 1, ""},
    {"hex(1) non-ASCII", HEAD KEY "\"v\"=hex(1):e4,00,3d,d8,00,de\n", vxn, "v", 0, 1,
     B("\xc3\xa4\xf0\x9f\x98\x80")},
    {"hex(1) unpaired surrogate", HEAD KEY "\"v\"=hex(1):3d,d8,41,00,3d,d8\n", vxn, "v", 0, 1,
     B("\xef\xbf\xbd"
       "A\xef\xbf\xbd")},
    {"hex(1) on several lines", HEAD KEY "\"v\"=hex(1):41,00,\\\n  42,00\n", vxn, "v", 0, 1,
     "AB"},

    // Other types keep their own number.
    {"str(2)", HEAD KEY R"("v"=str(2):"%x%")", vxn, "v", 0, 2, B("%x%\0")},
    {"str(7)", HEAD KEY R"("v"=str(7):"a\0b\0")", vxn, "v", 0, 7, B("a\0b\0\0")},
    {"hex(2)", HEAD KEY "\"v\"=hex(2):41,00\n", vxn, "v", 0, 2, "A"},
    {"hex", HEAD KEY "\"v\"=hex:00,ff,10\n", vxn, "v", 0, 3, B("\x00\xff\x10")},
    {"hex with blanks and short bytes", HEAD KEY "\"v\"=hex:01 , 2,003 \n", vxn, "v", 0, 3,
     B("\x01\x02\x03")},
    {"hex empty", HEAD KEY "\"v\"=hex:\n", vxn, "v", 0, 3, ""},
    {"hex(b)", HEAD KEY "\"v\"=hex(b):01,02,03,04,05,06,07,08\n", vxn, "v", 0, 11,
     B("\x01\x02\x03\x04\x05\x06\x07\x08")},
    {"hex(100)", HEAD KEY "\"v\"=hex(100):01\n", vxn, "v", 0, 256, "\x01"},
    {"hex(0)", HEAD KEY "\"v\"=hex(0):\n", vxn, "v", 0, 0, ""},
    {"dword", HEAD KEY "\"v\"=dword:0000002a\n", vxn, "v", 0, 4, B("\x2a\0\0\0")},

    // Hex data wrapped over lines.
    {"continued hex", HEAD KEY "\"v\"=hex:01,02,\\\n  03,04,\\\n  05\n\"w\"=dword:00000001\n", vxn,
     "v", 0, 3, B("\x01\x02\x03\x04\x05")},
    {"value after continued hex", HEAD KEY "\"v\"=hex:01,02,\\\n  03,04\n\"w\"=\"x\"\n", vxn, "w",
     0, 1, B("x\0")},
    {"continued hex with CRLF", HEAD KEY "\"v\"=hex:01,\\\r\n  02\r\n", vxn, "v", 0, 3,
     B("\x01\x02")},
    {"continuation swallows a key line",
     HEAD KEY "\"v\"=hex:01,\\\n[Software\\\\Other] 1\n\"w\"=\"x\"\n", vxn, "w", 0, 1, B("x\0")},
    {"swallowed key line is no key",
     HEAD KEY "\"v\"=hex:01,\\\n[Software\\\\Other] 1\n\"w\"=\"x\"\n", "Software\\Other", "w", 2, 0,
     ""},
    {"failed continuation is no value",
     HEAD KEY "\"v\"=hex:01,\\\n[Software\\\\Other] 1\n\"w\"=\"x\"\n", vxn, "v", 2, 0, ""},
    {"continuation at the end of the file", HEAD KEY "\"v\"=hex:01,\\\n", vxn, "v", 2, 0, ""},
    {"backslash in a string ends no line",
     HEAD KEY "\"v\"=\"a\\\\\"\n[Software\\\\Other] 1\n\"w\"=\"x\"\n", "Software\\Other", "w", 0,
     1, B("x\0")},
    {"only hex data goes on",
     HEAD KEY "\"v\"=dword:1 \\\n[Software\\\\Other] 1\n\"w\"=\"x\"\n", "Software\\Other", "w", 0,
     1, B("x\0")},
    {"comment ending in a backslash",
     HEAD KEY ";; C:\\\n[Software\\\\Other] 1\n\"w\"=\"x\"\n", "Software\\Other", "w", 0, 1,
     B("x\0")},
    {"malformed hex stops going on",
     HEAD KEY "\"v\"=hex:01,\\\n  zz,\\\n[Software\\\\Other] 1\n\"w\"=\"x\"\n", "Software\\Other",
     "w", 0, 1, B("x\0")},
    {"no continuation outside a key",
     HEAD "\"v\"=hex:01,\\\n[Software\\\\VXN] 1\n\"w\"=\"x\"\n", vxn, "w", 0, 1, B("x\0")},
    {"no continuation under a broken key",
     HEAD "[Software\\\\Broken 1\n\"v\"=hex:01,\\\n[Software\\\\VXN] 1\n\"w\"=\"x\"\n", vxn, "w",
     0, 1, B("x\0")},

    // Repeats.
    {"key twice: first part", HEAD KEY "\"a\"=\"1\"\n[Software\\\\Other] 1\n\"b\"=\"0\"\n" KEY
                                       "\"b\"=\"2\"\n",
     vxn, "a", 0, 1, B("1\0")},
    {"key twice: second part", HEAD KEY "\"a\"=\"1\"\n[Software\\\\Other] 1\n\"b\"=\"0\"\n" KEY
                                        "\"b\"=\"2\"\n",
     vxn, "b", 0, 1, B("2\0")},
    {"value twice", HEAD KEY "\"a\"=\"1\"\n\"A\"=\"2\"\n", vxn, "a", 0, 1, B("2\0")},
    {"value twice over two parts", HEAD KEY "\"a\"=\"1\"\n[Software\\\\Other] 1\n" KEY
                                            "\"a\"=dword:2\n",
     vxn, "a", 0, 4, B("\x02\0\0\0")},
    {"later malformed value", HEAD KEY "\"a\"=\"1\"\n\"a\"=hex:zz\n", vxn, "a", 0, 1, B("1\0")},
    {"default value twice", HEAD KEY "@=\"1\"\n\"\"=\"2\"\n", vxn, "", 0, 1, B("2\0")},
    {"default value", HEAD KEY "\"x\"=\"0\"\n@ = \"d\"\n", vxn, "", 0, 1, B("d\0")},

    // Key paths.
    {"case of key and value", HEAD "[SOFTWARE\\\\vxn] 1\n\"InstallPath\"=\"p\"\n", "software\\VXN",
     "INSTALLPATH", 0, 1, B("p\0")},
    {"escaped key name", HEAD "[Software\\\\\\x56XN] 1\n\"v\"=\"p\"\n", vxn, "v", 0, 1, B("p\0")},
    {"brackets in key name", HEAD "[Software\\\\\\[Beta\\]] 1\n\"v\"=\"p\"\n", "Software\\[Beta]",
     "v", 0, 1, B("p\0")},
    {"bracket spelled in hex", HEAD "[Software\\\\\\x005bBeta\\]] 1\n\"v\"=\"p\"\n",
     "Software\\[Beta]", "v", 0, 1, B("p\0")},
    {"separator spelled in hex", HEAD "[Software\\x5cVXN] 1\n\"v\"=\"p\"\n", vxn, "v", 0, 1,
     B("p\0")},
    {"blanks before the key", HEAD "  [Software\\\\VXN] 1\n\"v\"=\"p\"\n", vxn, "v", 0, 1,
     B("p\0")},
    {"extra separators asked", HEAD KEY "\"v\"=\"p\"\n", "\\Software\\\\VXN\\", "v", 0, 1, B("p\0")},
    {"extra separators stored", HEAD "[Software\\\\\\\\VXN\\\\] 1\n\"v\"=\"p\"\n", vxn, "v", 0, 1,
     B("p\0")},
    {"parent of a key", HEAD "[Software\\\\VXN\\\\Deep\\\\Key] 1\n\"v\"=\"p\"\n", vxn, "v", 2, 0,
     ""},
    {"no partial component", HEAD "[Software\\\\VXNext] 1\n\"v\"=\"p\"\n", vxn, "v", 2, 0, ""},
    {"not a child", HEAD "[Software\\\\VX] 1\n\"v\"=\"p\"\n", vxn, "v", 2, 0, ""},
    {"values stay with their key", HEAD KEY "[Software\\\\VXN\\\\Sub] 1\n\"v\"=\"p\"\n", vxn, "v",
     2, 0, ""},
    {"no key lines", HEAD "\"v\"=\"p\"\n", vxn, "v", 2, 0, ""},
    {"root key values", HEAD "[] 1\n\"v\"=\"r\"\n" KEY, "", "v", 0, 1, B("r\0")},

    // The 32-bit view.
    {"win64 redirects", HEAD "#arch=win64\n\n" KEY "\"v\"=\"64\"\n", vxn, "v", 2, 0, ""},
    {"win64 reads Wow6432Node",
     HEAD "#arch=win64\n\n" KEY "\"v\"=\"64\"\n[Software\\\\Wow6432Node\\\\VXN] 1\n\"v\"=\"32\"\n",
     vxn, "v", 0, 1, B("32\0")},
    {"win64 any case",
     HEAD "#arch=win64\n\n[software\\\\wow6432node\\\\VXN] 1\n\"v\"=\"32\"\n", "SOFTWARE\\VXN", "v",
     0, 1, B("32\0")},
    {"win64 leaves other keys",
     HEAD "#arch=win64\n\n[System\\\\VXN] 1\n\"v\"=\"s\"\n", "System\\VXN", "v", 0, 1, B("s\0")},
    {"win64 Software itself", HEAD "#arch=win64\n\n[Software\\\\Wow6432Node] 1\n\"v\"=\"w\"\n",
     "Software", "v", 0, 1, B("w\0")},
    {"win32 does not redirect",
     HEAD "#arch=win32\n\n" KEY "\"v\"=\"64\"\n[Software\\\\Wow6432Node\\\\VXN] 1\n\"v\"=\"32\"\n",
     vxn, "v", 0, 1, B("64\0")},
    {"no arch does not redirect",
     HEAD KEY "\"v\"=\"64\"\n[Software\\\\Wow6432Node\\\\VXN] 1\n\"v\"=\"32\"\n", vxn, "v", 0, 1,
     B("64\0")},
    {"arch after the first key is no option",
     HEAD "[System] 1\n#arch=win64\n" KEY "\"v\"=\"64\"\n", vxn, "v", 0, 1, B("64\0")},
    {"unknown arch", HEAD "#arch=arm\n\n" KEY "\"v\"=\"64\"\n", vxn, "v", 2, 0, ""},
    {"two archs", HEAD "#arch=win32\n#arch=win64\n\n" KEY "\"v\"=\"64\"\n", vxn, "v", 2, 0, ""},

    // Headers and line ends.
    {"no header", KEY "\"v\"=\"p\"\n", vxn, "v", 2, 0, ""},
    {"old header", "WINE REGISTRY Version 1\n" KEY "\"v\"=\"p\"\n", vxn, "v", 2, 0, ""},
    {"header with trailing blank", "WINE REGISTRY Version 2 \n" KEY "\"v\"=\"p\"\n", vxn, "v", 2,
     0, ""},
    {"regedit header", "REGEDIT4\n" KEY "\"v\"=\"p\"\n", vxn, "v", 2, 0, ""},
    {"header alone", "WINE REGISTRY Version 2", vxn, "v", 2, 0, ""},
    {"CRLF lines",
     "WINE REGISTRY Version 2\r\n\r\n#arch=win64\r\n\r\n[Software\\\\Wow6432Node\\\\VXN] 1\r\n"
     "#time=1\r\n\"v\"=\"p\"\r\n@=dword:00000003\r\n",
     vxn, "v", 0, 1, B("p\0")},
    {"CRLF default value",
     "WINE REGISTRY Version 2\r\n[Software\\\\VXN] 1\r\n\"v\"=\"p\"\r\n@=dword:00000003\r\n", vxn,
     "", 0, 4, B("\x03\0\0\0")},
    {"no final newline", HEAD KEY "\"v\"=\"p\"", vxn, "v", 0, 1, B("p\0")},

    // Malformed lines are passed over.
    {"garbage around a good value",
     HEAD KEY "junk\n\"unterminated=1\n\"x\"\n\"y\"=\n=\"3\"\n@\n\"v\"=\"good\"\n\"z\"=bogus:1\n",
     vxn, "v", 0, 1, B("good\0")},
    {"no '='", HEAD KEY "\"v\" \"p\"\n", vxn, "v", 2, 0, ""},
    {"unterminated string", HEAD KEY "\"v\"=\"no end\n", vxn, "v", 2, 0, ""},
    {"backslash at the end", HEAD KEY "\"v\"=\"x\\\n", vxn, "v", 2, 0, ""},
    {"unknown tag", HEAD KEY "\"v\"=str(3):\"x\"\n", vxn, "v", 2, 0, ""},
    {"blank before hex data", HEAD KEY "\"v\"=hex: 01\n", vxn, "v", 2, 0, ""},
    {"bad hex byte", HEAD KEY "\"v\"=hex:01,zz\n", vxn, "v", 2, 0, ""},
    {"hex number too big", HEAD KEY "\"v\"=hex:100\n", vxn, "v", 2, 0, ""},
    {"bad hex type", HEAD KEY "\"v\"=hex(zz):00\n", vxn, "v", 2, 0, ""},
    {"hex type unclosed", HEAD KEY "\"v\"=hex(1:00\n", vxn, "v", 2, 0, ""},
    {"empty dword", HEAD KEY "\"v\"=dword:\n", vxn, "v", 2, 0, ""},
    {"dword too long", HEAD KEY "\"v\"=dword:123456789\n", vxn, "v", 2, 0, ""},
    {"broken key line ends the key", HEAD KEY "\"a\"=\"1\"\n[Software\\\\VXN\n\"v\"=\"p\"\n", vxn,
     "v", 2, 0, ""},
    {"broken key line is no key", HEAD "[Software\\\\VXN\n\"v\"=\"p\"\n", vxn, "v", 2, 0, ""},
    {"lone bracket", HEAD KEY "\"a\"=\"1\"\n[\n\"v\"=\"p\"\n", vxn, "a", 0, 1, B("1\0")},
    {"a line starting with '[' is a key line", HEAD KEY "\"a\"=\"x\n[y]\"\n\"v\"=\"p\"\n", "y",
     "v", 0, 1, B("p\0")},
    {"so the string before it is broken", HEAD KEY "\"a\"=\"x\n[y]\"\n\"v\"=\"p\"\n", vxn, "a",
     2, 0, ""},
};

TEST(WineText, Cases)
{
    for (const text_case &c : text_cases) {
        SCOPED_TRACE(c.label);
        std::string dir = make_prefix(c.file);
        lookup r = query(reg_local_machine, c.path, c.name);
        EXPECT_EQ(c.rc, r.rc);
        if (c.rc == reg_ok) {
            EXPECT_EQ(c.type, r.type);
            EXPECT_EQ(c.bytes, r.bytes);
        }
        remove_tree(dir);
    }
}

TEST(WineText, NulBytesAreJustBytes)
{
    static const char text[] = HEAD KEY "\"a\0b\"=\"1\"\n\"v\"=\"p\0q\"\n\"w\"=\"x\"\n";
    std::string dir = make_prefix(nullptr);
    write_file(dir + "/system.reg", std::string(text, sizeof text - 1));
    EXPECT_EQ(B("p\0q\0"), query(reg_local_machine, vxn, "v").bytes);
    EXPECT_EQ(B("x\0"), query(reg_local_machine, vxn, "w").bytes);
    remove_tree(dir);
}

TEST(WineText, UnusableFilesFindNothing)
{
    static const char good[] = HEAD KEY "\"v\"=\"p\"\n";
    std::string dir = make_prefix(nullptr);

    EXPECT_EQ(reg_not_found, query(reg_local_machine, vxn, "v").rc) << "missing file";
    EXPECT_EQ(reg_not_found, query(reg_local_machine, "", "v").rc) << "missing file, root";

    write_file(dir + "/system.reg", "");
    EXPECT_EQ(reg_not_found, query(reg_local_machine, vxn, "v").rc) << "empty file";
    EXPECT_EQ(reg_not_found, query(reg_local_machine, "", "v").rc) << "empty file, root";

    remove((dir + "/system.reg").c_str());
    ASSERT_EQ(0, mkdir((dir + "/system.reg").c_str(), 0700));
    EXPECT_EQ(reg_not_found, query(reg_local_machine, vxn, "v").rc) << "folder";
    rmdir((dir + "/system.reg").c_str());

    ASSERT_EQ(0, mkfifo((dir + "/system.reg").c_str(), 0600));
    int keep_open = open((dir + "/system.reg").c_str(), O_RDWR | O_NONBLOCK);
    EXPECT_EQ(reg_not_found, query(reg_local_machine, vxn, "v").rc) << "fifo";
    close(keep_open);
    remove((dir + "/system.reg").c_str());

    write_file(dir + "/system.reg", good);
    if (geteuid() != 0) {  // root reads whatever the mode says
        chmod((dir + "/system.reg").c_str(), 0);
        EXPECT_EQ(reg_not_found, query(reg_local_machine, vxn, "v").rc) << "unreadable";
        chmod((dir + "/system.reg").c_str(), 0600);
    }
    EXPECT_EQ(reg_ok, query(reg_local_machine, vxn, "v").rc);
    reg_key key;
    ASSERT_EQ(reg_ok, reg_open_key(reg_local_machine, "", &key)) << "root of a good file";
    reg_close_key(key);
    remove_tree(dir);
}

TEST(WineText, HivesReadTheirOwnFile)
{
    std::string dir = make_prefix(HEAD "#arch=win64\n\n[Software\\\\Wow6432Node\\\\VXN] 1\n\"v\"=\"m\"\n",
                                  HEAD "#arch=win64\n\n" KEY "\"v\"=\"u\"\n");
    EXPECT_EQ(B("m\0"), query(reg_local_machine, vxn, "v").bytes);
    EXPECT_EQ(B("u\0"), query(reg_current_user, vxn, "v").bytes);
    remove((dir + "/user.reg").c_str());
    EXPECT_EQ(reg_not_found, query(reg_current_user, vxn, "v").rc);
    EXPECT_EQ(reg_ok, query(reg_local_machine, vxn, "v").rc);
    remove_tree(dir);
}

TEST(WineText, PrefixComesFromTheEnvironmentEachTime)
{
    std::string a = make_prefix(HEAD KEY "\"v\"=\"a\"\n");
    std::string b = make_prefix(HEAD KEY "\"v\"=\"b\"\n");
    std::string home = make_temp_dir();
    ASSERT_EQ(0, mkdir((home + "/.wine").c_str(), 0700));
    write_file(home + "/.wine/system.reg", HEAD KEY "\"v\"=\"home\"\n");
    const char *old_home = getenv("HOME");
    std::string saved_home = old_home ? old_home : "";
    setenv("HOME", home.c_str(), 1);

    use_prefix(a);
    EXPECT_EQ(B("a\0"), query(reg_local_machine, vxn, "v").bytes);
    use_prefix(b);
    EXPECT_EQ(B("b\0"), query(reg_local_machine, vxn, "v").bytes);
    unsetenv("WINEPREFIX");
    EXPECT_EQ(B("home\0"), query(reg_local_machine, vxn, "v").bytes) << "unset";
    setenv("WINEPREFIX", "", 1);
    EXPECT_EQ(B("home\0"), query(reg_local_machine, vxn, "v").bytes) << "empty";
    use_prefix(a + "/nowhere");
    EXPECT_EQ(reg_not_found, query(reg_local_machine, vxn, "v").rc);

    if (old_home)
        setenv("HOME", saved_home.c_str(), 1);
    else
        unsetenv("HOME");
    remove_tree(a);
    remove_tree(b);
    remove_tree(home);
}

TEST(WineText, KeyOutlivesItsFile)
{
    std::string dir = make_prefix(HEAD KEY "\"v\"=\"old\"\n");
    reg_key key;
    ASSERT_EQ(reg_ok, reg_open_key(reg_local_machine, vxn, &key));
    // Wine saves by writing a new file and renaming it over the old one.
    write_file(dir + "/new.reg", HEAD KEY "\"v\"=\"new\"\n");
    ASSERT_EQ(0, rename((dir + "/new.reg").c_str(), (dir + "/system.reg").c_str()));
    unsetenv("WINEPREFIX");
    unsigned char buf[8];
    uint32_t size = sizeof buf, type = 0;
    EXPECT_EQ(reg_ok, reg_query_value(key, "v", &type, buf, &size));
    EXPECT_EQ(B("old\0"), std::string((char *)buf, size));
    reg_close_key(key);
    remove_tree(dir);
}

TEST(WineText, LongLinesAndLargeValues)
{
    // A key line of several megabytes before the key, a string of 8 MB and
    // hex data of 2 MB spread over many lines.
    std::string text = HEAD "[Software\\\\";
    text.append(4u << 20, 'k');
    text += "] 1\n\"v\"=\"x\"\n" KEY "\"s\"=\"";
    std::string s(8u << 20, 'a');
    text += s + "\"\n\"h\"=hex:";
    std::string h;
    for (size_t i = 0; i < (2u << 20); i++) {
        static const char digits[] = "0123456789abcdef";
        h += (char)(i & 0xff);
        text += digits[i >> 4 & 15];
        text += digits[i & 15];
        text += i % 25 == 24 ? ",\\\n  " : ",";
    }
    text += "00\n";
    h += '\0';
    std::string dir = make_prefix(text.c_str());
    lookup r = query(reg_local_machine, vxn, "s");
    EXPECT_EQ(reg_ok, r.rc);
    EXPECT_TRUE(r.bytes == s + '\0');
    r = query(reg_local_machine, vxn, "h");
    EXPECT_EQ(reg_ok, r.rc);
    EXPECT_EQ(3u, r.type);
    EXPECT_TRUE(r.bytes == h);
    remove_tree(dir);
}

TEST(WineText, NullArgumentsAreRefused)
{
    std::string dir = make_prefix(HEAD KEY "\"v\"=\"p\"\n");
    reg_key key;
    ASSERT_EQ(reg_ok, reg_open_key(reg_local_machine, vxn, &key));
    unsigned char buf[4];
    EXPECT_NE(reg_ok, reg_query_value(key, "v", nullptr, buf, nullptr));
    EXPECT_EQ(reg_ok, reg_query_value(key, "v", nullptr, nullptr, nullptr));
    EXPECT_NE(reg_ok, reg_query_value(nullptr, "v", nullptr, nullptr, nullptr));
    reg_close_key(key);
    reg_close_key(nullptr);
    EXPECT_NE(reg_ok, reg_open_key(reg_local_machine, vxn, nullptr));
    remove_tree(dir);
}

}  // namespace
