// Fixture homes for the prefix search: a home folder in a temporary folder
// with prefixes made of hand-written registry files, drive_c and
// dosdevices, Steam roots and libraries, and the launchers' own files. No
// Wine is needed. While one exists, HOME names it and WINEPREFIX, the
// XDG base folders and LEGENDARY_CONFIG_PATH are unset.
#ifndef HOTFIX_TESTS_SUPPORT_PREFIX_HOME_H
#define HOTFIX_TESTS_SUPPORT_PREFIX_HOME_H

#include <time.h>

#include <string>

#include "support/registry_file.h"
#include "support/temp_dir.h"

struct prefix_home {
    temp_dir top;                           // holds the home and what is beside it
    std::string home = top.path + "/home";  // $HOME while this exists

    prefix_home();
    ~prefix_home();
    prefix_home(const prefix_home &) = delete;
    prefix_home &operator=(const prefix_home &) = delete;

    // The absolute path of `path` below the home ("~/" at its start) or
    // below the top folder (anything else).
    std::string at(const std::string &path) const;

    // Makes a prefix at `path` (see at()) with these registry files (none
    // when empty), a drive_c and a dosdevices/c: link to it, and gives each
    // registry file the change time `changed` (seconds) when not 0.
    // Returns the prefix's absolute path.
    std::string add_prefix(const std::string &path, const std::string &user_reg,
                           const std::string &system_reg = "", time_t changed = 0) const;

    // Makes a prefix at `path` as add_prefix does whose user.reg (with
    // `user` false, whose system.reg) names the game's folder
    // `windows_folder`, changed at `changed`. Returns its absolute path.
    std::string add_game(const std::string &path, const std::string &windows_folder, time_t changed,
                         bool user = true) const;

    // Writes `text` to the file at `path`, making its folders.
    void write(const std::string &path, const std::string &text) const;

    // Makes the symlink `path` pointing at `target` (as given), making its
    // folder.
    void link(const std::string &path, const std::string &target) const;

    // Makes the folder `path` and those above it.
    void folder(const std::string &path) const;

  private:
    std::string saved[5];
    bool was_set[5];
};

// Sets the change time of the file at `path` to `changed` seconds and
// `nanoseconds`.
void set_changed(const std::string &path, time_t changed, long nanoseconds = 0);

#endif
