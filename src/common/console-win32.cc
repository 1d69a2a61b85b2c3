// Which bytes show as themselves on a Windows console. The tool's text is
// in the ANSI code page, and the console shows it in that code page for the
// run (front/console_setup-win32.cc). Where the manifest's UTF-8 code page
// took effect (Windows 10 1903 and later) that is UTF-8, as on POSIX hosts.
// In the older code pages bytes 0x80 to 0x9f are mostly letters (cp1252's
// euro sign, cp1251's Cyrillic, cp932's lead bytes), so only those that the
// code page turns into the C1 controls U+0080 to U+009F are escaped there,
// with the C0 controls and DEL.
#include "common/console.h"

#include <windows.h>

bool scan_console_character(const char *text, size_t *length)
{
    unsigned char c = (unsigned char)text[0];
    if (c < 0x80 || GetACP() == CP_UTF8)
        return scan_utf8_character(text, length);
    *length = 1;
    // A lead byte without its trail byte would take the next character
    // along with it on screen.
    if (IsDBCSLeadByte(c)) {
        if (!text[1])
            return false;
        *length = 2;
        return true;
    }
    wchar_t wide;
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, 1, &wide, 1) != 1)
        return false;
    return wide < 0x80 || wide > 0x9f;
}
