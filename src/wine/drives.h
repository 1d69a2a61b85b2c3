// Windows paths onto a Wine prefix's drives, mapped as Wine maps them.
#ifndef HOTFIX_WINE_DRIVES_H
#define HOTFIX_WINE_DRIVES_H

// Returns the host path of Windows path `path` under prefix folder `prefix`,
// in storage the caller frees: the drive letter through
// <prefix>/dosdevices/<letter>: (z: when the path has none), each component
// matched without regard to case, by Unicode simple case folding, when no
// entry has exactly its name.
// Returns null only when memory runs out; nothing is created.
char *map_drive_path(const char *prefix, const char *path);

#endif
