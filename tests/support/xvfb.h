// An X server of the tests' own, Xvfb, for windows that tests type into
// and read back.
#ifndef HOTFIX_TESTS_SUPPORT_XVFB_H
#define HOTFIX_TESTS_SUPPORT_XVFB_H

#include <sys/types.h>

#include <string>

// Starts Xvfb with its log in `log`; returns its pid, and its display in
// *display, or -1 when it did not start within 20 seconds.
pid_t start_xvfb(const std::string &log, std::string *display);

#endif
