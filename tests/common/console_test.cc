// How outside text reaches the terminal: controls, bidirectional controls
// included, and bytes that are not UTF-8 escaped, every other character as
// it is.
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <string>

#include "common/console.h"

namespace {

// What print_escaped writes for `text`.
std::string escaped(const std::string &text)
{
    // Empties the stdio buffer while descriptor 1 still leads to the real output, or text printed
    // earlier would land in the capture.
    fflush(stdout);
    FILE *capture = tmpfile();
    int saved = dup(1);
    // Swaps the descriptor beneath stdout, so the stream itself stays as it is; `saved` keeps the
    // old target open for the way back.
    dup2(fileno(capture), 1);
    print_escaped(text.c_str());
    // Must come before descriptor 1 is put back, or bytes still buffered would miss the capture.
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::string out;
    // Both descriptors share one file offset, which the writes left at the end.
    rewind(capture);
    for (int c; (c = getc(capture)) != EOF;)
        out += (char)c;
    fclose(capture);
    return out;
}

// Escapes go byte by byte, as \x and two small hex digits: e2 82 before an "a" gives \xe2\x82a,
// with the "a" kept.
TEST(PrintEscaped, ControlsAndBrokenUtf8AreEscapedOtherTextIsNot)
{
    // The overlong forms would decode to controls: c0 9b to 0x1b, e0 82 9b to 0x9b. Literals are
    // split where the next character is a hex digit, which the \x escape would otherwise swallow.
    const struct {
        const char *what;
        std::string text, shown;
    } cases[] = {
        { "plain path", "C:\\Games\\Morvanthel\\", "C:\\Games\\Morvanthel\\" },
        { "C0 controls and DEL", "a\x01\x1b[2K\r\n\t\x1f\x7f~",
          "a\\x01\\x1b[2K\\x0d\\x0a\\x09\\x1f\\x7f~" },
        { "C1 controls U+0080 and U+009F", "\xc2\x80-\xc2\x9f", "\\xc2\\x80-\\xc2\\x9f" },
        { "printable just past them", "\xc2\xa0\xc3\xa4\xd0\xb6\xe2\x82\xac\xf0\x9f\x98\x80",
          "\xc2\xa0\xc3\xa4\xd0\xb6\xe2\x82\xac\xf0\x9f\x98\x80" },
        { "a lone C1 byte, as latin-1 holds it",
          "a\x9b"
          "2K",
          "a\\x9b2K" },
        { "overlong forms", "\xc0\x9b\xe0\x82\x9b", "\\xc0\\x9b\\xe0\\x82\\x9b" },
        { "a surrogate, and past U+10FFFF", "\xed\xa0\x80\xf4\x90\x80\x80",
          "\\xed\\xa0\\x80\\xf4\\x90\\x80\\x80" },
        { "a sequence cut short",
          "\xe2\x82"
          "a\xf0\x9f",
          "\\xe2\\x82a\\xf0\\x9f" },
        // Each would show the rest of the line reordered on a terminal that
        // does bidi.
        { "right-to-left override", "C:\\Games\\\u202elehtnavroM",
          "C:\\Games\\\\xe2\\x80\\xaelehtnavroM" },
        { "embeddings, overrides and their end", "\u202a\u202b\u202c\u202d",
          "\\xe2\\x80\\xaa\\xe2\\x80\\xab\\xe2\\x80\\xac\\xe2\\x80\\xad" },
        { "isolates", "\u2066\u2067\u2068\u2069",
          "\\xe2\\x81\\xa6\\xe2\\x81\\xa7\\xe2\\x81\\xa8\\xe2\\x81\\xa9" },
        { "the marks", "\u200e\u200f\u061c", "\\xe2\\x80\\x8e\\xe2\\x80\\x8f\\xd8\\x9c" },
        { "their neighbours show as they are", "\u061b\u061d\u200d\u2010\u202f\u2065\u206a",
          "\u061b\u061d\u200d\u2010\u202f\u2065\u206a" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(escaped(c.text), c.shown);
    }
}

}  // namespace
