// The crash VFS. The real files hold only what has been synced: writes,
// truncations, creations and deletions of the database and its journal wait
// in memory until the file's next durable xSync, and SQLite reads the real
// file with them laid over it, so it sees its own writes. At the cut each
// waiting sector reaches the disk whole or not at all, independently of the
// others, and each waiting change of size, creation and deletion is kept or
// lost; nothing that was synced is ever lost. Temporary files pass straight
// through: nothing of them outlives a power cut anyway.
//
// A sync counts as durable only when the real VFS called fsync() or
// fdatasync() for it, so that a SQLite built to skip them is caught: this
// file defines both in place of the C library's. They count the call and
// check the descriptor but leave the data where it is: the files of a test
// lose power only in this model, and real syncs would only slow it down.
#include "support/crash_vfs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <random>

namespace {

long fsync_calls = 0;

// Returns 0 when `fd` is an open descriptor, else -1 with errno EBADF.
int count_sync(int fd)
{
    fsync_calls++;
    return fcntl(fd, F_GETFD) == -1 ? -1 : 0;
}

}  // namespace

// Returns 0, or -1 with errno EBADF for a descriptor that is not open.
extern "C" int fsync(int fd)
{
    return count_sync(fd);
}

// Returns 0, or -1 with errno EBADF for a descriptor that is not open.
extern "C" int fdatasync(int fd)
{
    return count_sync(fd);
}

namespace {

struct pending_sector {
    std::string bytes;    // the whole sector as SQLite now sees it
    std::string written;  // 1 for each byte written since the last sync
};

struct file_state {
    char kind = 0;  // 'd' database, 'j' journal
    std::map<sqlite3_int64, pending_sector> sectors;
    sqlite3_int64 size = 0;  // the size SQLite sees
    // Real bytes from here on read as zeros: a truncation not yet synced.
    sqlite3_int64 cut_off = -1;
    bool created_unsynced = false;  // made since its last sync: may vanish
    bool delete_pending = false;
};

struct crash_file {
    sqlite3_file base;
    file_state *state;  // null for a file passed straight through
    sqlite3_file *real;
    int characteristics;
};

struct crash_vfs_state {
    sqlite3_vfs vfs;
    sqlite3_vfs *real = nullptr;
    bool registered = false;
    crash_plan plan;
    crash_report report;
    std::mt19937 random;
    bool dead = false;
    std::map<std::string, file_state> files;
};

crash_vfs_state crash;

// Capabilities the model keeps: none of the atomic-write or append-order
// promises, which the cut would not honour.
const int kept_characteristics =
    SQLITE_IOCAP_POWERSAFE_OVERWRITE | SQLITE_IOCAP_UNDELETABLE_WHEN_OPEN;

void note_step(char kind, char step)
{
    std::string token = { kind, step };
    std::string &steps = crash.report.steps;
    size_t last = steps.rfind(' ');
    std::string previous = steps.substr(last == std::string::npos ? 0 : last + 1);
    if (previous == token)
        return;
    if (!steps.empty())
        steps += ' ';
    steps += token;
}

sqlite3_int64 sector_size()
{
    return crash.plan.sector_size;
}

// Returns whether a coin thrown from the plan's seed came up heads.
bool toss()
{
    return crash.random() & 1;
}

// Fills `buffer` with `amount` bytes at `offset` as SQLite should see them.
// Returns SQLITE_OK, SQLITE_IOERR_SHORT_READ past the end (zeros there), or
// the real file's error.
int read_view(crash_file *f, void *buffer, int amount, sqlite3_int64 offset)
{
    file_state *s = f->state;
    unsigned char *out = (unsigned char *)buffer;
    memset(out, 0, amount);
    sqlite3_int64 end = offset + amount;
    if (end > s->size)
        end = s->size;
    if (end > offset) {
        int rc = f->real->pMethods->xRead(f->real, out, (int)(end - offset), offset);
        if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ)
            return rc;
        if (s->cut_off >= 0 && s->cut_off < end) {
            sqlite3_int64 from = s->cut_off > offset ? s->cut_off : offset;
            memset(out + (from - offset), 0, end - from);
        }
        sqlite3_int64 first = offset / sector_size();
        for (auto it = s->sectors.lower_bound(first);
             it != s->sectors.end() && it->first * sector_size() < end; ++it) {
            sqlite3_int64 start = it->first * sector_size();
            sqlite3_int64 from = start > offset ? start : offset;
            sqlite3_int64 to = start + sector_size() < end ? start + sector_size() : end;
            memcpy(out + (from - offset), it->second.bytes.data() + (from - start), to - from);
        }
    }
    return end - offset == amount ? SQLITE_OK : SQLITE_IOERR_SHORT_READ;
}

