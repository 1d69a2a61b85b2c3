// The statuses that every operation in src/wine returns, one vocabulary for
// the whole layer. The seams above it (the registry and host path backends,
// the locator) each translate them once into their callers' codes.
#ifndef HOTFIX_WINE_STATUS_H
#define HOTFIX_WINE_STATUS_H

enum wine_status {
    wine_ok,
    wine_not_found,  // missing, unreadable, malformed, or changed while read
    wine_no_memory,
    wine_too_large,  // a file past the size the tool reads
    wine_refused,    // a path Wine itself refuses to look up
};

#endif
