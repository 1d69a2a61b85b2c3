// The registry seam on Windows: the real registry through its narrow-
// character calls, so text comes back in the ANSI code page. Each seam call
// is one registry call.
#include "locate/registry.h"

#include <windows.h>

static_assert(reg_ok == ERROR_SUCCESS && reg_not_found == ERROR_FILE_NOT_FOUND &&
                  reg_no_memory == ERROR_NOT_ENOUGH_MEMORY && reg_more_data == ERROR_MORE_DATA,
              "the seam's error codes are Windows' own");
static_assert(reg_type_sz == REG_SZ && reg_type_expand_sz == REG_EXPAND_SZ &&
                  reg_type_multi_sz == REG_MULTI_SZ,
              "the seam's value types are Windows' own");

namespace {

// Returns the predefined handle of `hive`.
HKEY hive_key(reg_hive hive)
{
    return hive == reg_local_machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

long open_key(const reg_backend *, reg_hive hive, const char *path, reg_key *key)
{
    // Plain KEY_READ: a 32-bit program then sees the 32-bit view of
    // HKLM\Software on 64-bit Windows, where a 32-bit installer writes its
    // uninstall entry.
    HKEY opened = nullptr;
    LONG rc = RegOpenKeyExA(hive_key(hive), path, 0, KEY_READ, &opened);
    *key = rc == ERROR_SUCCESS ? (reg_key)opened : nullptr;
    return rc;
}

long query_value(reg_key key, const char *name, uint32_t *type, unsigned char *data, uint32_t *size)
{
    // DWORD is unsigned long here, not uint32_t: pass copies.
    DWORD value_type = 0, count = size ? *size : 0;
    LONG rc = RegQueryValueExA((HKEY)key, name, nullptr, type ? &value_type : nullptr, data,
                               size ? &count : nullptr);
    if (type)
        *type = value_type;
    if (size)
        *size = count;
    return rc;
}

void close_key(reg_key key)
{
    RegCloseKey((HKEY)key);
}

}  // namespace

const reg_backend platform_registry = { nullptr, open_key, query_value, close_key };
