// The final wait on Windows: the command interpreter's own PAUSE.
#include "front/wait_key.h"

#include <stdio.h>
#include <stdlib.h>

void wait_for_key(void)
{
    fflush(stdout);
    // The interpreter prints its prompt and reads the key itself; what it
    // returns does not change the run's outcome.
    (void)system("PAUSE");
}
