// Steam's libraries, for the search of their Proton prefixes. They are matched
// as Steam matches them, regardless of case, and each real root, library
// list and library (told by device and inode) is looked into once however
// often it is named: a root's own library, and those that its
// libraryfolders.vdf files list.
#include "wine/launchers/steam.h"

#include <fcntl.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/grow.h"
#include "wine/host/case_walk.h"
#include "wine/launchers/launchers.h"
#include "wine/host/paths.h"

namespace {

// Steam's library list: entries of today's "libraryfolders" hold a "path";
// the old "LibraryFolders" numbered the paths themselves.
const char *const steam_library_keys[] = { "libraryfolders/*/path", "libraryfolders/#" };

// Where a Steam root or library keeps its prefixes, in any case.
const char steam_apps[] = "steamapps";

// Keeps the steamapps folder `path`, in the order found.
wine_status keep_apps(steam_libraries *l, const char *path)
{
    if (!grow_room((void **)&l->apps, &l->capacity, sizeof *l->apps, l->count + 1, 16, SIZE_MAX))
        return wine_no_memory;
    char *copy = strdup(path);
    if (!copy)
        return wine_no_memory;
    l->apps[l->count++] = copy;
    return wine_ok;
}

// A look at the entries of a folder that are one name regardless of case.
struct named_look {
    steam_libraries *l;
    const char *folder;
    wine_status (*look)(steam_libraries *s, const char *path);
};

wine_status look_at_entry(const char *entry, void *context)
{
    named_look *n = (named_look *)context;
    char *path = join_path(n->folder, entry);
    wine_status rc = path ? n->look(n->l, path) : wine_no_memory;
    free(path);
    return rc;
}

// Calls `look` with each entry of `folder` that is `name` regardless of
// case, as a path. Returns wine_ok, or what `look` failed with, or
// wine_no_memory.
wine_status look_at_named(steam_libraries *s, const char *folder, const char *name,
                          wine_status (*look)(steam_libraries *s, const char *path))
{
    named_look n = { s, folder, look };
    return walk_case_blind_entries(AT_FDCWD, folder, name, strlen(name), look_at_entry, &n);
}

// The path of the folder open as `fd`, in `out` (PATH_MAX bytes): the one
// the kernel gives (/proc/self/fd), else `shown` resolved. Returns false
// when there is none.
bool name_folder(int fd, const char *shown, char *out)
{
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, out, PATH_MAX - 1);
    if (n > 0 && out[0] == '/') {
        out[n] = 0;
        return true;
    }
    return realpath(shown, out) != nullptr;
}

// The compatdata of one Steam library, once for each real folder.
wine_status take_library(const char *library, int, void *context)
{
    steam_libraries *s = (steam_libraries *)context;
    char *expanded;
    if (expand_absolute(library, s->home, &expanded) != wine_ok)
        return wine_no_memory;
    if (!expanded)
        return wine_ok;
    int fd;
    char *shown;
    wine_status rc = follow_case_blind(expanded, true, s->listings, nullptr, nullptr, &fd, &shown);
    free(expanded);
    if (rc != wine_ok)
        return rc == wine_no_memory ? rc : wine_ok;
    struct stat st;
    bool added = false;
    if (fstat(fd, &st) == 0)
        rc = add_file_id(&s->libraries, st, &added);
    char real[PATH_MAX];
    bool named = rc == wine_ok && added && name_folder(fd, shown, real);
    close(fd);
    free(shown);
    if (!named)
        return rc;
    return look_at_named(s, real, steam_apps, keep_apps);
}

// Reads `folder`/libraryfolders.vdf for the libraries it names, unless the
// same file was read already.
wine_status read_library_list(steam_libraries *s, const char *folder)
{
    char *file = join_path(folder, "libraryfolders.vdf");
    if (!file)
        return wine_no_memory;
    struct stat st;
    bool added = false;
    wine_status rc = wine_ok;
    if (stat(file, &st) == 0 && S_ISREG(st.st_mode))
        rc = add_file_id(&s->read, st, &added);
    if (rc == wine_ok && added)
        rc = read_vdf_file(file, steam_library_keys, 2, take_library, s);
    free(file);
    return rc;
}

}  // namespace

// The root's own library and those its library lists name, in steamapps/
// or config/. A game's compatdata need not be in the game's own library,
// so every library of every root is looked at.
wine_status list_steam_libraries(steam_libraries *s, const char *root)
{
    // ~/.steam/steam, ~/.steam/root and ~/.local/share/Steam are mostly one
    // folder, looked into once.
    struct stat st;
    bool added = false;
    if (stat(root, &st) != 0 || !S_ISDIR(st.st_mode))
        return wine_ok;
    if (add_file_id(&s->read, st, &added) != wine_ok)
        return wine_no_memory;
    if (!added)
        return wine_ok;
    char *config = join_path(root, "config");
    if (!config)
        return wine_no_memory;
    wine_status rc = take_library(root, 0, s);
    if (rc == wine_ok)
        rc = look_at_named(s, root, steam_apps, read_library_list);
    if (rc == wine_ok)
        rc = read_library_list(s, config);
    free(config);
    return rc;
}

void free_steam_libraries(steam_libraries *l)
{
    for (size_t i = 0; i < l->count; i++)
        free(l->apps[i]);
    free(l->apps);
    free_file_ids(&l->libraries);
    free_file_ids(&l->read);
    *l = {};
}
