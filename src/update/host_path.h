// Turning the Windows path of the database into the name the host's file
// system opens. Each platform has its own file.
#ifndef HOTFIX_UPDATE_HOST_PATH_H
#define HOTFIX_UPDATE_HOST_PATH_H

// Returns the host file name for Windows path `path`, in UTF-8 as SQLite
// takes it, in storage the caller frees. Returns null only when memory runs
// out; a path that names nothing still maps to a name, which then fails to
// open.
char *map_host_path(const char *path);

#endif
