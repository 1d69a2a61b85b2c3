// Fuzz target for the launchers' file readers. The first byte picks the
// format (YAML, JSON, Steam's KeyValues or INI), the rest is the file. Each read
// must end, give at most tree_path_limit values, each with the index of a
// key path asked for, none longer than its escapes can make of the file's
// bytes, the same values when read again, and stop at once, with the
// receiver's status, when the receiver fails.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fuzz_files.h"
#include "wine/launchers/launcher_tree.h"
#include "wine/launchers/launchers.h"

namespace {

char folder[4096];
char file[4096 + 16];

typedef wine_status (*read_file)(const char *file, const char *const *paths, int count,
                                 take_path take, void *context);

// Key paths the prefix search asks for, of every kind: plain, "*",
// "*.env", and "#" for keys of digits and for a list's items.
const char *const key_paths[] = {
    "libraryfolders/*/path", "libraryfolders/#", "game/prefix",    "*/winePrefix", "#/prefix",
    "*/wine_prefix",         "*.env/WINEPREFIX", "default-prefix",
};
const int key_path_count = sizeof key_paths / sizeof *key_paths;

const read_file readers[] = { read_yaml_file, read_json_file, read_vdf_file, read_ini_file };

// The most values one file gives, and how much longer than the file a
// value may be: an escape of two characters stands for at most three bytes
// of UTF-8 (YAML's \L and \P).
const size_t most_values = tree_path_limit;
const size_t growth = 2;

struct taken {
    std::vector<std::string> values;
    size_t stop_after;  // take says stop on this value (1-based); 0 never
};

wine_status take(const char *path, int key, void *context)
{
    taken *t = (taken *)context;
    if (key < 0 || key >= key_path_count)
        abort();
    t->values.push_back(std::to_string(key) + ":" + path);
    // The one failure a receiver has: memory ran out.
    return t->values.size() == t->stop_after ? wine_no_memory : wine_ok;
}

void remove_folder(void)
{
    unlink(file);
    rmdir(folder);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    make_fuzz_folder("launchers-fuzz", folder, sizeof folder);
    snprintf(file, sizeof file, "%s/file", folder);
    atexit(remove_folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    read_file read = readers[data[0] % 4];
    if (!write_fuzz_file(file, data + 1, size - 1))
        abort();

    taken first = {};
    if (read(file, key_paths, key_path_count, take, &first) != wine_ok)
        abort();  // memory does not run out here
    if (first.values.size() > most_values)
        abort();
    for (const std::string &value : first.values)
        if (value.size() - 2 > growth * size)  // past "N:"
            abort();

    taken again = {};
    if (read(file, key_paths, key_path_count, take, &again) != wine_ok ||
        again.values != first.values)
        abort();

    if (!first.values.empty()) {
        taken stopped = {};
        stopped.stop_after = 1;
        if (read(file, key_paths, key_path_count, take, &stopped) != wine_no_memory ||
            stopped.values.size() != 1 || stopped.values[0] != first.values[0])
            abort();
    }
    return 0;
}
