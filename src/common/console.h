// Console output shared by the whole tool: everything goes to standard
// output, flushed at once, so a message is on screen before the tool waits.
#ifndef HOTFIX_COMMON_CONSOLE_H
#define HOTFIX_COMMON_CONSOLE_H

// Prints `text` and a line end, then flushes.
void print_line(const char *text);

// Prints `text` without a line end, then flushes.
void print_text(const char *text);

// Prints `message` and a line end, then ends the process with status -1.
[[noreturn]] void fail_out_of_memory(const char *message);

#endif
