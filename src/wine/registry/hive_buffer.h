// The read buffer of the hive pass: a window on the file, read with read()
// in steps into memory the tool owns. It knows bytes and lines ends, not
// what the lines mean: the pass settles its own state before it asks the
// buffer to move on.
#ifndef HOTFIX_WINE_HIVE_BUFFER_H
#define HOTFIX_WINE_HIVE_BUFFER_H

#include <stddef.h>

#include "wine/status.h"

// The fuzz build makes the chunk small, so that its short inputs reach the
// buffer's edges.
#ifndef HOTFIX_HIVE_CHUNK_SIZE
#define HOTFIX_HIVE_CHUNK_SIZE ((size_t)1 << 17)
#endif

// How much a read asks for at a time, unless a smaller step is asked.
const size_t hive_chunk_size = HOTFIX_HIVE_CHUNK_SIZE;

// File bytes [base, base + len) at `bytes`, in `cap` bytes of room. Once
// the file has ended (eof), an unfinished last line, without its line end,
// is not kept: `unfinished` counts its bytes.
struct hive_buffer {
    int fd;
    char *bytes;
    size_t cap, len, step;
    size_t base;
    bool eof;
    size_t unfinished;
};

// Starts a buffer over `fd`, reading at most `step` bytes (at least one) at
// a time, into room that starts that small. Returns wine_ok, or
// wine_no_memory.
wine_status open_hive_buffer(hive_buffer *b, int fd, size_t step);

// Frees the buffer's room; the file stays open.
void free_hive_buffer(hive_buffer *b);

// Reads at most one step onto the end, into the room there is. Returns
// wine_ok with *got bytes (0 at the end of the file, which sets eof), or
// wine_not_found when reading fails.
wine_status read_hive_step(hive_buffer *b, size_t *got);

// Drops the bytes before `keep`, which the pass no longer needs.
void drop_hive_bytes(hive_buffer *b, size_t keep);

// Drops the bytes before `keep` (a line start) and reads more, growing the
// room when the kept bytes fill half of it; at the end of the file an
// unfinished last line is let go of. Returns wine_ok; wine_not_found when
// reading fails; wine_no_memory when memory runs out.
wine_status refill_hive_buffer(hive_buffer *b, size_t keep);

// Where the last line in the buffer starts: the first byte the buffer must
// keep when it moves on.
size_t find_last_line_start(const hive_buffer *b);

#endif
