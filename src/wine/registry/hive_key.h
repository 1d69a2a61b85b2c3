// The copy of one registry key's lines that the hive pass makes, in memory
// the tool owns, so that its values are decoded from it whatever happens
// to the file later.
#ifndef HOTFIX_WINE_HIVE_KEY_H
#define HOTFIX_WINE_HIVE_KEY_H

#include <stddef.h>

#include "wine/status.h"

// A build may set the caps lower, for all of its files at once, so that
// short inputs reach them.
#ifndef HOTFIX_HIVE_CAP
#define HOTFIX_HIVE_CAP ((size_t)1 << 20)
#endif
#ifndef HOTFIX_HIVE_KEY_CAP
#define HOTFIX_HIVE_KEY_CAP (4 * HOTFIX_HIVE_CAP)
#endif

// A line that runs on past hive_line_cap bytes is passed over unread: a
// key line so long is never the wanted key; when it is one of the wanted
// key's lines, or data ending in a backslash below a key, the file counts
// as damaged there and nothing is found. A value of more than
// hive_value_cap bytes is not found. Both are 1 MiB, far beyond any
// install path.
constexpr size_t hive_line_cap = HOTFIX_HIVE_CAP, hive_value_cap = HOTFIX_HIVE_CAP;

// The most memory the copy of one key takes, its lines and the record of
// each stretch together: 4 MiB, room for a value at the value cap as
// Wine wraps hex data. A key written again and again adds up across its
// stretches; past the cap it counts as damaged and nothing is found.
constexpr size_t hive_key_cap = HOTFIX_HIVE_KEY_CAP;

// One stretch of the key's lines: a key line and the lines below it up to
// the next key line. Wine writes each key once, but its loader takes a key
// written twice as one, so every stretch is kept, within hive_key_cap.
struct hive_section {
    size_t begin, end;  // in hive_key::text
    size_t file_at;     // where the stretch was in the file
};

// The copied lines of a key. A key that exists only as the parent of
// others has no section.
struct hive_key {
    char *text;
    size_t len, text_cap;
    hive_section *sections;
    size_t count, sections_cap;
};

// Appends `n` bytes at `p` to the key's copied lines, to the last
// section. Returns wine_ok; wine_too_large when the copy would pass
// hive_key_cap, wine_no_memory (nothing changes then).
wine_status append_key_text(hive_key *k, const char *p, size_t n);

// Starts a new section of the key's lines, found at `file_at` in the file.
// Returns wine_ok; wine_too_large when the copy would pass hive_key_cap,
// wine_no_memory (nothing changes then).
wine_status add_key_section(hive_key *k, size_t file_at);

// Frees what read_hive_key filled in; a zeroed key is fine too.
void free_hive_key(hive_key *key);

#endif