// Returns the waiting copy of sector `index`, made from the view when the
// sector has none yet, or null when the real file cannot be read.
pending_sector *find_sector(crash_file *f, sqlite3_int64 index)
{
    auto it = f->state->sectors.find(index);
    if (it != f->state->sectors.end())
        return &it->second;
    pending_sector sector;
    sector.bytes.assign(sector_size(), 0);
    sector.written.assign(sector_size(), 0);
    int rc = read_view(f, &sector.bytes[0], (int)sector_size(), index * sector_size());
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ)
        return nullptr;
    return &(f->state->sectors[index] = sector);
}

// Puts the waiting state of `f` into the real file, which the real VFS has
// just synced: what SQLite synced is durable from here on. Returns SQLITE_OK
// or the real file's error.
int write_through(crash_file *f)
{
    file_state *s = f->state;
    sqlite3_file *real = f->real;
    int rc = SQLITE_OK;
    if (s->cut_off >= 0)
        rc = real->pMethods->xTruncate(real, s->cut_off);
    for (auto it = s->sectors.begin(); rc == SQLITE_OK && it != s->sectors.end(); ++it) {
        sqlite3_int64 start = it->first * sector_size();
        sqlite3_int64 length = s->size - start < sector_size() ? s->size - start : sector_size();
        if (length > 0)
            rc = real->pMethods->xWrite(real, it->second.bytes.data(), (int)length, start);
    }
    sqlite3_int64 real_size = 0;
    if (rc == SQLITE_OK)
        rc = real->pMethods->xFileSize(real, &real_size);
    if (rc == SQLITE_OK && real_size != s->size)
        rc = real->pMethods->xTruncate(real, s->size);
    s->sectors.clear();
    s->cut_off = -1;
    s->created_unsynced = false;
    return rc;
}

// Writes the bytes of `sector` that were written since the last sync and lie
// before `limit`, at `start` of file `fd`. Returns whether any byte was
// written.
bool write_sector(int fd, sqlite3_int64 start, const pending_sector &sector, sqlite3_int64 limit)
{
    int n = (int)sector_size();
    bool any = false;
    int i = 0;
    while (i < n) {
        if (!sector.written[i] || start + i >= limit) {
            i++;
            continue;
        }
        int j = i;
        while (j < n && sector.written[j] && start + j < limit)
            j++;
        if (pwrite(fd, sector.bytes.data() + i, j - i, start + i) != j - i)
            abort();
        any = true;
        i = j;
    }
    return any;
}

// Puts what survives of `s` into the real file `name`.
void cut_file(const std::string &name, file_state &s)
{
    crash_report &report = crash.report;
    if (s.created_unsynced) {
        // Its directory entry was never synced.
        if (toss()) {
            report.creations_lost++;
            unlink(name.c_str());
            return;
        }
        report.creations_kept++;
    }
    int fd = open(name.c_str(), O_WRONLY);
    if (fd < 0) {
        // Never opened for real, so nothing of it waits.
        if (!s.sectors.empty())
            abort();
        return;
    }
    struct stat st;
    if (fstat(fd, &st) != 0)
        abort();
    sqlite3_int64 synced_size = st.st_size;
    bool size_kept = true;
    if (s.size != synced_size || s.cut_off >= 0) {
        size_kept = toss();
        (size_kept ? report.sizes_kept : report.sizes_lost)++;
    }
    if (size_kept && s.cut_off >= 0 && ftruncate(fd, s.cut_off) != 0)
        abort();
    // Bytes past the end the file keeps are lost with the size.
    sqlite3_int64 limit = size_kept ? s.size : synced_size;
    // How much of this file's waiting data made it, from none to all.
    double keep = std::uniform_real_distribution<double>(0, 1)(crash.random);
    for (auto &[index, sector] : s.sectors) {
        bool kept = std::uniform_real_distribution<double>(0, 1)(crash.random) < keep &&
                    write_sector(fd, index * sector_size(), sector, limit);
        (kept ? report.sectors_kept : report.sectors_lost)++;
    }
    if (size_kept && ftruncate(fd, s.size) != 0)
        abort();
    close(fd);
    if (s.delete_pending) {
        if (toss()) {
            report.deletes_kept++;
            unlink(name.c_str());
        } else {
            report.deletes_lost++;
        }
    }
}

