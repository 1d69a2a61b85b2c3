// The type is looked at twice, by name and once open, so that a file put
// in the place of the regular one between the two is never read. The open
// never waits: a FIFO swapped in after the look by name is opened without
// waiting for a writer, told by fstat and closed unread. That needs no
// /proc, which an O_PATH descriptor reopened through /proc/self/fd would.
#include "common/regular_file.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

regular_file_status open_regular_file(const char *path, uint64_t most, int *fd, struct stat *named,
                                      struct stat *opened)
{
    *fd = -1;
    if (stat(path, named) != 0)
        return errno == ENOMEM ? regular_file_no_memory : regular_file_missing;
    if (!S_ISREG(named->st_mode))
        return regular_file_missing;
    if ((uint64_t)named->st_size > most)
        return regular_file_too_large;
    int opened_fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (opened_fd < 0)
        return errno == ENOMEM ? regular_file_no_memory : regular_file_missing;
    // Once it is known to be a regular file its reads wait as reads do,
    // also where a file system would answer a non-blocking one with EAGAIN.
    int flags = -1;
    if (fstat(opened_fd, opened) != 0 || !S_ISREG(opened->st_mode) ||
        (flags = fcntl(opened_fd, F_GETFL)) < 0 ||
        fcntl(opened_fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(opened_fd);
        return regular_file_missing;
    }
    if ((uint64_t)opened->st_size > most) {
        close(opened_fd);
        return regular_file_too_large;
    }
    *fd = opened_fd;
    return regular_file_ok;
}
