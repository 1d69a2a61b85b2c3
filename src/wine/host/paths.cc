// Host paths put together as text; nothing here looks at the disk.
#include "wine/host/paths.h"

#include <stdlib.h>
#include <string.h>

#include "common/text.h"
#include "wine/status.h"

char *join_path(const char *folder, const char *name)
{
    return join_around(folder, '/', name);
}

char *expand_home(const char *path, const char *home)
{
    bool tilde = path[0] == '~' && (path[1] == 0 || path[1] == '/');
    return tilde ? join_texts(home, path + 1) : copy_text(path);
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