int crash_close(sqlite3_file *file)
{
    crash_file *f = (crash_file *)file;
    if (f->real->pMethods)
        f->real->pMethods->xClose(f->real);
    return SQLITE_OK;
}

int crash_read(sqlite3_file *file, void *buffer, int amount, sqlite3_int64 offset)
{
    crash_file *f = (crash_file *)file;
    if (!f->state)
        return f->real->pMethods->xRead(f->real, buffer, amount, offset);
    if (crash.dead)
        return SQLITE_IOERR_READ;
    return read_view(f, buffer, amount, offset);
}

int crash_write(sqlite3_file *file, const void *buffer, int amount, sqlite3_int64 offset)
{
    crash_file *f = (crash_file *)file;
    if (!f->state)
        return f->real->pMethods->xWrite(f->real, buffer, amount, offset);
    if (crash.dead)
        return SQLITE_IOERR_WRITE;
    note_step(f->state->kind, 'w');
    const unsigned char *in = (const unsigned char *)buffer;
    sqlite3_int64 end = offset + amount;
    for (sqlite3_int64 at = offset; at < end;) {
        sqlite3_int64 index = at / sector_size();
        sqlite3_int64 start = index * sector_size();
        sqlite3_int64 to = start + sector_size() < end ? start + sector_size() : end;
        pending_sector *sector = find_sector(f, index);
        if (!sector)
            return SQLITE_IOERR_WRITE;
        memcpy(&sector->bytes[at - start], in + (at - offset), to - at);
        memset(&sector->written[at - start], 1, to - at);
        at = to;
    }
    if (end > f->state->size)
        f->state->size = end;
    return SQLITE_OK;
}

int crash_truncate(sqlite3_file *file, sqlite3_int64 size)
{
    crash_file *f = (crash_file *)file;
    if (!f->state)
        return f->real->pMethods->xTruncate(f->real, size);
    if (crash.dead)
        return SQLITE_IOERR_TRUNCATE;
    file_state *s = f->state;
    note_step(s->kind, 't');
    if (size < s->size) {
        // Past the new end the file reads as zeros, should it grow again.
        s->sectors.erase(s->sectors.lower_bound((size + sector_size() - 1) / sector_size()),
                         s->sectors.end());
        auto last = s->sectors.find(size / sector_size());
        if (last != s->sectors.end()) {
            size_t keep = size % sector_size();
            memset(&last->second.bytes[keep], 0, sector_size() - keep);
            memset(&last->second.written[keep], 0, sector_size() - keep);
        }
        if (s->cut_off < 0 || size < s->cut_off)
            s->cut_off = size;
    }
    s->size = size;
    return SQLITE_OK;
}

int crash_sync(sqlite3_file *file, int flags)
{
    crash_file *f = (crash_file *)file;
    if (!f->state)
        return f->real->pMethods->xSync(f->real, flags);
    if (crash.dead)
        return SQLITE_IOERR_FSYNC;
    note_step(f->state->kind, 's');
    if (++crash.report.syncs == crash.plan.cut_at_sync) {
        cut_power();
        return SQLITE_IOERR_FSYNC;
    }
    if (crash.plan.syncs_ignored)
        return SQLITE_OK;
    // The real sync comes first, while the real file still holds only what
    // was durable before: should it reach no fsync(), nothing more is.
    long calls = fsync_calls;
    int rc = f->real->pMethods->xSync(f->real, flags);
    if (rc != SQLITE_OK || fsync_calls == calls)
        return rc;
    crash.report.durable_syncs++;
    return write_through(f);
}

