// Windows paths onto a Wine prefix's drives, mapped as Wine maps them.
#ifndef HOTFIX_WINE_DRIVES_H
#define HOTFIX_WINE_DRIVES_H

#include "wine/status.h"

// Sets *linked_path to the host path of Windows path `path` under prefix
// folder `prefix`, as Wine 8 resolves it for a program started in the
// host's current folder:
//   C:\a and the drive-relative C:a    <prefix>/dosdevices/c:/a
//   \a (the current drive)             <prefix>/dosdevices/z:/a
//   a (the current folder)             <prefix>/dosdevices/z:<cwd>/a
//   \\server\share\a                   <prefix>/dosdevices/unc/server/share/a
//   \\.\C:\a, \\?\C:\a, \??\C:\a       <prefix>/dosdevices/c:/a
//   \\?\UNC\server\share\a             <prefix>/dosdevices/unc/server/share/a
// Outside the \\?\ and \??\ forms, '/' separates too, "." and ".." are
// resolved in the text (never above the drive or the share), and a name
// loses one trailing dot, the last name all trailing dots and blanks. Each
// name after the device is matched by Wine's uppercase table when no entry
// has exactly its name. Sets *real_path to the same path with
// <prefix>/dosdevices/<device> (the drive's link, or the unc folder)
// resolved to the real folder it leads to, as realpath resolves it, when it
// leads to one; the names after it are matched as there. The path's names
// are parsed and matched once, for both. Both are in storage the caller
// frees. Returns wine_ok; wine_refused, both null, for a path that Wine
// refuses to look up: a name with one of * ? < > | " or a control
// character, "." or ".." or an empty name in a \\?\ path, a UNC path with
// an empty share name, a device alone; wine_no_memory, both null. Nothing
// is created.
wine_status map_drive_paths(const char *prefix, const char *path, char **linked_path,
                            char **real_path);

#endif
