// PortProton.conf, read as PortProton's portproton script reads it: the
// first line (head -n 1) names the install folder, whose data/prefixes/
// holds a prefix per name (data/scripts/start.sh, functions_helper).
#include <stdlib.h>
#include <string.h>

#include "wine/host/paths.h"
#include "wine/launchers/launcher_places.h"
#include "wine/launchers/launcher_tree.h"

wine_status read_portproton_config(const place_look *look)
{
    char *text;
    size_t size;
    wine_status rc = read_launcher_file(look->path, &text, &size);
    if (rc != wine_ok)
        return rc == wine_no_memory ? rc : wine_ok;
    text[strcspn(text, "\n")] = 0;
    if (text[0] == '/') {
        char *prefixes = join_path(text, "data/prefixes");
        rc = prefixes ? look->add_entries(look->search, prefixes, nullptr) : wine_no_memory;
        free(prefixes);
    }
    free(text);
    return rc;
}
