// What long-running trials share: a count or seed from the environment, so
// that a run by hand can go further than CI's, and a monotonic clock for
// their deadlines.
#ifndef HOTFIX_TESTS_SUPPORT_TRIAL_ENV_H
#define HOTFIX_TESTS_SUPPORT_TRIAL_ENV_H

#include <stdlib.h>
#include <time.h>

// Returns the number in environment variable `name`, or `fallback` when it
// is unset or empty.
inline long env_number(const char *name, long fallback)
{
    const char *text = getenv(name);
    return text && *text ? strtol(text, nullptr, 10) : fallback;
}

// Returns seconds on the monotonic clock.
inline double now_seconds()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

#endif
