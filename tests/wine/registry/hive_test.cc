// Tests of the pass over one hive file: hand-written files in a temporary
// folder that reach the corners of the format, each read with buffers of
// many sizes so that the buffer's edges fall anywhere in it; the caller's
// capacity; and a file rewritten in place while it is read.
#include "wine/registry/hive.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "support/reg_value_cases.h"
#include "support/registry_file.h"
#include "support/temp_dir.h"

namespace {

// Steps of the stepwise read (0: the ordinary read), small ones so that
// each line of a small file is split at every place by one of them.
const size_t steps[] = { 0, 1, 2, 3, 4, 5, 7, 8, 11, 16, 31, 64, 100, 4093 };

// What one lookup gave.
struct lookup {
    bool found;
    unsigned long type;
    std::string bytes;
};

// Reads key `path` of `file` with the given step (0: the ordinary read).
wine_status read_key(const std::string &file, const char *path, size_t step, bool wow64_view,
                     hive_key *key)
{
    return step ? read_hive_key_stepwise(file.c_str(), path, wow64_view, step, key)
                : read_hive_key(file.c_str(), path, wow64_view, key);
}

// Reads key `path` of `file` with the given step and asks for value `name`:
// first its size, then its bytes into a buffer of exactly that size.
lookup look_up(const std::string &file, const char *path, const char *name, size_t step,
               bool wow64_view = true)
{
    lookup r = { false, 0, "" };
    hive_key key;
    wine_status rc = read_key(file, path, step, wow64_view, &key);
    EXPECT_NE(wine_no_memory, rc);
    if (rc != wine_ok)
        return r;
    size_t size = 0;
    if (read_hive_value(&key, name, &r.type, nullptr, 0, &size) == wine_ok) {
        std::string buf(size + 1, '\x5a');
        unsigned long type = 0;
        size_t got = 0;
        EXPECT_EQ(wine_ok,
                  read_hive_value(&key, name, &type, (unsigned char *)&buf[0], size, &got));
        EXPECT_EQ(size, got);
        EXPECT_EQ(r.type, type);
        EXPECT_EQ('\x5a', buf[size]) << "wrote past the capacity";
        r.found = true;
        r.bytes.assign(buf, 0, size);
    }
    free_hive_key(&key);
    return r;
}

struct text_case {
    const char *label;
    const char *file;  // the hive, read with the 32-bit view
    const char *path;
    const char *name;
    bool found;  // whether the value is there
    uint32_t type;
    std::string bytes;
};

const char vxn[] = "Software\\VXN";

// What value lines hold is in support/reg_value_cases.h, read below; these
// are the cases of the file around them.
const text_case text_cases[] = {
    // Escapes in names.
    { "escapes in names",
      HEAD KEY R"("a\"b\\c\x41"="1")"
               "\n",
      vxn, "a\"b\\cA", true, 1, B("1\0") },

    // Hex data wrapped over lines.
    { "continued hex", HEAD KEY "\"v\"=hex:01,02,\\\n  03,04,\\\n  05\n\"w\"=dword:00000001\n", vxn,
      "v", true, 3, B("\x01\x02\x03\x04\x05") },
    { "value after continued hex", HEAD KEY "\"v\"=hex:01,02,\\\n  03,04\n\"w\"=\"x\"\n", vxn, "w",
      true, 1, B("x\0") },
    { "continued hex with CRLF", HEAD KEY "\"v\"=hex:01,\\\r\n  02\r\n", vxn, "v", true, 3,
      B("\x01\x02") },
    { "continuation swallows a key line",
      HEAD KEY "\"v\"=hex:01,\\\n[Software\\\\Other] 1\n\"w\"=\"x\"\n", vxn, "w", true, 1,
      B("x\0") },
    { "continuation with CRLF swallows a key line",
      HEAD KEY "\"v\"=hex:01,\\\r\n[Software\\\\Other] 1\r\n\"w\"=\"x\"\r\n", vxn, "w", true, 1,
      B("x\0") },
    { "swallowed key line is no key",
      HEAD KEY "\"v\"=hex:01,\\\n[Software\\\\Other] 1\n\"w\"=\"x\"\n", "Software\\Other", "w",
      false, 0, "" },
    { "failed continuation is no value",
      HEAD KEY "\"v\"=hex:01,\\\n[Software\\\\Other] 1\n\"w\"=\"x\"\n", vxn, "v", false, 0, "" },
    { "continuation at the end of the file", HEAD KEY "\"v\"=hex:01,\\\n", vxn, "v", false, 0, "" },
    { "a swallowed malformed key line ends no key",
      HEAD KEY "\"v\"=hex:01,\\\n[Broken 1\n\"w\"=hex:02,\\\n[Software\\\\Other] 1\n\"x\"=\"y\"\n",
      vxn, "x", true, 1, B("y\0") },
    { "nor one below another key",
      HEAD "[Other] 1\n\"v\"=hex:01,\\\n[Broken 1\n\"w\"=hex:02,\\\n" KEY "\"x\"=\"y\"\n", vxn, "x",
      false, 0, "" },
    { "backslash in a string ends no line",
      HEAD KEY "\"v\"=\"a\\\\\"\n[Software\\\\Other] 1\n\"w\"=\"x\"\n", "Software\\Other", "w",
      true, 1, B("x\0") },
    { "only hex data goes on", HEAD KEY "\"v\"=dword:1 \\\n[Software\\\\Other] 1\n\"w\"=\"x\"\n",
      "Software\\Other", "w", true, 1, B("x\0") },
    { "comment ending in a backslash", HEAD KEY ";; C:\\\n[Software\\\\Other] 1\n\"w\"=\"x\"\n",
      "Software\\Other", "w", true, 1, B("x\0") },
    { "malformed hex stops going on",
      HEAD KEY "\"v\"=hex:01,\\\n  zz,\\\n[Software\\\\Other] 1\n\"w\"=\"x\"\n", "Software\\Other",
      "w", true, 1, B("x\0") },
    { "no continuation outside a key", HEAD "\"v\"=hex:01,\\\n[Software\\\\VXN] 1\n\"w\"=\"x\"\n",
      vxn, "w", true, 1, B("x\0") },
    { "no continuation under a broken key",
      HEAD "[Software\\\\Broken 1\n\"v\"=hex:01,\\\n[Software\\\\VXN] 1\n\"w\"=\"x\"\n", vxn, "w",
      true, 1, B("x\0") },
    { "no continuation under a broken key below the wanted one",
      HEAD "[Software\\\\VXN\\\\Sub 1\n\"v\"=hex:01,\\\n[Software\\\\VXN] 1\n\"w\"=\"x\"\n", vxn,
      "w", true, 1, B("x\0") },

