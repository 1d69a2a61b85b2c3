// The environment variables the tool reads, read once at its start into one
// value that the parts that need them take as an argument. Each platform
// has its own file: the Windows build reads no environment.
#ifndef HOTFIX_COMMON_ENVIRONMENT_H
#define HOTFIX_COMMON_ENVIRONMENT_H

// Each is the variable's value as the process got it, null when it is not
// set (an empty value is set). The texts belong to the environment.
struct run_environment {
    // Where the Wine prefixes are: the named one, and the home folder and
    // the XDG base folders below which Wine and the launchers keep theirs.
    const char *home;
    const char *wineprefix;
    const char *xdg_data_home;
    const char *xdg_config_home;
    // Where legendary keeps its settings, when not below XDG_CONFIG_HOME.
    const char *legendary_config_path;
    // Every variable, "NAME=value", null-terminated: a launcher's file may
    // name a folder through any of them ($VAR), as the launcher expands it.
    // Null when none is read.
    char *const *variables;
    // Whether and where a terminal window can be opened: the graphical
    // session, the desktop, the programs' search path, and the mark of a
    // run that is itself in such a window.
    const char *display;
    const char *wayland_display;
    const char *xdg_current_desktop;
    const char *path;
    const char *window_mark;
    // What Steam sets for the programs it starts, kept out of the terminal
    // program's environment: its runtime's library path (SYSTEM_LD_LIBRARY_PATH
    // holds the one it replaced, STEAM_RUNTIME marks it as Steam's) and its
    // overlay in LD_PRELOAD.
    const char *ld_library_path;
    const char *system_ld_library_path;
    const char *steam_runtime;
    const char *ld_preload;
};

// Name of the variable set in the environment of the run in a terminal
// window of its own, which then never opens another.
inline constexpr char window_mark_name[] = "MORVANTHEL_HOTFIX_WINDOW";

// Fills *env from the process's environment. Cannot fail.
void read_environment(run_environment *env);

#endif
