// Tests of the registry text decoding on strings in memory: lines, the
// caller's text, key lines against a wanted path, value names, hex data
// going on, what a line makes of the next, and value data of every kind.
#include "wine/registry/reg_text.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "support/reg_value_cases.h"
#include "support/registry_file.h"

namespace {

// The caller's text as code units.
std::vector<unsigned short> units_of(const char *text, bool path)
{
    // The count is handed back through n and the buffer is released with free below, so the units
    // are copied into the vector first. EXPECT is used because gtest's ASSERT macros need a
    // function returning void.
    size_t n = 0;
    unsigned short *u = decode_caller_text(text, path, &n);
    EXPECT_NE(nullptr, u);
    std::vector<unsigned short> v(u, u + n);
    free(u);
    return v;
}

TEST(RegLine, SplitsLinesAndBlanks)
{
    // The text is a std::string so that its size travels with it and a NUL may stand inside a
    // line. In the third row p skips four blanks to the x at 4, the blank before the CR stays in
    // the line, so end is 8, and next is 10. Of two CRs before the newline only the last is
    // dropped: "x\r\r\n" ends at 2.
    const struct {
        std::string text;
        size_t p, end, next;  // offsets from the line's start
    } cases[] = {
        { "abc\nnext", 0, 3, 4 }, { "abc", 0, 3, 3 },     { "  \t\vx y \r\nz", 4, 8, 10 },
        { "\r\n", 1, 0, 2 },  // a blank line: p may pass end
        { "\n", 0, 0, 1 },        { "x\r\r\n", 0, 2, 4 }, { B("a\0b\n"), 0, 3, 4 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        reg_line l;
        const char *p = c.text.data();
        ASSERT_TRUE(read_reg_line(p, p + c.text.size(), &l));
        // Skipping blanks moves only p; start stays on the line's first byte.
        EXPECT_EQ(p, l.start);
        EXPECT_EQ(c.end, (size_t)(l.end - p));
        EXPECT_EQ(c.next, (size_t)(l.next - p));
        // A row whose p lies past its end only picks the else branch: there p must equal end, so
        // that end - p is never negative.
        if (c.p <= c.end)
            EXPECT_EQ(c.p, (size_t)(l.p - p));
        else
            EXPECT_EQ(l.end, l.p) << "only blanks: nothing in the line";
    }
    reg_line l;
    // An empty range is refused, unlike "\n", which is a line of length zero. This lets a loop
    // over the lines stop at the end of the text.
    const char empty[] = "";
    EXPECT_FALSE(read_reg_line(empty, empty, &l));
}

TEST(CallerText, UnitsAndSeparators)
{
    typedef std::vector<unsigned short> units;
    // With path set, separators at both ends vanish and doubled ones become one; without it every
    // backslash is kept. Bad UTF-8 gives one 0xfffd for each byte, so a cut-off "\xe2\x80" yields
    // two. The literal "a\xff" "b" is split because the compiler would otherwise read the b as
    // another hex digit.
    const struct {
        const char *text;
        bool path;
        units want;
    } cases[] = {
        { "Ab", false, { 'A', 'b' } },
        { "\\a\\\\b\\", true, { 'a', '\\', 'b' } },
        { "\\a\\\\b\\", false, { '\\', 'a', '\\', '\\', 'b', '\\' } },
        { "\\\\", true, {} },
        { "", true, {} },
        { "\xc3\xa4\xe2\x80\x93", false, { 0xe4, 0x2013 } },
        { "\xf0\x9f\x98\x80", false, { 0xd83d, 0xde00 } },
        { "a\xff"
          "b",
          false,
          { 'a', 0xfffd, 'b' } },
        { "\xe2\x80", false, { 0xfffd, 0xfffd } },
        { "\xc0\xaf", false, { 0xfffd, 0xfffd } },              // overlong
        { "\xed\xa0\x80", false, { 0xfffd, 0xfffd, 0xfffd } },  // a surrogate in UTF-8
        { "\\x41", false, { '\\', 'x', '4', '1' } },            // the caller's text has no escapes
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.want, units_of(c.text, c.path));
    }
    // The compare ignores case but needs equal lengths: a name one letter shorter or longer must
    // fail, or a prefix would pass for the whole name.
    units v = units_of("SoftWare", false);
    EXPECT_TRUE(match_units(v.data(), v.size(), "software"));
    EXPECT_FALSE(match_units(v.data(), v.size(), "softwar"));
    EXPECT_FALSE(match_units(v.data(), v.size(), "softwarex"));
}

TEST(KeyLine, AgainstTheWantedPath)
{
    // match and well_formed are separate answers. "[Software\\\\VXN 1" has no closing bracket, yet
    // it is key_other, since "VXN 1" already differs from "VXN". With "\\\\Sub 1" the wanted path
    // has matched by then, so the missing bracket makes it key_malformed. An escaped \x5c counts
    // as a separator, and an empty wanted path is the root, with every named key below it.
    const struct {
        const char *line;  // from its '['
        const char *want;
        int match;
        bool well_formed;
    } cases[] = {
        { "[Software\\\\VXN] 1", "Software\\VXN", key_exact, true },
        { "[software\\\\vxn]", "SOFTWARE\\VXN", key_exact, true },
        { "[Software\\\\VXN\\\\Sub] 1", "Software\\VXN", key_below, true },
        { "[Software\\\\VXN\\\\] 1", "Software\\VXN", key_exact, true },
        { "[Software\\\\\\\\VXN] 1", "Software\\VXN", key_exact, true },
        { "[\\\\Software\\\\VXN] 1", "Software\\VXN", key_exact, true },
        { "[Software\\\\VXNext] 1", "Software\\VXN", key_other, true },
        { "[Software\\\\VX] 1", "Software\\VXN", key_other, true },
        { "[Software] 1", "Software\\VXN", key_other, true },
        { "[Software\\\\\\x56XN] 1", "Software\\VXN", key_exact, true },
        { "[Software\\x5cVXN] 1", "Software\\VXN", key_exact, true },
        { "[Software\\\\\\[Beta\\]] 1", "Software\\[Beta]", key_exact, true },
        { "[Software\\\\\\xe4] 1", "Software\\\xc3\xa4", key_exact, true },
        { "[Software\\\\\xc3\xa4] 1", "Software\\\xc3\x84", key_other, true },  // ASCII case only
        { "[Software\\\\VXN 1", "Software\\VXN", key_other, false },  // the rest is not read
        { "[Software\\\\VXN\\\\Sub 1", "Software\\VXN", key_malformed, false },
        { "[Software\\\\VXN\\\\ 1", "Software\\VXN", key_malformed, false },
        { "[Other\\\\VXN 1", "Software\\VXN", key_other, false },
        { "[Software\\\\VXN\\", "Software\\VXN", key_malformed, false },
        { "[] 1", "", key_exact, true },
        { "[Software] 1", "", key_below, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.line) + " / " + c.want);
        std::vector<unsigned short> want = units_of(c.want, true);
        const char *end = c.line + strlen(c.line);
        EXPECT_EQ(c.match, match_key_line(c.line, end, want.data(), want.size()));
        EXPECT_EQ(c.well_formed, check_key_line(c.line, end));
        // The quick look may only ever reject keys that are other keys.
        char *spell = nullptr;
        size_t len = 0;
        ASSERT_EQ(wine_ok, spell_key_path(want.data(), want.size(), &spell, &len));
        // No spelling is made for a wanted path with units beyond ASCII, so those rows go through
        // the full compare alone.
        if (spell) {
            int quick = quick_match_key_line(c.line, end, spell, len);
            EXPECT_TRUE(quick == key_undecided || (quick == key_other && c.match == key_other))
                << quick;
        }
        free(spell);
    }
}

