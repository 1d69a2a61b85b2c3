// A stand-in, for the tests, for a console window a player starts the tool
// in: makes a console of its own, runs the command line it is given there,
// types keys into the window as the screen asks for them, and once the
// command has ended writes what the window shows, read back cell by cell,
// to the standard output it was started with.
//
//   console_window "COMMAND LINE" [AFTER KEYS]...
//
// For each pair it waits until AFTER shows on screen past the previous
// pair's, then types KEYS ("\r" is Enter). It prints "status N", N being
// the command's exit status (-1 when it did not end), then the screen's
// rows without their trailing blanks, in UTF-8. It ends with 0 when every AFTER showed and
// the command ended, 1 when not, 2 on bad use.
#include <windows.h>

#include <string>

namespace {

const DWORD step_timeout_ms = 60000;

HANDLE console_in, console_out;

// Returns the screen buffer's cells up to the cursor's row, row after row.
std::wstring read_screen(SHORT *width)
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(console_out, &info))
        return L"";
    *width = info.dwSize.X;
    std::wstring cells((size_t)info.dwSize.X * (info.dwCursorPosition.Y + 1), L' ');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(console_out, &cells[0], (DWORD)cells.size(), COORD{ 0, 0 }, &read);
    cells.resize(read);
    return cells;
}

// Types `keys` into the console, each as a key press and release.
bool type_keys(const std::wstring &keys)
{
    for (wchar_t c : keys) {
        INPUT_RECORD events[2] = {};
        for (int i = 0; i < 2; i++) {
            KEY_EVENT_RECORD &key = events[i].Event.KeyEvent;
            events[i].EventType = KEY_EVENT;
            key.bKeyDown = i == 0;
            key.wRepeatCount = 1;
            key.uChar.UnicodeChar = c;
            key.wVirtualKeyCode = c == L'\r' ? VK_RETURN : LOBYTE(VkKeyScanW(c));
        }
        DWORD written = 0;
        if (!WriteConsoleInputW(console_in, events, 2, &written) || written != 2)
            return false;
    }
    return true;
}

// Waits until `text` shows on screen at or past `*from`, and moves `*from`
// past it; returns whether it showed in time. A row that wraps runs on
// into the next in the cells, so text may span rows.
bool wait_for_text(const std::wstring &text, size_t *from)
{
    for (DWORD waited = 0; waited < step_timeout_ms; waited += 50) {
        SHORT width;
        size_t at = read_screen(&width).find(text, *from);
        if (at != std::wstring::npos) {
            *from = at + text.size();
            return true;
        }
        Sleep(50);
    }
    return false;
}

// Returns the screen as text, in UTF-8: its rows up to the last that holds
// anything, without trailing blanks, each ended by a line feed.
std::string take_screen_text(void)
{
    SHORT width = 0;
    std::wstring cells = read_screen(&width), rows;
    for (size_t at = 0; width > 0 && at < cells.size(); at += (size_t)width) {
        std::wstring row = cells.substr(at, (size_t)width);
        row.erase(row.find_last_not_of(L' ') + 1);
        rows += row + L"\n";
    }
    while (rows.size() >= 2 && rows.compare(rows.size() - 2, 2, L"\n\n") == 0)
        rows.pop_back();
    if (rows == L"\n")
        rows.clear();
    std::string text(rows.size() * 3, '\0');
    int n = WideCharToMultiByte(CP_UTF8, 0, rows.data(), (int)rows.size(), &text[0],
                                (int)text.size(), nullptr, nullptr);
    text.resize(n > 0 ? (size_t)n : 0);
    return text;
}

}  // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc < 2 || argc % 2 != 0)
        return 2;
    HANDLE report = GetStdHandle(STD_OUTPUT_HANDLE);
    // Started from a terminal or a pipe, the process may have a console of
    // Wine's making already; the window must be one of its own.
    FreeConsole();
    if (!AllocConsole())
        return 2;
    SECURITY_ATTRIBUTES inherit = { sizeof inherit, nullptr, TRUE };
    console_in =
        CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherit, OPEN_EXISTING, 0, nullptr);
    console_out =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherit, OPEN_EXISTING, 0, nullptr);
    if (console_in == INVALID_HANDLE_VALUE || console_out == INVALID_HANDLE_VALUE)
        return 2;

    // The command's standard handles are the window's, as when a player
    // starts it from Explorer or from a command prompt.
    STARTUPINFOW start = {};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = console_in;
    start.hStdOutput = console_out;
    start.hStdError = console_out;
    PROCESS_INFORMATION child;
    std::wstring command = argv[1];
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start,
                        &child))
        return 2;

    bool reached = true;
    size_t from = 0;
    for (int i = 2; reached && i < argc; i += 2)
        reached = wait_for_text(argv[i], &from) && type_keys(argv[i + 1]);
    DWORD status = 0;
    bool ended = WaitForSingleObject(child.hProcess, step_timeout_ms) == WAIT_OBJECT_0 &&
                 GetExitCodeProcess(child.hProcess, &status);
    if (!ended)
        TerminateProcess(child.hProcess, 1);

    std::string text =
        "status " + std::to_string(ended ? (long long)status : -1) + "\n" + take_screen_text();
    DWORD written = 0;
    WriteFile(report, text.data(), (DWORD)text.size(), &written, nullptr);
    return reached && ended ? 0 : 1;
}
