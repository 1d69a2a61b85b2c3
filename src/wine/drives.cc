// On a POSIX host the Windows path is mapped onto the Wine prefix as Wine
// maps it: the drive letter through <prefix>/dosdevices/<letter>:, each
// backslash a separator, and each component matched without regard to case
// when no entry of exactly that name exists. Nothing is created.
#include "wine/drives.h"

#include <ctype.h>
#include <dirent.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

namespace {

// A path without a drive letter is taken on this drive, Wine's link to the
// host's root.
const char default_drive = 'z';

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Appends `name` (of `length` bytes) to `path` (of `*used` bytes, `capacity`
// bytes allocated) with a slash before it. Returns false when `path` would
// not fit; callers size it for the whole input up front.
bool append_component(char *path, size_t *used, size_t capacity,
                      const char *name, size_t length)
{
    if (*used + 1 + length + 1 > capacity)
        return false;
    path[(*used)++] = '/';
    memcpy(path + *used, name, length);
    *used += length;
    path[*used] = 0;
    return true;
}

// Replaces the last component of `path` (starting at `start`) by the entry
// of its folder that equals it without regard to case, when there is one
// and no entry has exactly its name. Both names have the same length.
void match_case(char *path, size_t start)
{
    struct stat st;
    if (lstat(path, &st) == 0)
        return;
    path[start - 1] = 0;
    DIR *dir = opendir(path);
    path[start - 1] = '/';
    if (!dir)
        return;
    const char *name = path + start;
    size_t length = strlen(name);
    while (const struct dirent *entry = readdir(dir)) {
        if (strlen(entry->d_name) == length && strcasecmp(entry->d_name, name) == 0) {
            memcpy(path + start, entry->d_name, length);
            break;
        }
    }
    closedir(dir);
}

}  // namespace

char *map_drive_path(const char *prefix, const char *path)
{
    char drive = default_drive;
    if (isalpha((unsigned char)path[0]) && path[1] == ':') {
        drive = (char)tolower((unsigned char)path[0]);
        path += 2;
    }

    char device[] = "dosdevices/?:";
    device[11] = drive;
    size_t capacity = strlen(prefix) + 1 + sizeof device + strlen(path) + 2;
    char *mapped = (char *)malloc(capacity);
    if (!mapped)
        return nullptr;
    size_t used = strlen(prefix);
    memcpy(mapped, prefix, used + 1);
    append_component(mapped, &used, capacity, device, strlen(device));

    // Component starts so that ".." can step back, as Wine resolves it
    // before it looks at the disk.
    size_t root = used;
    while (*path) {
        while (is_separator(*path))
            path++;
        size_t length = 0;
        while (path[length] && !is_separator(path[length]))
            length++;
        if (length == 0)
            break;
        if (length == 1 && path[0] == '.') {
            // stays in the same folder
        } else if (length == 2 && path[0] == '.' && path[1] == '.') {
            while (used > root && mapped[used - 1] != '/')
                used--;
            if (used > root)
                used--;
            mapped[used] = 0;
        } else {
            size_t start = used + 1;
            append_component(mapped, &used, capacity, path, length);
            match_case(mapped, start);
        }
        path += length;
    }
    return mapped;
}
