// The text of Wine's registry files (user.reg, system.reg) as the tests
// write them by hand: the header, sections of the game's keys, and
// literals with NUL bytes in them.
#ifndef HOTFIX_TESTS_SUPPORT_REGISTRY_FILE_H
#define HOTFIX_TESTS_SUPPORT_REGISTRY_FILE_H

#include <string>

// The bytes of string literal `s`, NULs included, without the final one.
#define B(s) std::string(s, sizeof(s) - 1)

// The header of a machine hive, and a key section's first lines, as Wine
// writes them; literals, so that tests can join them with more text.
#define HEAD "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n"
#define KEY "[Software\\\\VXN] 1700000000\n#time=1d9\n"

// A registry file as Wine writes it, relative to `root` (as written,
// doubled backslashes), holding `sections`.
std::string wine_registry(const std::string &sections, const std::string &arch = "win64",
                          const std::string &root = "REGISTRY\\\\User");

// The game's HKCU key section with `value_line` in it, and the uninstall
// key section in HKLM, by default in a 64-bit prefix's 32-bit view
// (`view` is what stands between "Software\\" and the rest of the path),
// in Wine's spelling.
std::string user_section(const std::string &value_line);
std::string uninstall_section(const std::string &value_line,
                              const std::string &view = "Wow6432Node\\\\");

// The game's key in a user.reg, naming `windows_folder` (as stored, one
// backslash per separator), and its uninstall key in a system.reg.
std::string game_user_reg(const std::string &windows_folder);
std::string game_system_reg(const std::string &windows_folder);
// A registry file with only a key of another program in it.
std::string other_reg();

#endif
