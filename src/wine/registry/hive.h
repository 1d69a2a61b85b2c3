// One key of one Wine hive file (user.reg, system.reg): found in one pass
// over the file and kept as a private copy of its lines, so that its values
// are decoded from memory the tool owns, whatever happens to the file later.
// Lines, values and keys beyond a cap are not read, so that memory stays
// small whatever the file holds.
#ifndef HOTFIX_WINE_HIVE_H
#define HOTFIX_WINE_HIVE_H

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

// The copied lines of a key, in memory the tool owns. A key that exists
// only as the parent of others has no section.
struct hive_key {
    char *text;
    size_t len, text_cap;
    hive_section *sections;
    size_t count, sections_cap;
};

// Reads the hive file `file` for key `path` (backslash-separated, compared
// regardless of case). With `wow64_view`, a file of a 64-bit prefix is read
// as a 32-bit program sees it: Software\X comes from
// Software\Wow6432Node\X. The pass reads the whole file. A last line
// without its line end is not read: Wine may be writing it. Only a
// regular file is opened. Returns wine_ok and fills *key, which the caller
// frees with free_hive_key; wine_not_found when the file is missing,
// unreadable, no regular file, no registry file, has no such key or is
// damaged there (the key past hive_key_cap included), or kept changing
// while it was read; wine_no_memory when memory runs out.
wine_status read_hive_key(const char *file, const char *path, bool wow64_view, hive_key *key);

// read_hive_key reading at most `step` bytes at a time (at least one),
// into a buffer that starts that small: small steps put the buffer's edges
// anywhere in the file.
wine_status read_hive_key_stepwise(const char *file, const char *path, bool wow64_view, size_t step,
                                   hive_key *key);

// Decodes value `name` of `key` (regardless of case; empty for the default
// value; the last well-formed one in the file when there are several)
// into the `cap` bytes at `data` (null with `cap` 0 to ask only its size).
// Returns wine_ok with *type and *len set (*len above `cap` when the
// value did not fit: then only `cap` bytes were written), wine_not_found
// when the key has no well-formed value of that name, wine_no_memory when
// memory runs out.
wine_status read_hive_value(const hive_key *key, const char *name, unsigned long *type,
                            unsigned char *data, size_t cap, size_t *len);

// Frees what read_hive_key filled in; a zeroed key is fine too.
void free_hive_key(hive_key *key);

#endif
