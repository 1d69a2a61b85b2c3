// Words for the shell: what the quoting gives back must be read by a real
// shell as the text that went in, and the program's own path must name the
// running test program.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "common/shell_word.h"

namespace {

// What /bin/sh makes of `word` as the argument of printf %s.
std::string shell_reads(const std::string &word)
{
    std::string command = "printf %s " + word;
    FILE *pipe = popen(command.c_str(), "r");
    std::string out;
    for (int c; (c = getc(pipe)) != EOF;)
        out += (char)c;
    pclose(pipe);
    return out;
}

TEST(QuoteShellWord, TheShellReadsBackWhatWentIn)
{
    const char *const texts[] = {
        "/home/you/.wine",
        "",
        "/home/a b/My Games",
        "it's",
        "''",
        "$HOME `id` $(id) \\ \" * ? ~ ; & | < > # !",
        "line\nbreak\ttab",
        "/run/media/deck/SD card/steamapps/compatdata/1234/pfx",
    };
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        char *word = nullptr;
        ASSERT_EQ(quote_shell_word(text, &word), shell_word_ok);
        EXPECT_EQ(word[0], '\'');
        EXPECT_EQ(shell_reads(word), text);
        free(word);
    }
}

TEST(ReadOwnProgram, NamesTheRunningFile)
{
    char *path = nullptr;
    ASSERT_EQ(read_own_program(&path), shell_word_ok);
    ASSERT_EQ(path[0], '/');
    struct stat mine, named;
    ASSERT_EQ(stat("/proc/self/exe", &mine), 0);
    ASSERT_EQ(stat(path, &named), 0);
    EXPECT_EQ(mine.st_ino, named.st_ino);
    EXPECT_EQ(mine.st_dev, named.st_dev);
    free(path);
}

}  // namespace
