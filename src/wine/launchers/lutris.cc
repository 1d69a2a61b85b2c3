// The prefix of a Lutris game whose file names an exe and no prefix, found
// as Lutris finds it (lutris/util/wine/prefix.py, find_prefix): from the
// exe's folder up to "/", the first folder that is a prefix or holds one
// in prefix/ or pfx/, a prefix being a folder with drive_c/ and user.reg.
// The exe's path has its case corrected first, as far as its folders exist
// (fix_path_case). The walk goes down once, from "/", and keeps the deepest
// folder that qualifies, which is the first one going up.
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "wine/launchers/lutris.h"

#include "wine/host/case_walk.h"
#include "wine/host/paths.h"
#include "wine/status.h"

namespace {

// Where a prefix may be in each folder, in the order Lutris looks: the
// folder itself, its prefix/ and its pfx/, with the files that make one.
struct exe_prefix_place {
    const char *inner, *drive_c, *user_reg;
};
constexpr exe_prefix_place exe_prefix_places[] = {
    { "", "drive_c", "user.reg" },
    { "prefix", "prefix/drive_c", "prefix/user.reg" },
    { "pfx", "pfx/drive_c", "pfx/user.reg" },
};

// Keeps in *context (a char *) the prefix that folder `fd` at `path` is or
// holds, when there is one.
wine_status keep_exe_prefix(int fd, const char *path, void *context)
{
    char **kept = (char **)context;
    for (const auto &p : exe_prefix_places) {
        struct stat st;
        if (fstatat(fd, p.drive_c, &st, 0) != 0 || !S_ISDIR(st.st_mode) ||
            fstatat(fd, p.user_reg, &st, 0) != 0)
            continue;
        char *found = *p.inner ? join_path(path, p.inner) : strdup(path);
        if (!found)
            return wine_no_memory;
        free(*kept);
        *kept = found;
        return wine_ok;
    }
    return wine_ok;
}

}  // namespace

wine_status find_exe_prefix(const char *exe, int *listings, char **prefix)
{
    char *kept = nullptr;
    wine_status rc =
        follow_case_blind(exe, false, listings, keep_exe_prefix, &kept, nullptr, nullptr);
    if (rc == wine_no_memory) {
        free(kept);
        kept = nullptr;
    } else {
        rc = wine_ok;
    }
    *prefix = kept;
    return rc;
}
