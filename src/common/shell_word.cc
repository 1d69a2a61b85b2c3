// The program's own path on a POSIX host.
#include "common/shell_word.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The link that names the running program's file.
const char own_link[] = "/proc/self/exe";

}  // namespace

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
