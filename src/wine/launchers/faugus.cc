// Faugus Launcher's files, read as Faugus reads them (faugus/path_manager.py,
// utils.py, runner.py): games.json, a list of games each with its prefix,
// and the settings, where default-prefix names the folder whose default/
// runs games and shortcuts without a prefix of their own. Each path goes
// through Faugus's expand_path: ~ and then $VAR expanded.
#include <stdlib.h>
#include <string.h>

#include "common/grow.h"
#include "wine/host/paths.h"
#include "wine/launchers/launcher_places.h"
#include "wine/launchers/launchers.h"

namespace {

const char *const game_keys[] = { "#/prefix" };
const char *const setting_keys[] = { "default-prefix" };

// The value of the variable `name` (`n` bytes) in `env`; null when it is
// not set.
const char *find_variable(const run_environment *env, const char *name, size_t n)
{
    for (char *const *v = env->variables; n > 0 && v && *v; v++)
        if (strncmp(*v, name, n) == 0 && (*v)[n] == '=')
            return *v + n + 1;
    return nullptr;
}

// Whether `c` may be in a $name: \w of Python's ASCII regular expressions.
bool is_name_byte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Appends the `n` bytes at `text` to *out (*size bytes, room *room). False
// when memory runs out.
bool append_text(char **out, size_t *size, size_t *room, const char *text, size_t n)
{
    if (!grow_room((void **)out, room, 1, *size + n + 1, 64, (size_t)-1))
        return false;
    memcpy(*out + *size, text, n);
    *size += n;
    (*out)[*size] = 0;
    return true;
}

// `path` with each $name and ${name} of a set variable replaced by its
// value, as Python's os.path.expandvars does; others stay as they are, and
// no value is expanded again. Null when memory runs out.
char *expand_variables(const run_environment *env, const char *path)
{
    char *out = nullptr;
    size_t size = 0, room = 0;
    bool ok = append_text(&out, &size, &room, "", 0);
    for (const char *p = path; ok && *p;) {
        const char *dollar = strchr(p, '$');
        size_t plain = dollar ? (size_t)(dollar - p) : strlen(p);
        ok = append_text(&out, &size, &room, p, plain);
        p += plain;
        if (!ok || !dollar)
            break;
        // $name, or ${name} up to the first '}'; a '$' before neither is text.
        bool braced = p[1] == '{';
        const char *name = p + (braced ? 2 : 1), *end = name;
        if (braced)
            end = strchr(name, '}');
        else
            while (is_name_byte(*end))
                end++;
        if (!end || (!braced && end == name)) {
            ok = append_text(&out, &size, &room, "$", 1);
            p++;
            continue;
        }
        const char *value = find_variable(env, name, (size_t)(end - name));
        size_t whole = (size_t)(end - p) + (braced ? 1 : 0);
        ok = value ? append_text(&out, &size, &room, value, strlen(value))
                   : append_text(&out, &size, &room, p, whole);
        p += whole;
    }
    if (!ok) {
        free(out);
        return nullptr;
    }
    return out;
}

// Adds the folder `path`, expanded as Faugus's expand_path does
// (os.path.expandvars(os.path.expanduser(value))), then `inner` below it
// when not null; a path that is not absolute names nothing.
wine_status add_faugus_path(const place_look *look, const char *path, const char *inner)
{
    char *home = expand_home(path, look->env->home);
    char *expanded = home ? expand_variables(look->env, home) : nullptr;
    free(home);
    if (!expanded)
        return wine_no_memory;
    wine_status rc = wine_ok;
    if (expanded[0] == '/') {
        char *folder = inner ? join_path(expanded, inner) : expanded;
        rc = folder ? look->add_prefix(look->search, folder) : wine_no_memory;
        if (folder != expanded)
            free(folder);
    }
    free(expanded);
    return rc;
}

wine_status take_game_prefix(const char *path, int, void *context)
{
    return add_faugus_path((const place_look *)context, path, nullptr);
}

// default-prefix, with the quotes Faugus strips from it (.strip('"')), as
// the old config.ini has it: the prefix is its default/.
wine_status take_default_prefix(const char *path, int, void *context)
{
    size_t n = strlen(path);
    while (n > 0 && path[n - 1] == '"')
        n--;
    while (n > 0 && path[0] == '"') {
        path++;
        n--;
    }
    char *bare = strndup(path, n);
    if (!bare)
        return wine_no_memory;
    wine_status rc = add_faugus_path((const place_look *)context, bare, "default");
    free(bare);
    return rc;
}

}  // namespace

wine_status read_faugus_games(const place_look *look)
{
    return read_json_file(look->path, game_keys, 1, take_game_prefix, (void *)look);
}

wine_status read_faugus_settings(const place_look *look)
{
    // Faugus 2 reads config.json, and makes it from config.ini once; the
    // prefix of either may hold games.
    const char *const files[] = { "config.json", "config.ini" };
    wine_status rc = wine_ok;
    for (int i = 0; i < 2 && rc == wine_ok; i++) {
        char *file = join_path(look->path, files[i]);
        if (!file)
            return wine_no_memory;
        rc = (i == 0 ? read_json_file : read_ini_file)(file, setting_keys, 1, take_default_prefix,
                                                       (void *)look);
        free(file);
    }
    return rc;
}
