// The database-holding process, over two pipes: one byte back when `hold`
// is done, one byte in to release it, one byte back when it has finished;
// and the killed writer.
#include "support/db_holder.h"

#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/process.h"

// Forks child processes that leave a database in the state a test needs: still locked, or as a
// killed writer left it. The leave functions all end in kill_writer_after and differ only in their
// SQL. A holder keeps its child alive over two pipes, so the order is constructor, ready(), then
// release() once; each of the two calls reads one result byte.
bool kill_writer_after(const std::string &db, const std::string &sql)
{
    pid_t pid = fork();
    if (pid == 0) {
        sqlite3 *conn = nullptr;
        if (sqlite3_open(db.c_str(), &conn) != SQLITE_OK ||
            sqlite3_exec(conn, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            _exit(1);
        kill(getpid(), SIGKILL);
    }
    return pid > 0 && wait_program(pid) == 1000 + SIGKILL;
}

bool kill_writer_midway(const std::string &db, const std::string &sql)
{
    // `sql` must not commit: the kill has to find the transaction from this BEGIN still open.
    return kill_writer_after(db, "PRAGMA cache_size = 2; BEGIN; " + sql);
}

bool leave_wal(const std::string &db, const std::string &committed_name)
{
    // %Q quotes and escapes the name, so it's becomes 'it''s'.
    char *sql = sqlite3_mprintf("PRAGMA journal_mode = WAL; INSERT INTO _QKT_LootTables "
                                "(LootTableName, Weight) VALUES (%Q, 1);",
                                committed_name.c_str());
    // An ordinary close of the last connection would move the log into the database and delete it;
    // the kill prevents that.
    bool killed = kill_writer_after(db, sql);
    sqlite3_free(sql);
    return killed;
}

bool leave_hot_journal(const std::string &db)
{
    return kill_writer_midway(db, "UPDATE _QKT_LootTables SET Weight = 9;");
}

bool leave_empty_journal(const std::string &db)
{
    return kill_writer_after(db, "PRAGMA journal_mode = TRUNCATE; "
                                 "UPDATE _QKT_LootTables SET Weight = 8;");
}

bool leave_zeroed_journal(const std::string &db)
{
    return kill_writer_after(db, "PRAGMA journal_mode = PERSIST; "
                                 "UPDATE _QKT_LootTables SET Weight = 7;");
}

holder::holder(const std::string &db, const std::vector<step> &hold,
               const std::vector<step> &finish)
{
    if (pipe(to_child) != 0 || pipe(from_child) != 0)
        abort();
    pid = fork();
    if (pid != 0) {
        close(to_child[0]);
        // With this copy of the write end closed, a child that dies early gives ready() an end of
        // file, hence false, instead of an endless wait.
        close(from_child[1]);
        return;
    }
    sqlite3 *conns[2] = {};
    char ok = sqlite3_open(db.c_str(), &conns[0]) == SQLITE_OK &&
              sqlite3_open(db.c_str(), &conns[1]) == SQLITE_OK;
    // A step may expect an error, such as SQLITE_BUSY on connection 1 while connection 0 holds the
    // lock.
    for (const step &s : hold)
        ok &= sqlite3_exec(conns[s.conn], s.sql, nullptr, nullptr, nullptr) == s.result;
    (void)!write(from_child[1], &ok, 1);
    char byte;
    (void)!read(to_child[0], &byte, 1);
    ok = 1;
    for (const step &s : finish)
        ok &= sqlite3_exec(conns[s.conn], s.sql, nullptr, nullptr, nullptr) == s.result;
    ok &= sqlite3_close(conns[0]) == SQLITE_OK && sqlite3_close(conns[1]) == SQLITE_OK;
    (void)!write(from_child[1], &ok, 1);
    _exit(0);
}

bool holder::ready()
{
    char ok = 0;
    return read(from_child[0], &ok, 1) == 1 && ok;
}

bool holder::release()
{
    char ok = 0;
    bool done = write(to_child[1], "x", 1) == 1 && read(from_child[0], &ok, 1) == 1 && ok;
    int status;
    // Waits again when a signal interrupts the call.
    while (waitpid(pid, &status, 0) < 0)
        ;
    close(to_child[1]);
    close(from_child[0]);
    return done;
}
