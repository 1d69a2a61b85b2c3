// The locator on Windows: the registry is the current user's and the
// machine's own, so the two sources are read once.
#include "locate/locate.h"

char *locate_install_folder(void)
{
    char *folder = read_install_folder();
    if (!folder)
        print_not_found();
    return folder;
}

void print_locate_details(const char *)
{
}

void print_refusal_advice(void)
{
}