int crash_file_size(sqlite3_file *file, sqlite3_int64 *size)
{
    crash_file *f = (crash_file *)file;
    if (!f->state)
        return f->real->pMethods->xFileSize(f->real, size);
    if (crash.dead)
        return SQLITE_IOERR_FSTAT;
    *size = f->state->size;
    return SQLITE_OK;
}

int crash_lock(sqlite3_file *file, int level)
{
    crash_file *f = (crash_file *)file;
    if (crash.dead && f->state)
        return SQLITE_IOERR_LOCK;
    return f->real->pMethods->xLock(f->real, level);
}

// Unlocking changes no data, so it goes through even after the cut and the
// real locks are gone when SQLite closes the file.
int crash_unlock(sqlite3_file *file, int level)
{
    crash_file *f = (crash_file *)file;
    return f->real->pMethods->xUnlock(f->real, level);
}

int crash_check_reserved_lock(sqlite3_file *file, int *out)
{
    crash_file *f = (crash_file *)file;
    if (crash.dead && f->state)
        return SQLITE_IOERR_CHECKRESERVEDLOCK;
    return f->real->pMethods->xCheckReservedLock(f->real, out);
}

int crash_file_control(sqlite3_file *file, int op, void *arg)
{
    crash_file *f = (crash_file *)file;
    // A size hint would make the real file grow behind the model's back.
    if (f->state && op == SQLITE_FCNTL_SIZE_HINT)
        return SQLITE_NOTFOUND;
    return f->real->pMethods->xFileControl(f->real, op, arg);
}

int crash_sector_size(sqlite3_file *file)
{
    crash_file *f = (crash_file *)file;
    return f->real->pMethods->xSectorSize(f->real);
}

int crash_device_characteristics(sqlite3_file *file)
{
    return ((crash_file *)file)->characteristics;
}

