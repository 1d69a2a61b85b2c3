// Finding the game's installation folder in the registry.
#ifndef HOTFIX_LOCATE_LOCATE_H
#define HOTFIX_LOCATE_LOCATE_H

#include <stddef.h>
#include <stdint.h>

#include "locate/registry.h"

// Returns the text of REG_SZ value `name` under hive\path in storage the
// caller frees, or null when the key or value is missing, the value has
// another type, or a query fails. When memory for the value runs out,
// the backend's included, it prints "Error: cannot allocate buffer." and
// ends the process with -1.
char *read_registry_string(reg_hive hive, const char *path, const char *name);

// Sets *bytes to the size of a buffer for a value of `count` bytes, with its
// query capacity (count + 1) and a terminator after that, on a host whose
// largest allocation is `size_max` bytes. Returns false when no such buffer
// can exist: the capacity would not fit the registry's 32-bit count, or the
// size would wrap around `size_max`.
bool size_value_buffer(uint32_t count, size_t size_max, size_t *bytes);

// Returns the install folder in storage the caller frees, with room for the
// relative database path to be appended, or null after printing the
// not-found message. When memory runs out it prints its message and ends
// the process with -1. Each platform has its own (locate-<platform>.cc):
// the Wine one may look through several prefixes.
char *locate_install_folder(void);

// Prints, right after locate_install_folder has returned `folder`, what
// the platform adds to its lines for the player to choose another place
// (nothing on Windows). On a POSIX host: after a search that found the game
// in several prefixes, for each other one the command that runs the tool
// on it; when $WINEPREFIX gave no folder, what is wrong with it. When memory runs out it prints its message and
// ends the process with -1.
void print_locate_details(const char *folder);

// After the player refused the folder that locate_install_folder returned:
// prints how to have the game looked for elsewhere, where the platform has
// such a way (on a POSIX host, when the folder came from the prefix
// search, the command for another prefix); nothing otherwise.
void print_refusal_advice(void);

// Returns the install folder from the first of the two registry sources
// that gives text, as locate_install_folder does, but prints nothing when
// neither does and returns null. Ends the process as it does when memory
// runs out.
char *read_install_folder(void);

// Prints the message that says the installation was not found.
void print_not_found(void);

// Bytes reserved after the install folder's text for the relative database
// path and its terminator.
constexpr unsigned long install_folder_reserve_bytes = 21;

#endif
