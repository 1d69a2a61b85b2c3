// Shell quoting, on every host: the sentences' printer quotes the words a
// player pastes, though only a POSIX host has sentences with such words.
#include "common/shell_word.h"

#include <string.h>

#include "common/text.h"

namespace {

// What stands for a ' or a \ inside a single-quoted word: close, the
// character escaped, open again. fish reads \' and \\ as escapes even
// inside single quotes, so a backslash left there could end the quoting
// early, while one escaped outside them is one backslash in fish and in
// every POSIX shell.
const struct {
    char c;
    const char *inside;
} quoted_inside[] = {
    { '\'', "'\\''" },
    { '\\', "'\\\\'" },
};

// Returns what stands for `c` inside the quotes, null when it stands for
// itself.
const char *find_quoted_inside(char c)
{
    for (const auto &q : quoted_inside)
        if (q.c == c)
            return q.inside;
    return nullptr;
}

}  // namespace

shell_word_status quote_shell_word(const char *text, char **word)
{
    // Room for the quotes around a text with no character to escape: one
    // allocation for nearly every path, and each run of plain characters
    // appended at once.
    growing_text out = {};
    bool ok = reserve_text(&out, strlen(text) + 2) == text_ok && append_char(&out, '\'') == text_ok;
    for (const char *p = text; ok && *p;) {
        size_t plain = strcspn(p, "'\\");
        ok = append_text_n(&out, p, plain) == text_ok;
        p += plain;
        if (ok && *p)
            ok = append_text(&out, find_quoted_inside(*p++)) == text_ok;
    }
    if (!ok || append_char(&out, '\'') != text_ok) {
        free_text(&out);
        return shell_word_no_memory;
    }
    *word = take_text(&out);
    return shell_word_ok;
}
