/* Prints the table the running Wine (or Windows) uppercases file names by:
 * one line "XXXX YYYY" (hex UTF-16 units) for every unit that
 * RtlUpcaseUnicodeChar changes. With "check FOLDER", it then makes, for
 * each of those units, a folder named by it inside FOLDER and asks for it
 * by its uppercase form, and prints "mismatch XXXX" for each one that the
 * file system's own lookup does not find: the table must be the one names
 * are matched by. Built with MinGW-w64 by make-fold-table.sh. */
#include <stdio.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

WCHAR WINAPI RtlUpcaseUnicodeChar(WCHAR c);

/* Whether unit `u` may stand in a file name: no control, separator,
 * wildcard or surrogate. */
static int fits_in_name(unsigned u)
{
    return u >= 0x20 && !wcschr(L"\\/:*?\"<>|", (WCHAR)u) && (u < 0xd800 || u > 0xdfff);
}

static int check_lookup(const WCHAR *folder, unsigned u, unsigned up)
{
    WCHAR made[MAX_PATH], asked[MAX_PATH];
    swprintf(made, MAX_PATH, L"%ls\\%lc", folder, (WCHAR)u);
    swprintf(asked, MAX_PATH, L"%ls\\%lc", folder, (WCHAR)up);
    if (!CreateDirectoryW(made, NULL))
        return 0;
    int found = GetFileAttributesW(asked) != INVALID_FILE_ATTRIBUTES;
    RemoveDirectoryW(made);
    return found;
}

int wmain(int argc, WCHAR **argv)
{
    const WCHAR *folder = argc == 3 && !wcscmp(argv[1], L"check") ? argv[2] : NULL;
    if (argc != 1 && !folder) {
        fprintf(stderr, "usage: upcase_dump [check FOLDER]\n");
        return 2;
    }
    int mismatches = 0;
    for (unsigned u = 0; u < 0x10000; u++) {
        unsigned up = RtlUpcaseUnicodeChar((WCHAR)u);
        if (up == u)
            continue;
        printf("%04X %04X\n", u, up);
        if (folder && fits_in_name(u) && fits_in_name(up) && !check_lookup(folder, u, up)) {
            printf("mismatch %04X\n", u);
            mismatches++;
        }
    }
    return mismatches ? 1 : 0;
}
