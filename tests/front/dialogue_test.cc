// How an answer line is read.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "front/dialogue.h"

namespace {

// Answers every question that `input` holds, until it has no more.
std::vector<bool> answers(const std::string &input, int questions)
{
    // The size is passed explicitly, so NUL bytes in the input reach the reader too.
    FILE *in = fmemopen((void *)input.data(), input.size(), "rb");
    if (input.empty())
        in = fopen("/dev/null", "rb");
    std::vector<bool> result;
    // One stream serves all the questions, so anything an answer leaves unread would show up in
    // the next one.
    for (int i = 0; i < questions; i++)
        result.push_back(ask_yes_no(in));
    fclose(in);
    return result;
}

TEST(AskYesNo, FirstNonBlankCharacterDecides)
{
    const struct {
        const char *input;
        bool yes;
    } cases[] = {
        { "y\n", true },    { "Y\n", true },    { "yes\n", true },         { "Yes please\n", true },
        { "   y\n", true }, { "\t y\n", true }, { "\n\n   \n y\n", true }, { "y", true },
        { "n\n", false },   { "no\n", false },  { "j\n", false },          { "x\n", false },
        { "1\n", false },   { "-y\n", false },  { "\xff y\n", false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(answers(c.input, 1), std::vector<bool>{ c.yes });
    }
}

TEST(AskYesNo, RestOfTheLineIsNeverTheNextAnswer)
{
    EXPECT_EQ(answers("ny\ny\n", 2), (std::vector<bool>{ false, true }));
    EXPECT_EQ(answers("yn\nn\n", 2), (std::vector<bool>{ true, false }));
    // Over three million further y's come before the line end; if even one were left unread, it
    // would turn the second answer into a yes.
    EXPECT_EQ(answers("y" + std::string(3 << 20, 'y') + "\nn\n", 2),
              (std::vector<bool>{ true, false }));
}

TEST(AskYesNo, NulByteIsAnAnswerNotWhiteSpace)
{
    // Length 4 keeps the bytes after the NUL, which a plain C string would lose.
    EXPECT_EQ(answers(std::string("\0\ny\n", 4), 2), (std::vector<bool>{ false, true }));
}

TEST(AskYesNo, EndOfInputCountsAsNo)
{
    for (const char *input : { "", "   ", "\n\n", "y\n" }) {
        SCOPED_TRACE(input);
        // For "y\n" the first question uses up the only line, so the second is the one that meets
        // the end.
        std::vector<bool> got = answers(input, 2);
        EXPECT_FALSE(got[1]);
    }
}

}  // namespace
