// The table-driven registry fake.
#include "registry_fake.h"

#include <string.h>
#include <strings.h>

namespace {

// Points at the caller's table without copying it, so the table must outlive the lookups.
const fake_row *rows;
size_t row_count;

struct fake_key {
    reg_hive hive;
    const char *path;
    bool size_asked;
};

fake_key keys[8];

}  // namespace

int fake_opened[2];
int fake_open_keys;

void set_fake_registry(const fake_row *table, size_t count)
{
    rows = table;
    row_count = count;
    fake_opened[0] = fake_opened[1] = 0;
    fake_open_keys = 0;
}

namespace {

long open_key(const reg_backend *, reg_hive hive, const char *path, reg_key *key)
{
    // Counted before the table is searched, so failed opens count too.
    fake_opened[hive]++;
    bool exists = false;
    // The search goes on after a match, so a later row of the same key can still fail the open
    // with its fault.
    for (size_t i = 0; i < row_count; i++) {
        if (rows[i].hive != hive || strcasecmp(rows[i].path, path) != 0)
            continue;
        if (rows[i].fault == fault_open)
            return 5;  // ERROR_ACCESS_DENIED
        if (rows[i].fault == fault_open_memory)
            return reg_no_memory;
        exists = true;
    }
    if (!exists)
        return reg_not_found;
    // The slot follows the number of open keys: a ninth open at once would take slot 0 and
    // overwrite the first key.
    fake_key *k = &keys[fake_open_keys++ % 8];
    *k = { hive, path, false };
    *key = k;
    return reg_ok;
}

long query_value(reg_key key, const char *name, uint32_t *type, unsigned char *data, uint32_t *size)
{
    fake_key *k = (fake_key *)key;
    const fake_row *row = nullptr;
    // The last matching row wins; a row with a null name makes its key exist but matches no value.
    for (size_t i = 0; i < row_count; i++)
        if (rows[i].hive == k->hive && strcasecmp(rows[i].path, k->path) == 0 && rows[i].name &&
            strcasecmp(rows[i].name, name) == 0)
            row = &rows[i];
    if (!row)
        return reg_not_found;

    // With size 8 and grow 1, the size query reports 8 and the data query then finds 9 bytes: a
    // buffer of 9 still takes them, while grow 2 ends in reg_more_data.
    uint32_t count = row->size + (k->size_asked ? row->grow : 0);
    if (!data) {
        if (row->fault == fault_size_query)
            return 5;
        k->size_asked = true;
        *size = count;
        return reg_ok;
    }
    if (row->fault == fault_data_query)
        return 5;
    if (count > *size) {
        *size = count;
        return reg_more_data;
    }
    if (type)
        *type = row->type;
    memcpy(data, row->data, count);
    *size = count;
    return reg_ok;
}

void close_key(reg_key)
{
    fake_open_keys--;
}

}  // namespace

const reg_backend fake_registry = { nullptr, open_key, query_value, close_key };
