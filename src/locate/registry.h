// The registry seam: the three read-only registry operations the locator
// needs, with the semantics of RegOpenKeyExA, RegQueryValueExA and
// RegCloseKey, as a value the locator is handed, as SQLite is handed a VFS.
// Each platform has one backend (Windows: the real registry; POSIX: the
// registry files of a Wine prefix); unit tests pass a fake.
#ifndef HOTFIX_LOCATE_REGISTRY_H
#define HOTFIX_LOCATE_REGISTRY_H

#include <stdint.h>

enum reg_hive { reg_current_user, reg_local_machine };

// An open key. What it points at belongs to the backend.
typedef void *reg_key;

// Windows error codes the backends give back.
enum {
    reg_ok = 0,           // ERROR_SUCCESS
    reg_not_found = 2,    // ERROR_FILE_NOT_FOUND
    reg_no_memory = 8,    // ERROR_NOT_ENOUGH_MEMORY
    reg_more_data = 234,  // ERROR_MORE_DATA
};

// Value types, as Windows numbers them.
enum { reg_type_sz = 1, reg_type_expand_sz = 2, reg_type_multi_sz = 7 };

// One backend: its operations and what they read.
struct reg_backend {
    // For the Wine backend, the prefix folder whose registry files are read
    // (null: there is none, and no key opens); the Windows one has none.
    const char *prefix;

    // Opens `path` under `hive` for reading (KEY_READ). Returns reg_ok and
    // sets *key, or a non-zero Windows error code when the key cannot be
    // opened.
    long (*open_key)(const reg_backend *self, reg_hive hive, const char *path, reg_key *key);

    // Queries value `name` of an open key, as RegQueryValueExA does. With
    // `data` null, sets *size to the value's byte count. Otherwise *size is
    // the capacity of `data`: on success sets *type, copies the bytes and
    // sets *size to their count; returns reg_more_data (and sets *size to
    // the count needed) when they do not fit. Returns reg_not_found for a
    // missing value. Text comes back in the host's narrow code page,
    // terminator included when the stored string has one.
    long (*query_value)(reg_key key, const char *name, uint32_t *type, unsigned char *data,
                        uint32_t *size);

    // Closes a key that open_key opened.
    void (*close_key)(reg_key key);
};

// The platform's backend (registry-<platform>.cc), with no prefix: the
// Wine one is given a prefix in a copy.
extern const reg_backend platform_registry;

#endif
