// On a POSIX host the Windows path is mapped onto the Wine prefix as Wine 8
// maps it, in two steps. First the path's form is told apart (drive, UNC,
// device, \\?\ ...) and its names are put in Wine's order: the names of a
// normal path resolved in the text as Windows resolves them, those of a
// \\?\ path taken as they are. Then the device leads into
// <prefix>/dosdevices (a UNC path into dosdevices/unc) and each name is
// matched on the disk without regard to case (Wine's uppercase table, see
// wine/host/fold.h) when no entry of exactly that name exists. Nothing is
// created.
#include "wine/host/drives.h"

#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/ascii.h"
#include "common/text.h"
#include "wine/host/case_walk.h"
#include "wine/status.h"

namespace {

// The drive that holds the host's root, on which a path without a drive
// letter is taken, as for a program that Wine started outside drive_c.
const char current_drive[] = "z:";

bool is_separator(char c)
{
    return c == '\\' || c == '/';
}

// The host path, or the names of the Windows path, each after a '/'.
typedef growing_text host_path;

// Appends `name` (of `length` bytes) to `path` with a slash before it.
// Returns wine_ok, or wine_no_memory when memory runs out (`path` is
// unchanged then).
wine_status append_component(host_path *path, const char *name, size_t length)
{
    size_t before = path->length;
    if (append_char(path, '/') != text_ok || append_text_n(path, name, length) != text_ok) {
        cut_text(path, before);
        return wine_no_memory;
    }
    return wine_ok;
}

// Drops the last name of `names`, never one before `mark`.
void drop_last_name(host_path *names, size_t mark)
{
    size_t length = names->length;
    while (length > mark && names->data[length - 1] != '/')
        length--;
    if (length > mark)
        length--;
    cut_text(names, length);
}

// Appends the names of `text` to `names` as Windows resolves a full path:
// either separator, empty names skipped, "." dropped, ".." dropping the
// name before it down to `mark`, one trailing dot off a name that a
// separator follows and, with `last`, every trailing dot and blank off
// the final name. Returns wine_ok, or wine_no_memory when memory runs out.
wine_status append_resolved(host_path *names, const char *text, size_t mark, bool last)
{
    while (*text) {
        while (is_separator(*text))
            text++;
        size_t length = 0;
        while (text[length] && !is_separator(text[length]))
            length++;
        if (length == 0)
            break;
        const char *name = text;
        text += length;
        if (length == 1 && name[0] == '.')
            continue;
        if (length == 2 && name[0] == '.' && name[1] == '.') {
            drop_last_name(names, mark);
            continue;
        }
        if (*text)
            length -= name[length - 1] == '.';
        else
            while (last && length > 0 && (name[length - 1] == '.' || name[length - 1] == ' '))
                length--;
        if (length > 0 && append_component(names, name, length) != wine_ok)
            return wine_no_memory;
    }
    return wine_ok;
}

// Appends the names of the \\?\ path `text` as they are. Returns
// wine_refused for what Wine refuses there: an empty name before the end,
// ".", "..", or a '/'.
wine_status append_verbatim(host_path *names, const char *text)
{
    while (*text) {
        size_t length = strcspn(text, "\\/");
        if (text[length] == '/' || (length == 0 && text[0]) || (length == 1 && text[0] == '.') ||
            (length == 2 && text[0] == '.' && text[1] == '.'))
            return wine_refused;
        if (append_component(names, text, length) != wine_ok)
            return wine_no_memory;
        text += length;
        if (*text == '\\' && !*++text)
            break;  // one separator may end the path
    }
    return wine_ok;
}

// Appends the names of `path`, its device first ("c:", "z:", "unc", or
// the first name of a device path). Returns wine_ok; wine_refused for a
// path Wine refuses to look up; wine_no_memory when memory runs out.
wine_status append_windows_names(host_path *names, const char *path)
{
    bool verbatim = !strncmp(path, "\\\\?\\", 4) || !strncmp(path, "\\??\\", 4);
    bool device = is_separator(path[0]) && is_separator(path[1]) &&
                  (path[2] == '.' || path[2] == '?') && (is_separator(path[3]) || !path[3]);
    if (verbatim || device) {
        // A device alone, with no separator after it, is no folder.
        if (!path[3] || !path[4 + strcspn(path + 4, "\\/")])
            return wine_refused;
        if (verbatim)
            return append_verbatim(names, path + 4);
        return append_resolved(names, path + 3, 0, true);
    }
    if (is_separator(path[0]) && is_separator(path[1])) {
        // \\server\share: both are the root, which ".." never leaves.
        const char *server = path + 2;
        while (is_separator(*server))
            server++;
        size_t length = strcspn(server, "\\/");
        if (length == 0)
            return wine_refused;
        if (append_component(names, "unc", 3) != wine_ok ||
            append_component(names, server, length) != wine_ok)
            return wine_no_memory;
        const char *share = server + length;
        if (!*share)
            return wine_ok;
        share++;
        length = strcspn(share, "\\/");
        if (length == 0)
            return *share ? wine_refused : wine_ok;
        if (append_component(names, share, length) != wine_ok)
            return wine_no_memory;
        return append_resolved(names, share + length, names->length, true);
    }
    // A drive-relative C:a starts at the drive's root: the current folder
    // of a program that Wine started is on another drive.
    bool lettered = isalpha((unsigned char)path[0]) && path[1] == ':';
    char drive[] = { path[0], ':' };
    if (append_component(names, lettered ? drive : current_drive, 2) != wine_ok)
        return wine_no_memory;
    size_t root = names->length;
    if (lettered) {
        path += 2;
    } else if (!is_separator(path[0])) {
        // Wine's current folder is the host's, on the drive of the root.
        char *cwd = getcwd(nullptr, 0);
        if (!cwd)
            return errno == ENOMEM ? wine_no_memory : wine_refused;
        wine_status rc = append_resolved(names, cwd, root, false);
        free(cwd);
        if (rc != wine_ok)
            return rc;
    }
    return append_resolved(names, path, root, true);
}

// Whether Wine looks the names up at all: a device, and after it no name
// "." or "..", none with a character that Wine refuses in names.
bool check_names(const host_path *names)
{
    if (names->length == 0)
        return false;
    const char *name = strchr(names->data + 1, '/');
    if (!name)
        return true;
    for (name++;; name++) {
        size_t length = strcspn(name, "/");
        if ((length == 1 && name[0] == '.') || (length == 2 && name[0] == '.' && name[1] == '.'))
            return false;
        for (size_t i = 0; i < length; i++)
            if ((unsigned char)name[i] < 0x20 || strchr("*?<>|\"", name[i]))
                return false;
        name += length;
        if (!*name)
            return true;
    }
}

// Replaces the last component of `path` (starting at `start`) by the first
// entry of its folder that equals it uppercased, when no entry has exactly
// its name. Returns wine_ok, or wine_no_memory when memory runs out.
wine_status match_case(host_path *path, size_t start)
{
    struct stat st;
    if (lstat(path->data, &st) == 0)
        return wine_ok;
    char *match;
    path->data[start - 1] = 0;
    wine_status rc = find_case_blind_entry(AT_FDCWD, path->data, path->data + start,
                                           path->length - start, &match);
    path->data[start - 1] = '/';
    if (rc != wine_ok || !match)
        return rc;
    cut_text(path, start - 1);
    rc = append_component(path, match, strlen(match));
    free(match);
    return rc;
}

// Replaces `path`, the device's entry in dosdevices, by the real folder it
// leads to, when it leads to one. Returns wine_ok, or wine_no_memory when
// memory runs out.
wine_status resolve_device(host_path *path)
{
    char *real = realpath(path->data, nullptr);
    if (!real)
        return errno == ENOMEM ? wine_no_memory : wine_ok;
    struct stat st;
    if (stat(real, &st) != 0 || !S_ISDIR(st.st_mode)) {
        free(real);
        return wine_ok;
    }
    // The names that follow each bring their own '/', so the root is "".
    size_t length = strcmp(real, "/") == 0 ? 0 : strlen(real);
    cut_text(path, 0);
    wine_status rc = length ? append_component(path, real + 1, length - 1) : wine_ok;
    free(real);
    return rc;
}

// Maps the names (device first) onto the prefix's dosdevices, into
// `linked`, and sets *device_end to the length of its
// <prefix>/dosdevices/<device>. Returns wine_ok, or wine_no_memory when
// memory runs out.
wine_status map_names(host_path *linked, size_t *device_end, const char *prefix, const char *names)
{
    const char *device = names + 1;
    size_t device_length = strcspn(device, "/");
    if (append_text(linked, prefix) != text_ok ||
        append_component(linked, "dosdevices", 10) != wine_ok ||
        append_component(linked, device, device_length) != wine_ok)
        return wine_no_memory;
    // Wine names its devices in lower case and looks them up as they are.
    for (size_t i = linked->length - device_length; i < linked->length; i++)
        linked->data[i] = (char)fold_ascii((unsigned char)linked->data[i]);
    *device_end = linked->length;
    for (const char *name = device + device_length; *name;) {
        name++;
        size_t length = strcspn(name, "/");
        size_t start = linked->length + 1;
        if (append_component(linked, name, length) != wine_ok ||
            match_case(linked, start) != wine_ok)
            return wine_no_memory;
        name += length;
    }
    return wine_ok;
}

// Builds in `real` the linked path with its first `device_end` bytes, the
// device's entry, resolved. The names after the device were matched
// through the entry, which leads to the same folder, so they stay as they
// are. Returns wine_ok, or wine_no_memory when memory runs out.
wine_status resolve_linked(host_path *real, const host_path *linked, size_t device_end)
{
    if (append_text_n(real, linked->data, device_end) != text_ok ||
        resolve_device(real) != wine_ok ||
        append_text_n(real, linked->data + device_end, linked->length - device_end) != text_ok)
        return wine_no_memory;
    // The root alone, resolved, with no name after it.
    if (real->length == 0 && append_component(real, "", 0) != wine_ok)
        return wine_no_memory;
    return wine_ok;
}

}  // namespace

wine_status map_drive_paths(const char *prefix, const char *path, char **linked_path,
                            char **real_path)
{
    *linked_path = nullptr;
    *real_path = nullptr;
    host_path names = {};
    wine_status rc = append_windows_names(&names, path);
    if (rc == wine_ok && !check_names(&names))
        rc = wine_refused;
    host_path linked = {}, real = {};
    size_t device_end = 0;
    if (rc == wine_ok)
        rc = map_names(&linked, &device_end, prefix, names.data);
    free_text(&names);
    if (rc == wine_ok)
        rc = resolve_linked(&real, &linked, device_end);
    if (rc != wine_ok) {
        free_text(&linked);
        free_text(&real);
        return rc;
    }
    *linked_path = linked.data;
    *real_path = real.data;
    return wine_ok;
}
