// Console setup on Windows. A console shows bytes in its own output code
// page (850, 866 and the like), while the tool's text, the folder from the
// registry included, is in the process's ANSI code page. For the length of
// the run the console's output code page is the ANSI one; the console is
// shared with the shell that started the tool, so the old code page comes
// back on every way out.
#include "front/console_setup.h"

#include <stdlib.h>
#include <windows.h>

namespace {

// The console's code page before the run, or 0 while it needs no restoring.
// Written before the change so that a Ctrl+C right after it still restores.
volatile UINT saved_output_cp;

void restore_console(void)
{
    UINT previous = saved_output_cp;
    if (previous) {
        saved_output_cp = 0;
        SetConsoleOutputCP(previous);
    }
}

// Ctrl+C, Ctrl+Break and closing the window end the process through the
// default handler, which runs no atexit functions: restore here first.
BOOL WINAPI restore_before_default_handler(DWORD)
{
    restore_console();
    return FALSE;
}

}  // namespace

void prepare_console(void)
{
    DWORD mode;
    if (!GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode))
        return;
    UINT previous = GetConsoleOutputCP(), wanted = GetACP();
    if (previous == 0 || previous == wanted)
        return;
    // exit(), from main's return or from the out-of-memory exit, runs this.
    if (atexit(restore_console) != 0)
        return;
    SetConsoleCtrlHandler(restore_before_default_handler, TRUE);
    saved_output_cp = previous;
    if (!SetConsoleOutputCP(wanted))
        saved_output_cp = 0;
}
