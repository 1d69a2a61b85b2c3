// Fuzz target for the Wine registry reader: the input becomes both registry
// files of a throwaway prefix, and both install-folder lookups run through
// the real backend. The answers must agree with each other and with a
// read of the same keys that holds the whole file in its buffer at once
// (the fuzz build reads in small chunks, so the buffer's edges fall all
// over its inputs), and the database path below the folder must map onto
// the drive it names without a name that could step out of it, or be one
// that Wine refuses to look up.
//
// The backend reads the files with read() into buffers of its own and
// decodes from its copy of the key, both watched by the sanitizers.
#include <ctype.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fuzz_files.h"
#include "locate/locate.h"
#include "wine/registry/hive.h"

namespace {

const char user_path[] = "Software\\VXN\\Morvanthel";
const char machine_path[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Morvanthel_is1";

char prefix_dir[4000], user_file[4096], system_file[4096];
// The environment that names the prefix, read once as the program does.
run_environment env;

void remove_prefix(void)
{
    unlink(user_file);
    unlink(system_file);
    rmdir(prefix_dir);
}

// The text of value `name` of key `path` in `file`, as the registry seam
// gives a REG_SZ value, read with the whole file in one buffer; null when
// there is none.
char *read_whole(const char *file, size_t size, const char *path, const char *name, bool wow64)
{
    hive_key key;
    if (read_hive_key_stepwise(file, path, wow64, size + 1, &key) != wine_ok)
        return nullptr;
    unsigned long type = 0;
    size_t len = 0;
    char *text = nullptr;
    if (read_hive_value(&key, name, &type, nullptr, 0, &len) == wine_ok && type == 1 &&
        (text = (char *)calloc(len + 1, 1)) &&
        read_hive_value(&key, name, &type, (unsigned char *)text, len, &len) != wine_ok)
        abort();
    free_hive_key(&key);
    return text;
}

bool is_same_text(const char *a, const char *b)
{
    return a && b ? strcmp(a, b) == 0 : a == b;
}

bool is_separator(char c)
{
    return c == '\\' || c == '/';
}

// Whether `native` is a host path that Windows path `windows` (a folder
// with the database path after it) may map to: one below the prefix's
// dosdevices, on the drive a drive letter names and
// through unc for \\server\share, whose names after the prefix are none
// of "", "." and "..", ending in the database's folder and file. The prefix holds no
// drives, so no name was matched to another case.
bool check_mapped(const char *windows, const char *native)
{
    char device[8] = "";
    if (isalpha((unsigned char)windows[0]) && windows[1] == ':')
        snprintf(device, sizeof device, "%c:/", tolower((unsigned char)windows[0]));
    else if (is_separator(windows[0]) && is_separator(windows[1]) &&
             !((windows[2] == '.' || windows[2] == '?') &&
               (is_separator(windows[3]) || !windows[3])))
        snprintf(device, sizeof device, "unc/");
    size_t n = strlen(prefix_dir);
    if (strncmp(native, prefix_dir, n) != 0 || strncmp(native + n, "/dosdevices/", 12) != 0 ||
        strncmp(native + n + 12, device, strlen(device)) != 0)
        return false;
    for (const char *name = native + n + 1;; name++) {
        size_t length = strcspn(name, "/");
        if (length == 0 || (length == 1 && name[0] == '.') ||
            (length == 2 && name[0] == '.' && name[1] == '.'))
            return false;
        name += length;
        if (!*name)
            break;
    }
    // The folder's last name may run into "export" (a value without a
    // backslash at its end); the two names after it are the database's.
    static const char tail[] = "/db/static.db4";
    size_t length = strlen(native);
    return length >= sizeof tail - 1 && !strcmp(native + length - (sizeof tail - 1), tail);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    make_fuzz_folder("registry-fuzz", prefix_dir, sizeof prefix_dir);
    setenv("WINEPREFIX", prefix_dir, 1);
    read_environment(&env);
    snprintf(user_file, sizeof user_file, "%s/user.reg", prefix_dir);
    snprintf(system_file, sizeof system_file, "%s/system.reg", prefix_dir);
    atexit(remove_prefix);
    // The not-found message would be printed on almost every input.
    if (!freopen("/dev/null", "w", stdout))
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!write_fuzz_file(user_file, data, size) || !write_fuzz_file(system_file, data, size))
        abort();

    reg_backend registry = platform_registry;
    registry.prefix = prefix_dir;
    char *user = read_registry_string(&registry, reg_current_user, user_path, "target_folder");
    char *machine =
        read_registry_string(&registry, reg_local_machine, machine_path, "InstallLocation");
    install_location found;
    bool located = locate_install_folder(&platform_registry, &env, &found) == locate_found;
    const char *folder = found.folder;
    if (located != (folder != nullptr))
        abort();

    // The small chunks give what one buffer holding the file gives.
    char *whole_user = read_whole(user_file, size, user_path, "target_folder", false);
    char *whole_machine = read_whole(system_file, size, machine_path, "InstallLocation", true);
    if (!is_same_text(user, whole_user) || !is_same_text(machine, whole_machine))
        abort();
    free(whole_user);
    free(whole_machine);

    // The user's key wins with a backslash added; the machine's is taken
    // as it is; with neither there is no folder.
    if (user) {
        if (!folder || strncmp(folder, user, strlen(user)) != 0 ||
            strcmp(folder + strlen(user), "\\") != 0)
            abort();
    } else if (machine) {
        if (!folder || strcmp(folder, machine) != 0)
            abort();
    } else if (folder) {
        abort();
    }
    if (folder) {
        char *windows = join_database_path(folder);
        // A path Wine refuses has no host path, and one it maps has one.
        bool refused = found.database_state == database_unreachable;
        if (refused ? found.database != nullptr
                    : !found.database || !check_mapped(windows, found.database))
            abort();
        free(windows);
    }

    free(user);
    free(machine);
    free_install_location(&found);
    return 0;
}
