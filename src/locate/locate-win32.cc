// The locator on Windows: the registry is the current user's and the
// machine's own, so the two sources are read once. The database's path is
// the Windows path: only its encoding changes, from the ANSI code page the
// registry gave it in to the UTF-8 SQLite expects.
#include "locate/locate.h"

#include <stdlib.h>
#include <windows.h>

#include "common/console.h"

namespace {

// Returns `path`, in the ANSI code page, in UTF-8 in storage the caller
// frees; null when memory runs out.
char *convert_to_utf8(const char *path)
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

}  // namespace

locate_status locate_install_folder(const reg_backend *registry, const run_environment *,
                                    install_location *found)
{
    *found = {};
    found->folder = read_install_folder(registry);
    if (!found->folder) {
        print_not_found();
        return locate_not_found;
    }
    char *windows_path = join_database_path(found->folder);
    found->database = convert_to_utf8(windows_path);
    free(windows_path);
    if (!found->database)
        fail_out_of_memory(no_buffer_message);
    return locate_found;
}

void free_install_location(install_location *found)
{
    free(found->folder);
    free(found->database);
    *found = {};
}
