// A VFS over the host's "unix" one that loses power: it holds every write
// since a file's last sync in memory, sector by sector, and at the cut puts
// only a random part of them into the real files.
#ifndef HOTFIX_TESTS_SUPPORT_CRASH_VFS_H
#define HOTFIX_TESTS_SUPPORT_CRASH_VFS_H

#include <string>

struct crash_plan {
    unsigned seed = 1;
    // The xSync call, counted from 1 over the database and its journal, at
    // which the power is cut before that sync does anything; 0 cuts nothing
    // by itself.
    int cut_at_sync = 0;
    // Bytes per sector: the unit in which unsynced writes survive or not.
    int sector_size = 512;
    // Every xSync returns at once and makes nothing durable, as if the disk
    // acknowledged syncs it never did.
    bool syncs_ignored = false;
    // Every xDelete of the database or its journal says it succeeded and
    // leaves the file where it is, as Wine's delete of a file that is still
    // open elsewhere only marks it.
    bool deletes_ignored = false;
};

struct crash_report {
    int syncs = 0;          // xSync calls on the database and its journal
    int durable_syncs = 0;  // of those, the ones that reached fsync()
    bool cut = false;
    // What became of each unsynced change at the cut.
    int sectors_kept = 0, sectors_lost = 0;
    int sizes_kept = 0, sizes_lost = 0;          // a changed file size
    int creations_kept = 0, creations_lost = 0;  // a new file never synced
    int deletes_kept = 0, deletes_lost = 0;      // a deletion not synced
    // What happened to the database ("d") and its journal ("j"): "w" write,
    // "t" truncate, "s" sync, "x" delete, each run of one step once,
    // separated by spaces; e.g. "jw js dw ds jx".
    std::string steps;
};

// Registers the crash VFS as the default one over "unix", following `plan`,
// with nothing held yet. Returns SQLITE_OK, SQLITE_ERROR when there is no
// "unix" VFS, or the error of sqlite3_vfs_register.
int install_crash_vfs(const crash_plan &plan);

// Cuts the power unless it is already cut: writes a random part of the
// unsynced sectors to the real files, keeps or loses each unsynced size
// change, creation and deletion, and from then on fails every call that
// would read or change a file, so that SQLite gives up.
void cut_power();

// Returns what the VFS has seen since it was installed.
crash_report read_crash_report();

// Unregisters the crash VFS and makes "unix" the default again; anything
// still unsynced is dropped, as if it never reached the disk. Returns
// SQLITE_OK or SQLite's error.
int remove_crash_vfs();

#endif
