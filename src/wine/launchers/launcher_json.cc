// Heroic's JSON files, read with RapidJSON's event reader: it reports
// errors as codes, never by throwing, builds no document, and with the
// iterative flag keeps its own stack instead of recursing, so deep nesting
// costs no call stack.
// The reader's stack is given an allocator of its own (malloc), so
// RapidJSON has nothing to create with new: these say so, and keep the C++
// runtime library out of the program.
#define RAPIDJSON_NEW(x) nullptr
#define RAPIDJSON_DELETE(x) ((void)(x))
#include <rapidjson/reader.h>

#include "wine/launchers/launcher_tree.h"

namespace {

// RapidJSON's reader calls these; each returns false to stop it.
struct json_events : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, json_events> {
    tree_walk *w;

    bool Default()
    {
        return take_tree_other(w);
    }
    bool String(const char *text, rapidjson::SizeType length, bool)
    {
        return take_tree_scalar(w, text, length);
    }
    bool Key(const char *text, rapidjson::SizeType length, bool)
    {
        return take_tree_scalar(w, text, length);
    }
    bool StartObject()
    {
        return open_tree(w, true);
    }
    bool EndObject(rapidjson::SizeType)
    {
        return close_tree(w);
    }
    bool StartArray()
    {
        return open_tree(w, false);
    }
    bool EndArray(rapidjson::SizeType)
    {
        return close_tree(w);
    }
};

wine_status parse_json(const char *text, size_t, tree_walk *w)
{
    json_events events;
    events.w = w;
    rapidjson::CrtAllocator allocator;
    rapidjson::Reader reader(&allocator);
    rapidjson::StringStream in(text);                          // the text holds no NUL but its end
    reader.Parse<rapidjson::kParseIterativeFlag>(in, events);  // damaged: what came before stands
    return wine_ok;
}

}  // namespace

wine_status read_json_file(const char *file, const char *const *paths, int count, take_path take,
                           void *context)
{
    return walk_launcher_file(file, paths, count, false, take, context, parse_json);
}
