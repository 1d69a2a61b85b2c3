// A path followed one component at a time from the folder last reached
// (openat), so its cost grows with its length and not with the square of
// it, and "." and ".." mean what the kernel makes of them.
#include "wine/host/case_walk.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "wine/host/entries.h"
#include "wine/host/fold.h"
#include "wine/status.h"

namespace {

// A walk for one name among a folder's entries.
struct case_blind_walk {
    const char *name;
    size_t length;
    case_blind_visit visit;
    void *context;
};

wine_status visit_if_matched(int, const char *entry, void *context)
{
    case_blind_walk *walk = (case_blind_walk *)context;
    if (!match_upcased(entry, strlen(entry), walk->name, walk->length))
        return wine_ok;
    return walk->visit(entry, walk->context);
}

// Keeps a copy of the first entry matched, in *context (a char *), and
// stops the walk there with wine_not_found; wine_no_memory.
wine_status take_first_entry(const char *entry, void *context)
{
    char **match = (char **)context;
    *match = strdup(entry);
    return *match ? wine_not_found : wine_no_memory;
}

}  // namespace

wine_status walk_case_blind_entries(int at, const char *folder, const char *name, size_t length,
                                    case_blind_visit visit, void *context)
{
    case_blind_walk walk = { name, length, visit, context };
    return walk_entries(at, folder, visit_if_matched, &walk);
}

wine_status find_case_blind_entry(int at, const char *folder, const char *name, size_t length,
                                  char **match)
{
    *match = nullptr;
    wine_status rc = walk_case_blind_entries(at, folder, name, length, take_first_entry, match);
    return rc == wine_not_found ? wine_ok : rc;
}

wine_status follow_case_blind(const char *path, bool last, int *listings, folder_visit visit,
                              void *context, int *fd, char **found)
{
    if (fd)
        *fd = -1;
    if (found)
        *found = nullptr;
    size_t end = strlen(path);
    if (path[0] != '/' || end >= PATH_MAX)
        return wine_not_found;
    if (last && !visit) {
        // The kernel follows a path that is there as it is in one call.
        int whole = open(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (whole >= 0) {
            if (found && !(*found = strdup(path))) {
                close(whole);
                return wine_no_memory;
            }
            if (fd)
                *fd = whole;
            else
                close(whole);
            return wine_ok;
        }
    }
    // Without the last component what is left is the path's folder, as
    // Python's dirname gives it: all up to the last '/'.
    while (!last && end > 0 && path[end - 1] != '/')
        end--;
    char shown[PATH_MAX] = "/", name[PATH_MAX];
    char *match = nullptr;  // the entry taken for `name`, when it had to be looked for
    size_t n = 0;           // the length of `shown`, 0 while it is "/"
    int at = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (at < 0)
        return wine_not_found;
    wine_status rc = visit ? visit(at, shown, context) : wine_ok;
    for (size_t i = 0; rc == wine_ok;) {
        while (i < end && path[i] == '/')
            i++;
        if (i == end)
            break;
        size_t length = strcspn(path + i, "/");
        if (i + length > end)
            length = end - i;
        memcpy(name, path + i, length);
        name[length] = 0;
        i += length;
        if (strcmp(name, ".") == 0)
            continue;
        const char *taken = name;
        int next = openat(at, name, O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && strcmp(name, "..") != 0 && *listings > 0) {
            (*listings)--;
            free(match);
            rc = find_case_blind_entry(at, ".", name, length, &match);
            if (rc != wine_ok)
                break;
            if (match) {
                taken = match;
                next = openat(at, match, O_PATH | O_DIRECTORY | O_CLOEXEC);
            }
        }
        size_t more = strlen(taken);
        if (next >= 0 && n + 1 + more >= sizeof shown) {
            close(next);
            next = -1;
        }
        if (next < 0) {
            rc = wine_not_found;
            break;
        }
        shown[n] = '/';
        memcpy(shown + n + 1, taken, more + 1);
        n += 1 + more;
        close(at);
        at = next;
        if (visit)
            rc = visit(at, shown, context);
    }
    free(match);
    if (rc == wine_ok && found && !(*found = strdup(shown)))
        rc = wine_no_memory;
    if (rc == wine_ok && fd)
        *fd = at;
    else
        close(at);
    return rc;
}