// Version 1: no shared memory and no memory mapping, so every byte SQLite
// sees goes through xRead and xWrite.
const sqlite3_io_methods crash_io = {
    1,
    crash_close,
    crash_read,
    crash_write,
    crash_truncate,
    crash_sync,
    crash_file_size,
    crash_lock,
    crash_unlock,
    crash_check_reserved_lock,
    crash_file_control,
    crash_sector_size,
    crash_device_characteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

int crash_open(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *out_flags)
{
    crash_file *f = (crash_file *)file;
    f->base.pMethods = nullptr;
    f->state = nullptr;
    f->real = (sqlite3_file *)(f + 1);
    f->characteristics = 0;
    if (crash.dead)
        return SQLITE_CANTOPEN;
    char kind = (flags & SQLITE_OPEN_MAIN_DB) ? 'd' : (flags & SQLITE_OPEN_MAIN_JOURNAL) ? 'j' : 0;

    file_state *s = nullptr;
    if (kind && name) {
        s = &crash.files[name];
        s->kind = kind;
        if (s->delete_pending) {
            // Opened again before its deletion was synced: the deletion is
            // taken as durable from here on.
            unlink(name);
            *s = file_state();
            s->kind = kind;
            s->size = -1;
        }
    }
    struct stat st;
    bool existed = name && stat(name, &st) == 0;
    int rc = crash.real->xOpen(crash.real, name, f->real, flags, out_flags);
    if (s && rc == SQLITE_OK && !existed)
        s->created_unsynced = true;
    if (rc != SQLITE_OK) {
        if (f->real->pMethods)
            f->real->pMethods->xClose(f->real);
        return rc;
    }
    f->base.pMethods = &crash_io;
    f->state = s;
    f->characteristics = f->real->pMethods->xDeviceCharacteristics(f->real) & kept_characteristics;
    if (s && s->sectors.empty() && s->cut_off < 0) {
        // Nothing waits for this file: the real file is the whole truth.
        rc = f->real->pMethods->xFileSize(f->real, &s->size);
        if (rc != SQLITE_OK) {
            crash_close(file);
            f->base.pMethods = nullptr;
        }
    }
    return rc;
}

int crash_delete(sqlite3_vfs *, const char *name, int sync_dir)
{
    if (crash.dead)
        return SQLITE_IOERR_DELETE;
    auto it = crash.files.find(name);
    if (it == crash.files.end())
        return crash.real->xDelete(crash.real, name, sync_dir);
    file_state &s = it->second;
    note_step(s.kind, 'x');
    if (crash.plan.deletes_ignored)
        return SQLITE_OK;
    if (s.delete_pending)
        return SQLITE_IOERR_DELETE_NOENT;
    if (sync_dir) {
        crash.files.erase(it);
        return crash.real->xDelete(crash.real, name, sync_dir);
    }
    s.delete_pending = true;
    return SQLITE_OK;
}

int crash_access(sqlite3_vfs *, const char *name, int flags, int *out)
{
    if (crash.dead)
        return SQLITE_IOERR_ACCESS;
    auto it = crash.files.find(name);
    if (it == crash.files.end())
        return crash.real->xAccess(crash.real, name, flags, out);
    if (it->second.delete_pending) {
        *out = 0;
        return SQLITE_OK;
    }
    // As "unix" answers it: an empty file does not exist.
    if (flags == SQLITE_ACCESS_EXISTS) {
        *out = it->second.size > 0;
        return SQLITE_OK;
    }
    return crash.real->xAccess(crash.real, name, flags, out);
}

int crash_full_pathname(sqlite3_vfs *, const char *name, int size, char *out)
{
    return crash.real->xFullPathname(crash.real, name, size, out);
}

int crash_randomness(sqlite3_vfs *, int size, char *out)
{
    return crash.real->xRandomness(crash.real, size, out);
}

int crash_sleep(sqlite3_vfs *, int microseconds)
{
    return crash.real->xSleep(crash.real, microseconds);
}

int crash_current_time(sqlite3_vfs *, double *out)
{
    return crash.real->xCurrentTime(crash.real, out);
}

int crash_get_last_error(sqlite3_vfs *, int size, char *out)
{
    return crash.real->xGetLastError ? crash.real->xGetLastError(crash.real, size, out) : 0;
}

int crash_current_time_int64(sqlite3_vfs *, sqlite3_int64 *out)
{
    return crash.real->xCurrentTimeInt64(crash.real, out);
}

}  // namespace

int install_crash_vfs(const crash_plan &plan)
{
    if (crash.registered)
        remove_crash_vfs();
    crash.real = sqlite3_vfs_find("unix");
    if (!crash.real)
        return SQLITE_ERROR;
    crash.plan = plan;
    crash.report = crash_report();
    crash.random.seed(plan.seed);
    crash.dead = false;
    crash.files.clear();

    sqlite3_vfs &vfs = crash.vfs;
    vfs = sqlite3_vfs();
    vfs.iVersion = 2;
    vfs.szOsFile = (int)sizeof(crash_file) + crash.real->szOsFile;
    vfs.mxPathname = crash.real->mxPathname;
    vfs.zName = "crash";
    vfs.xOpen = crash_open;
    vfs.xDelete = crash_delete;
    vfs.xAccess = crash_access;
    vfs.xFullPathname = crash_full_pathname;
    vfs.xRandomness = crash_randomness;
    vfs.xSleep = crash_sleep;
    vfs.xCurrentTime = crash_current_time;
    vfs.xGetLastError = crash_get_last_error;
    vfs.xCurrentTimeInt64 = crash_current_time_int64;
    int rc = sqlite3_vfs_register(&vfs, 1);
    crash.registered = rc == SQLITE_OK;
    return rc;
}

void cut_power()
{
    if (crash.dead)
        return;
    crash.dead = true;
    crash.report.cut = true;
    for (auto &[name, s] : crash.files)
        cut_file(name, s);
}

crash_report read_crash_report()
{
    return crash.report;
}

int remove_crash_vfs()
{
    crash.files.clear();
    crash.dead = false;
    if (!crash.registered)
        return SQLITE_OK;
    crash.registered = false;
    int rc = sqlite3_vfs_unregister(&crash.vfs);
    if (rc == SQLITE_OK)
        rc = sqlite3_vfs_register(crash.real, 1);
    return rc;
}
