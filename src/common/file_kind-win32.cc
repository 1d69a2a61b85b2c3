// The kind of a path on Windows, by its attributes. Windows has no FIFO or
// device under a file's own name; a folder is what is not a file.
#include "common/file_kind.h"

#include <stdlib.h>
#include <windows.h>

file_kind find_file_kind(const char *path)
{
    int count = MultiByteToWideChar(CP_UTF8, 0, path, -1, nullptr, 0);
    wchar_t *wide = count > 0 ? (wchar_t *)malloc((size_t)count * sizeof *wide) : nullptr;
    if (!wide || MultiByteToWideChar(CP_UTF8, 0, path, -1, wide, count) != count) {
        free(wide);
        return file_kind_absent;
    }
    DWORD attributes = GetFileAttributesW(wide);
    free(wide);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return file_kind_absent;
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? file_kind_other : file_kind_regular;
}
