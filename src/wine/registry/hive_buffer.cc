// The hive pass's read buffer. The kept bytes fill at most half of the
// room, and once they are more than a chunk, a refill reads at least as
// many as it kept: a long line is moved and looked at again only a few
// times, not once per chunk. Below that, small steps still end the buffer
// anywhere, which the tests use to put its edges everywhere in a file.
#include "wine/registry/hive_buffer.h"

#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "common/grow.h"

wine_status open_hive_buffer(hive_buffer *b, int fd, size_t step)
{
    *b = {};
    b->fd = fd;
    b->step = step ? step : 1;
    b->cap = b->step;
    b->bytes = (char *)malloc(b->cap);
    return b->bytes ? wine_ok : wine_no_memory;
}

void free_hive_buffer(hive_buffer *b)
{
    free(b->bytes);
    b->bytes = nullptr;
}

wine_status read_hive_step(hive_buffer *b, size_t *got)
{
    size_t room = b->cap - b->len;
    for (;;) {
        ssize_t n = read(b->fd, b->bytes + b->len, room < b->step ? room : b->step);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return wine_not_found;
        if (n == 0)
            b->eof = true;
        b->len += (size_t)n;
        *got = (size_t)n;
        return wine_ok;
    }
}

void drop_hive_bytes(hive_buffer *b, size_t keep)
{
    memmove(b->bytes, b->bytes + keep, b->len - keep);
    b->len -= keep;
    b->base += keep;
}

wine_status refill_hive_buffer(hive_buffer *b, size_t keep)
{
    drop_hive_bytes(b, keep);
    if (b->len > SIZE_MAX / 2 ||
        !grow_room((void **)&b->bytes, &b->cap, 1, 2 * b->len, b->step, SIZE_MAX))
        return wine_no_memory;
    size_t want = b->len > hive_chunk_size ? b->len : b->step, got = 0;
    while (got < want && b->len < b->cap && !b->eof) {
        size_t n;
        wine_status rc = read_hive_step(b, &n);
        if (rc != wine_ok)
            return rc;
        got += n;
    }
    if (b->eof && b->len > 0 && b->bytes[b->len - 1] != '\n') {
        // Wine may be writing that line right now: it is not read.
        size_t end = find_last_line_start(b);
        b->unfinished = b->len - end;
        b->len = end;
    }
    return wine_ok;
}

size_t find_last_line_start(const hive_buffer *b)
{
    const char *nl = (const char *)memrchr(b->bytes, '\n', b->len);
    return nl ? (size_t)(nl + 1 - b->bytes) : 0;
}
