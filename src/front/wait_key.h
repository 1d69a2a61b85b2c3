// The wait for one key press at the end of a run that tried the update, and
// before an early exit where the window would close at once. Each platform
// has its own file.
#ifndef HOTFIX_FRONT_WAIT_KEY_H
#define HOTFIX_FRONT_WAIT_KEY_H

#include "common/environment.h"

// Shows the press-a-key prompt and returns after one key press, or at once
// when standard input has ended.
void wait_for_key(void);

// Before an early exit: waits as wait_for_key does when the console is one
// made for this process alone (it was started by a double click and its
// window closes when the process ends, as `env` tells on a POSIX host);
// returns at once otherwise.
void wait_before_early_exit(const run_environment *env);

#endif
