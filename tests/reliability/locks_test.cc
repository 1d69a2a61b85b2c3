// The game (another process) holding the database in each of SQLite's lock
// states: the tool fails at once at the call that needs the lock, and the
// database is left exactly as the other process leaves it. The states are
// taken both by a real SQLite connection and directly at SQLite's lock
// bytes, as any other program might.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/tool_run.h"
#include "support/db_holder.h"
#include "support/loot_db.h"

namespace {

using names = std::vector<std::string>;

// Where SQLite's unix locking takes its byte-range locks.
const off_t pending_byte = 0x40000000;
const off_t reserved_byte = pending_byte + 1;
const off_t shared_first = pending_byte + 2;
const off_t shared_size = 510;

const char busy_at_prepare[] = "Error 5 while preparing the statement.";
const char busy_at_step[] = "Error 5 while stepping the statement.";

const names broken = { "loot_goblin", "LOOT_RAEUBER_GROSS", "loot_raeuber_grosz" };

// The lock another process holds over a range, as a one-letter code:
// '-' none, 'r' read, 'w' write.
char lock_on(const std::string &db, off_t start, off_t len)
{
    int fd = open(db.c_str(), O_RDONLY);
    struct flock probe = {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = start;
    probe.l_len = len;
    char code = '?';
    if (fd >= 0 && fcntl(fd, F_GETLK, &probe) == 0)
        code = probe.l_type == F_UNLCK ? '-' : probe.l_type == F_RDLCK ? 'r' : 'w';
    close(fd);
    return code;
}

// The lock state as the locks on PENDING, RESERVED and the SHARED range.
std::string lock_state(const std::string &db)
{
    return { lock_on(db, pending_byte, 1), lock_on(db, reserved_byte, 1),
             lock_on(db, shared_first, shared_size) };
}

// The Weight column, which the other process writes.
std::vector<int> weights(const std::string &db)
{
    std::vector<int> w;
    sqlite3 *conn = nullptr;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_open_v2(db.c_str(), &conn, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(conn, "SELECT Weight FROM _QKT_LootTables ORDER BY id;", -1, &st,
                           nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            w.push_back(sqlite3_column_int(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(conn);
    return w;
}

TEST(HeldDatabase, AnotherSqliteProcessInEachLockState)
{
    const struct {
        const char *what;
        std::vector<step> hold, finish;
        const char *state, *line;
        int weight;  // every row's Weight once the other process is done
    } cases[] = {
        { "SHARED: a reader",
          { { 0, "BEGIN; SELECT count(*) FROM _QKT_LootTables;", SQLITE_OK } },
          { { 0, "COMMIT;", SQLITE_OK } },
          "--r",
          busy_at_step,
          1 },
        { "RESERVED: a writer before its commit",
          { { 0, "BEGIN IMMEDIATE; UPDATE _QKT_LootTables SET Weight = 2;", SQLITE_OK } },
          { { 0, "COMMIT;", SQLITE_OK } },
          "-wr",
          busy_at_step,
          2 },
        // The commit waits for its own process's reader and keeps PENDING,
        // which shuts out new readers.
        { "PENDING: a writer whose commit waits for a reader",
          { { 0, "BEGIN; SELECT count(*) FROM _QKT_LootTables;", SQLITE_OK },
            { 1, "BEGIN IMMEDIATE; UPDATE _QKT_LootTables SET Weight = 4;", SQLITE_OK },
            { 1, "COMMIT;", SQLITE_BUSY } },
          { { 0, "COMMIT;", SQLITE_OK }, { 1, "COMMIT;", SQLITE_OK } },
          "wwr",
          busy_at_prepare,
          4 },
        { "EXCLUSIVE: a writer holding the file",
          { { 0, "BEGIN EXCLUSIVE; UPDATE _QKT_LootTables SET Weight = 3;", SQLITE_OK } },
          { { 0, "COMMIT;", SQLITE_OK } },
          "www",
          busy_at_prepare,
          3 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        game_install game;
        create_loot_db(game.db, broken);
        holder other(game.db, c.hold, c.finish);
        ASSERT_TRUE(other.ready());
        EXPECT_EQ(lock_state(game.db), c.state);

        tool_run r = game.run();
        EXPECT_EQ(outcome(r), c.line);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(lock_state(game.db), c.state) << "the other process keeps its lock";

        EXPECT_TRUE(other.release());
        EXPECT_EQ(read_loot_names(game.db), broken);
        EXPECT_EQ(weights(game.db), std::vector<int>(broken.size(), c.weight));
        EXPECT_EQ(listing(game.db_dir), names{ "static.db4" });
    }
}

// Another process that takes byte-range locks on the file and keeps them
// until released.
struct byte_locks {
    pid_t pid = -1;
    int release[2];

    struct range {
        short type;
        off_t start, len;
    };

    byte_locks(const std::string &db, const std::vector<range> &ranges)
    {
        int ready[2];
        if (pipe(ready) != 0 || pipe(release) != 0)
            abort();
        pid = fork();
        if (pid == 0) {
            close(release[1]);
            int fd = open(db.c_str(), O_RDWR);
            char ok = fd >= 0;
            for (const range &r : ranges) {
                struct flock lock = {};
                lock.l_type = r.type;
                lock.l_whence = SEEK_SET;
                lock.l_start = r.start;
                lock.l_len = r.len;
                ok &= fd >= 0 && fcntl(fd, F_SETLK, &lock) == 0;
            }
            (void)!write(ready[1], &ok, 1);
            char byte;
            (void)!read(release[0], &byte, 1);
            _exit(0);
        }
        close(release[0]);
        char ok = 0;
        EXPECT_EQ(read(ready[0], &ok, 1), 1);
        EXPECT_TRUE(ok);
        close(ready[0]);
        close(ready[1]);
    }

    ~byte_locks()
    {
        close(release[1]);
        wait_program(pid);
    }
};

TEST(HeldDatabase, LockBytesTakenDirectly)
{
    const byte_locks::range shared = { F_RDLCK, shared_first, shared_size },
                            reserved = { F_WRLCK, reserved_byte, 1 },
                            pending = { F_WRLCK, pending_byte, 1 },
                            exclusive = { F_WRLCK, shared_first, shared_size };
    const struct {
        const char *what;
        std::vector<byte_locks::range> ranges;
        const char *state, *line;
    } cases[] = {
        { "SHARED", { shared }, "--r", busy_at_step },
        { "RESERVED", { shared, reserved }, "-wr", busy_at_step },
        { "PENDING", { shared, reserved, pending }, "wwr", busy_at_prepare },
        { "PENDING without RESERVED", { pending }, "w--", busy_at_prepare },
        { "EXCLUSIVE", { pending, reserved, exclusive }, "www", busy_at_prepare },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        game_install game;
        create_loot_db(game.db, broken);
        std::string bytes = read_file(game.db);
        {
            byte_locks other(game.db, c.ranges);
            EXPECT_EQ(lock_state(game.db), c.state);
            tool_run r = game.run();
            EXPECT_EQ(outcome(r), c.line);
            EXPECT_EQ(r.status, 255);
            EXPECT_EQ(listing(game.db_dir), names{ "static.db4" });
        }
        EXPECT_EQ(read_file(game.db), bytes);
    }
}

}  // namespace
