// Lines of the dialogue that only a host where the game runs under Wine
// needs, since its player sees Windows paths that name nothing on the host
// itself. Each platform has its own file; on Windows they print nothing.
#ifndef HOTFIX_FRONT_HOST_NOTES_H
#define HOTFIX_FRONT_HOST_NOTES_H

// Prints where the database at Windows path `database_path` is on this
// host, for the player's backup, and the command that backs it up with its
// `side_files` (side_file_bits, update/side_files.h); or where it was looked
// for when no file is there. Cannot fail: when memory runs out it prints
// its message and ends the process with -1.
void print_database_location(const char *database_path, unsigned side_files);

#endif
