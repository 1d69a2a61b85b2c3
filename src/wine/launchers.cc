// Reads the few keys the launchers' files hold about prefixes. Each file is
// small and written by its launcher in one fixed layout, and only one or two
// keys of it matter here, so plain line matching does the job: no JSON, YAML
// or VDF library is needed, and none of their parsers' cost or failure modes
// comes with them. A line that does not match is passed over, so a damaged
// file gives fewer paths, never a wrong run.
#include "wine/launchers.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Longer lines than this are not ones the launchers write for a path
// (PATH_MAX is 4096); they are passed over whole.
const size_t line_capacity = 8192;

// Receives one line, without its line end; returns 0, or -1 to stop.
typedef int (*take_line)(const char *line, void *state);

// Calls `take` for each line of regular file `file`. Returns 0, or -1 when
// `take` did.
int read_lines(const char *file, take_line take, void *state)
{
    // O_NONBLOCK: a named pipe in a launcher's folder must not hold the
    // search up; only regular files are read.
    int fd = open(file, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return 0;
    }
    FILE *f = fdopen(fd, "r");
    if (!f) {
        close(fd);
        return 0;
    }
    char line[line_capacity];
    bool overlong = false;
    int rc = 0;
    while (rc == 0 && fgets(line, sizeof line, f)) {
        size_t n = strlen(line);
        bool whole = n > 0 && line[n - 1] == '\n';
        if (!whole && !feof(f)) {
            overlong = true;
            continue;
        }
        if (overlong) {
            overlong = false;  // the tail of a line passed over
            continue;
        }
        if (whole)
            line[--n] = 0;
        if (n > 0 && line[n - 1] == '\r')
            line[--n] = 0;
        rc = take(line, state);
    }
    fclose(f);
    return rc;
}

const char *skip_blanks(const char *p)
{
    while (*p == ' ' || *p == '\t')
        p++;
    return p;
}

// Copies the quoted text at `p` (just past its opening quote) into `out`
// (room for `room` bytes), undoing \\ and \" and, when `json` is set, \/.
// Returns the byte after the closing quote, or null when the text is not
// closed on the line, holds another escape in JSON, or does not fit.
const char *copy_quoted(const char *p, char *out, size_t room, bool json)
{
    size_t n = 0;
    for (;; p++) {
        char c = *p;
        if (!c)
            return nullptr;
        if (c == '"')
            break;
        if (c == '\\') {
            char e = p[1];
            if (e == '\\' || e == '"' || (json && e == '/')) {
                c = e;
                p++;
            } else if (json) {
                return nullptr;
            }
        }
        if (n + 1 >= room)
            return nullptr;
        out[n++] = c;
    }
    out[n] = 0;
    return p + 1;
}

// --- Steam's libraryfolders.vdf

struct vdf_state {
    int depth;    // braces open before the line
    int root;     // 1 when the top key is the library list, 0 other, -1 none yet
    take_path take;
    void *context;
};

bool all_digits(const char *s)
{
    if (!*s)
        return false;
    for (; *s; s++)
        if (*s < '0' || *s > '9')
            return false;
    return true;
}

int take_vdf_line(const char *line, void *state)
{
    vdf_state *v = (vdf_state *)state;
    char tokens[2][line_capacity];
    int count = 0, depth = v->depth;
    for (const char *p = line; *p;) {
        if (*p == '"') {
            if (count == 2)
                return 0;
            p = copy_quoted(p + 1, tokens[count], sizeof tokens[count], false);
            if (!p)
                return 0;
            count++;
        } else if (*p == '{') {
            v->depth++;
            p++;
        } else if (*p == '}') {
            v->depth--;
            p++;
        } else if (p[0] == '/' && p[1] == '/') {
            break;
        } else {
            p++;
        }
    }
    if (v->depth < 0) {
        v->root = 0;  // more closed than opened: nothing below is trusted
        return 0;
    }
    if (depth == 0 && count == 1 && v->root < 0)
        v->root = strcasecmp(tokens[0], "libraryfolders") == 0;
    if (v->root != 1 || count != 2)
        return 0;
    bool old_entry = depth == 1 && all_digits(tokens[0]);
    bool new_entry = depth == 2 && strcasecmp(tokens[0], "path") == 0;
    if ((old_entry || new_entry) && tokens[1][0])
        return v->take(tokens[1], v->context);
    return 0;
}

// --- Heroic's GamesConfig/*.json

