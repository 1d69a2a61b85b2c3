// Shell quoting and the program's own path on a POSIX host.
#include "common/shell_word.h"

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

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
    size_t length = 2;
    for (const char *p = text; *p; p++) {
        const char *inside = find_quoted_inside(*p);
        length += inside ? strlen(inside) : 1;
    }
    char *out = (char *)malloc(length + 1);
    if (!out)
        return shell_word_no_memory;
    char *w = out;
    *w++ = '\'';
    for (const char *p = text; *p; p++) {
        const char *inside = find_quoted_inside(*p);
        if (inside) {
            memcpy(w, inside, strlen(inside));
            w += strlen(inside);
        } else {
            *w++ = *p;
        }
    }
    *w++ = '\'';
    *w = 0;
    *word = out;
    return shell_word_ok;
}

shell_word_status read_own_program(char **path)
{
    // The link's size is not known ahead; grow until the name fits.
    for (size_t size = 256;; size *= 2) {
        char *name = (char *)malloc(size);
        if (!name)
            return shell_word_no_memory;
        ssize_t n = readlink(own_link, name, size);
        if (n < 0) {
            free(name);
            return shell_word_unknown;
        }
        if ((size_t)n < size) {
            name[n] = 0;
            // An unlinked file still runs, but its name opens nothing; a
            // file that really ends so is still there.
            struct stat st;
            if (name[0] != '/' || stat(name, &st) != 0) {
                free(name);
                return shell_word_unknown;
            }
            *path = name;
            return shell_word_ok;
        }
        free(name);
        if (size > (size_t)1 << 20)
            return shell_word_unknown;
    }
}
