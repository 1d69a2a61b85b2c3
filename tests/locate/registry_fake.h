// A registry backend for unit tests that answers from a table of rows and
// can simulate the failures a real registry can give.
#ifndef HOTFIX_TESTS_LOCATE_REGISTRY_FAKE_H
#define HOTFIX_TESTS_LOCATE_REGISTRY_FAKE_H

#include <stddef.h>
#include <stdint.h>

#include "locate/registry.h"

enum fake_fault {
    fault_none,
    fault_open,         // the key cannot be opened for reading
    fault_size_query,   // the query without buffer fails
    fault_data_query,   // the query with buffer fails
    fault_open_memory,  // the open runs out of memory
};

struct fake_row {
    reg_hive hive;
    const char *path;
    const char *name;
    uint32_t type;
    const char *data;  // `size` bytes, terminator counted when there is one
    uint32_t size;
    fake_fault fault;
    uint32_t grow;  // bytes the value gains after its size was asked for
};

// The fake backend, for the locator to be handed.
extern const reg_backend fake_registry;

// Makes the backend answer from `rows` and resets the call counts.
void set_fake_registry(const fake_row *rows, size_t count);

// Keys opened per hive since set_fake_registry, and keys still open.
extern int fake_opened[2];
extern int fake_open_keys;

#endif