struct path_state {
    take_path take;
    void *context;
    bool in_game;  // Lutris: inside the top-level "game:" block
    int indent;    // Lutris: indent of that block's keys, -1 before the first
};

int take_json_line(const char *line, void *state)
{
    path_state *s = (path_state *)state;
    static const char key[] = "\"winePrefix\"";
    const char *p = strstr(line, key);
    if (!p)
        return 0;
    p = skip_blanks(p + sizeof key - 1);
    if (*p != ':')
        return 0;
    p = skip_blanks(p + 1);
    if (*p != '"')
        return 0;
    char value[line_capacity];
    if (!copy_quoted(p + 1, value, sizeof value, true) || !value[0])
        return 0;
    return s->take(value, s->context);
}

// --- YAML: Lutris's games/*.yml and Bottles' placeholder.yml

// Copies the scalar at `p` into `value`: quoted ('' for a quote inside
// single quotes; \\ and \" inside double ones), or plain up to a comment.
// Returns false when there is none or it is not closed.
bool copy_scalar(const char *p, char *value, size_t room)
{
    p = skip_blanks(p);
    if (*p == '"')
        return copy_quoted(p + 1, value, room, false) != nullptr;
    size_t n = 0;
    if (*p == '\'') {
        for (p++;; p++) {
            if (!*p)
                return false;
            if (*p == '\'') {
                if (p[1] != '\'')
                    break;
                p++;
            }
            if (n + 1 >= room)
                return false;
            value[n++] = *p;
        }
        value[n] = 0;
        return true;
    }
    for (; *p && !(*p == '#' && n > 0 && (value[n - 1] == ' ' || value[n - 1] == '\t')); p++) {
        if (n + 1 >= room)
            return false;
        value[n++] = *p;
    }
    while (n > 0 && (value[n - 1] == ' ' || value[n - 1] == '\t'))
        n--;
    value[n] = 0;
    return true;
}

// The text after "key:" at `p`, or null when the line has another key.
const char *after_key(const char *p, const char *key)
{
    size_t n = strlen(key);
    if (strncmp(p, key, n) != 0 || p[n] != ':')
        return nullptr;
    return p + n + 1;
}

int take_yaml_value(const char *rest, path_state *s)
{
    char value[line_capacity];
    if (!copy_scalar(rest, value, sizeof value) || !value[0])
        return 0;
    return s->take(value, s->context);
}

int take_lutris_line(const char *line, void *state)
{
    path_state *s = (path_state *)state;
    const char *p = skip_blanks(line);
    if (!*p || *p == '#')
        return 0;
    int indent = (int)(p - line);
    if (indent == 0) {
        const char *rest = after_key(p, "game");
        s->in_game = rest && (!*skip_blanks(rest) || *skip_blanks(rest) == '#');
        s->indent = -1;
        return 0;
    }
    if (!s->in_game)
        return 0;
    if (s->indent < 0)
        s->indent = indent;
    if (indent != s->indent)
        return 0;
    const char *rest = after_key(p, "prefix");
    return rest ? take_yaml_value(rest, s) : 0;
}

int take_placeholder_line(const char *line, void *state)
{
    const char *rest = after_key(line, "Path");
    return rest ? take_yaml_value(rest, (path_state *)state) : 0;
}

}  // namespace

int read_steam_libraries(const char *file, take_path take, void *context)
{
    vdf_state v = { 0, -1, take, context };
    return read_lines(file, take_vdf_line, &v);
}

int read_heroic_prefix(const char *file, take_path take, void *context)
{
    path_state s = { take, context, false, -1 };
    return read_lines(file, take_json_line, &s);
}

int read_lutris_prefix(const char *file, take_path take, void *context)
{
    path_state s = { take, context, false, -1 };
    return read_lines(file, take_lutris_line, &s);
}

int read_bottle_path(const char *file, take_path take, void *context)
{
    path_state s = { take, context, false, -1 };
    return read_lines(file, take_placeholder_line, &s);
}

char *expand_home(const char *path, const char *home)
{
    bool tilde = path[0] == '~' && (path[1] == 0 || path[1] == '/');
    const char *rest = tilde ? path + 1 : path;
    size_t a = tilde ? strlen(home) : 0, b = strlen(rest);
    char *out = (char *)malloc(a + b + 1);
    if (!out)
        return nullptr;
    memcpy(out, home, a);
    memcpy(out + a, rest, b + 1);
    return out;
}
