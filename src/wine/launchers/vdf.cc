// Steam's KeyValues text, as in libraryfolders.vdf. No packaged library
// reads it, so this file holds a small tokenizer and the loop that turns
// its tokens into the walk's events: a key, then its value or a block in
// braces. Tokens are quoted (with \\, \", \n and \t) or bare; whitespace,
// line ends included, and "//" comments separate them; a leading BOM and
// conditions such as [$WIN32] are passed over.
#include <stdlib.h>
#include <string.h>

#include "wine/launchers/launcher_tree.h"

namespace {

enum token_kind { token_text, token_open, token_close, token_end, token_bad };

struct tokenizer {
    const char *p;
    char *text;     // the last text token, decoded, NUL-terminated
    size_t length;  // its length
    bool quoted;    // whether it was in quotes
};

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

void skip_space_and_comments(tokenizer *t)
{
    for (;;) {
        while (is_space(*t->p))
            t->p++;
        if (t->p[0] != '/' || t->p[1] != '/')
            return;
        while (*t->p && *t->p != '\n')
            t->p++;
    }
}

// The escapes Steam writes; any other backslash stands for itself.
char unescape(char c)
{
    return c == 'n' ? '\n' : c == 't' ? '\t' : c;
}

token_kind next_token(tokenizer *t)
{
    skip_space_and_comments(t);
    char c = *t->p;
    if (!c)
        return token_end;
    if (c == '{' || c == '}') {
        t->p++;
        return c == '{' ? token_open : token_close;
    }
    size_t n = 0;
    t->quoted = c == '"';
    if (t->quoted) {
        for (t->p++; *t->p != '"'; t->p++) {
            if (!*t->p)
                return token_bad;  // not closed
            char d = *t->p;
            if (d == '\\' && t->p[1] && strchr("\\\"nt", t->p[1])) {
                t->p++;
                d = unescape(*t->p);
            }
            t->text[n++] = d;
        }
        t->p++;
    } else {
        while (*t->p && !is_space(*t->p) && !strchr("\"{}", *t->p))
            t->text[n++] = *t->p++;
    }
    t->text[n] = 0;
    t->length = n;
    return token_text;
}

// The next token that is not a condition.
token_kind next_unconditional(tokenizer *t)
{
    token_kind k;
    while ((k = next_token(t)) == token_text && !t->quoted && t->text[0] == '[')
        ;
    return k;
}

wine_status parse_vdf(const char *text, size_t size, tree_walk *w)
{
    char *token = (char *)malloc(size + 1);  // no token is longer than the text
    if (!token)
        return wine_no_memory;
    tokenizer t = { text, token, 0, false };
    if (strncmp(t.p, "\xEF\xBB\xBF", 3) == 0)
        t.p += 3;
    bool more = open_tree(w, true);  // the file is one mapping of keys
    while (more) {
        token_kind k = next_unconditional(&t);
        if (k == token_close && w->depth > 1)
            more = close_tree(w);
        else if (k != token_text)
            more = false;  // the end, or damage: what came before stands
        else if (!take_tree_scalar(w, t.text, t.length))
            more = false;
        else if ((k = next_unconditional(&t)) == token_open)
            more = open_tree(w, true);
        else
            more = k == token_text && take_tree_scalar(w, t.text, t.length);
    }
    free(token);
    return wine_ok;
}

}  // namespace

wine_status read_vdf_file(const char *file, const char *const *paths, int count, take_path take,
                          void *context)
{
    return walk_launcher_file(file, paths, count, true, take, context, parse_vdf);
}