TEST(KeyLine, QuickLookRejectsEarly)
{
    // The spelling is lower case and has two backslashes per separator, as key lines write them,
    // so that the quick look can compare bytes without decoding.
    std::vector<unsigned short> want = units_of("Software\\Wow6432Node\\VXN", true);
    char *spell = nullptr;
    size_t len = 0;
    ASSERT_EQ(wine_ok, spell_key_path(want.data(), want.size(), &spell, &len));
    ASSERT_NE(nullptr, spell);
    EXPECT_EQ("software\\\\wow6432node\\\\vxn", std::string(spell, len));
    // The quick look never confirms a match: the exact key and a key below it both come back
    // undecided. "VXNext" is rejected because the name goes on after the wanted path's last
    // letter.
    const struct {
        const char *line;
        int quick;
    } cases[] = {
        { "[Software\\\\Classes\\\\x] 1", key_other },
        { "[System] 1", key_other },
        { "[SOFTWARE\\\\WOW6432NODE\\\\VXN] 1", key_undecided },
        { "[Software\\\\Wow6432Node\\\\VXN\\\\Sub] 1", key_undecided },
        { "[Software\\\\Wow6432Node\\\\VXNext] 1", key_other },
        { "[Software\\x5cWow6432Node\\\\VXN] 1",
          key_undecided },                      // an escape: the full compare decides
        { "[Software\\\\Wow", key_undecided },  // the line goes on past the buffer
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(c.quick, quick_match_key_line(c.line, c.line + strlen(c.line), spell, len));
    }
    free(spell);
    // The status is wine_ok although no spelling comes back, so a caller has to test the pointer
    // as well. The earlier spelling is freed before spell is reused.
    std::vector<unsigned short> wide = units_of("Software\\\xc3\xa4", true);
    ASSERT_EQ(wine_ok, spell_key_path(wide.data(), wide.size(), &spell, &len));
    EXPECT_EQ(nullptr, spell) << "no byte spelling for units beyond ASCII";
}

