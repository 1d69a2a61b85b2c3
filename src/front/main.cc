// Entry point of the hotfix. The command line is not read. The Windows
// build reads no environment either; the Linux build reads HOME, WINEPREFIX
// and the XDG base folders (XDG_DATA_HOME, XDG_CONFIG_HOME) to find the
// Wine prefix.
#include "front/dialogue.h"

int main()
{
    return run_hotfix();
}
