// Lutris's and Bottles' YAML files, read with libyaml, the C parser that
// PyYAML itself uses when it can: double-quoted escapes, folded lines,
// doubled single quotes, comments and keys in any order are all its work.
// Its event parser keeps no tree and expands no alias, so the walk sees
// each node once; only the first document is read.
#include <string.h>
#include <yaml.h>

#include "wine/launchers/launcher_tree.h"

namespace {

// Plain scalars that YAML reads as null, which PyYAML writes for None.
bool is_null(const yaml_event_t &e)
{
    if (e.data.scalar.style != YAML_PLAIN_SCALAR_STYLE)
        return false;
    const char *text = (const char *)e.data.scalar.value;
    static const char *const nulls[] = { "", "~", "null", "Null", "NULL" };
    for (const char *n : nulls)
        if (strcmp(text, n) == 0)
            return true;
    return false;
}

// Passes one event to the walk; false when the reading ends here.
bool walk_event(tree_walk *w, const yaml_event_t &e)
{
    switch (e.type) {
    case YAML_SCALAR_EVENT:
        if (is_null(e))
            return take_tree_other(w);
        return take_tree_scalar(w, (const char *)e.data.scalar.value, e.data.scalar.length);
    case YAML_ALIAS_EVENT:
        return take_tree_other(w);
    case YAML_MAPPING_START_EVENT:
    case YAML_SEQUENCE_START_EVENT:
        return open_tree(w, e.type == YAML_MAPPING_START_EVENT);
    case YAML_MAPPING_END_EVENT:
    case YAML_SEQUENCE_END_EVENT:
        return close_tree(w);
    case YAML_DOCUMENT_END_EVENT:
    case YAML_STREAM_END_EVENT:
        return false;
    default:
        return true;
    }
}

wine_status parse_yaml(const char *text, size_t size, tree_walk *w)
{
    yaml_parser_t parser;
    if (!yaml_parser_initialize(&parser))
        return wine_no_memory;
    yaml_parser_set_input_string(&parser, (const unsigned char *)text, size);
    bool more = true;
    while (more) {
        yaml_event_t e;
        if (!yaml_parser_parse(&parser, &e))
            break;  // damaged: what came before stands
        more = walk_event(w, e);
        yaml_event_delete(&e);
    }
    wine_status rc = parser.error == YAML_MEMORY_ERROR ? wine_no_memory : wine_ok;
    yaml_parser_delete(&parser);
    return rc;
}

}  // namespace

wine_status read_yaml_file(const char *file, const char *const *paths, int count, take_path take,
                           void *context)
{
    return walk_launcher_file(file, paths, count, false, take, context, parse_yaml);
}