// The first line of `text`; an empty text is an empty line.
reg_line line_of(const std::string &text)
{
    // All four pointers are preset because read_reg_line refuses an empty text and its result is
    // ignored here. The line points into text, so the caller's string must outlive it.
    const char *p = text.data();
    reg_line l = { p, p, p, p };
    read_reg_line(p, p + text.size(), &l);
    return l;
}

// Runs find_value_data on `text` as one line; a null name stands for any.
const char *data_of(const std::string &text, const char *name)
{
    reg_line l = line_of(text);
    // An empty vector's data() may be null, which would ask for any name. The default value, whose
    // name is empty, therefore needs a real pointer with length 0.
    static const unsigned short no_units[1] = { 0 };
    std::vector<unsigned short> want;
    if (name)
        want = units_of(name, false);
    return find_value_data(&l,
                           !name          ? nullptr
                           : want.empty() ? no_units
                                          : want.data(),
                           want.size());
}

TEST(ValueName, FindsTheData)
{
    // Offsets count from the start of the text. In the row with escapes the name takes bytes 0 to
    // 9, '=' is at 10 and the data at 11. Both @ and "" stand for the empty name.
    const struct {
        const char *line;
        const char *name;  // null: any name
        int data_at;       // -1: none
    } cases[] = {
        { "\"v\"=\"x\"", "v", 4 },
        { "\"V\" = \"x\"", "v", 6 },
        { "  \"v\"\t=\t\"x\"", "v", 8 },
        { "\"v\"=\"x\"", "w", -1 },
        { "\"v\"=\"x\"", "vv", -1 },
        { "\"vv\"=\"x\"", "v", -1 },
        { "\"v\"=\"x\"", nullptr, 4 },
        { "@=\"x\"", "", 2 },
        { "\"\"=\"x\"", "", 3 },
        { "@=\"x\"", "v", -1 },
        { "\"a\\\"b\\x41\"=1", "a\"bA", 11 },
        { "\"v\"", "v", -1 },
        { "\"v\" x=1", "v", -1 },
        { "\"v=1", "v", -1 },
        { "v=1", "v", -1 },
        { "", nullptr, -1 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        // The result points into this string, so it is kept in a local until the offset is taken.
        std::string text = c.line;
        const char *at = data_of(text, c.name);
        if (c.data_at < 0)
            EXPECT_EQ(nullptr, at);
        else
            EXPECT_EQ(c.data_at, at ? at - text.data() : -1);
    }
}

TEST(HexData, GoesOnToTheNextLine)
{
    // A trailing backslash is not enough: the line must also be sound hex data, so "zz", a quoted
    // string, a dword or a comment ends it. "  03,04,\\" goes on only when inside is set, and a
    // key line never does.
    const struct {
        const char *line;
        bool inside;  // already continuing hex data
        bool goes_on;
    } cases[] = {
        { "\"v\"=hex:01,02,\\", false, true },
        { "\"v\"=hex(7):01,\\", false, true },
        { "\"v\"=hex:\\", false, true },
        { "\"v\"=hex:01,02", false, false },
        { "\"v\"=hex:01,02 \\", false, true },
        { "\"v\"=hex:01,zz,\\", false, false },
        { "\"v\"=\"a\\\\", false, false },
        { "\"v\"=dword:1 \\", false, false },
        { "  03,04,\\", true, true },
        { "  03,04,\\", false, false },
        { "  03,04", true, false },
        { "[Software] 1 \\", true, false },
        { ";; C:\\", false, false },
        { "\"v\"=hex:01,\\\r", false, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        std::string text = c.line;
        reg_line l = line_of(text);
        EXPECT_EQ(c.goes_on, continues_hex(&l, c.inside));
    }
}

TEST(LineState, WhatALineMakesOfTheNext)
{
    const struct {
        const char *line;
        line_state st, next;
    } cases[] = {
        // Hex data goes on, and stops going on, below a well-formed key.
        { "\"v\"=hex:01,02,\\", line_values, line_more_hex },
        { "  03,04,\\", line_more_hex, line_more_hex },
        { "  03,04", line_more_hex, line_values },
        { "", line_more_hex, line_values },
        { "\"v\"=\"x\"", line_values, line_values },
        { ";; C:\\", line_values, line_values },
        // Outside a key, and below a malformed one, no value is read.
        { "\"v\"=hex:01,\\", line_no_values, line_no_values },
        // A key line starts a key, unless hex data goes on into it.
        { "[Software] 1", line_values, line_values },
        { "  [Software] 1", line_no_values, line_values },
        { "[Software 1", line_values, line_no_values },
        { "[Software\\] 1", line_values, line_no_values },
        { "[Software] 1\r", line_no_values, line_values },
        { "[Software] 1 \\", line_more_hex, line_values },
        { "[Software 1", line_more_hex, line_values },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.line) + " from " + std::to_string(c.st));
        std::string text = std::string(c.line) + "\n";
        reg_line l = line_of(text);
        EXPECT_EQ(c.next, follow_line(c.st, &l));
    }
}

