// The values of one key, decoded from the copy of its lines that the pass
// made (wine/registry/hive.h).
#include "wine/registry/hive.h"
#include "wine/registry/reg_text.h"

#include <stdlib.h>

wine_status read_hive_value(const hive_key *k, const char *name, unsigned long *type,
                            unsigned char *data, size_t cap, size_t *len)
{
    size_t n;
    unsigned short *want = decode_caller_text(name, false, &n);
    if (!want)
        return wine_no_memory;
    // The last well-formed line of the value wins. Lines that go on from
    // hex data above are no value lines. Checking a line's data measures
    // it, which answers a query for the size alone.
    const char *best = nullptr, *best_limit = nullptr;
    reg_line best_line = {};
    unsigned long best_type = 0;
    size_t best_len = 0;
    for (size_t i = 0; i < k->count; i++) {
        const char *limit = k->text + k->sections[i].end;
        reg_line l;
        if (!read_reg_line(k->text + k->sections[i].begin, limit, &l))
            continue;  // an empty section holds no key line
        bool swallowed = false;
        for (const char *p = l.next; read_reg_line(p, limit, &l); p = l.next) {
            bool inside = swallowed;
            swallowed = continues_hex(&l, inside);
            if (inside)
                continue;
            const char *data_at = find_value_data(&l, want, n);
            if (!data_at)
                continue;
            reg_sink count = make_reg_sink(nullptr, 0);
            unsigned long t;
            if (decode_value(data_at, l, limit, &count, &t) == wine_ok) {
                best = data_at;
                best_line = l;
                best_limit = limit;
                best_type = t;
                best_len = count.len;
            }
        }
    }
    free(want);
    if (!best || best_len > hive_value_cap)
        return wine_not_found;
    if (cap > 0) {
        reg_sink s = make_reg_sink(data, cap);
        unsigned long t;
        if (decode_value(best, best_line, best_limit, &s, &t) != wine_ok || t != best_type ||
            s.len != best_len)
            return wine_not_found;  // the copy is the key's own: never here
    }
    *type = best_type;
    *len = best_len;
    return wine_ok;
}
