// On Windows the path is the Windows path: only its encoding changes, from
// the ANSI code page the registry gave it in to the UTF-8 SQLite expects.
#include "update/host_path.h"

#include <stdlib.h>
#include <windows.h>

char *map_host_path(const char *path)
{
    // Without MB_ERR_INVALID_CHARS every byte converts to something, so a
    // count of zero means the system ran out of memory.
    int wide_count = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    if (wide_count <= 0)
        return nullptr;
    wchar_t *wide = (wchar_t *)malloc((size_t)wide_count * sizeof *wide);
    if (!wide)
        return nullptr;
    if (MultiByteToWideChar(CP_ACP, 0, path, -1, wide, wide_count) != wide_count) {
        free(wide);
        return nullptr;
    }

    int utf8_count = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    char *utf8 = utf8_count > 0 ? (char *)malloc((size_t)utf8_count) : nullptr;
    if (utf8 && WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8, utf8_count, nullptr, nullptr) !=
                    utf8_count) {
        free(utf8);
        utf8 = nullptr;
    }
    free(wide);
    return utf8;
}

bool can_name_host_file(const char *)
{
    return true;
}

char *show_host_path(const char *path)
{
    return map_host_path(path);
}
