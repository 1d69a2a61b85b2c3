// Builds fixture homes for the prefix search.
#include "support/prefix_home.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/wine_game.h"

namespace {

// What a fixture home replaces in the environment, and restores.
const char *const home_variables[5] = { "HOME", "WINEPREFIX", "XDG_DATA_HOME", "XDG_CONFIG_HOME",
                                        "LEGENDARY_CONFIG_PATH" };

}  // namespace

// The environment belongs to the whole process, so when two of these overlap, the later one must
// be destroyed first for the original values to come back.
prefix_home::prefix_home()
{
    std::filesystem::create_directories(home);
    for (int i = 0; i < 5; i++) {
        const char *value = getenv(home_variables[i]);
        // Kept apart from the value so that the destructor can tell a variable that was unset from
        // one that was set but empty. The value is copied before unsetenv, as getenv's pointer
        // need not stay valid after it.
        was_set[i] = value != nullptr;
        saved[i] = value ? value : "";
        unsetenv(home_variables[i]);
    }
    setenv("HOME", home.c_str(), 1);
}

prefix_home::~prefix_home()
{
    for (int i = 0; i < 5; i++) {
        if (was_set[i])
            setenv(home_variables[i], saved[i].c_str(), 1);
        else
            unsetenv(home_variables[i]);
    }
}

std::string prefix_home::at(const std::string &path) const
{
    // Dropping only the ~ keeps the slash, so "~/a" becomes home + "/a". A bare "~" does not match
    // and lands below the top folder.
    if (path.rfind("~/", 0) == 0)
        return home + path.substr(1);
    return top.path + "/" + path;
}

void prefix_home::folder(const std::string &path) const
{
    std::filesystem::create_directories(at(path));
}

void prefix_home::write(const std::string &path, const std::string &text) const
{
    std::string file = at(path);
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    if (!write_file(file, text))
        abort();
}

void prefix_home::link(const std::string &path, const std::string &target) const
{
    std::string file = at(path);
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    // The target is stored unchecked, so the link may dangle, and a relative target counts from
    // the link's own folder. An existing file at the path makes symlink fail, which aborts the
    // test.
    if (symlink(target.c_str(), file.c_str()) != 0)
        abort();
}

std::string prefix_home::add_prefix(const std::string &path, const std::string &user_reg,
                                    const std::string &system_reg, time_t changed) const
{
    std::string prefix = at(path);
    make_prefix_drives(prefix);
    // The game's database folder is made whatever the registry texts say, and no database is put
    // in it.
    std::filesystem::create_directories(prefix + "/drive_c/Games/Morvanthel/export/db");
    const std::string *texts[2] = { &user_reg, &system_reg };
    const char *names[2] = { "/user.reg", "/system.reg" };
    for (int i = 0; i < 2; i++) {
        // An empty text means no file at all, which differs from an empty registry file.
        if (texts[i]->empty())
            continue;
        if (!write_file(prefix + names[i], *texts[i]))
            abort();
        // Set after the write, which would otherwise replace it with the current time.
        if (changed)
            set_changed(prefix + names[i], changed);
    }
    return prefix;
}

std::string prefix_home::add_game(const std::string &path, const std::string &windows_folder,
                                  time_t changed, bool user) const
{
    // The hive not chosen gets an empty text, so add_prefix leaves that file out.
    return add_prefix(path, user ? game_user_reg(windows_folder) : "",
                      user ? "" : game_system_reg(windows_folder), changed);
}

void set_changed(const std::string &path, time_t changed, long nanoseconds)
{
    // Access and modification time get the same value. `nanoseconds` must lie between 0 and
    // 999999999, or utimensat fails and the test aborts.
    struct timespec times[2] = { { changed, nanoseconds }, { changed, nanoseconds } };
    if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        abort();
}
