// Whether a run started with no terminal wants a window of its own: the
// judgement of a double click on a POSIX host, from the environment and
// standard input, apart from how the window is then opened
// (terminal_window-posix.cc).
#ifndef HOTFIX_FRONT_WINDOW_WANTED_H
#define HOTFIX_FRONT_WINDOW_WANTED_H

#include "common/environment.h"

// Returns whether this run should open a terminal window: it is no run in
// a window already (no window mark), a display is there (DISPLAY or
// WAYLAND_DISPLAY), there is no controlling terminal, and standard input
// carries no answers (/dev/null, nothing, or the empty pipe that KIO's
// process runner gives and never writes to). Never fails: what cannot be
// looked at counts as no answers, as a file manager's start looks.
bool window_wanted(const run_environment *env);

#endif
