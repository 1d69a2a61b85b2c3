// The database path on a POSIX host: a Windows path on the Wine prefix's
// drives, mapped onto the host's file system.
#include "update/host_path.h"

#include <stdlib.h>
#include <string.h>

#include "wine/host/drives.h"
#include "wine/host/prefix.h"

char *map_host_path(const char *path)
{
    char *prefix;
    int rc = copy_current_prefix(&prefix);
    if (rc == wine_no_memory)
        return nullptr;
    // Without a prefix nothing was found in its registry either; the path
    // still maps, and then fails to open.
    char *mapped = map_drive_path(rc == wine_ok ? prefix : "", path);
    free(prefix);
    return mapped;
}

bool can_name_host_file(const char *host)
{
    return strcmp(host, unreachable_host_path) != 0;
}
