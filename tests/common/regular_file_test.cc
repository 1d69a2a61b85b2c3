// The one open of a file that must be regular, while another thread swaps
// a FIFO and a regular file under its name: it never waits for the FIFO's
// writer and never hands the FIFO out.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "common/regular_file.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

// Why a child's run of opens failed, as its exit status.
enum race_fault {
    race_held = 0,
    race_gave_fifo = 1,      // a descriptor that is not of the regular file
    race_read_other = 2,     // the bytes read are not the regular file's
    race_left_nonblock = 3,  // the descriptor is still non-blocking
    race_never_raced = 4,    // no open saw both kinds: the swap did not run
    race_no_setup = 5,
};

// Opens `file` `tries` times while `other` is swapped with it; returns
// what went wrong first, race_held when nothing did.
race_fault open_while_swapped(const std::string &file, const std::string &other,
                              const std::string &text, int tries)
{
    std::atomic<bool> stop(false);
    std::thread swapper([&] {
        while (!stop.load())
            renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE);
    });
    race_fault fault = race_held;
    int opened = 0, refused = 0;
    for (int i = 0; i < tries && fault == race_held; i++) {
        struct stat named, st;
        int fd;
        regular_file_status rc = open_regular_file(file.c_str(), 1 << 20, &fd, &named, &st);
        if (rc != regular_file_ok) {
            refused++;
            continue;
        }
        opened++;
        struct stat now;
        char buf[64] = {};
        if (fstat(fd, &now) != 0 || !S_ISREG(now.st_mode) || !S_ISREG(st.st_mode))
            fault = race_gave_fifo;
        else if ((fcntl(fd, F_GETFL) & O_NONBLOCK) != 0)
            fault = race_left_nonblock;
        else if (read(fd, buf, sizeof buf - 1) != (ssize_t)text.size() || buf != text)
            fault = race_read_other;
        close(fd);
    }
    stop.store(true);
    swapper.join();
    if (fault == race_held && (opened == 0 || refused == 0))
        fault = race_never_raced;
    return fault;
}

TEST(RegularFile, NeverWaitsForNorHandsOutAFifoSwappedIn)
{
    temp_dir dir;
    const std::string file = dir.path + "/user.reg", other = dir.path + "/swap";
    const std::string text = "WINE REGISTRY Version 2\n";
    // Run in a child, so that an open that waits for the FIFO's writer,
    // which never comes, is ended and seen.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (!write_file(file, text) || mkfifo(other.c_str(), 0600) != 0)
            _exit(race_no_setup);
        _exit(open_while_swapped(file, other, text, 20000));
    }
    EXPECT_EQ(wait_for(pid, 20), race_held)
        << "1 gave a FIFO, 2 read other bytes, 3 left it non-blocking, 4 never raced, "
           "-1000 waited for the FIFO";
}

}  // namespace
