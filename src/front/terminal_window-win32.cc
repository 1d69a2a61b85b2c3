// Windows gives a double-clicked console program a console window of its
// own (wait_key-win32.cc waits in it), so no window is opened here.
#include "front/terminal_window.h"

terminal_window_status open_terminal_window(const run_environment *)
{
    return terminal_window_not_needed;
}

bool in_own_terminal_window(const run_environment *)
{
    return false;
}
