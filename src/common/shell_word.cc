// The program's own path on a POSIX host.
#include "common/shell_word.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/text.h"

namespace {

// The link that names the running program's file.
const char own_link[] = "/proc/self/exe";

}  // namespace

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
