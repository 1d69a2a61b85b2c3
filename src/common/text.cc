// The growing text: its room doubles through grow_room, with no cap of its
// own beyond what memory allows.
#include "common/text.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "common/grow.h"

namespace {

// Room made for a text at its first growth: most of the tool's texts are
// paths, which fit.
const size_t first_room = 64;

}  // namespace

text_status reserve_text(growing_text *out, size_t length)
{
    if (length == SIZE_MAX)
        return text_no_memory;
    if (!grow_room((void **)&out->data, &out->capacity, 1, length + 1, first_room, SIZE_MAX))
        return text_no_memory;
    out->data[out->length] = 0;
    return text_ok;
}

text_status append_text_n(growing_text *out, const char *piece, size_t length)
{
    if (length > SIZE_MAX - 1 - out->length)
        return text_no_memory;
    if (reserve_text(out, out->length + length) != text_ok)
        return text_no_memory;
    memcpy(out->data + out->length, piece, length);
    out->length += length;
    out->data[out->length] = 0;
    return text_ok;
}

text_status append_text(growing_text *out, const char *piece)
{
    return append_text_n(out, piece, strlen(piece));
}

text_status append_char(growing_text *out, char c)
{
    return append_text_n(out, &c, 1);
}

void cut_text(growing_text *out, size_t length)
{
    if (length < out->length) {
        out->length = length;
        out->data[length] = 0;
    }
}

char *take_text(growing_text *out)
{
    if (!out->data && reserve_text(out, 0) != text_ok)
        return nullptr;
    char *taken = out->data;
    *out = {};
    return taken;
}

void free_text(growing_text *out)
{
    free(out->data);
    *out = {};
}

char *join_texts(const char *first, const char *second)
{
    growing_text joined = {};
    if (append_text(&joined, first) != text_ok || append_text(&joined, second) != text_ok) {
        free_text(&joined);
        return nullptr;
    }
    return take_text(&joined);
}

char *copy_text(const char *text)
{
    return join_texts(text, "");
}
