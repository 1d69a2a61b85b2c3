// POSIX backend of the registry seam: answers lookups from the registry
// files of the Wine prefix (user.reg for HKEY_CURRENT_USER, system.reg for
// HKEY_LOCAL_MACHINE), read straight from disk without a running Wine.
// open_key copies the key's lines out of the file (wine/registry/hive.h);
// the queries decode from that copy. The prefix is the backend's own.
#include "locate/registry.h"
#include "wine/registry/hive.h"
#include "wine/host/paths.h"

#include <stdlib.h>

namespace {

// Windows codes for a bad handle and a bad argument, beyond those the
// header names.
enum { reg_bad_handle = 6, reg_bad_argument = 87 };

// The one translation of the wine layer's statuses into Windows codes.
long seam_status(wine_status rc)
{
    return rc == wine_ok ? reg_ok : rc == wine_no_memory ? reg_no_memory : reg_not_found;
}

// The file for `hive` of prefix `prefix` in *file, which the caller frees.
// Returns a wine status: wine_not_found when there is no prefix.
wine_status find_hive_file(const char *prefix, reg_hive hive, char **file)
{
    if (!prefix)
        return wine_not_found;
    *file = join_path(prefix, hive == reg_local_machine ? "system.reg" : "user.reg");
    return *file ? wine_ok : wine_no_memory;
}

long open_key(const reg_backend *self, reg_hive hive, const char *path, reg_key *key)
{
    if (!key)
        return reg_bad_argument;
    *key = nullptr;
    char *file = nullptr;
    wine_status rc = find_hive_file(self->prefix, hive, &file);
    if (rc != wine_ok)
        return seam_status(rc);
    hive_key *k = (hive_key *)calloc(1, sizeof *k);
    if (!k) {
        free(file);
        return reg_no_memory;
    }
    // A 32-bit program sees the machine hive of a 64-bit prefix through
    // Wow6432Node; the user hive is never redirected.
    rc = read_hive_key(file, path ? path : "", hive == reg_local_machine, k);
    free(file);
    if (rc != wine_ok) {
        free(k);
        return seam_status(rc);
    }
    *key = k;
    return reg_ok;
}

long query_value(reg_key key, const char *name, uint32_t *type, unsigned char *data, uint32_t *size)
{
    const hive_key *k = (const hive_key *)key;
    if (!k)
        return reg_bad_handle;
    if (data && !size)
        return reg_bad_argument;
    size_t cap = data ? *size : 0, len = 0;
    unsigned long t = 0;
    wine_status rc = read_hive_value(k, name ? name : "", &t, data, cap, &len);
    if (rc != wine_ok)
        return seam_status(rc);
    if (len > 0xffffffffu)
        return reg_no_memory;
    if (type)
        *type = (uint32_t)t;
    if (!size)
        return reg_ok;
    *size = (uint32_t)len;
    return data && len > cap ? reg_more_data : reg_ok;
}

void close_key(reg_key key)
{
    if (key) {
        free_hive_key((hive_key *)key);
        free(key);
    }
}

}  // namespace

const reg_backend platform_registry = { nullptr, open_key, query_value, close_key };
