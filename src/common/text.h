// The one way the tool builds a string: a growing text, its room grown by
// grow_room (grow.h), so that no caller sizes a buffer by hand and a
// longer piece can never overflow one. A plain value: the caller owns what
// it holds and frees it with free_text, or takes it with take_text.
#ifndef HOTFIX_COMMON_TEXT_H
#define HOTFIX_COMMON_TEXT_H

#include <stddef.h>
#include <string.h>

// A text of `length` bytes at `data`, with a zero byte after them once
// anything was appended or room was made; empty when all is zero.
struct growing_text {
    char *data;
    size_t length, capacity;
};

enum text_status {
    text_ok,
    text_no_memory,  // the text is as it was
};

// Makes room in *out for a text of `length` bytes and its zero byte, when
// there is not enough: the first room is just that, and room doubles from
// there through grow_room. Returns text_ok, or text_no_memory when memory
// runs out (the text is as it was). reserve_text calls it.
text_status grow_text(growing_text *out, size_t length);

// Makes room in *out for a text of `length` bytes and its zero byte, for a
// writer that fills the room itself (a system call's buffer) or a joiner
// that knows the whole length ahead, leaving the text as it is. Returns
// text_ok, or text_no_memory when memory runs out. Inline, as the append
// functions are: the tool joins many short paths, and a call per piece
// would cost more than the copy.
inline text_status reserve_text(growing_text *out, size_t length)
{
    return length < out->capacity ? text_ok : grow_text(out, length);
}

// Appends the `length` bytes at `piece` to *out. Returns text_ok, or
// text_no_memory when memory runs out.
inline text_status append_text_n(growing_text *out, const char *piece, size_t length)
{
    if (length >= out->capacity - out->length &&
        (length > (size_t)-2 - out->length || grow_text(out, out->length + length) != text_ok))
        return text_no_memory;
    memcpy(out->data + out->length, piece, length);
    out->length += length;
    out->data[out->length] = 0;
    return text_ok;
}

// Appends the string `piece` to *out, as append_text_n does.
inline text_status append_text(growing_text *out, const char *piece)
{
    return append_text_n(out, piece, strlen(piece));
}

// Appends the byte `c` to *out, as append_text_n does.
inline text_status append_char(growing_text *out, char c)
{
    return append_text_n(out, &c, 1);
}

// Cuts *out to its first `length` bytes (no more than it has).
void cut_text(growing_text *out, size_t length);

// Returns the text of *out, never null: an empty one is made when nothing
// was appended, so that it can be freed like any other. The caller frees
// it; *out is left empty. Returns null only when memory runs out (*out
// then held nothing, so nothing is lost).
char *take_text(growing_text *out);

// Frees what *out holds and empties it.
void free_text(growing_text *out);

// Returns a new string of `first`, the byte `between` (none when it is
// 0) and `second`, in storage the caller frees, made in one allocation;
// null when memory runs out.
char *join_around(const char *first, char between, const char *second);

// Returns a new string of `first` followed by `second` (each may be ""),
// as join_around does.
char *join_texts(const char *first, const char *second);

// Returns a copy of `text`, as join_texts(text, "") does.
char *copy_text(const char *text);

#endif
