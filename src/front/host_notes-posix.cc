// On a POSIX host the dialogue shows the game's Windows paths; the player's
// backup needs the database's path on the host as well: its real path, with
// no link in it, when the file is there, else the name the update opens.
#include "front/host_notes.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "common/console.h"
#include "update/host_path.h"

namespace {

const char no_memory[] = "Error: cannot allocate buffer.";
const char database_here[] = "On this computer the database is ";
const char database_missing[] = "Looked for the database on this computer at ";
const char database_missing_end[] = ", but there is no file there.";
const char database_unreachable[] =
    "On this computer Wine cannot look up that folder's path, so there is no database to open.";

}  // namespace

void print_database_location(const char *database_path)
{
    char *mapped = map_host_path(database_path);
    if (!mapped)
        fail_out_of_memory(no_memory);
    char real[PATH_MAX];
    struct stat st;
    if (!can_name_host_file(mapped)) {
        print_line(database_unreachable);
    } else if (stat(mapped, &st) == 0 && S_ISREG(st.st_mode) && realpath(mapped, real)) {
        print_text(database_here);
        print_escaped(real);
        print_line("");
    } else {
        print_text(database_missing);
        print_escaped(mapped);
        print_line(database_missing_end);
    }
    free(mapped);
}
