// Windows paths onto a Wine prefix's drives, mapped as Wine maps them.
#ifndef HOTFIX_WINE_DRIVES_H
#define HOTFIX_WINE_DRIVES_H

// Where a path that Wine refuses to look up is mapped: a name below
// /dev/null, which is no folder, so that opening it fails as for a file
// that is not there.
extern const char unreachable_host_path[];

// Returns the host path of Windows path `path` under prefix folder `prefix`,
// in storage the caller frees, as Wine 8 resolves it for a program started
// in the host's current folder:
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
// has exactly its name. A path Wine refuses maps to unreachable_host_path:
// a name with one of * ? < > | " or a control character, "." or ".." or an
// empty name in a \\?\ path, a UNC path with an empty share name, a device
// alone. Returns null only when memory runs out; nothing is created.
char *map_drive_path(const char *prefix, const char *path);

// Returns the host path of Windows path `path` as map_drive_path does, but
// with <prefix>/dosdevices/<device> (the drive's link, or the unc folder)
// resolved to the real folder it leads to, as realpath resolves it, when
// it leads to one; the names after it are matched as there. Returns null
// only when memory runs out.
char *map_real_drive_path(const char *prefix, const char *path);

// Sets *linked_path and *real_path, in storage the caller frees, to what
// map_drive_path and map_real_drive_path return, the path's names parsed
// and matched once. Returns false, both null, only when memory runs out.
bool map_drive_paths(const char *prefix, const char *path, char **linked_path, char **real_path);

#endif
