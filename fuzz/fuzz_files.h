// The throwaway files that the fuzz targets hand their inputs over in, to
// readers that take a file's name.
#ifndef HOTFIX_FUZZ_FILES_H
#define HOTFIX_FUZZ_FILES_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

// Makes a new folder named `name`-XXXXXX below $TMPDIR (or /tmp), its path
// in `folder` (`size` bytes). Aborts when it cannot: the target has no
// other way to run.
inline void make_fuzz_folder(const char *name, char *folder, size_t size)
{
    const char *tmp = getenv("TMPDIR");
    snprintf(folder, size, "%s/%s-XXXXXX", tmp && *tmp ? tmp : "/tmp", name);
    if (!mkdtemp(folder))
        abort();
}

// Writes the `size` bytes at `data` as the whole of file `path`. Returns
// false when that fails.
inline bool write_fuzz_file(const char *path, const uint8_t *data, size_t size)
{
    FILE *f = fopen(path, "wb");
    if (!f)
        return false;
    bool ok = fwrite(data, 1, size, f) == size;
    return fclose(f) == 0 && ok;
}

#endif
