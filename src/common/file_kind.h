// What a path names, looked at without opening it: an open of a FIFO waits
// for a writer, and an open of a device may act on it, so a file that must
// be a regular one is judged by its name first. Each platform has its own
// (file_kind-<platform>.cc).
#ifndef HOTFIX_COMMON_FILE_KIND_H
#define HOTFIX_COMMON_FILE_KIND_H

enum file_kind {
    file_kind_absent,   // nothing there, or nothing that can be looked at
    file_kind_regular,  // a regular file
    file_kind_other,    // a folder, a FIFO, a device, a socket
};

// Returns the kind of what `path` (UTF-8) names, with links followed as an
// open follows them. Cannot fail: what cannot be looked at is absent.
file_kind find_file_kind(const char *path);

#endif
