// Entry point of the hotfix. The command line is not read. The Windows
// build reads no environment either; the Linux build reads HOME, WINEPREFIX
// and the XDG base folders (XDG_DATA_HOME, XDG_CONFIG_HOME) to find the
// Wine prefix, and, started with no terminal, DISPLAY, WAYLAND_DISPLAY,
// XDG_CURRENT_DESKTOP, PATH and its own MORVANTHEL_HOTFIX_WINDOW to open
// a terminal window, and LD_LIBRARY_PATH, SYSTEM_LD_LIBRARY_PATH,
// STEAM_RUNTIME and LD_PRELOAD to keep what Steam set out of it. They are
// read here, once.
#include "common/environment.h"
#include "front/dialogue.h"

int main()
{
    run_environment env;
    read_environment(&env);
    return run_hotfix(&env);
}