    // Repeats: as Wine's loader, a key written twice is one key, in which
    // the later value stands (registry_wine_test.cc asks Wine the same).
    { "key twice: first part",
      HEAD KEY "\"a\"=\"1\"\n[Software\\\\Other] 1\n\"b\"=\"0\"\n" KEY "\"b\"=\"2\"\n", vxn, "a",
      true, 1, B("1\0") },
    { "key twice: second part",
      HEAD KEY "\"a\"=\"1\"\n[Software\\\\Other] 1\n\"b\"=\"0\"\n" KEY "\"b\"=\"2\"\n", vxn, "b",
      true, 1, B("2\0") },
    { "value twice", HEAD KEY "\"a\"=\"1\"\n\"A\"=\"2\"\n", vxn, "a", true, 1, B("2\0") },
    { "value twice over two parts",
      HEAD KEY "\"a\"=\"1\"\n[Software\\\\Other] 1\n" KEY "\"a\"=dword:2\n", vxn, "a", true, 4,
      B("\2\0\0\0") },
    { "value twice, the later part spelled otherwise",
      HEAD KEY "\"a\"=\"1\"\n[\\\\software\\\\vxn\\\\] 2\n\"A\"=\"3\"\n", vxn, "a", true, 1,
      B("3\0") },
    { "later malformed value", HEAD KEY "\"a\"=\"1\"\n\"a\"=hex:zz\n", vxn, "a", true, 1,
      B("1\0") },
    { "default value twice", HEAD KEY "@=\"1\"\n\"\"=\"2\"\n", vxn, "", true, 1, B("2\0") },
    { "default value", HEAD KEY "\"x\"=\"0\"\n@ = \"d\"\n", vxn, "", true, 1, B("d\0") },

    // Key paths.
    { "case of key and value", HEAD "[SOFTWARE\\\\vxn] 1\n\"InstallPath\"=\"p\"\n", "software\\VXN",
      "INSTALLPATH", true, 1, B("p\0") },
    { "escaped key name", HEAD "[Software\\\\\\x56XN] 1\n\"v\"=\"p\"\n", vxn, "v", true, 1,
      B("p\0") },
    { "brackets in key name", HEAD "[Software\\\\\\[Beta\\]] 1\n\"v\"=\"p\"\n", "Software\\[Beta]",
      "v", true, 1, B("p\0") },
    { "bracket spelled in hex", HEAD "[Software\\\\\\x005bBeta\\]] 1\n\"v\"=\"p\"\n",
      "Software\\[Beta]", "v", true, 1, B("p\0") },
    { "separator spelled in hex", HEAD "[Software\\x5cVXN] 1\n\"v\"=\"p\"\n", vxn, "v", true, 1,
      B("p\0") },
    { "blanks before the key", HEAD "  [Software\\\\VXN] 1\n\"v\"=\"p\"\n", vxn, "v", true, 1,
      B("p\0") },
    { "extra separators asked", HEAD KEY "\"v\"=\"p\"\n", "\\Software\\\\VXN\\", "v", true, 1,
      B("p\0") },
    { "extra separators stored", HEAD "[Software\\\\\\\\VXN\\\\] 1\n\"v\"=\"p\"\n", vxn, "v", true,
      1, B("p\0") },
    { "parent of a key", HEAD "[Software\\\\VXN\\\\Deep\\\\Key] 1\n\"v\"=\"p\"\n", vxn, "v", false,
      0, "" },
    { "no partial component", HEAD "[Software\\\\VXNext] 1\n\"v\"=\"p\"\n", vxn, "v", false, 0,
      "" },
    { "not a child", HEAD "[Software\\\\VX] 1\n\"v\"=\"p\"\n", vxn, "v", false, 0, "" },
    { "values stay with their key", HEAD KEY "[Software\\\\VXN\\\\Sub] 1\n\"v\"=\"p\"\n", vxn, "v",
      false, 0, "" },
    { "no key lines", HEAD "\"v\"=\"p\"\n", vxn, "v", false, 0, "" },
    { "root key values", HEAD "[] 1\n\"v\"=\"r\"\n" KEY, "", "v", true, 1, B("r\0") },

