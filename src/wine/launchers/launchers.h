// The launchers' own small files that say where prefixes are: Steam's
// library lists (VDF), Heroic's, Faugus's and Minigalaxy's settings
// (JSON), Lutris's game files and Bottles' settings and placeholders
// (YAML), legendary's and Faugus's old settings (INI), each read by a
// parser of its format.
#ifndef HOTFIX_WINE_LAUNCHERS_H
#define HOTFIX_WINE_LAUNCHERS_H

#include "wine/status.h"

// How many folders the paths of all launcher files of one search may have
// listed to match their components regardless of case (follow_case_blind):
// a real path needs a few, and each listing costs a whole folder, so the
// count holds for the run, however many files there are.
const int case_listing_limit = 32;

// Receives one path found in a launcher file at the key path `key` (an
// index into the reader's `paths`, the first that matched); returns
// wine_ok, or a failure (memory ran out) that stops the reading and is
// returned by it.
typedef wine_status (*take_path)(const char *path, int key, void *context);

// Each reader below reads at most 1 MiB of `file` and passes to `take`
// every text value found at one of the key paths `paths` (`count` of them,
// at most 8), such as "game/prefix": keys from the top mapping down,
// separated by '/', "*" matching any key, "*" and a text ("*.env") any key
// that ends in that text, and "#" any key of digits or any item of a list. It
// returns wine_ok, what `take` failed with, or wine_no_memory. A file that is
// missing, cannot be read, is not a regular file or is too large gives no
// path; its text ends at its first NUL byte, as a crash that lost the end of
// the file leaves it; a damaged one gives those found before the damage,
// and at most tree_path_limit (launcher_tree.h).

// YAML, as PyYAML writes it for Lutris and Bottles.
wine_status read_yaml_file(const char *file, const char *const *paths, int count, take_path take,
                           void *context);

// JSON, as Heroic writes it.
wine_status read_json_file(const char *file, const char *const *paths, int count, take_path take,
                           void *context);

// INI, as Python's configparser writes it for legendary (sections of
// keys, the case of both kept) and as Faugus wrote its old config.ini
// (keys alone): a section is a mapping in the top mapping, keys before any
// section are in the top mapping. A value runs to its line's end, with no
// comment after it, and a continued value is joined with newlines, as
// configparser joins it; ';' and '#' start comment lines.
wine_status read_ini_file(const char *file, const char *const *paths, int count, take_path take,
                          void *context);

// Steam's KeyValues text (libraryfolders.vdf); keys match regardless of
// ASCII case, as Steam matches them.
wine_status read_vdf_file(const char *file, const char *const *paths, int count, take_path take,
                          void *context);

#endif
