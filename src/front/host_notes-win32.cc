// On Windows the paths the dialogue shows are the player's own: nothing to
// add.
#include "front/host_notes.h"

void print_location_notes(const install_location *, const run_environment *)
{
}

void print_database_location(const install_location *, unsigned)
{
}

void print_refusal_advice(const install_location *)
{
}