// The shared table of value cases (support/reg_value_cases.h), which the
// hive reader also reads from whole files.
TEST(ValueData, DecodesEveryKind)
{
    // Each value is decoded twice: once into a sink without a buffer to learn the length, then
    // into one of exactly that size.
    for (const reg_value_case &c : reg_value_cases) {
        SCOPED_TRACE(c.data);
        std::string text = c.data;
        reg_line l = line_of(text);
        reg_sink count = make_reg_sink(nullptr, 0);
        // The marker shows up in the compare if decode_value leaves the type unset; it is put back
        // before the second pass for the same reason.
        unsigned long type = 0xdead;
        wine_status rc = decode_value(text.data(), l, text.data() + text.size(), &count, &type);
        EXPECT_EQ(c.type == value_malformed ? wine_not_found : wine_ok, rc);
        // Rows with a negative type carry no value to compare, so only their status is checked.
        if (c.type < 0)
            continue;
        EXPECT_EQ((unsigned long)c.type, type);
        EXPECT_EQ(c.bytes.size(), count.len);
        // Four guard bytes follow the space the sink is told about. For a six-byte value, bytes 6
        // to 9 must still be 0x5a afterwards, which catches a write past the capacity.
        std::string out(c.bytes.size() + 4, '\x5a');
        reg_sink s = make_reg_sink((unsigned char *)&out[0], c.bytes.size());
        type = 0xdead;
        EXPECT_EQ(wine_ok, decode_value(text.data(), l, text.data() + text.size(), &s, &type));
        EXPECT_EQ((unsigned long)c.type, type);
        EXPECT_EQ(c.bytes, out.substr(0, c.bytes.size()));
        EXPECT_EQ("\x5a\x5a\x5a\x5a", out.substr(c.bytes.size()));
    }
}

}  // namespace
