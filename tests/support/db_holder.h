// Another process holding a database, as the running game would: it runs
// statements on its own connections, keeps the locks they took until it is
// released, then finishes and ends; or a writer killed midway.
#ifndef HOTFIX_TESTS_SUPPORT_DB_HOLDER_H
#define HOTFIX_TESTS_SUPPORT_DB_HOLDER_H

#include <sys/types.h>

#include <string>
#include <vector>

// One statement of the other process, on one of its two connections, and
// the result it must give.
struct step {
    int conn;
    const char *sql;
    int result;
};

// Runs `sql` (changes in an open transaction) on `db` in another process
// with a cache of two pages, so that some of the changed pages reach the
// file, and kills that process before it commits: `db` is left as a writer
// killed midway leaves it, the rollback journal beside it. Returns whether
// the process ran to its kill.
bool kill_writer_midway(const std::string &db, const std::string &sql);

// Runs `sql` on `db` in another process and kills that process right after
// it, before it closes the database: what `sql` committed in a
// write-ahead log stays in the -wal file beside `db`. Returns whether the
// process ran to its kill.
bool kill_writer_after(const std::string &db, const std::string &sql);

// The side files that a game killed while it writes leaves beside its
// database `db`, each made by a writer that is killed (true when it was):
// a -wal file holding a committed row named `committed_name`; a hot
// -journal of a change cut short (`db` needs a few thousand rows for the
// change to reach the file); and journals that are not hot, a zero-byte
// one (journal_mode TRUNCATE) and one whose header is zeroed (PERSIST).
bool leave_wal(const std::string &db, const std::string &committed_name);
bool leave_hot_journal(const std::string &db);
bool leave_empty_journal(const std::string &db);
bool leave_zeroed_journal(const std::string &db);

struct holder {
    pid_t pid = -1;
    int to_child[2], from_child[2];

    // Starts the process, which opens `db` twice and runs `hold`; once
    // released it runs `finish` and closes both connections.
    holder(const std::string &db, const std::vector<step> &hold,
           const std::vector<step> &finish = {});

    // Returns whether every step of `hold` gave its result; waits for them.
    bool ready();

    // Lets the process finish; returns whether it did so as planned.
    bool release();
};

#endif
