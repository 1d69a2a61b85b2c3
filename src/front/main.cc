// Entry point of the hotfix. The command line and environment are not read.
#include "front/dialogue.h"

int main()
{
    return run_hotfix();
}
