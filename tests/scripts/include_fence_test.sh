#!/bin/sh
# Checks that the rooms of src/ depend on each other only downwards: every
# #include "..." of every C and C++ file below src/ is read against the
# table below of what each room may include, and any other fails the test,
# named by file and line. System headers (#include <...>) are not looked at.
#
#   include_fence_test.sh SOURCE_DIR
set -eu
[ $# -eq 1 ] || { echo "usage: $0 SOURCE_DIR" >&2; exit 2; }
cd "$1/src"

# A room, then the rooms its files may include, itself first. A room is a
# folder of src/, and each of wine's three is one of its own; wine/status.h
# is the header those three share, whose statuses the locator's backends
# translate. Nothing but front includes front.
table='
front          front locate update common
locate         locate common wine/host wine/registry wine/launchers wine/status.h
update         update common
common         common
wine/host      wine/host wine/status.h common
wine/registry  wine/registry wine/status.h common
wine/launchers wine/launchers wine/host wine/status.h common
wine/status.h  wine/status.h
'

find . -type f \( -name '*.c' -o -name '*.cc' -o -name '*.h' \) | sort |
    xargs awk -v table="$table" '
        # room PATH: the room of a path below src/, as the table names it.
        function room(path, parts) {
            sub(/^\.\//, "", path)
            split(path, parts, "/")
            return parts[1] == "wine" ? "wine/" parts[2] : parts[1]
        }
        BEGIN {
            rows = split(table, lines, "\n")
            for (i = 1; i <= rows; i++) {
                words = split(lines[i], w, " ")
                if (words == 0)
                    continue
                known[w[1]] = 1
                for (j = 2; j <= words; j++)
                    may[w[1], w[j]] = 1
            }
        }
        FNR == 1 {
            file = FILENAME
            sub(/^\.\//, "", file)
            from = room(file)
            if (!(from in known)) {
                printf "src/%s: room %s is not in the table of tests/scripts/include_fence_test.sh\n", file, from
                bad++
            }
        }
        /^[ \t]*#[ \t]*include[ \t]*"/ {
            name = $0
            sub(/^[^"]*"/, "", name)
            sub(/".*/, "", name)
            to = room(name)
            if ((from in known) && !((from, to) in may)) {
                printf "src/%s:%d: room %s may not include \"%s\"\n", file, FNR, from, name
                bad++
            }
        }
        END {
            if (bad) {
                printf "%d faults in the rooms'\'' fence\n", bad
                exit 1
            }
        }'
echo "Every include of src/ keeps to its room's table."
