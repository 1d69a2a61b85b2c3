// On a POSIX host the Windows path is mapped onto the Wine prefix as Wine
// maps it: the drive letter through <prefix>/dosdevices/<letter>:, each
// backslash a separator, and each component matched without regard to case
// (Unicode simple case folding, see wine/fold.h) when no entry of exactly
// that name exists. Nothing is created.
#include "wine/drives.h"

#include <ctype.h>
#include <dirent.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "wine/fold.h"

namespace {

// A path without a drive letter is taken on this drive, Wine's link to the
// host's root.
const char default_drive = 'z';

bool is_separator(char c) { return c == '\\' || c == '/'; }

// The host path being built, always ending in a zero byte.
struct host_path {
    char *text;
    size_t used, capacity;
};

// Appends `name` (of `length` bytes) to `path` with a slash before it.
// Returns false when memory runs out; `path` is unchanged then. A matched
// entry may be longer than the component it replaces, so this grows.
bool append_component(host_path *path, const char *name, size_t length)
{
    size_t needed = path->used + 1 + length + 1;
    if (needed > path->capacity) {
        char *grown = (char *)realloc(path->text, needed * 2);
        if (!grown)
            return false;
        path->text = grown;
        path->capacity = needed * 2;
    }
    path->text[path->used++] = '/';
    memcpy(path->text + path->used, name, length);
    path->used += length;
    path->text[path->used] = 0;
    return true;
}

// Replaces the last component of `path` (starting at `start`) by the first
// entry of its folder that equals it folded, when no entry has exactly its
// name. Returns false when memory runs out.
bool match_case(host_path *path, size_t start)
{
    struct stat st;
    if (lstat(path->text, &st) == 0)
        return true;
    path->text[start - 1] = 0;
    DIR *dir = opendir(path->text);
    path->text[start - 1] = '/';
    if (!dir)
        return true;
    bool ok = true;
    const char *name = path->text + start;
    size_t length = path->used - start;
    while (const struct dirent *entry = readdir(dir)) {
        if (equal_folded(entry->d_name, strlen(entry->d_name), name, length)) {
            size_t used = path->used;
            path->used = start - 1;
            ok = append_component(path, entry->d_name, strlen(entry->d_name));
            if (!ok)
                path->used = used;
            break;
        }
    }
    closedir(dir);
    return ok;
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
    host_path mapped;
    mapped.used = strlen(prefix);
    mapped.capacity = mapped.used + 1 + sizeof device + strlen(path) + 2;
    mapped.text = (char *)malloc(mapped.capacity);
    if (!mapped.text)
        return nullptr;
    memcpy(mapped.text, prefix, mapped.used + 1);
    if (!append_component(&mapped, device, strlen(device))) {
        free(mapped.text);
        return nullptr;
    }

    // Component starts so that ".." can step back, as Wine resolves it
    // before it looks at the disk.
    size_t root = mapped.used;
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
            while (mapped.used > root && mapped.text[mapped.used - 1] != '/')
                mapped.used--;
            if (mapped.used > root)
                mapped.used--;
            mapped.text[mapped.used] = 0;
        } else {
            size_t start = mapped.used + 1;
            if (!append_component(&mapped, path, length) || !match_case(&mapped, start)) {
                free(mapped.text);
                return nullptr;
            }
        }
        path += length;
    }
    return mapped.text;
}
