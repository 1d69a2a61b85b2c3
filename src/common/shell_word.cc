// Shell quoting and the program's own path on a POSIX host.
#include "common/shell_word.h"

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The link that names the running program's file.
const char own_link[] = "/proc/self/exe";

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

shell_word_status read_own_program(char **path)
{
    // The link's size is not known ahead: the room doubles until the name
    // fits, from 256 bytes up to past a MiB.
    growing_text name = {};
    for (size_t room = 256;; room *= 2) {
        if (reserve_text(&name, room - 1) != text_ok) {
            free_text(&name);
            return shell_word_no_memory;
        }
        ssize_t n = readlink(own_link, name.data, room);
        if (n < 0)
            break;
        if ((size_t)n < room) {
            name.data[n] = 0;
            name.length = (size_t)n;
            // An unlinked file still runs, but its name opens nothing; a
            // file that really ends so is still there.
            struct stat st;
            if (name.data[0] != '/' || stat(name.data, &st) != 0)
                break;
            *path = take_text(&name);
            return shell_word_ok;
        }
        if (room > (size_t)1 << 20)
            break;
    }
    free_text(&name);
    return shell_word_unknown;
}
