// Temporary folders and small file helpers for tests.
#include "support/temp_dir.h"

#include <limits.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

// Gives tests a scratch folder and plain ways to fill, read and inspect it. temp_dir calls
// make_temp_dir when it is created and remove_tree when it ends, so its files must not be needed
// after that. Setting up the folder aborts on failure, while cleanup ignores errors and the
// readers return an empty or marked result.
std::string make_temp_dir()
{
    const char *base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/hotfix-test-XXXXXX";
    // mkdtemp replaces the six X's in place, so `pattern` holds the real name afterwards.
    if (!mkdtemp(pattern.data()))
        abort();
    return pattern;
}

void remove_tree(const std::string &path)
{
    std::error_code ignored;
    // Tests may leave read-only folders behind; make them writable first.
    for (auto it = std::filesystem::recursive_directory_iterator(path, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    // The walk above visits only what is below `path`, so the folder itself needs its own change.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path, ignored);
}

bool write_file(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Flushing first brings out errors, such as a full disk, that buffered output would still
    // hide; a failed open also gives false here.
    return bool(out.flush());
}

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::string> listing(const std::string &folder)
{
    std::vector<std::string> entries;
    std::error_code ignored;
    for (const auto &entry : std::filesystem::directory_iterator(folder, ignored))
        entries.push_back(entry.path().filename().string());
    // Directory order is unspecified, so sorting makes lists comparable. A missing folder gives an
    // empty list.
    std::sort(entries.begin(), entries.end());
    return entries;
}

bool path_exists(const std::string &path)
{
    struct stat st;
    // lstat looks at the link itself, so a dangling symlink counts as existing.
    return lstat(path.c_str(), &st) == 0;
}

std::string real_path(const std::string &path)
{
    char real[PATH_MAX];
    return realpath(path.c_str(), real) ? real : "(missing: " + path + ")";
}
