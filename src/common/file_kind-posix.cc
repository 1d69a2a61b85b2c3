// The kind of a path on a POSIX host, by stat(), which opens nothing.
#include "common/file_kind.h"

#include <sys/stat.h>

file_kind find_file_kind(const char *path)
{
    struct stat st;
    if (stat(path, &st) != 0)
        return file_kind_absent;
    return S_ISREG(st.st_mode) ? file_kind_regular : file_kind_other;
}
