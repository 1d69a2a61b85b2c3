// The environment on a POSIX host: every variable the tool reads, read here
// and nowhere else.
#include "common/environment.h"

#include <stdlib.h>
#include <unistd.h>

// Fills the struct with pointers straight into the process's environment, copying nothing, so a
// later setenv, putenv or unsetenv may leave them stale.
void read_environment(run_environment *env)
{
    env->home = getenv("HOME");
    env->wineprefix = getenv("WINEPREFIX");
    env->xdg_data_home = getenv("XDG_DATA_HOME");
    env->xdg_config_home = getenv("XDG_CONFIG_HOME");
    env->legendary_config_path = getenv("LEGENDARY_CONFIG_PATH");
    // The live array, not a snapshot: adding a variable may move it and leave this pointer behind.
    env->variables = environ;
    env->display = getenv("DISPLAY");
    env->wayland_display = getenv("WAYLAND_DISPLAY");
    env->xdg_current_desktop = getenv("XDG_CURRENT_DESKTOP");
    env->path = getenv("PATH");
    // Uses the header's constant, so code setting the mark through it cannot drift from this read.
    env->window_mark = getenv(window_mark_name);
    env->ld_library_path = getenv("LD_LIBRARY_PATH");
    env->system_ld_library_path = getenv("SYSTEM_LD_LIBRARY_PATH");
    env->steam_runtime = getenv("STEAM_RUNTIME");
    env->ld_preload = getenv("LD_PRELOAD");
}