    // The 32-bit view.
    { "win64 redirects", HEAD "#arch=win64\n\n" KEY "\"v\"=\"64\"\n", vxn, "v", false, 0, "" },
    { "win64 reads Wow6432Node",
      HEAD "#arch=win64\n\n" KEY "\"v\"=\"64\"\n[Software\\\\Wow6432Node\\\\VXN] 1\n\"v\"=\"32\"\n",
      vxn, "v", true, 1, B("32\0") },
    { "win64 any case", HEAD "#arch=win64\n\n[software\\\\wow6432node\\\\VXN] 1\n\"v\"=\"32\"\n",
      "SOFTWARE\\VXN", "v", true, 1, B("32\0") },
    { "win64 leaves other keys", HEAD "#arch=win64\n\n[System\\\\VXN] 1\n\"v\"=\"s\"\n",
      "System\\VXN", "v", true, 1, B("s\0") },
    { "win64 Software itself", HEAD "#arch=win64\n\n[Software\\\\Wow6432Node] 1\n\"v\"=\"w\"\n",
      "Software", "v", true, 1, B("w\0") },
    { "win32 does not redirect",
      HEAD "#arch=win32\n\n" KEY "\"v\"=\"64\"\n[Software\\\\Wow6432Node\\\\VXN] 1\n\"v\"=\"32\"\n",
      vxn, "v", true, 1, B("64\0") },
    { "no arch does not redirect",
      HEAD KEY "\"v\"=\"64\"\n[Software\\\\Wow6432Node\\\\VXN] 1\n\"v\"=\"32\"\n", vxn, "v", true,
      1, B("64\0") },
    { "arch after the first key is no option",
      HEAD "[System] 1\n#arch=win64\n" KEY "\"v\"=\"64\"\n", vxn, "v", true, 1, B("64\0") },
    { "unknown arch", HEAD "#arch=arm\n\n" KEY "\"v\"=\"64\"\n", vxn, "v", false, 0, "" },
    { "two archs", HEAD "#arch=win32\n#arch=win64\n\n" KEY "\"v\"=\"64\"\n", vxn, "v", false, 0,
      "" },

    // Headers and line ends.
    { "no header", KEY "\"v\"=\"p\"\n", vxn, "v", false, 0, "" },
    { "old header", "WINE REGISTRY Version 1\n" KEY "\"v\"=\"p\"\n", vxn, "v", false, 0, "" },
    { "header with trailing blank", "WINE REGISTRY Version 2 \n" KEY "\"v\"=\"p\"\n", vxn, "v",
      false, 0, "" },
    { "regedit header", "REGEDIT4\n" KEY "\"v\"=\"p\"\n", vxn, "v", false, 0, "" },
    { "header alone", "WINE REGISTRY Version 2", vxn, "v", false, 0, "" },
    { "CRLF lines",
      "WINE REGISTRY Version 2\r\n\r\n#arch=win64\r\n\r\n[Software\\\\Wow6432Node\\\\VXN] 1\r\n"
      "#time=1\r\n\"v\"=\"p\"\r\n@=dword:00000003\r\n",
      vxn, "v", true, 1, B("p\0") },
    { "CRLF default value",
      "WINE REGISTRY Version 2\r\n[Software\\\\VXN] 1\r\n\"v\"=\"p\"\r\n@=dword:00000003\r\n", vxn,
      "", true, 4, B("\x03\0\0\0") },
    { "a last line without its line end is not read", HEAD KEY "\"v\"=\"p\"", vxn, "v", false, 0,
      "" },
    { "nor is hex data in it", HEAD KEY "\"v\"=hex:01,02,\\\n  03", vxn, "v", false, 0, "" },
    { "the lines above it are", HEAD KEY "\"w\"=\"x\"\n\"v\"=\"p\"", vxn, "w", true, 1, B("x\0") },

    // Malformed lines are passed over.
    { "garbage around a good value",
      HEAD KEY "junk\n\"unterminated=1\n\"x\"\n\"y\"=\n=\"3\"\n@\n\"v\"=\"good\"\n\"z\"=bogus:1\n",
      vxn, "v", true, 1, B("good\0") },
    { "no '='", HEAD KEY "\"v\" \"p\"\n", vxn, "v", false, 0, "" },
    { "broken key line ends the key", HEAD KEY "\"a\"=\"1\"\n[Software\\\\VXN\n\"v\"=\"p\"\n", vxn,
      "v", false, 0, "" },
    { "broken key line is no key", HEAD "[Software\\\\VXN\n\"v\"=\"p\"\n", vxn, "v", false, 0, "" },
    { "lone bracket", HEAD KEY "\"a\"=\"1\"\n[\n\"v\"=\"p\"\n", vxn, "a", true, 1, B("1\0") },
    { "a line starting with '[' is a key line", HEAD KEY "\"a\"=\"x\n[y]\"\n\"v\"=\"p\"\n", "y",
      "v", true, 1, B("p\0") },
    { "so the string before it is broken", HEAD KEY "\"a\"=\"x\n[y]\"\n\"v\"=\"p\"\n", vxn, "a",
      false, 0, "" },
};

