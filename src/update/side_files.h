// The files SQLite keeps beside a database, its write-ahead log and its
// rollback journal, looked at through SQLite's own file layer (the default
// VFS) under the names SQLite gives them, so that the tool judges them as
// the SQLite that opens the database will.
#ifndef HOTFIX_UPDATE_SIDE_FILES_H
#define HOTFIX_UPDATE_SIDE_FILES_H

// The side files that hold data a copy of the database alone would miss.
enum side_file_bits {
    side_file_wal = 1,          // a -wal file: changes not yet in the database
    side_file_hot_journal = 2,  // a hot -journal: a change cut short
    side_file_not_regular = 4,  // a -wal or -journal that is no regular file
};

struct sqlite3_vfs;

// The database's names as SQLite's file layer gives them, made once for a
// run and handed to each look at the side files and to the update.
struct database_files {
    // The host's name for the database, as the locator mapped it, which
    // sqlite3_open_v2 opens; null when Wine could not look its path up.
    const char *host_path;
    // The default VFS, and the database's full name as its xFullPathname
    // gives it (on POSIX with its links resolved) with its journal's and
    // log's names beside it (an sqlite3_filename); null when the VFS
    // cannot name the path.
    sqlite3_vfs *vfs;
    const char *names;
};

// Fills *files with the names of the database at `host_path` (null: there
// is none to name). Cannot fail: when memory runs out it prints its
// message and ends the process with -1. The caller frees *files with
// free_database_files.
void name_database_files(const char *host_path, database_files *files);

// Frees what *files holds and empties it.
void free_database_files(database_files *files);

// Returns the side_file_bits of the database that `files` names:
// side_file_not_regular alone when its -wal or -journal is there but is
// not a regular file (a FIFO, a device, a folder), looked at by name and
// never opened, as SQLite's open of a FIFO would wait for a writer; else
// side_file_wal when its -wal file is there at all, and
// side_file_hot_journal when its -journal is hot as SQLite judges one (its
// first byte is not zero or it cannot be read, the database is not empty,
// and no process holds the database's reserved lock). What the file
// layer cannot look at counts as absent: the update then meets the same
// failure and reports it. Cannot fail: when memory runs out it prints its
// message and ends the process with -1.
unsigned find_side_files(const database_files *files);

// Returns SQLITE_IOERR when find_side_files gives side_file_not_regular for
// the database that `files` names, else SQLITE_OK: the update then leaves
// the database unopened. Opens nothing; cannot fail otherwise.
int check_side_files_regular(const database_files *files);

// Returns SQLITE_OK when no hot rollback journal (as find_side_files judges
// one) is left beside the database that `files` names, after its last
// connection has closed; else SQLITE_IOERR: the journal's delete failed
// unseen, as a delete under Wine that only marks the file does, and the
// next program to open the database rolls the change back. A journal that
// SQLite would not roll back is no failure.
int check_no_hot_journal(const database_files *files);

#endif
