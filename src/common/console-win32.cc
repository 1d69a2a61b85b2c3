// Console output on Windows. The tool's text is in the process's ANSI code
// page, UTF-8 where the manifest's code page took effect (Windows 10 1903
// and later). A console is written in UTF-16 characters through
// WriteConsoleW: handed bytes, the C runtime converts them by a code page
// of its own and consoles differ in how they count UTF-8, so a folder name
// outside ASCII would show garbled. A pipe or a file gets the bytes
// through the C runtime, line ends as CR LF, as always.
//
// Which bytes show as themselves: in UTF-8 the rule of POSIX hosts. In the
// older code pages bytes 0x80 to 0x9f are mostly letters (cp1252's euro
// sign, cp1251's Cyrillic, cp932's lead bytes), so a character is escaped
// there by what the code page turns it into: the C0 controls, DEL, the C1
// controls U+0080 to U+009F, and the bidirectional marks that cp1255 and
// cp1256 hold as bytes 0xfd and 0xfe.
#include "common/console.h"

#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "common/utf8.h"

namespace {

enum output_kind { output_unknown, output_console, output_stream };

output_kind output;
HANDLE console;

// The start of a character that the previous piece ended inside. Three
// bytes at most: a character is at most four.
char carried[3];
size_t carried_length;

// Returns whether standard output is a console, asking once.
bool is_console(void)
{
    if (output == output_unknown) {
        DWORD mode;
        console = GetStdHandle(STD_OUTPUT_HANDLE);
        output = GetConsoleMode(console, &mode) ? output_console : output_stream;
    }
    return output == output_console;
}

// Returns how many of the `length` bytes at `bytes`, in code page `cp`,
// are whole characters: all but a last one that the end cuts short.
size_t count_whole_bytes(UINT cp, const char *bytes, size_t length)
{
    if (cp == CP_UTF8)
        return length - count_cut_utf8_tail((const unsigned char *)bytes, length);
    size_t at = 0;
    while (at < length) {
        size_t n = IsDBCSLeadByteEx(cp, (unsigned char)bytes[at]) ? 2 : 1;
        if (at + n > length)
            return at;
        at += n;
    }
    return length;
}

// Writes `length` bytes, at most a buffer's worth, of whole characters to
// the console. The C runtime wrote each line end as CR LF; so does this,
// so that a console whose line feed does not return the cursor still
// starts each line at the left.
void write_characters(UINT cp, const char *bytes, size_t length)
{
    // At most one UTF-16 unit a byte, and two for a line end.
    wchar_t wide[256], shown[2 * 256];
    if (length == 0)
        return;
    int units = MultiByteToWideChar(cp, 0, bytes, (int)length, wide, 256);
    DWORD count = 0;
    for (int i = 0; i < units; i++) {
        if (wide[i] == L'\n')
            shown[count++] = L'\r';
        shown[count++] = wide[i];
    }
    for (DWORD done = 0, written; done < count; done += written)
        if (!WriteConsoleW(console, shown + done, count - done, &written, nullptr) || written == 0)
            return;
}

}  // namespace

void write_output(const char *bytes, size_t length)
{
    if (!is_console()) {
        fwrite(bytes, 1, length, stdout);
        return;
    }
    UINT cp = GetACP();
    char pending[256];
    size_t held = carried_length;
    memcpy(pending, carried, held);
    do {
        size_t take = length < sizeof pending - held ? length : sizeof pending - held;
        memcpy(pending + held, bytes, take);
        bytes += take;
        length -= take;
        held += take;
        size_t whole = count_whole_bytes(cp, pending, held);
        write_characters(cp, pending, whole);
        held -= whole;
        memmove(pending, pending + whole, held);
    } while (length > 0);
    memcpy(carried, pending, held);
    carried_length = held;
}

void flush_output(void)
{
    // The console has each piece already.
    if (!is_console())
        fflush(stdout);
}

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
    }
    wchar_t wide;
    int units = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, (int)*length, &wide, 1);
    // A pair that the code page does not map shows as its default
    // character; a single byte that it does not map is no character.
    if (units != 1)
        return *length == 2;
    return is_shown_code_point(wide);
}
