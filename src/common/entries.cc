// A folder listed through a descriptor opened from another folder, so
// that a walk down a path lists each folder it reached without naming it
// again from "/".
#include "common/entries.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

entries_step walk_folder_entries(int at, const char *path, folder_entry_visit visit, void *context)
{
    int fd = openat(at, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = fd < 0 ? nullptr : fdopendir(fd);
    if (!dir) {
        if (fd >= 0)
            close(fd);
        return entries_go_on;
    }
    entries_step step = entries_go_on;
    while (step == entries_go_on)
        if (const struct dirent *e = readdir(dir))
            step = visit(dirfd(dir), e->d_name, context);
        else
            break;
    closedir(dir);
    return step;
}
