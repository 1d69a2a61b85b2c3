// A file opened for reading only when it is a regular file: some devices
// act on an open, and a named pipe would wait for a writer. The one such
// open, for the launchers' files and the hives. Only POSIX hosts build
// this file.
#ifndef HOTFIX_COMMON_REGULAR_FILE_H
#define HOTFIX_COMMON_REGULAR_FILE_H

#include <stdint.h>
#include <sys/stat.h>

enum regular_file_status {
    regular_file_ok,
    regular_file_missing,    // not there, not a regular file, or not opened
    regular_file_too_large,  // stat gave more than the bytes allowed
    regular_file_no_memory,  // stat or open ran out of memory
};

// Opens `path` read-only, never blocking on a FIFO nor taking a terminal,
// when stat finds a regular file of at most `most` bytes, and sets *fd
// (the caller closes it; its reads block as usual), *named to what stat
// gave and *opened to what fstat gives of the open file, which is a
// regular file of at most `most` bytes too; the caller compares the two,
// the file may have been swapped between them. Fails, *fd set to -1, as
// regular_file_status says.
regular_file_status open_regular_file(const char *path, uint64_t most, int *fd, struct stat *named,
                                      struct stat *opened);

#endif
