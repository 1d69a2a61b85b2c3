// Finding the game's installation folder in the registry, and what the
// search found and the host holds at the database's path, as one value
// that the front maps to its lines and the update opens.
#ifndef HOTFIX_LOCATE_LOCATE_H
#define HOTFIX_LOCATE_LOCATE_H

#include <stddef.h>
#include <stdint.h>

#include "common/environment.h"
#include "locate/registry.h"
#include "wine/launchers/search.h"

// How the Wine locator came to its prefix.
enum prefix_source {
    prefix_from_wine,     // the one Wine itself uses: $WINEPREFIX, or ~/.wine
    prefix_no_home,       // none: without $HOME nothing could be looked in
    prefix_home_refused,  // none: $HOME is not an absolute path, which Wine refuses
    prefix_from_search,   // the prefixes the launchers keep were searched
};

// What is wrong with a $WINEPREFIX that does not hold the game.
enum named_prefix_fault {
    named_is_fine,          // nothing: $WINEPREFIX is not set, or it held the game
    named_is_empty,         // set but empty
    named_is_relative,      // not an absolute path
    named_is_tilde,         // a ~ the shell did not expand, quoted or not
    named_is_missing,       // nothing is there
    named_is_without_game,  // a prefix, without the game
    named_is_not_prefix,    // no user.reg or system.reg there
    named_is_inner_prefix,  // likewise, but its pfx folder (inner_prefix) is one
};

// What the host holds at the database's path, as the locator judged it.
enum database_presence {
    database_not_judged,    // on Windows, where the path is the player's own
    database_unreachable,   // Wine refuses to look the path up: there is no `database`
    database_missing,       // no regular file: `database_shown` is where it was looked for
    database_unsearchable,  // likewise, but this user may not search a folder on the way
    database_present,       // a regular file: `database_shown` is its real path
};

// Whether the locator found the install folder.
enum locate_status { locate_found, locate_not_found };

// What the locator found. On Windows it fills the folder and the
// database's path alone, and the rest stays zero.
struct install_location {
    // The install folder as the registry gives it; null when not found.
    char *folder;
    // The database's name as the host opens it (in UTF-8, as SQLite takes
    // it), mapped once; null when not found or unreachable.
    char *database;

    // On a POSIX host. The prefix whose registry gave the folder.
    char *prefix;
    prefix_source source;
    // The database on the host, and the path to show for it (null when
    // unreachable): the real one, with no link in it, of a file that is
    // there, else the one the update opens with the drive's link resolved.
    database_presence database_state;
    char *database_shown;
    // For a database that is there, the names around its real path: the
    // first backup set whose names are all free (`backup`, and `kept_backup`
    // the first file there of the first set, with when it last changed,
    // when that set is taken), and the first free folder name to put the
    // live side files aside in (`aside`). Null when it is not there.
    char *backup;
    char *kept_backup;
    int64_t kept_changed;  // seconds since 1970
    char *aside;
    // The search of the launchers' prefixes, when it ran.
    prefix_search_report search;
    // What is wrong with $WINEPREFIX when it gave no folder; with
    // named_is_inner_prefix, the prefix inside it.
    named_prefix_fault named_fault;
    char *inner_prefix;
};

// Returns the text of REG_SZ value `name` under hive\path from `registry`
// in storage the caller frees, or null when the key or value is missing,
// the value has another type, or a query fails. When memory for the value
// runs out, the backend's included, it prints "Error: cannot allocate
// buffer." and ends the process with -1.
char *read_registry_string(const reg_backend *registry, reg_hive hive, const char *path,
                           const char *name);

// Sets *bytes to the size of a buffer for a value of `count` bytes, with its
// query capacity (count + 1) and a terminator after that, on a host whose
// largest allocation is `size_max` bytes. Returns false when no such buffer
// can exist: the capacity would not fit the registry's 32-bit count, or the
// size would wrap around `size_max`.
bool size_value_buffer(uint32_t count, size_t size_max, size_t *bytes);

// Fills *found with what the locator finds through `registry` (the Wine one
// is handed each prefix it asks) in the places `env` gives. Returns
// locate_found, or locate_not_found after printing the not-found message.
// The caller frees *found with free_install_location in either case. When
// memory runs out it prints its message and ends the process with -1. Each
// platform has its own (locate-<platform>.cc): the Wine one may look
// through several prefixes, and judges what the host holds at the
// database's path. It prints nothing else.
locate_status locate_install_folder(const reg_backend *registry, const run_environment *env,
                                    install_location *found);

// Frees what *found holds and empties it.
void free_install_location(install_location *found);

// Returns the install folder from the first of the two registry sources
// that gives text, as locate_install_folder does, but prints nothing when
// neither does and returns null. Ends the process as it does when memory
// runs out.
char *read_install_folder(const reg_backend *registry);

// Returns the database's Windows path, `folder` with the relative path
// after it, in storage the caller frees. Ends the process when memory runs
// out.
char *join_database_path(const char *folder);

// Prints the message that says the installation was not found.
void print_not_found(void);

// The database's path below the install folder.
extern const char database_relative[];

#endif
