// Host paths put together as text; nothing here looks at the disk.
#include "wine/host/paths.h"

#include <stdlib.h>
#include <string.h>

#include "wine/status.h"

// The slash is put in even when `folder` already ends in one, so "/a/" and "b" give "/a//b".
char *join_path(const char *folder, const char *name)
{
    size_t a = strlen(folder), b = strlen(name);
    char *path = (char *)malloc(a + 1 + b + 1);
    if (!path)
        return nullptr;
    memcpy(path, folder, a);
    path[a] = '/';
    memcpy(path + a + 1, name, b + 1);
    return path;
}

char *expand_home(const char *path, const char *home)
{
    // "~bob/x" is not expanded; "~/x" keeps its slash in `rest`, so home "/h" gives "/h/x".
    bool tilde = path[0] == '~' && (path[1] == 0 || path[1] == '/');
    const char *rest = tilde ? path + 1 : path;
    size_t a = tilde ? strlen(home) : 0, b = strlen(rest);
    char *out = (char *)malloc(a + b + 1);
    if (!out)
        return nullptr;
    memcpy(out, home, a);
    // The extra byte is the ending zero.
    memcpy(out + a, rest, b + 1);
    return out;
}

wine_status expand_absolute(const char *path, const char *home, char **out)
{
    *out = nullptr;
    char *expanded = expand_home(path, home);
    if (!expanded)
        return wine_no_memory;
    // Tested after expansion, so "~/x" passes when `home` is absolute, while "~bob/x" is dropped.
    if (expanded[0] != '/')
        free(expanded);
    else
        *out = expanded;
    return wine_ok;
}
