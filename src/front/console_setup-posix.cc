// Console setup on POSIX hosts: a terminal shows the bytes the tool writes
// in its own locale, so there is nothing to set.
#include "front/console_setup.h"

void prepare_console(void)
{
}
