// The player's side of the run: the questions and the order of the run.
#ifndef HOTFIX_FRONT_DIALOGUE_H
#define HOTFIX_FRONT_DIALOGUE_H

#include <stdio.h>

#include "common/environment.h"

// Reads one answer from `in`: skips white space, takes one character and
// discards the rest of its line. Returns true exactly for 'y' or 'Y'; end of
// input before an answer counts as no.
bool ask_yes_no(FILE *in);

// Runs the whole hotfix on standard input and output, with the environment
// `env` that the entry read. Returns the process exit status: 0 after a
// successful update, -1 otherwise.
int run_hotfix(const run_environment *env);

#endif
