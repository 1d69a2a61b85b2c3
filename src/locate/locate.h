// Finding the game's installation folder in the registry.
#ifndef HOTFIX_LOCATE_LOCATE_H
#define HOTFIX_LOCATE_LOCATE_H

#include "locate/registry.h"

// Returns the text of REG_SZ value `name` under hive\path in storage the
// caller frees, or null when the key or value is missing, the value has
// another type, or a query fails. When memory for the value runs out it
// prints "Error: cannot allocate buffer." and ends the process with -1.
char *read_registry_string(reg_hive hive, const char *path, const char *name);

// Returns the install folder in storage the caller frees, with room for the
// relative database path to be appended, or null after printing the
// not-found message. When memory runs out it prints its message and ends
// the process with -1.
char *locate_install_folder(void);

// Bytes reserved after the install folder's text for the relative database
// path and its terminator.
constexpr unsigned long install_folder_reserve_bytes = 21;

#endif
