// Where UTF-8 text that is written in pieces may be cut: the bytes at its
// end that begin a sequence the end cuts short.
#include <gtest/gtest.h>

#include <string>

#include "common/utf8.h"

namespace {

TEST(CutUtf8Tail, CountsOnlyAStartThatMoreBytesCouldFinish)
{
    const struct {
        const char *what;
        std::string text;
        size_t cut;
    } cases[] = {
        { "empty", "", 0 },
        { "ASCII", "Morv", 0 },
        { "whole two-byte letter", "Morv\xc3\xa4", 0 },
        { "lead of two bytes", "Morv\xc3", 1 },
        { "lead of three bytes", "\xe3", 1 },
        { "three-byte kana, one short", "\xe3\x82", 2 },
        { "whole three-byte kana", "\xe3\x82\xb2", 0 },
        { "four-byte castle, one short", "a\xf0\x9f\x8f", 3 },
        { "whole four-byte castle", "\xf0\x9f\x8f\xb0", 0 },
        { "continuation bytes with no lead", "a\x80\x80\x80", 0 },
        { "no lead byte at all", "\xff", 0 },
        { "lead after a broken sequence",
          "\xe3"
          "a\xc3",
          1 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(count_cut_utf8_tail((const unsigned char *)c.text.data(), c.text.size()), c.cut);
    }
}

}  // namespace
