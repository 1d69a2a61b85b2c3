// The Proton prefixes of Steam's libraries. Steam's libraries are matched
// as Steam matches them, regardless of case, and each real library is
// looked into once however often it is named: a root's own library, and
// those that its libraryfolders.vdf files list.
#include "wine/search_run.h"

#include <dirent.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "wine/fold.h"
#include "wine/launchers.h"
#include "wine/paths.h"

namespace {

// Steam's library list: entries of today's "libraryfolders" hold a "path";
// the old "LibraryFolders" numbered the paths themselves.
const char *const steam_library_keys[] = { "libraryfolders/*/path", "libraryfolders/#" };

// Where a Steam root or library keeps its prefixes, in any case.
const char steam_apps[] = "steamapps";

// Calls `look` with each entry of `folder` that is `name` regardless of
// case, as a path. Returns wine_ok, or what `look` failed with, or
// wine_no_memory.
int look_at_named(prefix_search *s, const char *folder, const char *name,
                  int (*look)(prefix_search *s, const char *path))
{
    DIR *dir = opendir(folder);
    if (!dir)
        return wine_ok;
    int rc = wine_ok;
    size_t length = strlen(name);
    struct dirent *e;
    while (rc == wine_ok && (e = readdir(dir))) {
        if (!match_upcased(e->d_name, strlen(e->d_name), name, length))
            continue;
        char *path = join_path(folder, e->d_name);
        rc = path ? look(s, path) : wine_no_memory;
        free(path);
    }
    closedir(dir);
    return rc;
}

// `path` as it is on disk: itself when it exists, else the first folder
// found by matching each missing component regardless of case, in *out
// (storage the caller frees). Returns wine_ok; wine_not_found when there
// is none; wine_no_memory when memory runs out.
int find_case_blind(const char *path, char **out)
{
    struct stat st;
    if (lstat(path, &st) == 0) {
        *out = strdup(path);
        return *out ? wine_ok : wine_no_memory;
    }
    char found[PATH_MAX] = "";
    size_t n = 0;
    for (const char *p = path; *p;) {
        while (*p == '/')
            p++;
        size_t length = strcspn(p, "/");
        if (length == 0)
            break;
        if (n + 1 + length >= sizeof found)
            return wine_not_found;
        found[n] = '/';
        memcpy(found + n + 1, p, length);
        found[n + 1 + length] = 0;
        if (lstat(found, &st) != 0) {
            found[n] = 0;
            DIR *dir = opendir(n ? found : "/");
            if (!dir)
                return wine_not_found;
            struct dirent *e;
            while ((e = readdir(dir)) && !match_upcased(e->d_name, strlen(e->d_name), p, length))
                ;
            bool fits = e && n + 1 + strlen(e->d_name) < sizeof found;
            if (fits)
                snprintf(found + n, sizeof found - n, "/%s", e->d_name);
            closedir(dir);
            if (!fits)
                return wine_not_found;
        }
        n = strlen(found);
        p += length;
    }
    *out = strdup(n ? found : "/");
    return *out ? wine_ok : wine_no_memory;
}

// The compatdata of one Steam library, once for each real folder.
int take_library(const char *library, void *context)
{
    prefix_search *s = (prefix_search *)context;
    char *expanded;
    if (expand_path(s, library, &expanded) != wine_ok)
        return wine_no_memory;
    if (!expanded)
        return wine_ok;
    char *on_disk = nullptr;
    int rc = find_case_blind(expanded, &on_disk);
    free(expanded);
    if (rc != wine_ok)
        return rc == wine_no_memory ? rc : wine_ok;
    char real[PATH_MAX];
    bool found = realpath(on_disk, real) != nullptr;
    free(on_disk);
    if (!found)
        return wine_ok;
    for (size_t i = 0; i < s->library_count; i++)
        if (strcmp(s->libraries[i], real) == 0)
            return wine_ok;
    if (make_room((void **)&s->libraries, s->library_count, &s->library_capacity,
                  sizeof *s->libraries) != wine_ok)
        return wine_no_memory;
    if (!(s->libraries[s->library_count] = strdup(real)))
        return wine_no_memory;
    s->library_count++;
    return look_at_named(s, real, steam_apps, add_proton_prefixes);
}

// Reads `folder`/libraryfolders.vdf for the libraries it names.
int read_library_list(prefix_search *s, const char *folder)
{
    char *file = join_path(folder, "libraryfolders.vdf");
    if (!file)
        return wine_no_memory;
    int rc = read_vdf_file(file, steam_library_keys, 2, take_library, s);
    free(file);
    return rc;
}

}  // namespace

// The root's own library and those its library lists name, in steamapps/
// or config/. A game's compatdata need not be in the game's own library,
// so every library of every root is looked at.
int look_at_steam_root(prefix_search *s, const char *root)
{
    char *config = join_path(root, "config");
    if (!config)
        return wine_no_memory;
    int rc = take_library(root, s);
    if (rc == wine_ok)
        rc = look_at_named(s, root, steam_apps, read_library_list);
    if (rc == wine_ok)
        rc = read_library_list(s, config);
    free(config);
    return rc;
}