// Writes `text` to `file` and reads value `name` of key `path` at every
// step: it is there or not, with `type` and `bytes`.
void expect_at_every_step(const std::string &file, const std::string &text,
                          const std::string &label, const char *path, const char *name, bool found,
                          unsigned long type, const std::string &bytes)
{
    ASSERT_TRUE(write_file(file, text));
    for (size_t step : steps) {
        SCOPED_TRACE(label + ", step " + std::to_string(step));
        lookup r = look_up(file, path, name, step);
        EXPECT_EQ(found, r.found);
        if (found) {
            EXPECT_EQ(type, r.type);
            EXPECT_EQ(bytes, r.bytes);
        }
    }
}

TEST(HiveFile, CasesAtEveryStep)
{
    temp_dir dir;
    for (const text_case &c : text_cases)
        expect_at_every_step(dir.path + "/system.reg", c.file, c.label, c.path, c.name, c.found,
                             c.type, c.bytes);
}

// Each value case of the shared table as the one value of a key.
TEST(HiveFile, ValueCasesAtEveryStep)
{
    temp_dir dir;
    for (const reg_value_case &c : reg_value_cases)
        expect_at_every_step(dir.path + "/system.reg",
                             HEAD KEY "\"v\"=" + std::string(c.data) + "\n", c.data, vxn, "v",
                             c.type != value_malformed, (unsigned long)c.type, c.bytes);
}

TEST(HiveFile, WhichKeysExist)
{
    // A key exists when it has a key line or a well-formed key below it.
    const struct {
        const char *label, *file, *path;
        wine_status rc;
    } cases[] = {
        { "its own line", HEAD KEY, vxn, wine_ok },
        { "the parent of a key", HEAD "[Software\\\\VXN\\\\Deep\\\\Key] 1\n", vxn, wine_ok },
        { "the parent of a malformed key", HEAD "[Software\\\\VXN\\\\Deep 1\n", vxn,
          wine_not_found },
        { "the parent of an escaped separator", HEAD "[Software\\\\VXN\\x005cDeep] 1\n", vxn,
          wine_ok },
        { "a swallowed key line", HEAD "[Other] 1\n\"v\"=hex:01,\\\n[Software\\\\VXN] 1\n", vxn,
          wine_not_found },
        { "a malformed key line", HEAD "[Software\\\\VXN 1\n", vxn, wine_not_found },
        { "the root of a file with keys", HEAD KEY, "", wine_ok },
        { "the root of a file without keys", HEAD, "", wine_ok },
        { "a key of another hive", HEAD "[System\\\\VXN] 1\n", vxn, wine_not_found },
    };
    temp_dir dir;
    const std::string file = dir.path + "/system.reg";
    for (const auto &c : cases) {
        ASSERT_TRUE(write_file(file, c.file));
        for (size_t step : steps) {
            SCOPED_TRACE(std::string(c.label) + ", step " + std::to_string(step));
            hive_key key;
            EXPECT_EQ(c.rc, read_key(file, c.path, step, true, &key));
            free_hive_key(&key);
        }
    }
}

TEST(HiveFile, OnlyTheMachineViewIsRedirected)
{
    temp_dir dir;
    const std::string file = dir.path + "/hive.reg";
    ASSERT_TRUE(write_file(file, HEAD "#arch=win64\n\n" KEY "\"v\"=\"64\"\n"
                                      "[Software\\\\Wow6432Node\\\\VXN] 1\n\"v\"=\"32\"\n"));
    for (size_t step : steps) {
        SCOPED_TRACE(step);
        EXPECT_EQ(B("32\0"), look_up(file, vxn, "v", step, true).bytes);
        EXPECT_EQ(B("64\0"), look_up(file, vxn, "v", step, false).bytes);
    }
}

TEST(HiveFile, NulBytesAreJustBytes)
{
    static const char text[] = HEAD KEY "\"a\0b\"=\"1\"\n\"v\"=\"p\0q\"\n\"w\"=\"x\"\n";
    temp_dir dir;
    const std::string file = dir.path + "/system.reg";
    ASSERT_TRUE(write_file(file, std::string(text, sizeof text - 1)));
    for (size_t step : steps) {
        SCOPED_TRACE(step);
        EXPECT_EQ(B("p\0q\0"), look_up(file, vxn, "v", step).bytes);
        EXPECT_EQ(B("x\0"), look_up(file, vxn, "w", step).bytes);
    }
}

// Bytes this process has read so far, from /proc/self/io; -1 when that
// cannot be read.
long long count_bytes_read()
{
    FILE *f = fopen("/proc/self/io", "r");
    if (!f)
        return -1;
    long long n = -1;
    char line[128];
    while (fgets(line, sizeof line, f))
        if (sscanf(line, "rchar: %lld", &n) == 1)
            break;
    fclose(f);
    return n;
}

