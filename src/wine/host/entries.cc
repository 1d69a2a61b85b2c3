// A folder listed through a descriptor opened from another folder, so
// that a walk down a path lists each folder it reached without naming it
// again from "/".
#include "wine/host/entries.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "wine/status.h"

wine_status walk_entries(int at, const char *path, entry_visit visit, void *context)
{
    int fd = openat(at, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = fd < 0 ? nullptr : fdopendir(fd);
    if (!dir) {
        if (fd >= 0)
            close(fd);
        return wine_ok;
    }
    wine_status rc = wine_ok;
    while (rc == wine_ok)
        if (const struct dirent *e = readdir(dir))
            rc = visit(dirfd(dir), e->d_name, context);
        else
            break;
    closedir(dir);
    return rc;
}
