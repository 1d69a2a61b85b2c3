// On Windows the paths the dialogue shows are the player's own: nothing to
// add.
#include "front/host_notes.h"

void print_database_location(const char *, unsigned)
{
}
