// The growing text's room: made once to the size first asked, then doubled
// through grow_room, with no cap of its own beyond what memory allows.
#include "common/text.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "common/grow.h"

text_status grow_text(growing_text *out, size_t length)
{
    if (length < out->capacity)
        return text_ok;
    if (length == SIZE_MAX)
        return text_no_memory;
    if (!out->data) {
        // Most texts are joined once, to a length known ahead, and never
        // grow: their room is just what they need.
        out->data = (char *)malloc(length + 1);
        if (!out->data)
            return text_no_memory;
        out->capacity = length + 1;
    } else if (!grow_room((void **)&out->data, &out->capacity, 1, length + 1, length + 1,
                          SIZE_MAX)) {
        return text_no_memory;
    }
    out->data[out->length] = 0;
    return text_ok;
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

char *join_around(const char *first, char between, const char *second)
{
    // The one joiner that sizes its room itself, from the lengths it has
    // just counted: the tool joins many short paths, each once, and this
    // costs no more than the copy.
    size_t a = strlen(first), b = strlen(second), middle = between ? 1 : 0;
    if (a > SIZE_MAX - 2 - b)
        return nullptr;
    char *joined = (char *)malloc(a + middle + b + 1);
    if (!joined)
        return nullptr;
    memcpy(joined, first, a);
    joined[a] = between;
    memcpy(joined + a + middle, second, b + 1);
    return joined;
}

char *join_texts(const char *first, const char *second)
{
    return join_around(first, 0, second);
}

char *copy_text(const char *text)
{
    return join_texts(text, "");
}
