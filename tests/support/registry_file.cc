// Builds the registry files that the tests write by hand.
#include "support/registry_file.h"

namespace {

// `text` as a quoted string of a registry file holds it.
std::string escape(const std::string &text)
{
    std::string out;
    for (char c : text) {
        // Only the backslash and the quote are doubled up or marked: C:\Games becomes C:\\Games.
        // Other bytes pass unchanged.
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

std::string wine_registry(const std::string &sections, const std::string &arch,
                          const std::string &root)
{
    // `root` and `sections` go in as they are, so their backslashes must already be doubled.
    return "WINE REGISTRY Version 2\n;; All keys relative to " + root + "\n\n#arch=" + arch +
           "\n\n" + sections;
}

std::string user_section(const std::string &value_line)
{
    // `value_line` is not escaped here; callers do that. The blank line at the end lets sections
    // be joined by plain concatenation.
    return "[Software\\\\VXN\\\\Morvanthel] 1797936535\n#time=1dd92020a6cb402\n" + value_line +
           "\n\n";
}

std::string uninstall_section(const std::string &value_line, const std::string &view)
{
    // `view` brings its own trailing separator, so "" gives the key directly below Software, with
    // no empty path part.
    return "[Software\\\\" + view +
           "Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\"
           "Morvanthel_is1] 1797936535\n#time=1dd92020a5c20ec\n" +
           value_line + "\n\n";
}

std::string game_user_reg(const std::string &windows_folder)
{
    return wine_registry(user_section("\"target_folder\"=\"" + escape(windows_folder) + "\""),
                         "win64", "\\\\User\\\\S-1-5-21-0-0-0-1000");
}

std::string game_system_reg(const std::string &windows_folder)
{
    return wine_registry(
        uninstall_section("\"InstallLocation\"=\"" + escape(windows_folder) + "\""), "win64",
        "\\\\Machine");
}

std::string other_reg()
{
    return wine_registry("[Software\\\\Other\\\\Program] 1797936535\n"
                         "\"InstallLocation\"=\"C:\\\\Other\\\\\"\n\n",
                         "win64", "\\\\Machine");
}
