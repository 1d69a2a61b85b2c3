// The table of value data cases.
#include "support/reg_value_cases.h"

#include "support/registry_file.h"

// Pairs value data as written in a registry file with the type and bytes a reader must return. B
// keeps embedded NULs: quoted strings end in one, while hex(1) and hex(2) data gain none and lose
// an odd last byte. Escapes take limited digits: \x41424 is U+4142, then "4"; \1234 is octal 123,
// "S", then "4". The UTF-16 units d83d and de00 join into one character, and a lone half becomes
// U+FFFD. Malformed rows carry no bytes. Type 0xffffffff differs from value_malformed only where
// long exceeds 32 bits.
const std::vector<reg_value_case> reg_value_cases = {
    // Strings and their escapes.
    { "\"plain\"", value_sz, B("plain\0") },
    { "\"\"", value_sz, B("\0") },
    { "\"Morv\xc3\xa4nthel \xf0\x9f\x98\x80\"", value_sz,
      B("Morv\xc3\xa4nthel \xf0\x9f\x98\x80\0") },
    { "\"\\\\ \\\" \\[ \\]\"", value_sz, B("\\ \" [ ]\0") },
    { "\"\\a\\b\\t\\n\\v\\f\\r\\e\"", value_sz, B("\a\b\t\n\v\f\r\x1b\0") },
    // Other escapes stand for themselves.
    { "\"\\q\\%\\'\"", value_sz, B("q%'\0") },
    { "\"\\q\\%\\ \\'\"", value_sz, B("q% '\0") },
    { "\"\\101\\60\\0end\\1234\\8\"", value_sz, B("A0\0endS48\0") },
    { "\"\\101\\60\\0end\\1012\\1234\\8\"", value_sz, B("A0\0endA2S48\0") },
    { "\"\\x41\\x4142\\x41424\\xg\"", value_sz,
      B("A\xe4\x85\x82\xe4\x85\x82"
        "4xg\0") },
    { "\"\\x41\\x4a\\x4142\\x41424\\xg\\x00e9t\"", value_sz,
      B("AJ\xe4\x85\x82\xe4\x85\x82"
        "4xg\xc3\xa9t\0") },
    { "\"\\xd83d\\xde00!\"", value_sz, B("\xf0\x9f\x98\x80!\0") },
    { "\"\\xd83dA\\xde00\"", value_sz,
      B("\xef\xbf\xbd"
        "A\xef\xbf\xbd\0") },
    { "\"\\xd800\"", value_sz, B("\xef\xbf\xbd\0") },
    { "\"\\xd83dA\\xde00\\xd83d\\xd83d\\xde00\\xd800\"", value_sz,
      B("\xef\xbf\xbd"
        "A\xef\xbf\xbd\xef\xbf\xbd\xf0\x9f\x98\x80\xef\xbf\xbd\0") },
    { "\"a\xff\xc3(\"", value_sz, B("a\xef\xbf\xbd\xef\xbf\xbd(\0") },
    { "\"\\\xc3\xa4\"", value_sz, B("\xc3\xa4\0") },
    // Text after the closing quote is passed over.
    { "\"x\" junk", value_sz, B("x\0") },

    // Tagged strings keep their type.
    { "str:\"x\"", value_sz, B("x\0") },
    { "str(2):\"%x%\"", value_expand_sz, B("%x%\0") },
    { "str(7):\"a\\0b\\0\"", value_multi_sz, B("a\0b\0\0") },

    // Numbers and bytes.
    { "dword:0000002a", value_dword, B("\x2a\0\0\0") },
    { "dword:ffffffff", value_dword, B("\xff\xff\xff\xff") },
    { "hex:00,ff,10", value_binary, B("\x00\xff\x10") },
    { "hex:01 , 2,003 ", value_binary, B("\x01\x02\x03") },
    { "hex:", value_binary, "" },
    { "hex(0):", 0, "" },
    { "hex(2):41,00", value_expand_sz, "A" },
    { "hex(b):01,02,03,04,05,06,07,08", 11, B("\x01\x02\x03\x04\x05\x06\x07\x08") },
    { "hex(100):01", 256, "\x01" },
    { "hex(ffffffff):01", 0xffffffffL, "\x01" },

    // hex(1) and hex(2): text kept as stored, UTF-16LE, read as UTF-8.
    { "hex(1):", value_sz, "" },
    { "hex(1):41", value_sz, "" },
    { "hex(1):41,00,42", value_sz, "A" },
    { "hex(1):41,00,42,00", value_sz, "AB" },
    { "hex(1):41,00,42,00,00,00", value_sz, B("AB\0") },
    { "hex(1):e4,00,3d,d8,00,de", value_sz, B("\xc3\xa4\xf0\x9f\x98\x80") },
    { "hex(2):e4,00,3d,d8,00,de", value_expand_sz, B("\xc3\xa4\xf0\x9f\x98\x80") },
    { "hex(1):3d,d8", value_sz, B("\xef\xbf\xbd") },
    { "hex(1):3d,d8,41,00,3d,d8", value_sz,
      B("\xef\xbf\xbd"
        "A\xef\xbf\xbd") },

    // Hex data going on over lines.
    { "hex:01,02,\\\n  03,\\\r\n  04", value_binary, B("\x01\x02\x03\x04") },
    { "hex(1):41,00,\\\n  42,00", value_sz, "AB" },

    // Malformed data.
    { "\"no end", value_malformed, "" },
    { "\"x\\", value_malformed, "" },
    { "\"x\\\n\"", value_malformed, "" },
    { "str(3):\"x\"", value_malformed, "" },
    { "hex: 01", value_malformed, "" },
    { "hex:01,zz", value_malformed, "" },
    { "hex:100", value_malformed, "" },
    { "hex(zz):00", value_malformed, "" },
    { "hex(1:00", value_malformed, "" },
    { "hex(100000000):00", value_malformed, "" },
    { "dword:", value_malformed, "" },
    { "dword:123456789", value_malformed, "" },
    { "hex:01,\\", value_malformed, "" },
    { "hex:01,\\\n  zz", value_malformed, "" },
    { "bogus:1", value_malformed, "" },
    { "", value_malformed, "" },
};
