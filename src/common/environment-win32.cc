// The environment on Windows: the registry says where the game is and a
// double-clicked program gets a console of its own, so nothing is read.
#include "common/environment.h"

void read_environment(run_environment *env)
{
    *env = {};
}
