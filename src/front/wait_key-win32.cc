// The waits on Windows: the command interpreter's own PAUSE, at the end of
// every run that tried the update, and before an early exit when the window
// would close at once.
#include "front/wait_key.h"

#include <stdlib.h>
#include <windows.h>

#include "common/console.h"

void wait_for_key(void)
{
    flush_output();
    // The interpreter prints its prompt and reads the key itself; what it
    // returns does not change the run's outcome.
    (void)system("PAUSE");
}

void wait_before_early_exit(const run_environment *)
{
    // A console window the player opened holds its shell as well, and piped
    // input or output has no window to close: only a console of this
    // process alone vanishes with it.
    DWORD mode, processes[2];
    if (!GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) ||
        !GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode))
        return;
    if (GetConsoleProcessList(processes, 2) != 1)
        return;
    wait_for_key();
}
