// Fuzz target for the Wine registry reader: the input becomes both registry
// files of a throwaway prefix, and both install-folder lookups run through
// the real backend. The answers must agree with each other, the folder
// must have room for the database path the run appends to it, and that
// path must map onto the prefix's drives.
//
// Linked with --wrap=mmap, --wrap=munmap and --wrap=madvise, the file
// mappings the backend makes are copies on the heap of exactly the file's
// size, so that the address sanitizer sees a read past the end of the
// file; a real mapping is zero-filled up to its page end and hides one.
// Advice on a copy is ignored: giving its pages back would clear them.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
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

// The heap copies standing in for read-only mappings of whole files.
struct copy {
    void *at;
    size_t len;
};
copy copies[16];

}  // namespace

extern "C" void *__real_mmap(void *addr, size_t len, int prot, int flags, int fd, off_t offset);
extern "C" int __real_munmap(void *addr, size_t len);

extern "C" void *__wrap_mmap(void *addr, size_t len, int prot, int flags, int fd, off_t offset)
{
    struct stat st;
    if (addr || prot != PROT_READ || flags != MAP_PRIVATE || offset != 0 || fstat(fd, &st) != 0 ||
        !S_ISREG(st.st_mode) || (off_t)len != st.st_size)
        return __real_mmap(addr, len, prot, flags, fd, offset);
    for (copy &c : copies) {
        if (c.at)
            continue;
        char *bytes = (char *)malloc(len);
        if (!bytes || pread(fd, bytes, len, 0) != (ssize_t)len)
            abort();
        c = { bytes, len };
        return bytes;
    }
    abort();  // more files mapped at once than the backend ever maps
}

extern "C" int __wrap_munmap(void *addr, size_t len)
{
    for (copy &c : copies) {
        if (c.at != addr)
            continue;
        if (c.len != len)
            abort();
        free(c.at);
        c = { nullptr, 0 };
        return 0;
    }
    return __real_munmap(addr, len);
}

extern "C" int __real_madvise(void *addr, size_t len, int advice);

extern "C" int __wrap_madvise(void *addr, size_t len, int advice)
{
    for (const copy &c : copies)
        if (c.at && (char *)addr >= (char *)c.at && (char *)addr < (char *)c.at + c.len)
            return 0;
    return __real_madvise(addr, len, advice);
}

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
