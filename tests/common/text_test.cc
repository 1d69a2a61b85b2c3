// The growing text: pieces of any length come back whole and in order,
// with the zero byte after them, across many growths, and a cut or a
// reserve keeps what is there.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "common/text.h"

namespace {

TEST(GrowingText, PiecesOfAnyLengthComeBackInOrder)
{
    // Longer than the first room, and than any suffix a caller adds, so
    // that growth happens inside one append and across many.
    const std::string long_piece(1000, 'x');
    growing_text t = {};
    std::string expected;
    for (int round = 0; round < 50; round++) {
        ASSERT_EQ(append_text(&t, "-journal"), text_ok);
        ASSERT_EQ(append_char(&t, '/'), text_ok);
        ASSERT_EQ(append_text_n(&t, long_piece.c_str(), (size_t)round * 20), text_ok);
        expected += "-journal/" + long_piece.substr(0, (size_t)round * 20);
        ASSERT_EQ(t.length, expected.size());
        ASSERT_EQ(std::string(t.data), expected);
    }
    free_text(&t);
    EXPECT_EQ(t.data, nullptr);
    EXPECT_EQ(t.length, 0u);
}

TEST(GrowingText, AppendNTakesOnlyItsBytes)
{
    growing_text t = {};
    ASSERT_EQ(append_text_n(&t, "abcdef", 3), text_ok);
    ASSERT_EQ(append_text_n(&t, "", 0), text_ok);
    EXPECT_STREQ(t.data, "abc");
    EXPECT_EQ(t.length, 3u);
    free_text(&t);
}

TEST(GrowingText, CutAndReserveKeepWhatIsThere)
{
    growing_text t = {};
    ASSERT_EQ(append_text(&t, "/home/you/.wine"), text_ok);
    cut_text(&t, 9);
    EXPECT_STREQ(t.data, "/home/you");
    cut_text(&t, 100);  // past the end: nothing changes
    EXPECT_STREQ(t.data, "/home/you");
    ASSERT_EQ(reserve_text(&t, 5000), text_ok);
    EXPECT_GE(t.capacity, 5001u);
    EXPECT_STREQ(t.data, "/home/you");
    char *taken = take_text(&t);
    EXPECT_STREQ(taken, "/home/you");
    EXPECT_EQ(t.data, nullptr);
    free(taken);
}

TEST(GrowingText, NothingAppendedTakesAsEmpty)
{
    growing_text t = {};
    char *taken = take_text(&t);
    ASSERT_NE(taken, nullptr);
    EXPECT_STREQ(taken, "");
    free(taken);
}

TEST(GrowingText, NoRoomPastTheAddressSpaceLeavesTheText)
{
    growing_text t = {};
    ASSERT_EQ(append_text(&t, "kept"), text_ok);
    EXPECT_EQ(reserve_text(&t, SIZE_MAX), text_no_memory);
    // Through a volatile, so that the compiler does not take the call for a
    // copy of SIZE_MAX bytes that it would warn of.
    volatile size_t huge = SIZE_MAX;
    EXPECT_EQ(append_text_n(&t, "x", huge), text_no_memory);
    EXPECT_STREQ(t.data, "kept");
    EXPECT_EQ(t.length, 4u);
    free_text(&t);
}

TEST(JoinTexts, JoinsAndCopies)
{
    const struct {
        const char *first, *second, *joined;
    } cases[] = {
        { "C:\\Games\\", "export\\db\\static.db4", "C:\\Games\\export\\db\\static.db4" },
        { "", "", "" },
        { "a", "", "a" },
        { "", "b", "b" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.joined);
        char *joined = join_texts(c.first, c.second);
        ASSERT_NE(joined, nullptr);
        EXPECT_STREQ(joined, c.joined);
        free(joined);
    }
    char *path = join_around("/home/you", '/', ".wine");
    ASSERT_NE(path, nullptr);
    EXPECT_STREQ(path, "/home/you/.wine");
    free(path);
    char *copy = copy_text("/home/you/.wine");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "/home/you/.wine");
    free(copy);
}

}  // namespace
