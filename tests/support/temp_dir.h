// A temporary folder for one test, removed with everything in it.
#ifndef HOTFIX_TESTS_SUPPORT_TEMP_DIR_H
#define HOTFIX_TESTS_SUPPORT_TEMP_DIR_H

#include <string>
#include <vector>

// Returns a new empty folder under $TMPDIR (or /tmp).
std::string make_temp_dir();

// Removes `path` and everything below it.
void remove_tree(const std::string &path);

// Writes `bytes` to `path`, replacing it. Returns false on failure.
bool write_file(const std::string &path, const std::string &bytes);

// Returns the whole content of `path`, or "" when it cannot be read.
std::string read_file(const std::string &path);

bool path_exists(const std::string &path);

// Returns the real path of `path` (links resolved), or "(missing: path)"
// when there is none.
std::string real_path(const std::string &path);

// Sorted names in `folder`, to show that nothing was created or left.
std::vector<std::string> listing(const std::string &folder);

struct temp_dir {
    std::string path = make_temp_dir();
    ~temp_dir()
    {
        remove_tree(path);
    }
};

#endif
