// Words for the shell: what the quoting gives back must be read by each
// real shell a player may paste into (dash, bash, zsh, fish) as the text
// that went in, running nothing, and the program's own path must name the
// running test program.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "common/shell_word.h"
#include "support/process.h"
#include "support/temp_dir.h"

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

// The shells a pasted line meets: Debian's /bin/sh, the usual login
// shells, and fish, which reads \' and \\ inside single quotes.
class QuotedInEachShell : public testing::TestWithParam<const char *> {};

TEST_P(QuotedInEachShell, ReadsBackWhatWentInAndRunsNothing)
{
    const std::string shell = GetParam();
    if (!find_on_path(shell))
        GTEST_SKIP() << shell << " is not installed (scripts/test.sh installs it as root)";
    const char *const texts[] = {
        "it's",
        "\\",
        "\\'",
        "x\\'; touch PWNED #",
        "x\\\\'; touch PWNED #",
        "end\\",
        "'\\''",
        "a  b\tc",
        "$HOME ${HOME} $(touch PWNED) `touch PWNED` \" * ? ~ ; & | < > # ! %s {a,b} (x)",
        "=touch ^x",
        "/run/media/deck/SD Card's/M\xc3\xa4",
    };
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        char *word = nullptr;
        ASSERT_EQ(quote_shell_word(text, &word), shell_word_ok);
        temp_dir here;
        program_start start;
        start.argv = { shell, "-c", "cd " + here.path + " && printf %s " + std::string(word) };
        run_result read = run_program(start, "", 20);
        EXPECT_EQ(read.status, 0) << read.err;
        EXPECT_EQ(read.out, text);
        EXPECT_EQ(listing(here.path), std::vector<std::string>{});
        free(word);
    }
}

INSTANTIATE_TEST_SUITE_P(Shells, QuotedInEachShell, testing::Values("dash", "bash", "zsh", "fish"));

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
