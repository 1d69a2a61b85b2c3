// The one walk over a folder's entries, its visits' statuses carried in
// the Wine layer's vocabulary.
#include "wine/host/entries.h"

#include "common/entries.h"
#include "wine/status.h"

namespace {

// A walk whose visit answers with a wine_status: the first that is not
// wine_ok stops it and is kept.
struct wine_walk {
    entry_visit visit;
    void *context;
    wine_status rc;
};

entries_step visit_in_wine_status(int folder, const char *name, void *context)
{
    wine_walk *walk = (wine_walk *)context;
    walk->rc = walk->visit(folder, name, walk->context);
    return walk->rc == wine_ok ? entries_go_on : entries_stopped;
}

}  // namespace

wine_status walk_entries(int at, const char *path, entry_visit visit, void *context)
{
    wine_walk walk = { visit, context, wine_ok };
    walk_folder_entries(at, path, visit_in_wine_status, &walk);
    return walk.rc;
}
