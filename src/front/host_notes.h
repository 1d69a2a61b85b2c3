// Lines of the dialogue that only a host where the game runs under Wine
// needs, since its player sees Windows paths that name nothing on the host
// itself, printed from what the locator found (locate/locate.h). Each
// platform has its own file; on Windows they print nothing. When memory
// runs out each prints its message and ends the process with -1.
#ifndef HOTFIX_FRONT_HOST_NOTES_H
#define HOTFIX_FRONT_HOST_NOTES_H

#include "common/environment.h"
#include "locate/locate.h"

// Prints, right after locate_install_folder has filled *found from `env`,
// what the platform adds to its lines for the player to choose another
// place. On a POSIX host: after a search that found the game, the prefix
// it chose and, when others hold it too, for each the command that runs
// the tool on it; after one that did not, how many prefixes it looked in
// and the command with a placeholder; without $HOME, that nothing was
// looked in; when $WINEPREFIX gave no folder, what is wrong with it.
void print_location_notes(const install_location *found, const run_environment *env);

// Prints where the database that *found names is on this host, for the
// player's backup, and the command that backs it up with its `side_files`
// (side_file_bits, update/side_files.h); or where it was looked for when
// no file is there, or when this user may not look into a folder on the
// way there.
void print_database_location(const install_location *found, unsigned side_files);

// After the player refused the folder in *found: prints how to have the
// game looked for elsewhere, where the platform has such a way (on a
// POSIX host, when the folder came from the prefix search, the command
// for another prefix); nothing otherwise.
void print_refusal_advice(const install_location *found);

#endif
