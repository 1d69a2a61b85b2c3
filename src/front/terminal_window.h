// The terminal window for a run started with no terminal, by a double click
// in a file manager: the dialogue is handed over to a terminal program of
// the desktop. Each platform has its own file; on Windows a double-clicked
// program gets a console of its own, so nothing is done there.
//
// A window opens only when the program has no controlling terminal, its
// standard input is nothing that could carry answers (no pipe, socket or
// file), and DISPLAY or WAYLAND_DISPLAY is set. File managers differ in
// what they give as input: Nautilus (GIO) and Thunar give /dev/null,
// Dolphin (KIO's process runner, through QProcess) an empty pipe that it
// holds open and never writes to, which counts as no answers. The run in
// the window, marked by MORVANTHEL_HOTFIX_WINDOW in its environment, never
// opens another, and waits for a key at every end. Run from a terminal or
// with piped answers, the program opens nothing.
#ifndef HOTFIX_FRONT_TERMINAL_WINDOW_H
#define HOTFIX_FRONT_TERMINAL_WINDOW_H

#include "common/environment.h"

enum terminal_window_status {
    terminal_window_not_needed,  // the dialogue runs here, on this process's streams
    terminal_window_shown,       // the dialogue runs in a new window; this process is done
    terminal_window_missing,     // one was needed and none started; the player was told
};

// When the run has no terminal, no answers on standard input and a
// graphical session in `env`, and was not itself started in a window of
// its own (its mark in `env`), starts a terminal program that runs this
// program in a new window, trying the next one while each fails. Returns
// terminal_window_shown once the run in a window has said it started (or a
// terminal has run for a bounded while without ending);
// terminal_window_missing when none could be started, after telling the
// player through the desktop; terminal_window_not_needed in every other
// case. The run in the window, given the mark, tells the one that started
// it here.
terminal_window_status open_terminal_window(const run_environment *env);

// Returns whether this run, with `env`, is the one in a window that
// open_terminal_window opened, on that window's terminal: its window
// closes with it.
bool in_own_terminal_window(const run_environment *env);

#endif