TEST(HiveFile, UnusableFilesFindNothing)
{
    temp_dir dir;
    const std::string file = dir.path + "/system.reg";
    hive_key key;
    const struct {
        const char *what;
        const char *path;
    } paths[] = { { "a key", vxn }, { "the root", "" } };
    for (const auto &p : paths) {
        SCOPED_TRACE(p.what);
        EXPECT_EQ(wine_not_found, read_hive_key(file.c_str(), p.path, true, &key)) << "missing";
        ASSERT_TRUE(write_file(file, ""));
        EXPECT_EQ(wine_not_found, read_hive_key(file.c_str(), p.path, true, &key)) << "empty";
        ASSERT_EQ(0, remove(file.c_str()));
        ASSERT_EQ(0, mkdir(file.c_str(), 0700));
        EXPECT_EQ(wine_not_found, read_hive_key(file.c_str(), p.path, true, &key)) << "folder";
        ASSERT_EQ(0, rmdir(file.c_str()));
        ASSERT_EQ(0, mkfifo(file.c_str(), 0600));
        int keep_open = open(file.c_str(), O_RDWR | O_NONBLOCK);
        EXPECT_EQ(wine_not_found, read_hive_key(file.c_str(), p.path, true, &key)) << "fifo";
        close(keep_open);
        ASSERT_EQ(0, remove(file.c_str()));
        // A link to a special file, which is not even opened: opening a
        // FIFO wakes a writer waiting for it, as opening some devices
        // acts on them. The kernel tells every open of the FIFO.
        const std::string fifo = dir.path + "/fifo";
        ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
        ASSERT_EQ(0, symlink("fifo", file.c_str()));
        int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_LE(0, watch);
        ASSERT_LE(0, inotify_add_watch(watch, fifo.c_str(), IN_OPEN));
        EXPECT_EQ(wine_not_found, read_hive_key(file.c_str(), p.path, true, &key))
            << "link to a fifo";
        char event[sizeof(struct inotify_event) + 256];
        EXPECT_EQ(-1, read(watch, event, sizeof event)) << "the fifo was opened";
        int probe = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        EXPECT_LT(0, read(watch, event, sizeof event)) << "an open that the watch does not see";
        close(probe);
        close(watch);
        ASSERT_EQ(0, remove(file.c_str()));
        ASSERT_EQ(0, remove(fifo.c_str()));
    }
    // One line of 32 MB: no header, found from its first bytes.
    ASSERT_TRUE(write_file(file, std::string(32u << 20, 'W')));
    long long before = count_bytes_read();
    EXPECT_EQ(wine_not_found, read_hive_key(file.c_str(), vxn, true, &key)) << "one long line";
    if (before >= 0) {
        EXPECT_LT(count_bytes_read() - before, 1 << 20) << "one long line read whole";
    }
    ASSERT_TRUE(write_file(file, HEAD KEY "\"v\"=\"p\"\n"));
    if (geteuid() != 0) {  // root reads whatever the mode says
        ASSERT_EQ(0, chmod(file.c_str(), 0));
        EXPECT_EQ(wine_not_found, read_hive_key(file.c_str(), vxn, true, &key)) << "unreadable";
        ASSERT_EQ(0, chmod(file.c_str(), 0600));
    }
    ASSERT_EQ(wine_ok, read_hive_key(file.c_str(), "", true, &key)) << "root of a good file";
    free_hive_key(&key);
    EXPECT_TRUE(key.text == nullptr && key.count == 0) << "freeing leaves a zeroed key";
    free_hive_key(&key);
}

// Hex data of `n` bytes (0, 1, 2 ...) as Wine wraps it, for value `name`.
std::string wrapped_hex(const char *name, size_t n)
{
    std::string text = std::string("\"") + name + "\"=hex:";
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < n; i++) {
        text += digits[i >> 4 & 15];
        text += digits[i & 15];
        text += i + 1 == n ? "\n" : i % 25 == 24 ? ",\\\n  " : ",";
    }
    return text;
}

std::string wrapped_bytes(size_t n)
{
    std::string bytes;
    for (size_t i = 0; i < n; i++)
        bytes += (char)(i & 0xff);
    return bytes;
}

// The key written again and again until its stretches hold at least
// `total` bytes of lines (the header's aside), each with 64 KiB of other
// values; the last stretch then gives "v" the value "y".
std::string key_written_again(size_t total)
{
    const std::string filler = "\"f\"=\"" + std::string(1000, 'f') + "\"\n";
    std::string stretch = KEY;
    while (stretch.size() < (64u << 10))
        stretch += filler;
    std::string text = HEAD KEY "\"v\"=\"x\"\n";
    size_t lines = text.size() - (sizeof HEAD - 1);
    while (lines + stretch.size() + (sizeof KEY - 1) + 8 < total) {
        text += stretch;
        lines += stretch.size();
    }
    // The last stretch, "v" line included, makes up the rest with a
    // comment line.
    std::string last = KEY "\"v\"=\"y\"\n";
    if (lines + last.size() < total)
        last.insert(sizeof KEY - 1, std::string(total - lines - last.size() - 1, ';') + "\n");
    return text + last;
}

