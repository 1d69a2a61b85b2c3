// The prefix this run reads: the locator's choice, kept in one place, and
// the prefix Wine uses when nothing is chosen.
#include "wine/host/prefix.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "wine/host/paths.h"

namespace {

// The one object that holds the choice; path is null while none is made.
struct {
    char *path;
} chosen;

// A copy of `path` in *out. Returns wine_ok or wine_no_memory.
int copy_path(const char *path, char **out)
{
    *out = strdup(path);
    return *out ? wine_ok : wine_no_memory;
}

}  // namespace

int choose_wine_prefix(const char *path)
{
    char *copy = nullptr;
    if (path && copy_path(path, &copy) != wine_ok)
        return wine_no_memory;
    free(chosen.path);
    chosen.path = copy;
    return wine_ok;
}

int copy_current_prefix(char **path)
{
    if (chosen.path)
        return copy_path(chosen.path, path);
    return find_default_prefix(path);
}

int find_default_prefix(char **path)
{
    *path = nullptr;
    // Wine takes any value that is set, and refuses one that is not an
    // absolute path, the empty one included.
    const char *named = getenv("WINEPREFIX");
    if (named)
        return named[0] == '/' ? copy_path(named, path) : wine_refused;
    const char *home = getenv("HOME");
    if (!home || !*home)
        return wine_not_found;
    *path = join_path(home, ".wine");
    return *path ? wine_ok : wine_no_memory;
}

int check_wine_prefix(const char *folder, int64_t *changed)
{
    static const char *const files[] = { "user.reg", "system.reg" };
    for (const char *name : files) {
        char path[PATH_MAX + 16];
        struct stat st;
        if ((size_t)snprintf(path, sizeof path, "%s/%s", folder, name) >= sizeof path)
            return wine_not_found;
        if (stat(path, &st) == 0 && S_ISREG(st.st_mode)) {
            if (changed)
                *changed = (int64_t)st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec;
            return wine_ok;
        }
    }
    return wine_not_found;
}
