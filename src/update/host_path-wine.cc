// The database path on a POSIX host: a Windows path on the Wine prefix's
// drives, mapped onto the host's file system.
#include "update/host_path.h"

#include <stdlib.h>
#include <string.h>

#include "wine/host/drives.h"
#include "wine/host/prefix.h"

namespace {

// Returns `path` mapped by `map` onto the current prefix, or null when
// memory runs out.
char *map_on_prefix(const char *path, char *(*map)(const char *, const char *))
{
    char *prefix;
    int rc = copy_current_prefix(&prefix);
    if (rc == wine_no_memory)
        return nullptr;
    // Without a prefix nothing was found in its registry either; the path
    // still maps, and then fails to open.
    char *mapped = map(rc == wine_ok ? prefix : "", path);
    free(prefix);
    return mapped;
}

}  // namespace

char *map_host_path(const char *path)
{
    return map_on_prefix(path, map_drive_path);
}

char *show_host_path(const char *path)
{
    return map_on_prefix(path, map_real_drive_path);
}

bool can_name_host_file(const char *host)
{
    return strcmp(host, unreachable_host_path) != 0;
}
