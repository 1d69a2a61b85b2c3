// A stand-in, for the tests, for the shell a player starts the tool from:
// prints the console's output code page, runs the command line it is given
// in the same console, waits for it, and prints its exit status and the
// code page again. Like a shell waiting for its child, it outlives a
// Ctrl+C.
#include <stdio.h>
#include <windows.h>

namespace {

// Keeps this process running on Ctrl+C and Ctrl+Break; the child, in the
// same console, gets them too and decides for itself.
BOOL WINAPI keep_running(DWORD)
{
    return TRUE;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        fputs("usage: console_parent \"COMMAND LINE\"\n", stderr);
        return 2;
    }
    if (!SetConsoleCtrlHandler(keep_running, TRUE))
        return 3;
    printf("code page before: %u\n", GetConsoleOutputCP());
    fflush(stdout);

    STARTUPINFOA start = {};
    start.cb = sizeof start;
    PROCESS_INFORMATION child;
    if (!CreateProcessA(nullptr, argv[1], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start,
                        &child))
        return 4;
    DWORD status = 0;
    if (WaitForSingleObject(child.hProcess, INFINITE) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(child.hProcess, &status))
        return 5;
    printf("code page after: %u, status %lx\n", GetConsoleOutputCP(), (unsigned long)status);
    return 0;
}
