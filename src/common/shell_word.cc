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
    // The link's size is not known ahead: readlink fills the text's whole
    // room, which grows as the growing text grows it (doubling, from 256
    // bytes) until the name fits, up to past a MiB.
    growing_text name = {};
    for (size_t need = 255;; need = name.capacity) {
        if (reserve_text(&name, need) != text_ok) {
            free_text(&name);
            return shell_word_no_memory;
        }
        ssize_t n = readlink(own_link, name.data, name.capacity);
        if (n < 0)
            break;
        if ((size_t)n < name.capacity) {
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
        if (name.capacity > (size_t)1 << 20)
            break;
    }
    free_text(&name);
    return shell_word_unknown;
}
