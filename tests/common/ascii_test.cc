// The one ASCII fold, a byte and eight bytes at a time, and the count of
// the bytes that match already folded text, which the hive scan asks at
// every key line.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <string>

#include "common/ascii.h"

namespace {

// Every byte value, at every place of the word and beside every other
// kind of byte, folds as fold_ascii folds it alone: capitals only, never
// a byte beyond ASCII whose low seven bits spell one.
TEST(FoldAscii, WordFoldsEachByteAsTheByteFold)
{
    const unsigned char neighbours[] = { 0x00, 'A', 'Z', 'a', '@', '[', 0x7f, 0x80, 0xc1, 0xff };
    for (unsigned value = 0; value < 256; value++) {
        for (unsigned place = 0; place < 8; place++) {
            for (unsigned char other : neighbours) {
                unsigned char bytes[8], want[8];
                memset(bytes, other, sizeof bytes);
                bytes[place] = (unsigned char)value;
                for (unsigned i = 0; i < 8; i++)
                    want[i] = (unsigned char)fold_ascii(bytes[i]);
                uint64_t w, folded;
                memcpy(&w, bytes, 8);
                memcpy(&folded, want, 8);
                ASSERT_EQ(fold_ascii_word(w), folded)
                    << "byte " << value << " at " << place << " beside " << (unsigned)other;
            }
        }
    }
}

TEST(CountFoldedPrefix, StopsAtTheFirstByteThatDiffersOnceFolded)
{
    const std::string lower = "software\\\\wow6432node\\\\microsoft";
    const struct {
        const char *what;
        std::string text;
        size_t count;
    } cases[] = {
        { "the same", "software\\\\wow6432node\\\\microsoft", lower.size() },
        { "capitals", "SOFTWARE\\\\Wow6432Node\\\\Microsoft", lower.size() },
        { "first byte", "xoftware", 0 },
        { "last byte of the first word", "softwarX", 7 },
        { "first byte of the second word", "software|", 8 },
        { "inside the second word", "Software\\\\Classes", 10 },
        { "in the tail after the words", "software\\\\wow6432node\\\\micrXsoft", 27 },
        { "a small letter is no capital", "software\\\\wow6432node\\\\microsofT", lower.size() },
        { "a byte beyond ASCII", "software\\\\wow6432node\xc3\x9c", 21 },
        { "a byte whose low bits are a capital", "sof\xd4ware", 3 },
        { "empty text", "", 0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        size_t n = c.text.size() < lower.size() ? c.text.size() : lower.size();
        EXPECT_EQ(count_folded_prefix(c.text.data(), lower.data(), n), c.count);
    }
}

}  // namespace
