// The database's side files through SQLite's default VFS: xFullPathname,
// once for a run, gives the database's name as SQLite opens it (on POSIX
// with its links resolved), sqlite3_create_filename the -journal and -wal
// names beside it, and xAccess, xOpen and xRead look at them as the pager
// does before it rolls a journal back. Before anything opens them, their kind is looked
// at by name: SQLite's open of a FIFO there would wait for a writer.
#include "update/side_files.h"

#include <sqlite3.h>
#include <stdlib.h>

#include "common/console.h"
#include "common/file_kind.h"
#include "common/text.h"

namespace {

// Returns the database's name for the VFS's xOpen, with its journal's and
// log's names, in storage freed by sqlite3_free_filename; null when the
// VFS cannot name `host_path`. Ends the process when memory runs out.
sqlite3_filename make_names(sqlite3_vfs *vfs, const char *host_path)
{
    // The room SQLite's own open gives the full name: a longer one fails
    // there, and so must fail here.
    int room = vfs->mxPathname + 1;
    growing_text full = {}, journal = {}, wal = {};
    if (reserve_text(&full, (size_t)room) != text_ok)
        fail_out_of_memory(no_buffer_message);
    sqlite3_filename names = nullptr;
    // SQLITE_OK_SYMLINK (links resolved) is a success too.
    if ((vfs->xFullPathname(vfs, host_path, room, full.data) & 0xff) == SQLITE_OK) {
        if (append_text(&journal, full.data) != text_ok ||
            append_text(&journal, "-journal") != text_ok ||
            append_text(&wal, full.data) != text_ok || append_text(&wal, "-wal") != text_ok)
            fail_out_of_memory(no_buffer_message);
        names = sqlite3_create_filename(full.data, journal.data, wal.data, 0, nullptr);
        if (!names)
            fail_out_of_memory(no_buffer_message);
    }
    free_text(&full);
    free_text(&journal);
    free_text(&wal);
    return names;
}

// Returns whether the file `name` is there, as xAccess says; a file it
// cannot look at is not.
bool check_present(sqlite3_vfs *vfs, const char *name)
{
    int present = 0;
    return vfs->xAccess(vfs, name, SQLITE_ACCESS_EXISTS, &present) == SQLITE_OK && present;
}

// Opens `name` read-only with `flags` into `file` (szOsFile bytes). Returns
// the VFS's code; on success the caller closes the file.
int open_read_only(sqlite3_vfs *vfs, sqlite3_filename name, int flags, sqlite3_file **file)
{
    *file = (sqlite3_file *)calloc(1, (size_t)vfs->szOsFile);
    if (!*file)
        fail_out_of_memory(no_buffer_message);
    flags |= SQLITE_OPEN_READONLY;
    int rc = vfs->xOpen(vfs, name, *file, flags, &flags);
    if (rc != SQLITE_OK) {
        if ((*file)->pMethods)
            (*file)->pMethods->xClose(*file);
        free(*file);
        *file = nullptr;
    }
    return rc;
}

void close_file(sqlite3_file *file)
{
    file->pMethods->xClose(file);
    free(file);
}

// Returns whether a journal is there beside database `names` and is hot,
// as the pager's hasHotJournal decides: no process holds the
// database's reserved lock (a writer at work owns its journal), the
// database is not empty (else the journal is a remnant), and its first
// byte is not zero (a zeroed header ends a transaction), or it cannot be
// opened at all.
bool check_journal_hot(sqlite3_vfs *vfs, sqlite3_filename names)
{
    sqlite3_file *db;
    // A database that is no regular file is no database: the update's open
    // refuses it, and a read-only open of a FIFO would wait.
    if (!check_present(vfs, sqlite3_filename_journal(names)) ||
        find_file_kind(sqlite3_filename_database(names)) != file_kind_regular ||
        open_read_only(vfs, names, SQLITE_OPEN_MAIN_DB, &db) != SQLITE_OK)
        return false;
    int locked = 1;
    sqlite3_int64 size = 0;
    bool hot = false;
    if (db->pMethods->xCheckReservedLock(db, &locked) == SQLITE_OK && !locked &&
        db->pMethods->xFileSize(db, &size) == SQLITE_OK && size > 0) {
        sqlite3_file *journal;
        int rc = open_read_only(vfs, sqlite3_filename_journal(names), SQLITE_OPEN_MAIN_JOURNAL,
                                &journal);
        if (rc == SQLITE_OK) {
            unsigned char first = 0;
            rc = journal->pMethods->xRead(journal, &first, 1, 0);
            hot = (rc == SQLITE_OK || rc == SQLITE_IOERR_SHORT_READ) && first != 0;
            close_file(journal);
        } else {
            hot = rc == SQLITE_CANTOPEN;
        }
    }
    close_file(db);
    return hot;
}

// Returns those of the side files in `wanted` (side_file_bits) that are
// beside the database that `files` names; side_file_not_regular alone when
// a -wal or -journal there is not a regular file, whatever `wanted` holds.
unsigned judge_side_files(const database_files *files, unsigned wanted)
{
    sqlite3_vfs *vfs = files->vfs;
    sqlite3_filename names = files->names;
    if (!names)
        return 0;
    if (find_file_kind(sqlite3_filename_wal(names)) == file_kind_other ||
        find_file_kind(sqlite3_filename_journal(names)) == file_kind_other)
        return side_file_not_regular;
    unsigned found = 0;
    if ((wanted & side_file_wal) && check_present(vfs, sqlite3_filename_wal(names)))
        found |= side_file_wal;
    if ((wanted & side_file_hot_journal) && check_journal_hot(vfs, names))
        found |= side_file_hot_journal;
    return found;
}

}  // namespace

void name_database_files(const char *host_path, database_files *files)
{
    *files = {};
    files->host_path = host_path;
    files->vfs = sqlite3_vfs_find(nullptr);
    if (host_path && files->vfs)
        files->names = make_names(files->vfs, host_path);
}

void free_database_files(database_files *files)
{
    if (files->names)
        sqlite3_free_filename(files->names);
    *files = {};
}

unsigned find_side_files(const database_files *files)
{
    return judge_side_files(files, side_file_wal | side_file_hot_journal);
}

int check_side_files_regular(const database_files *files)
{
    return judge_side_files(files, 0) == side_file_not_regular ? SQLITE_IOERR : SQLITE_OK;
}

int check_no_hot_journal(const database_files *files)
{
    return judge_side_files(files, side_file_hot_journal) ? SQLITE_IOERR : SQLITE_OK;
}
