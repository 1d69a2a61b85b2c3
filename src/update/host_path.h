// Turning the Windows path of the database into the name the host's file
// system opens. Each platform has its own file.
#ifndef HOTFIX_UPDATE_HOST_PATH_H
#define HOTFIX_UPDATE_HOST_PATH_H

// Returns the host file name for Windows path `path`, in UTF-8 as SQLite
// takes it, in storage the caller frees. Returns null only when memory runs
// out; a path that names nothing still maps to a name, which then fails to
// open.
char *map_host_path(const char *path);

// Returns the host file name for Windows path `path` as map_host_path
// does, for the player to read: on a POSIX host with the drive's link
// resolved, so that a name below a drive that is not there reads as one
// that is. In storage the caller frees; null only when memory runs out.
char *show_host_path(const char *path);

// Returns whether `host`, a name that map_host_path gave, can name a file
// at all: false for a Windows path that the host's Wine refuses to look up
// (see wine/host/drives.h), so that the player is not shown a stand-in name.
bool can_name_host_file(const char *host);

#endif
