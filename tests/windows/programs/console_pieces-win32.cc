// A test program over the tool's console output: writes the text it is
// given, in the process's ANSI code page, cut into pieces at every byte,
// so that pieces end inside characters. Each row shows the text once if
// every character reaches the console whole:
//
//   the text in one piece;
//   for each byte offset, the text in two pieces cut there;
//   the text one byte a piece.
//
// With --escaped before the text, it prints the text once through
// print_escaped instead, as the tool prints outside text, and a line end.
//
// Built with the tool's manifest (UTF-8) and without it (the locale's
// code page). Ends with 3 when the code page cannot hold the text.
#include <windows.h>

#include <string>

#include "common/console.h"

int wmain(int argc, wchar_t **argv)
{
    bool escaped = argc == 3 && wcscmp(argv[1], L"--escaped") == 0;
    if (argc != 2 && !escaped)
        return 2;
    const wchar_t *given = argv[argc - 1];
    BOOL lossy = FALSE;
    std::string text(wcslen(given) * 4, '\0');
    int n = WideCharToMultiByte(CP_ACP, 0, given, -1, &text[0], (int)text.size(), nullptr,
                                GetACP() == CP_UTF8 ? nullptr : &lossy);
    if (n <= 0 || lossy)
        return 3;
    text.resize((size_t)n - 1);
    if (escaped) {
        print_escaped(text.c_str());
        print_line("");
        return 0;
    }

    print_line(text.c_str());
    for (size_t cut = 1; cut < text.size(); cut++) {
        write_output(text.data(), cut);
        write_output(text.data() + cut, text.size() - cut);
        print_line("");
    }
    for (char c : text)
        write_output(&c, 1);
    print_line("");
    return 0;
}
