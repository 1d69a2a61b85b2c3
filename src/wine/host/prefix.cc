// The prefix Wine uses, and the test of a folder for one.
#include "wine/host/prefix.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "wine/host/paths.h"

namespace {

// A copy of `path` in *out. Returns wine_ok or wine_no_memory.
wine_status copy_path(const char *path, char **out)
{
    *out = strdup(path);
    return *out ? wine_ok : wine_no_memory;
}

}  // namespace

wine_status find_default_prefix(const run_environment *env, char **path)
{
    *path = nullptr;
    // Wine takes any value that is set, and refuses one that is not an
    // absolute path, the empty one included.
    const char *named = env->wineprefix;
    if (named)
        return named[0] == '/' ? copy_path(named, path) : wine_refused;
    const char *home = env->home;
    if (!home || !*home)
        return wine_not_found;
    if (home[0] != '/')
        return wine_refused;
    *path = join_path(home, ".wine");
    return *path ? wine_ok : wine_no_memory;
}

wine_status check_wine_prefix(const char *folder, int64_t *changed)
{
    return check_wine_prefix_at(AT_FDCWD, folder, changed);
}

wine_status check_wine_prefix_at(int at, const char *folder, int64_t *changed)
{
    static const char *const files[] = { "user.reg", "system.reg" };
    for (const char *name : files) {
        char path[PATH_MAX + 16];
        struct stat st;
        if ((size_t)snprintf(path, sizeof path, "%s/%s", folder, name) >= sizeof path)
            return wine_not_found;
        if (fstatat(at, path, &st, 0) == 0 && S_ISREG(st.st_mode)) {
            if (changed)
                *changed = (int64_t)st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec;
            return wine_ok;
        }
    }
    return wine_not_found;
}