TEST(HiveFile, LinesAndValuesUpToTheCaps)
{
    const size_t cap = hive_line_cap;
    ASSERT_EQ(cap, hive_value_cap);
    ASSERT_EQ(4 * cap, hive_key_cap);
    const std::string value_line = "\"v\"=\"x\"\n";
    const std::string other_key = "[Software\\\\Other] 1\n";
    std::string empty_stretches = HEAD KEY + value_line;
    while (empty_stretches.size() < hive_key_cap * 3 / 4)
        empty_stretches += KEY;
    const struct {
        const char *label;
        std::string file;
        const char *name;
        bool found;
        std::string bytes;
    } cases[] = {
        // A string of cap bytes with its terminator, and one byte more.
        { "string at the cap", HEAD KEY "\"s\"=\"" + std::string(cap - 1, 'a') + "\"\n", "s", true,
          std::string(cap - 1, 'a') + '\0' },
        { "string past the cap", HEAD KEY "\"s\"=\"" + std::string(cap, 'a') + "\"\n", "s", false,
          "" },
        { "later string past the cap",
          HEAD KEY "\"s\"=\"a\"\n\"s\"=\"" + std::string(cap, 'a') + "\"\n", "s", false, "" },
        { "hex data at the cap", HEAD KEY + wrapped_hex("h", cap), "h", true, wrapped_bytes(cap) },
        { "hex data past the cap", HEAD KEY + wrapped_hex("h", cap + 1), "h", false, "" },
        // Long lines that decide nothing are passed over.
        { "long line before the first key",
          HEAD + std::string(3 * cap, '#') + "\n" KEY + value_line, "v", true, B("x\0") },
        { "long value of another key",
          HEAD + other_key + "\"o\"=\"" + std::string(3 * cap, 'o') + "\"\n" KEY + value_line, "v",
          true, B("x\0") },
        { "long '[' line that hex data swallows",
          HEAD + other_key + "\"o\"=hex:01,\\\n[" + std::string(3 * cap, 'k') + "\n" KEY +
              value_line,
          "v", true, B("x\0") },
        { "long key line before the key",
          HEAD "[Software\\\\" + std::string(3 * cap, 'k') + "] 1\n" KEY + value_line, "v", true,
          B("x\0") },
        { "long first key line", HEAD "[" + std::string(3 * cap, 'k') + "\n" KEY + value_line, "v",
          true, B("x\0") },
        { "long first key line after blanks",
          HEAD + std::string(3 * cap, ' ') + "[Software\\\\Other] 1\n" KEY + value_line, "v", true,
          B("x\0") },
        // A key line past the cap is never the wanted key, and ends it.
        { "long key line after the key",
          HEAD KEY + value_line + "[Software\\\\" + std::string(3 * cap, 'k') +
              "] 1\n\"v\"=\"y\"\n",
          "v", true, B("x\0") },
        { "the key's own line past the cap", HEAD + std::string(3 * cap, ' ') + KEY + value_line,
          "v", false, "" },
        // Long lines that would decide more make the file damaged.
        { "long line in the key",
          HEAD KEY + value_line + "\"w\"=\"" + std::string(3 * cap, 'w') + "\"\n", "v", false, "" },
        { "long line going on as hex data",
          HEAD + other_key + "\"o\"=hex:" + std::string(3 * cap, '0') + ",\\\n" KEY + value_line,
          "v", false, "" },
        { "long '[' line that hex data swallows, ending in a backslash",
          HEAD + other_key + "\"o\"=hex:01,\\\n[" + std::string(3 * cap, 'k') + "\\\n" KEY +
              value_line,
          "v", false, "" },
        // The key's stretches add up: as Wine's loader reads them, the
        // later value stands, up to the key's cap, past which the key is
        // damaged. The record of each stretch counts as well.
        { "key written again, its lines 64 KiB below its cap",
          key_written_again(hive_key_cap - (64u << 10)), "v", true, B("y\0") },
        { "key written again, its lines one byte past its cap", key_written_again(hive_key_cap + 1),
          "v", false, "" },
        { "key line alone written again: its lines within the cap, with the records past it",
          empty_stretches, "v", false, "" },
    };
    temp_dir dir;
    const std::string file = dir.path + "/system.reg";
    for (const auto &c : cases) {
        ASSERT_TRUE(write_file(file, c.file));
        for (size_t step : { (size_t)0, (size_t)4093, (size_t)65537 }) {
            SCOPED_TRACE(std::string(c.label) + ", step " + std::to_string(step));
            lookup r = look_up(file, vxn, c.name, step);
            EXPECT_EQ(c.found, r.found);
            EXPECT_TRUE(r.bytes == c.bytes) << r.bytes.size() << " bytes";
        }
    }
}

TEST(HiveFile, KeyWrittenAgainFarOn)
{
    // The key near the start and again after 16 MB of other keys: the
    // later value stands, and the pass reads the file once.
    std::string text = HEAD KEY "\"v\"=\"first\"\n";
    std::string other = "[Software\\\\Other] 1\n\"w\"=\"" + std::string(1000, 'o') + "\"\n";
    while (text.size() < (16u << 20))
        text += other;
    text += KEY "\"v\"=\"later\"\n";
    temp_dir dir;
    const std::string file = dir.path + "/system.reg";
    ASSERT_TRUE(write_file(file, text));
    long long before = count_bytes_read();
    lookup r = look_up(file, vxn, "v", 0);
    long long read = count_bytes_read() - before;
    EXPECT_TRUE(r.bytes == B("later\0"));
    if (before >= 0) {
        EXPECT_LT(read, (long long)text.size() * 5 / 4)
            << "read " << read << " bytes of " << text.size();
    }
}

// Peak memory of this process so far, from /proc/self/status, in KiB; -1
// when it cannot be read.
long read_status_kib(const char *field)
{
    FILE *f = fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    long kib = -1;
    char line[128];
    size_t n = strlen(field);
    while (fgets(line, sizeof line, f))
        if (!strncmp(line, field, n) && line[n] == ':')
            kib = atol(line + n + 1);
    fclose(f);
    return kib;
}

