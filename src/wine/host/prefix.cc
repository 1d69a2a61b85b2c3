// The prefix Wine uses, and the test of a folder for one.
#include "wine/host/prefix.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "common/text.h"
#include "wine/host/paths.h"

namespace {

// Why Wine refuses $WINEPREFIX `named`, which is not an absolute path.
prefix_refusal judge_named_form(const char *named)
{
    if (!*named)
        return prefix_named_empty;
    // A ~ that reached the tool was never expanded by the shell.
    bool quoted = named[0] == '\'' || named[0] == '"';
    return named[quoted ? 1 : 0] == '~' ? prefix_named_tilde : prefix_named_relative;
}

}  // namespace

wine_status find_default_prefix(const run_environment *env, default_prefix *found)
{
    *found = {};
    const char *named = env->wineprefix;
    if (named) {
        found->named = true;
        if (named[0] != '/') {
            found->refusal = judge_named_form(named);
            return wine_ok;
        }
        found->path = copy_text(named);
        return found->path ? wine_ok : wine_no_memory;
    }
    const char *home = env->home;
    if (!home || !*home) {
        found->refusal = prefix_without_home;
        return wine_ok;
    }
    if (home[0] != '/') {
        found->refusal = prefix_home_relative;
        return wine_ok;
    }
    found->path = join_path(home, ".wine");
    return found->path ? wine_ok : wine_no_memory;
}

wine_status check_wine_prefix(const char *folder, int64_t *changed)
{
    return check_wine_prefix_at(AT_FDCWD, folder, changed);
}

wine_status check_wine_prefix_at(int at, const char *folder, int64_t *changed)
{
    static const char *const files[] = { "user.reg", "system.reg" };
    // The path is copied together, not printed: the search asks this of
    // every entry of every folder it lists, and snprintf cost 870
    // instructions a name.
    size_t length = strlen(folder);
    for (const char *name : files) {
        char path[PATH_MAX + 16];
        struct stat st;
        size_t name_length = strlen(name);
        if (length + 1 + name_length >= sizeof path)
            return wine_not_found;
        memcpy(path, folder, length);
        path[length] = '/';
        memcpy(path + length + 1, name, name_length + 1);
        if (fstatat(at, path, &st, 0) == 0 && S_ISREG(st.st_mode)) {
            if (changed)
                *changed = (int64_t)st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec;
            return wine_ok;
        }
    }
    return wine_not_found;
}
