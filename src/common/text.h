// The one way the tool builds a string: a growing text, its room grown by
// grow_room (grow.h), so that no caller sizes a buffer by hand and a
// longer piece can never overflow one. A plain value: the caller owns what
// it holds and frees it with free_text, or takes it with take_text.
#ifndef HOTFIX_COMMON_TEXT_H
#define HOTFIX_COMMON_TEXT_H

#include <stddef.h>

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

// Appends the `length` bytes at `piece` to *out. Returns text_ok, or
// text_no_memory when memory runs out.
text_status append_text_n(growing_text *out, const char *piece, size_t length);

// Appends the string `piece` to *out, as append_text_n does.
text_status append_text(growing_text *out, const char *piece);

// Appends the byte `c` to *out, as append_text_n does.
text_status append_char(growing_text *out, char c);

// Makes room in *out for a text of `length` bytes and its zero byte, for a
// writer that fills the room itself (a system call's buffer), leaving the
// text as it is. Returns text_ok, or text_no_memory when memory runs out.
text_status reserve_text(growing_text *out, size_t length);

// Cuts *out to its first `length` bytes (no more than it has).
void cut_text(growing_text *out, size_t length);

// Returns the text of *out, never null: an empty one is made when nothing
// was appended, so that it can be freed like any other. The caller frees
// it; *out is left empty. Returns null only when memory runs out (*out
// then held nothing, so nothing is lost).
char *take_text(growing_text *out);

// Frees what *out holds and empties it.
void free_text(growing_text *out);

// Returns a new string of `first` followed by `second` (each may be ""),
// in storage the caller frees; null when memory runs out.
char *join_texts(const char *first, const char *second);

// Returns a copy of `text`, as join_texts(text, "") does.
char *copy_text(const char *text);

#endif
