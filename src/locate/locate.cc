// The two registry sources of the install folder and how each is read,
// shared by every platform's locator.
#include "locate/locate.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "common/console.h"
#include "common/text.h"

namespace {

// One place to look for the install folder: a value under a registry key, and the text that
// finishes it.
struct install_source {
    reg_hive hive;
    const char *path;
    const char *name;
    // join_database_path puts no separator of its own before the relative path, so "C:\Game" needs
    // the backslash from here to become "C:\Game\".
    const char *append;  // added to the text found, without looking at it
};

// Tried in order; the first that gives text wins.
const install_source install_sources[] = {
    { reg_current_user, "Software\\VXN\\Morvanthel", "target_folder", "\\" },
    { reg_local_machine, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Morvanthel_is1",
      "InstallLocation", "" },
};

const char no_folder_buffer[] = "Error: cannot allocate second buffer.";
const char not_found[] = "Cannot find your Morvanthel installation. Try running this with the same "
                         "user profile as was used for installing Morvanthel.";

}  // namespace

const char database_relative[] = "export\\db\\static.db4";

// A count of 10 gives a capacity of 11 and a buffer of 12 bytes. UINT32_MAX is refused because
// count + 1 would wrap to 0; the sum is made in 64 bits so that it cannot wrap before the
// comparison.
bool size_value_buffer(uint32_t count, size_t size_max, size_t *bytes)
{
    // The capacity passed to the second query is count + 1; one byte past it
    // keeps the terminator inside the buffer even when the value grew to
    // fill the capacity between the two queries.
    if (count == UINT32_MAX || (uint64_t)count + 2 > (uint64_t)size_max)
        return false;
    *bytes = (size_t)count + 2;
    return true;
}

char *read_registry_string(const reg_backend *registry, reg_hive hive, const char *path,
                           const char *name)
{
    reg_key key;
    long rc = registry->open_key(registry, hive, path, &key);
    if (rc == reg_no_memory)
        fail_out_of_memory(no_buffer_message);
    if (rc != reg_ok)
        return nullptr;

    uint32_t type = 0, size = 0;
    // With no buffer this asks for the size alone; the type is judged after the second query,
    // whose bytes are the ones kept.
    rc = registry->query_value(key, name, &type, nullptr, &size);
    if (rc != reg_ok) {
        registry->close_key(key);
        if (rc == reg_no_memory)
            fail_out_of_memory(no_buffer_message);
        return nullptr;
    }

    size_t bytes;
    unsigned char *buffer = nullptr;
    if (size_value_buffer(size, SIZE_MAX, &bytes))
        buffer = (unsigned char *)malloc(bytes);
    if (!buffer) {
        registry->close_key(key);
        fail_out_of_memory(no_buffer_message);
    }

    // Cannot wrap: size_value_buffer has already refused UINT32_MAX.
    uint32_t capacity = size + 1;
    // Goes in as the room available and comes back as the bytes stored, so the capacity is kept
    // apart for the bound below.
    uint32_t count = capacity;
    rc = registry->query_value(key, name, &type, buffer, &count);
    registry->close_key(key);
    if (rc != reg_ok || type != reg_type_sz) {
        free(buffer);
        if (rc == reg_no_memory)
            fail_out_of_memory(no_buffer_message);
        return nullptr;
    }
    // Registry text may be stored without a terminator. For a size of 5 the capacity is 6 and the
    // buffer 7 bytes, so index 6 is the furthest this writes.
    buffer[count < capacity ? count : capacity] = 0;
    return (char *)buffer;
}

char *read_install_folder(const reg_backend *registry)
{
    for (const install_source &source : install_sources) {
        char *text = read_registry_string(registry, source.hive, source.path, source.name);
        if (!text)
            continue;
        char *folder = join_texts(text, source.append);
        free(text);
        if (!folder)
            fail_out_of_memory(no_folder_buffer);
        return folder;
    }
    return nullptr;
}

char *join_database_path(const char *folder)
{
    char *path = join_texts(folder, database_relative);
    if (!path)
        fail_out_of_memory(no_buffer_message);
    return path;
}

void print_not_found(void)
{
    print_line(not_found);
}
