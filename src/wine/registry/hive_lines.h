// The lines of a hive file in order, as Wine's loader reads them with
// read_next_line: over a buffer read with read() in steps into memory the
// tool owns, handed out whole, each with whether it goes on from hex data
// above (Wine takes such a line as more of that value, whatever it holds).
// Beside the next line, the reader can jump to the next key line worth a
// look, over the lines of keys that are not wanted, without reading them
// one by one.
#ifndef HOTFIX_WINE_HIVE_LINES_H
#define HOTFIX_WINE_HIVE_LINES_H

#include <stddef.h>

#include "wine/registry/reg_text.h"
#include "wine/status.h"

// The fuzz build makes the chunk small, so that its short inputs reach the
// buffer's edges.
#ifndef HOTFIX_HIVE_CHUNK_SIZE
#define HOTFIX_HIVE_CHUNK_SIZE ((size_t)1 << 17)
#endif

// How much a read asks for at a time, unless a smaller step is asked.
const size_t hive_chunk_size = HOTFIX_HIVE_CHUNK_SIZE;

// File bytes [base, base + len) at `bytes`, in `cap` bytes of room, read
// at most `step` bytes at a time; eof once the file has ended, and then an
// unfinished last line, without its line end, is not kept. The next line
// starts at `pos`. `floor_state` is the state of the line at `floor`, a
// line start at or before `pos` with no key line after it up to `pos`:
// the lines between were jumped over, and are read again only when what
// they decide is asked. Handing out a line puts the floor at the next.
struct hive_lines {
    int fd;
    char *bytes;
    size_t cap, len, step, base;
    bool eof;
    size_t pos, floor;
    line_state floor_state;
};

// What a read hands out: a line, one that goes on from hex data above, the
// end of the file, or a line longer than the read takes (left at `pos`
// for pass_long_line).
enum { got_line, got_more_hex, got_end, got_long_line };

// Starts reading `fd` from where it stands, at most `step` bytes (at least
// one) at a time, into room that starts that small; the first line is
// below no key. Returns wine_ok, or wine_no_memory.
wine_status open_hive_lines(hive_lines *in, int fd, size_t step);

// Frees the reader's room; the file stays open.
void free_hive_lines(hive_lines *in);

// The next line, whole, in *l (its text stays in the buffer until the next
// call). Returns wine_ok with *got set: got_line or got_more_hex, got_end
// at the end of the file, got_long_line for a line of more than `most`
// bytes, found without reading it whole; wine_not_found when reading
// fails, wine_no_memory.
wine_status read_next_line(hive_lines *in, size_t most, reg_line *l, int *got);

// The next key line that may be the wanted key, whose spelling is `spell`
// (as spell_key_path makes it; null: any key line may be): the lines of
// other keys are jumped over, and a key line that the first bytes of its
// name rule out is never read to its end. Returns as read_next_line does,
// a whole key line with got_line.
wine_status find_key_line(hive_lines *in, const char *spell, size_t len, reg_line *l, int *got);

// Passes over the line at `pos` that a read found too long, reading on to
// its end without keeping it; sets *key when it is a key line, which its
// length makes no wanted key. With `key_only`, any other line is one of
// the wanted key's, which cannot be read. Returns wine_ok; wine_not_found
// when it is such a line, or data that ends in a backslash below a
// well-formed key (Wine could take the next line as more hex data), or
// when reading fails.
wine_status pass_long_line(hive_lines *in, bool key_only, bool *key);

#endif
