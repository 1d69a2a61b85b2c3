// Hostile answers on standard input: binary and NUL bytes, lines of several
// megabytes, and the end of input at each question. Only a line that
// starts with y or Y (after white space) is a yes, and nothing else reaches
// the database.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/dialogue_text.h"
#include "support/loot_db.h"
#include "support/tool_run.h"

namespace {

using names = std::vector<std::string>;

// Entries pair by position with fixed below: the second and third both become loot_raeuber_gross,
// while loot_goblin must come through unchanged.
const names broken = { "loot_goblin", "LOOT_RAEUBER_GROSS", "loot_raeuber_grosz" };
const names fixed = { "loot_goblin", "loot_raeuber_gross", "loot_raeuber_gross" };

const dialogue_text say = make_dialogue_text("\n");
// A completed run's transcript goes on to the pause line, so done includes it.
const std::string refuse_folder = say.refuse_folder, refuse_backup = say.refuse_backup,
                  done = say.done + posix_pause_line;

// The size check comes first because the subtraction would wrap around for a text shorter than the
// ending.
bool ends_with(const std::string &text, const std::string &end)
{
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(HostileAnswers, OnlyAYesLineGoesOn)
{
    const std::string mb8(8u << 20, 'x'), blanks(8u << 20, ' '), lines(8u << 20, '\n');
    const struct {
        const char *what;
        // Inputs with NUL bytes pass an explicit length, since a plain literal would stop at its
        // first NUL. Input that ends without a newline still counts as an answer: "y" plus 8 MB
        // passes the first question and is refused at the second.
        std::string input;
        std::string ending;  // how the transcript ends
    } cases[] = {
        { "NUL before the answer", std::string("\0y\ny\n\n", 6), refuse_folder },
        { "NUL bytes after each yes", std::string("y\0\0\ny\0\n\0", 9), done },
        { "NUL answering the second question", std::string("y\n\0\n", 4), refuse_backup },
        { "bytes above 127", "\xff\xfey\ny\n\n", refuse_folder },
        { "a yes in UTF-8 full width", "\xef\xbd\x99\ny\n\n", refuse_folder },
        { "control characters", "\x1b[Ay\ny\n\n", refuse_folder },
        { "carriage returns", "y\r\ny\r\n\r\n", done },
        { "yes lines of 8 MB", "y" + mb8 + "\ny" + mb8 + "\n\n", done },
        { "no line of 8 MB", "n" + mb8 + "\ny\ny\n", refuse_folder },
        { "8 MB of blanks before each yes", blanks + "y\n" + blanks + "y\n\n", done },
        { "8 MB of empty lines before a no", "y\n" + lines + "n\n", refuse_backup },
        { "input ends inside the first answer line", "y" + mb8, refuse_backup },
        { "input ends inside the second answer line", "y\ny" + mb8, done },
        { "input ends in blanks at the second question", "y\n" + blanks, refuse_backup },
        { "input ends in blanks at the first question", blanks, refuse_folder },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own install and database, so a rename in one cannot reach the next.
        game_install game;
        create_loot_db(game.db, broken);
        tool_run r = game.run(c.input);
        // The expected ending also decides the exit status and the rows expected below.
        bool yes = c.ending == done;
        EXPECT_EQ(r.status, yes ? 0 : 255);
        // The folder refusal may stand anywhere in the output; the other endings must be its last
        // bytes.
        if (c.ending == refuse_folder)
            EXPECT_NE(r.out.find(refuse_folder), std::string::npos) << r.out.substr(0, 400);
        else
            EXPECT_TRUE(ends_with(r.out, c.ending)) << r.out.substr(0, 400);
        // An echoed 8 MB answer would far exceed this bound.
        EXPECT_LT(r.out.size(), 4000u) << "answers are never echoed";
        EXPECT_EQ(read_loot_names(game.db), yes ? fixed : broken);
    }
}

}  // namespace
