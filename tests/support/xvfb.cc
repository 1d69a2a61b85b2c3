// Xvfb for the tests, on a display number it picks itself, ready once it
// has written that number (-displayfd).
#include "support/xvfb.h"

#include <signal.h>
#include <unistd.h>

#include "support/process.h"
#include "support/temp_dir.h"

pid_t start_xvfb(const std::string &log, std::string *display)
{
    std::string number_file = log + ".display";
    // Without -noreset the server resets whenever its last client leaves,
    // and a reset drops every connection still in its setup: a terminal
    // that connects just as a test's xdotool disconnects dies with "Can't
    // open display".
    program_start start;
    start.argv = { "Xvfb", "-displayfd", "1", "-noreset",   "-nolisten",
                   "tcp",  "-screen",    "0", "1024x768x24" };
    start.output_file = number_file;
    start.error_file = log;
    pid_t pid = start_program(start);
    for (int tick = 0; pid > 0 && tick < 200; tick++) {
        std::string number = read_file(number_file);
        if (!number.empty() && number.back() == '\n') {
            *display = ":" + number.substr(0, number.size() - 1);
            return pid;
        }
        usleep(100000);
    }
    if (pid > 0) {
        kill(pid, SIGKILL);
        wait_program(pid);
    }
    return -1;
}