TEST(HiveFile, SparseHugeFilesInLittleMemory)
{
    // Files of holes, as big as a file system makes them at no cost: a
    // user.reg of 4 GiB that holds only its header line, and one whose
    // wanted key holds a line of 1 GiB. Each is read in a child process,
    // whose growth of peak memory must stay under 16 MiB.
    const struct {
        const char *label;
        std::string head, tail;
        off_t hole;
    } cases[] = {
        { "header and 4 GiB of nothing", "WINE REGISTRY Version 2\n", "", (off_t)4 << 30 },
        { "a 1 GiB line in the key", HEAD KEY "\"v\"=\"", "\"\n", (off_t)1 << 30 },
    };
    temp_dir dir;
    const std::string file = dir.path + "/user.reg";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_LE(0, fd);
        ASSERT_EQ((ssize_t)c.head.size(), write(fd, c.head.data(), c.head.size()));
        off_t end = (off_t)c.head.size() + c.hole;
        ASSERT_EQ((ssize_t)c.tail.size(), pwrite(fd, c.tail.data(), c.tail.size(), end));
        ASSERT_EQ(0, ftruncate(fd, end + (off_t)c.tail.size()));
        close(fd);
        int pipe_fds[2];
        ASSERT_EQ(0, pipe(pipe_fds));
        pid_t child = fork();
        ASSERT_NE(-1, child);
        if (child == 0) {
            long start = read_status_kib("VmHWM");
            hive_key key;
            int rc = read_hive_key(file.c_str(), vxn, false, &key);
            long grown = read_status_kib("VmHWM") - start;
            char report[64];
            int n = snprintf(report, sizeof report, "%d %ld", rc, start < 0 ? -1 : grown);
            _exit(write(pipe_fds[1], report, (size_t)n) == n ? 0 : 1);
        }
        close(pipe_fds[1]);
        char report[64] = { 0 };
        ssize_t got = read(pipe_fds[0], report, sizeof report - 1);
        close(pipe_fds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_GT(got, 0) << "the child ended without a report";
        int rc = -1;
        long grown = -1;
        ASSERT_EQ(2, sscanf(report, "%d %ld", &rc, &grown));
        EXPECT_EQ(wine_not_found, rc);
        ASSERT_LE(0, grown) << "no /proc/self/status";
        EXPECT_LT(grown, 16 * 1024) << "peak memory grew by " << grown << " KiB";
        printf("%s: peak memory grew by %ld KiB\n", c.label, grown);
    }
}

TEST(HiveValue, CapacityBelowTheSize)
{
    // Multi-byte characters and surrogate pairs, so that a capacity cuts
    // through a character, and data of every kind.
    const struct {
        const char *line;
        std::string bytes;
    } cases[] = {
        { "\"v\"=\"a\xc3\xa4\xe2\x80\x93\\xd83d\\xde00z\"",
          B("a\xc3\xa4\xe2\x80\x93\xf0\x9f\x98\x80z\0") },
        { "\"v\"=hex(1):e4,00,3d,d8,00,de,41,00,00,00", B("\xc3\xa4\xf0\x9f\x98\x80"
                                                          "A\0") },
        { "\"v\"=hex:01,02,\\\n  03,04,05", B("\x01\x02\x03\x04\x05") },
        { "\"v\"=dword:12345678", B("\x78\x56\x34\x12") },
        { "\"v\"=\"\"", B("\0") },
    };
    temp_dir dir;
    const std::string file = dir.path + "/system.reg";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_TRUE(write_file(file, std::string(HEAD KEY) + c.line + "\n"));
        hive_key key;
        ASSERT_EQ(wine_ok, read_hive_key(file.c_str(), vxn, true, &key));
        for (size_t cap = 0; cap <= c.bytes.size() + 1; cap++) {
            SCOPED_TRACE("capacity " + std::to_string(cap));
            std::string buf(cap + 8, '\x5a');
            unsigned long type = 0;
            size_t len = 0;
            ASSERT_EQ(wine_ok,
                      read_hive_value(&key, "v", &type, (unsigned char *)&buf[0], cap, &len));
            EXPECT_EQ(c.bytes.size(), len) << "the whole size, fitting or not";
            size_t written = cap < len ? cap : len;
            EXPECT_EQ(c.bytes.substr(0, written), buf.substr(0, written));
            EXPECT_EQ(std::string(buf.size() - written, '\x5a'), buf.substr(written))
                << "wrote past what it reported or past the capacity";
        }
        unsigned long type = 0;
        size_t len = 0;
        EXPECT_EQ(wine_ok, read_hive_value(&key, "v", &type, nullptr, 0, &len)) << "size only";
        EXPECT_EQ(c.bytes.size(), len);
        free_hive_key(&key);
    }
}

// A version of the hive for the writer to alternate: with `big`, about a
// megabyte of other keys first. The value is binary data over many lines,
// so that a version cut short still reads as a value, only a shorter one.
std::string hive_version(bool big, const std::string &value)
{
    std::string text = HEAD;
    for (int i = 0; big && i < 20000; i++)
        text += "[Software\\\\Filler\\\\Key" + std::to_string(i) + "] 1\n\"n\"=dword:00000001\n\n";
    text += KEY "\"v\"=hex:";
    for (size_t i = 0; i < value.size(); i++) {
        char byte[8];
        snprintf(byte, sizeof byte, "%02x%s", (unsigned char)value[i],
                 i + 1 == value.size() ? "\n"
                 : i % 25 == 24        ? ",\\\n  "
                                       : ",");
        text += byte;
    }
    return text;
}

