// Finds the Wine prefix the way Wine itself does.
#include "locate/wine_prefix.h"

#include <pwd.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

char *join_path(const char *folder, const char *name)
{
    size_t a = strlen(folder), b = strlen(name);
    // Room for the slash and the terminator: "/p" and "user.reg" take 2 + 1 + 8 + 1 = 12 bytes.
    char *path = (char *)malloc(a + 1 + b + 1);
    if (!path)
        return nullptr;
    memcpy(path, folder, a);
    path[a] = '/';
    // The extra byte is name's terminator, which ends the joined path.
    memcpy(path + a + 1, name, b + 1);
    return path;
}

char *wine_prefix_path(void)
{
    const char *prefix = getenv("WINEPREFIX");
    // The caller frees the result, and getenv's storage must not be freed, hence the copy.
    if (prefix && *prefix)
        return strdup(prefix);

    const char *home = getenv("HOME");
    if (!home) {
        const struct passwd *pw = getpwuid(getuid());
        // pw_dir may point into static storage; join_path copies it below.
        home = pw ? pw->pw_dir : nullptr;
    }
    if (!home)
        return nullptr;
    return join_path(home, ".wine");
}
