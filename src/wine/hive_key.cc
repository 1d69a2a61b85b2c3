// The copy of a key's lines, grown as the pass finds more of them.
#include "wine/hive_key.h"

#include <stdlib.h>
#include <string.h>

#include "wine/status.h"

// A build may set the caps lower, so that short inputs reach them.
#ifndef HOTFIX_HIVE_CAP
#define HOTFIX_HIVE_CAP ((size_t)1 << 20)
#endif

const size_t hive_line_cap = HOTFIX_HIVE_CAP, hive_value_cap = HOTFIX_HIVE_CAP;

int append_key_text(hive_key *k, const char *p, size_t n)
{
    if (k->text_cap - k->len < n) {
        size_t cap = k->text_cap ? k->text_cap : 256;
        while (cap - k->len < n) {
            if (cap > (size_t)-1 / 2)
                return wine_no_memory;
            cap *= 2;
        }
        char *t = (char *)realloc(k->text, cap);
        if (!t)
            return wine_no_memory;
        k->text = t;
        k->text_cap = cap;
    }
    memcpy(k->text + k->len, p, n);
    k->len += n;
    return wine_ok;
}

int add_key_section(hive_key *k, size_t file_at)
{
    if (k->count == k->sections_cap) {
        size_t cap = k->sections_cap ? 2 * k->sections_cap : 4;
        if (cap > (size_t)-1 / sizeof *k->sections)
            return wine_no_memory;
        hive_section *a = (hive_section *)realloc(k->sections, cap * sizeof *a);
        if (!a)
            return wine_no_memory;
        k->sections = a;
        k->sections_cap = cap;
    }
    k->sections[k->count++] = {k->len, k->len, file_at};
    return wine_ok;
}

void free_hive_key(hive_key *key)
{
    free(key->text);
    free(key->sections);
    *key = {};
}
