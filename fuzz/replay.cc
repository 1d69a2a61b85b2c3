// Runs a fuzz target once on each file named, or on each file in each
// folder named: how the ordinary test build replays the fuzzers' seeds and
// the inputs that once made them fail.
#include <dirent.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

bool read_bytes(const char *path, std::vector<uint8_t> *bytes)
{
    FILE *f = fopen(path, "rb");
    if (!f)
        return false;
    bytes->clear();
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        bytes->insert(bytes->end(), buf, buf + n);
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

// Files in `folder`, in name order, skipping dot files such as .gitkeep.
std::vector<std::string> files_in(const char *folder)
{
    std::vector<std::string> names;
    if (DIR *dir = opendir(folder)) {
        while (const struct dirent *e = readdir(dir))
            if (e->d_name[0] != '.')
                names.push_back(std::string(folder) + "/" + e->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

int main(int argc, char **argv)
{
    LLVMFuzzerInitialize(&argc, &argv);
    long replayed = 0;
    for (int i = 1; i < argc; i++) {
        struct stat st;
        if (stat(argv[i], &st) != 0) {
            fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        }
        std::vector<std::string> inputs =
            S_ISDIR(st.st_mode) ? files_in(argv[i]) : std::vector<std::string>{ argv[i] };
        for (const std::string &input : inputs) {
            std::vector<uint8_t> bytes;
            if (!read_bytes(input.c_str(), &bytes)) {
                fprintf(stderr, "cannot read %s\n", input.c_str());
                return 1;
            }
            fprintf(stderr, "replaying %s (%zu bytes)\n", input.c_str(), bytes.size());
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            replayed++;
        }
    }
    fprintf(stderr, "%ld inputs replayed\n", replayed);
    return replayed > 0 ? 0 : 1;
}
