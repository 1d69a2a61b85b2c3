// Finds the Wine prefix the way Wine itself does. The home folder comes from
// $HOME alone: a statically linked program cannot ask the password database.
#include "wine/prefix.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

namespace {

// The prefix chosen for this run, when one was.
char *chosen_prefix = nullptr;

}  // namespace

char *join_path(const char *folder, const char *name)
{
    size_t a = strlen(folder), b = strlen(name);
    char *path = (char *)malloc(a + 1 + b + 1);
    if (!path) {
        errno = ENOMEM;
        return nullptr;
    }
    memcpy(path, folder, a);
    path[a] = '/';
    memcpy(path + a + 1, name, b + 1);
    return path;
}

bool use_wine_prefix(const char *path)
{
    char *copy = nullptr;
    if (path && !(copy = strdup(path)))
        return false;
    free(chosen_prefix);
    chosen_prefix = copy;
    return true;
}

char *find_wine_prefix(void)
{
    const char *prefix = chosen_prefix;
    if (!prefix) {
        prefix = getenv("WINEPREFIX");
        if (!prefix || !*prefix)
            prefix = nullptr;
    }
    if (prefix) {
        char *copy = strdup(prefix);
        if (!copy)
            errno = ENOMEM;
        return copy;
    }
    const char *home = getenv("HOME");
    if (!home || !*home) {
        errno = 0;
        return nullptr;
    }
    return join_path(home, ".wine");
}
