// How the printing function fills a sentence in: each value where its
// placeholder stands, written as its kind says, and the line ended or left
// open. The table's order is checked where it is built: a row out of its
// id's place does not compile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/sentences.h"

namespace {

// A sentence with its values, and the bytes it prints.
struct fill_case {
    const char *what;
    sentence_id id;
    std::vector<sentence_value> values;
    std::string printed;
};

TEST(PrintSentence, EachValueIsWrittenAsItsKindSays)
{
    // Pieces of a command: tool text around words for the shell.
    const sentence_value copy[] = { plain_value("dd if="), shell_word_value("/g/it's"),
                                    plain_value(" of="), shell_word_value("/g/a\\b") };
    const fill_case cases[] = {
        { "outside text, its controls escaped",
          sentence_found_at,
          { outside_value("C:\\Games\x1b[2K\\") },
          "Morvanthel found at C:\\Games\\x1b[2K\\.\n" },
        { "a number",
          sentence_error_opening,
          { number_value(14) },
          "Error 14 while opening the database.\n" },
        { "two words for the shell, quoted, then escaped",
          sentence_command,
          { shell_word_value("/p/it's"), shell_word_value("/b/x\ty") },
          "  WINEPREFIX='/p/it'\\''s' '/b/x\\x09y'\n" },
        { "the tool's own text as it stands, then outside text",
          sentence_backup_kept,
          { plain_value("2026-01-02 03:04"), outside_value("/g/static.db4.backup") },
          "An earlier backup, last written 2026-01-02 03:04, is there and is kept: "
          "/g/static.db4.backup\n" },
        { "pieces one after another",
          sentence_backup_command,
          { pieces_value(copy, 4) },
          "To back it up, run: dd if='/g/it'\\''s' of='/g/a'\\\\'b'\n" },
        { "each placeholder its own value",
          sentence_named_inner_prefix,
          { outside_value("/w"), outside_value("/w/pfx") },
          "WINEPREFIX is /w, which holds no user.reg or system.reg, so it is not a Wine prefix; "
          "did you mean /w/pfx?\n" },
        { "a placeholder past the values as it stands",
          sentence_named_inner_prefix,
          { outside_value("/w") },
          "WINEPREFIX is /w, which holds no user.reg or system.reg, so it is not a Wine prefix; "
          "did you mean %2?\n" },
        { "no values", sentence_done, {}, "All done.\n" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStdout();
        print_sentence(c.id, c.values.data(), c.values.size());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    }
}

TEST(PrintPrompt, LeavesTheLineOpen)
{
    const sentence_value prefix[] = { outside_value("/p\n") };
    testing::internal::CaptureStdout();
    print_prompt(sentence_ask_folder);
    print_prompt(sentence_found_in, prefix, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Is this correct? (y/n) Found in the Wine prefix /p\\x0a");
}

TEST(FindSentence, GivesTheTextAsTheTableHoldsIt)
{
    EXPECT_STREQ(find_sentence(sentence_title), "Morvanthel 1.11 loot hotfix");
    EXPECT_STREQ(find_sentence(sentence_error_closing), "Error %1 while closing the database.");
}

}  // namespace
