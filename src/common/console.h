// Console output shared by the whole tool: everything goes to standard
// output, flushed at once, so a message is on screen before the tool waits.
// Text from outside the tool is printed with every byte of a C0 control,
// DEL, a C1 control (U+0080 to U+009F) or a bidirectional control (U+061C,
// U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069) shown as \x and two
// hex digits, so that no name can move the cursor or reorder the line the
// player checks; so is, on POSIX hosts, a byte that is no part of valid
// UTF-8, and on Windows what the ANSI code page turns into those
// characters (console-<platform>.cc). Other text, letters beyond ASCII
// included, is shown as it is, and the names themselves are used unchanged.
#ifndef HOTFIX_COMMON_CONSOLE_H
#define HOTFIX_COMMON_CONSOLE_H

#include <stddef.h>
#include <stdint.h>

#include "common/sentences.h"

// Prints `text` and a line end, then flushes.
void print_line(const char *text);

// Prints `text` without a line end, then flushes.
void print_text(const char *text);

// Prints `text`, which came from outside the tool (the registry, the file
// system, the environment), without a line end, then flushes. Control
// characters, and bytes that are no character of the console's encoding,
// are shown as \x and two hex digits per byte, so that such text cannot
// move the cursor or rewrite what is on screen.
void print_escaped(const char *text);

// As print_escaped, but without the flush: a piece of a longer line.
void write_escaped(const char *text);

// Returns whether print_escaped shows `text` as it stands, every character
// as itself: a line that holds it can then be pasted as it was printed.
bool is_shown_text(const char *text);

// Writes `length` bytes of the tool's text to standard output as they
// stand. A piece may end inside a character; the rest comes with the next
// piece. Each platform has its own (console-<platform>.cc): a Windows
// console is written in characters, anything else in bytes. What an output
// that fails takes is lost, as nothing is left to report it on.
void write_output(const char *bytes, size_t length);

// Sends on what write_output holds back for a stream, so that it is on
// screen before the tool waits.
void flush_output(void);

// Prints sentence `line` (sentence_no_buffer and the like) and a line end,
// then ends the process with status -1.
[[noreturn]] void fail_out_of_memory(sentence_id line);

// Sets *length to the byte count of the character at the start of `text`
// (not empty), at least 1, and returns whether it shows as itself: false
// for a control character, and for a byte that does not start a character
// of the console's encoding. Each platform has its own (console-<platform>.cc).
bool scan_console_character(const char *text, size_t *length);

// As scan_console_character, for UTF-8 text: false for a code point that
// is_shown_code_point refuses (all of its bytes) and for a byte that does
// not start a well-formed sequence (one byte: overlong forms, surrogates,
// code points past U+10FFFF, sequences cut short).
bool scan_utf8_character(const char *text, size_t *length);

// Returns whether code point `c` shows as itself: false for the C0
// controls, DEL, the C1 controls U+0080 to U+009F, and the bidirectional
// controls (the marks U+061C, U+200E and U+200F, the embeddings and
// overrides U+202A to U+202E, the isolates U+2066 to U+2069), with which
// a terminal that does bidi would show the rest of the line reordered.
bool is_shown_code_point(uint32_t c);

#endif
