// The two registry sources of the install folder and how each is read.
#include "locate/locate.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "common/console.h"

namespace {

struct install_source {
    reg_hive hive;
    const char *path;
    const char *name;
    const char *append;  // added to the text found, without looking at it
};

// Tried in order; the first that gives text wins.
const install_source install_sources[] = {
    { reg_current_user, "Software\\VXN\\Morvanthel", "target_folder", "\\" },
    { reg_local_machine,
      "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Morvanthel_is1",
      "InstallLocation", "" },
};

}  // namespace

char *read_registry_string(reg_hive hive, const char *path, const char *name)
{
    reg_key key;
    if (reg_open_key(hive, path, &key) != reg_ok)
        return nullptr;

    uint32_t type = 0, size = 0;
    if (reg_query_value(key, name, &type, nullptr, &size) != reg_ok) {
        reg_close_key(key);
        return nullptr;
    }

    // One byte more than the value for the terminator, and the capacity must
    // still fit the registry's 32-bit count.
    if (size == UINT32_MAX) {
        reg_close_key(key);
        fail_out_of_memory("Error: cannot allocate buffer.");
    }
    uint32_t capacity = size + 1;
    // One byte past the capacity, so the terminator lands inside the buffer
    // even when the value grew to fill the capacity between the two queries.
    unsigned char *buffer = (unsigned char *)malloc((size_t)capacity + 1);
    if (!buffer) {
        reg_close_key(key);
        fail_out_of_memory("Error: cannot allocate buffer.");
    }

    uint32_t count = capacity;
    long rc = reg_query_value(key, name, &type, buffer, &count);
    reg_close_key(key);
    if (rc != reg_ok || type != reg_type_sz) {
        free(buffer);
        return nullptr;
    }
    buffer[count < capacity ? count : capacity] = 0;
    return (char *)buffer;
}

char *locate_install_folder(void)
{
    for (const install_source &source : install_sources) {
        char *text = read_registry_string(source.hive, source.path, source.name);
        if (!text)
            continue;
        size_t length = strlen(text), extra = strlen(source.append);
        char *folder = (char *)malloc(length + extra + install_folder_reserve_bytes);
        if (!folder) {
            free(text);
            fail_out_of_memory("Error: cannot allocate second buffer.");
        }
        memcpy(folder, text, length);
        memcpy(folder + length, source.append, extra + 1);
        free(text);
        return folder;
    }
    print_line("Cannot find your Morvanthel installation. Try running this with "
               "the same user profile as was used for installing Morvanthel.");
    return nullptr;
}