// Rewrites `file` in place until killed, as Wine saves a hive that is a
// link: truncated, then written in the small pieces of a stdio buffer,
// with a short pause after some rounds. Counts the rounds in *rounds.
[[noreturn]] void rewrite_forever(const std::string &file, const std::string versions[2],
                                  unsigned *rounds)
{
    for (unsigned round = 0;; round++) {
        const std::string &text = versions[round % 2];
        int fd = open(file.c_str(), O_WRONLY | O_TRUNC);
        if (fd < 0)
            _exit(1);
        for (size_t at = 0; at < text.size(); at += 4096) {
            size_t n = text.size() - at < 4096 ? text.size() - at : 4096;
            if (write(fd, text.data() + at, n) != (ssize_t)n)
                _exit(1);
        }
        close(fd);
        __atomic_store_n(rounds, round + 1, __ATOMIC_RELAXED);
        struct timespec pause = { 0, (long)(round % 5) * 500000 };
        nanosleep(&pause, nullptr);
    }
}

TEST(HiveFile, RewrittenWhileRead)
{
    temp_dir dir;
    const std::string real = dir.path + "/real.reg", file = dir.path + "/system.reg";
    const std::string values[2] = { std::string(6000, '\x11'), std::string(7000, '\x22') };
    const std::string versions[2] = { hive_version(false, values[0]),
                                      hive_version(true, values[1]) };
    ASSERT_TRUE(write_file(real, versions[0]));
    // Wine saves a hive in place when it is a symlink.
    ASSERT_EQ(0, symlink("real.reg", file.c_str()));
    unsigned *rounds = (unsigned *)mmap(nullptr, sizeof *rounds, PROT_READ | PROT_WRITE,
                                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(MAP_FAILED, (void *)rounds);
    *rounds = 0;
    pid_t writer = fork();
    ASSERT_NE(-1, writer);
    if (writer == 0)
        rewrite_forever(real, versions, rounds);
    // Until the writer has gone round often enough, or a minute has gone.
    int found = 0;
    time_t give_up = time(nullptr) + 60;
    for (int i = 0; __atomic_load_n(rounds, __ATOMIC_RELAXED) < 300 && time(nullptr) < give_up;
         i++) {
        SCOPED_TRACE("lookup " + std::to_string(i));
        lookup r = look_up(file, vxn, "v", i % 3 ? 0 : 509);
        if (r.found) {
            found++;
            EXPECT_EQ(3u, r.type);
            EXPECT_TRUE(r.bytes == values[0] || r.bytes == values[1]) << r.bytes.size() << " bytes";
        }
    }
    int status = 0;
    EXPECT_EQ(0, waitpid(writer, &status, WNOHANG)) << "the writer stopped early";
    kill(writer, SIGKILL);
    waitpid(writer, &status, 0);
    EXPECT_GE(__atomic_load_n(rounds, __ATOMIC_RELAXED), 300u) << "the writer was too slow";
    EXPECT_GT(found, 0) << "not one lookup found a version";
    munmap(rounds, sizeof *rounds);
}

// Rewrites `file` in place once with `text`, as Wine saves a hive that is
// a link: truncated, then written in the pieces of a stdio buffer.
bool rewrite_once(const std::string &file, const std::string &text)
{
    int fd = open(file.c_str(), O_WRONLY | O_TRUNC);
    bool written = fd >= 0;
    for (size_t at = 0; written && at < text.size(); at += 4096) {
        size_t n = text.size() - at < 4096 ? text.size() - at : 4096;
        written = write(fd, text.data() + at, n) == (ssize_t)n;
    }
    return fd >= 0 && close(fd) == 0 && written;
}

// A hive rewritten once while it is read: the reader is stopped at its
// first read of the file and the file rewritten whole, so the pass it is in
// sees a mix of the two versions; the next pass reads the new one, which
// must be found. Each round starts from the large version.
TEST(HiveFile, RewrittenOnceWhileReadIsRead)
{
    temp_dir dir;
    const std::string real = dir.path + "/real.reg", file = dir.path + "/system.reg";
    const std::string values[2] = { std::string(6000, '\x11'), std::string(7000, '\x22') };
    const std::string versions[2] = { hive_version(true, values[0]),
                                      hive_version(false, values[1]) };
    ASSERT_EQ(0, symlink("real.reg", file.c_str()));
    int stopped = 0;
    for (int round = 0; round < 10; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(write_file(real, versions[0]));
        int watch = inotify_init1(IN_CLOEXEC);
        ASSERT_LE(0, watch);
        ASSERT_LE(0, inotify_add_watch(watch, real.c_str(), IN_ACCESS));
        pid_t reader = fork();
        ASSERT_NE(-1, reader);
        if (reader == 0) {
            lookup r = look_up(file, vxn, "v", 0);
            _exit(!r.found ? 1 : r.bytes == values[0] || r.bytes == values[1] ? 0 : 2);
        }
        char event[sizeof(struct inotify_event) + 256];
        EXPECT_LT(0, read(watch, event, sizeof event)) << "no read was seen";
        close(watch);
        int status = 0;
        // A reader that is done already was not rewritten under.
        ASSERT_EQ(0, kill(reader, SIGSTOP));
        ASSERT_EQ(reader, waitpid(reader, &status, WUNTRACED));
        if (WIFSTOPPED(status)) {
            stopped++;
            EXPECT_TRUE(rewrite_once(real, versions[1]));
            ASSERT_EQ(0, kill(reader, SIGCONT));
            ASSERT_EQ(reader, waitpid(reader, &status, 0));
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "1: not found, 2: other bytes; status " << status;
    }
    EXPECT_GT(stopped, 0) << "no reader was stopped while it read";
}

}  // namespace
