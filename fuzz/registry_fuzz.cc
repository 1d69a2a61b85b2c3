// Fuzz target for the Wine registry reader: the input becomes both registry
// files of a throwaway prefix, and both install-folder lookups run through
// the real backend. The answers must agree with each other, the folder
// must have room for the database path the run appends to it, and that
// path must map onto the prefix's drives.
//
// The backend reads the files with read() into buffers of its own and
// decodes from its copy of the key, both watched by the sanitizers.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "locate/locate.h"
#include "update/host_path.h"

namespace {

const char user_path[] = "Software\\VXN\\Morvanthel";
const char machine_path[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Morvanthel_is1";
const char database_relative[] = "export\\db\\static.db4";

char prefix_dir[4000], user_file[4096], system_file[4096];

void remove_prefix(void)
{
    unlink(user_file);
    unlink(system_file);
    rmdir(prefix_dir);
}

bool write_all(const char *path, const uint8_t *data, size_t size)
{
    FILE *f = fopen(path, "wb");
    if (!f)
        return false;
    bool ok = fwrite(data, 1, size, f) == size;
    return fclose(f) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    const char *tmp = getenv("TMPDIR");
    snprintf(prefix_dir, sizeof prefix_dir, "%s/registry-fuzz-XXXXXX", tmp && *tmp ? tmp : "/tmp");
    if (!mkdtemp(prefix_dir))
        abort();
    setenv("WINEPREFIX", prefix_dir, 1);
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
    if (!write_all(user_file, data, size) || !write_all(system_file, data, size))
        abort();

    char *user = read_registry_string(reg_current_user, user_path, "target_folder");
    char *machine = read_registry_string(reg_local_machine, machine_path, "InstallLocation");
    char *folder = locate_install_folder();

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
        strcat(folder, database_relative);  // the room locate promises
        char *native = map_host_path(folder);
        if (!native || strncmp(native, prefix_dir, strlen(prefix_dir)) != 0 ||
            strncmp(native + strlen(prefix_dir), "/dosdevices/", 12) != 0)
            abort();
        free(native);
    }

    free(user);
    free(machine);
    free(folder);
    return 0;
}
