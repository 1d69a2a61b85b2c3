// INI files (legendary's config.ini, Faugus's old config.ini), read with
// inih (libinih), its parser of lines, sections, comments and continued
// values. What the launchers' own readers do differently is done here:
// legendary's configparser and Faugus's split on '=' know no comment after
// a value, so a value runs to the end of its line, however long, as the
// file holds it; and configparser joins a value's continued lines with a
// newline. Sections are mappings of the top mapping, keys before any
// section sit in the top mapping itself.
#include <ctype.h>
#include <ini.h>
#include <stdlib.h>
#include <string.h>

#include "common/text.h"
#include "wine/launchers/launcher_tree.h"

namespace {

// One reading: the text, the line inih has last been given, and the key
// and value not yet passed on, which a continued line may still extend.
struct ini_reading {
    const char *next, *end;       // the next line to give inih, the text's end
    const char *line, *line_end;  // the line last given, without its line end
    const char *buffer;           // where inih keeps its copy of it
    growing_text section;         // the section open in the walk, none while data is null
    growing_text key, value;      // waiting to be passed on, when pending
    bool pending, stopped, no_memory;
    tree_walk *w;
};

// Gives inih the next line of the text, with its line end. Its buffer is
// short (200 bytes in Debian's build): a longer line is cut there, which
// leaves inih its start to parse, and the value is taken from the text.
char *give_line(char *str, int num, void *stream)
{
    ini_reading *r = (ini_reading *)stream;
    if (r->stopped || r->next == r->end || num < 3)
        return nullptr;
    const char *newline = (const char *)memchr(r->next, '\n', (size_t)(r->end - r->next));
    r->line = r->next;
    r->line_end = newline ? newline : r->end;
    r->next = newline ? newline + 1 : r->end;
    size_t n = (size_t)(r->line_end - r->line);
    if (n > (size_t)num - 2)
        n = (size_t)num - 2;
    memcpy(str, r->line, n);
    str[n] = '\n';
    str[n + 1] = 0;
    r->buffer = str;
    return str;
}

// Sets *out to the `n` bytes at `text`. False when memory runs out.
bool set_text(growing_text *out, const char *text, size_t n)
{
    cut_text(out, 0);
    return append_text_n(out, text, n) == text_ok;
}

// Passes the waiting key and value to the walk.
bool pass_pending(ini_reading *r)
{
    if (!r->pending)
        return true;
    r->pending = false;
    return take_tree_scalar(r->w, r->key.data, r->key.length) &&
           take_tree_scalar(r->w, r->value.data, r->value.length);
}

// Ends the open section and opens `section` ("" is the top mapping).
bool enter_section(ini_reading *r, const char *section)
{
    const char *open = r->section.data ? r->section.data : "";
    if (strcmp(open, section) == 0)
        return true;
    if (r->section.data && !close_tree(r->w))
        return false;
    if (!set_text(&r->section, section, strlen(section))) {
        r->no_memory = true;
        return false;
    }
    return take_tree_scalar(r->w, section, strlen(section)) && open_tree(r->w, true);
}

// One key and value, or one continued line of a value, from inih.
int take_entry(void *user, const char *section, const char *name, const char *value)
{
    ini_reading *r = (ini_reading *)user;
    if (r->stopped)
        return 0;
    // The value as the file holds it, up to the end of its line.
    size_t at = (size_t)(value - r->buffer);
    const char *start = r->line + at, *stop = r->line_end;
    if (value < r->buffer || at > (size_t)(r->line_end - r->line)) {
        start = value;  // not in the line: inih's own copy, then
        stop = value + strlen(value);
    }
    while (stop > start && isspace((unsigned char)stop[-1]))
        stop--;
    size_t n = start < stop ? (size_t)(stop - start) : 0;
    bool continued =
        r->pending && isspace((unsigned char)r->line[0]) && strcmp(r->key.data, name) == 0;
    bool ok = true;
    if (continued) {
        if (append_char(&r->value, '\n') != text_ok ||
            append_text_n(&r->value, start, n) != text_ok) {
            r->no_memory = true;
            ok = false;
        }
    } else {
        ok = pass_pending(r) && enter_section(r, section);
        if (ok && (!set_text(&r->key, name, strlen(name)) || !set_text(&r->value, start, n))) {
            r->no_memory = true;
            ok = false;
        }
        r->pending = ok;
    }
    r->stopped = !ok;
    return ok;
}

wine_status parse_ini(const char *text, size_t size, tree_walk *w)
{
    ini_reading r = {};
    r.next = text;
    r.end = text + size;
    r.w = w;
    if (open_tree(w, true)) {
        ini_parse_stream(give_line, &r, take_entry, &r);  // damaged lines are passed over
        if (!r.stopped)
            pass_pending(&r);
    }
    free_text(&r.section);
    free_text(&r.key);
    free_text(&r.value);
    return r.no_memory ? wine_no_memory : wine_ok;
}

}  // namespace

wine_status read_ini_file(const char *file, const char *const *paths, int count, take_path take,
                          void *context)
{
    return walk_launcher_file(file, paths, count, false, take, context, parse_ini);
}
