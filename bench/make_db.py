"""Synthetic game databases for the benchmark: a loot table of N rows shaped
like the game's, beside content tables that make the file the size of a
real static.db4. Deterministic for a given seed; each file is made once and
kept under the cache folder, named by everything that shapes it."""

import os
import random
import sqlite3

# Bump when the shape of the data changes, so cached files are remade.
VERSION = 1

# Bytes of text in the content tables, the same at every N, so that the
# largest file (1,000,000 loot rows) comes to about 200 MB.
FILLER_BYTES = 100 * 1000 * 1000

CREATURES = [
    "wolf", "baer", "bandit", "goblin", "skelett", "zombie", "spinne", "ork",
    "troll", "drache", "ratte", "hirsch", "wildschwein", "soeldner",
    "kultist", "golem", "geist", "harpyie", "echse", "raeuberhauptmann",
    "wegelagerer", "schmuggler", "raeuber",
]
SIZES = [
    "klein", "mittel", "boss", "elite", "selten", "normal", "anfang",
    "gross", "grau", "gr", "riese", "jung", "alt",
]
PLACES = ["", "_wald", "_hoehle", "_burg", "_sumpf", "_stadt", "_mine"]

# Every spelling of the broken name that the LIKE pattern catches: case
# variants, other separators (the pattern's '_' matches any one character)
# and anything after "gro".
MATCHING = [
    "loot_raeuber_gross", "LOOT_RAEUBER_GROSS", "Loot_Raeuber_Gross",
    "loot_raeuber_grosz", "LOOT_RAEUBER_GROSZ", "loot-raeuber-gross",
    "loot-raeuber-grosz", "loot raeuber gross", "loot_raeuber_gro",
    "loot_raeuber_grob", "loot_raeuber_gross_wald", "loot_raeuber_grosz2",
    "loot-raeuber-gro_alt", "Loot-Raeuber-Grosz",
]

# Share of loot tables (and so, about, of rows) with a matching name.
MATCH_SHARE = 1 / 200

WORDS = (
    "der die das ein eine und oder nicht mit von zu im am auf aus bei nach "
    "schwert schild ring amulett trank rune erz leder stoff knochen fell "
    "gold silber kupfer eisen stahl holz stein kristall feuer eis blitz gift "
    "heilung schaden ruestung staerke geschick weisheit mut ehre schatten "
    "licht nebel sturm berg tal fluss see wald hoehle burg dorf stadt mine "
    "haendler schmied jaeger magier krieger priester dieb koenig koenigin "
    "alte neue grosse kleine dunkle helle verfluchte heilige seltene"
).split()


def _names(rng):
    """Loot table names that the pattern does not catch, near misses
    (other raeuber tables, loot_raeuber_gr) included."""
    names = []
    for c in CREATURES:
        for s in SIZES:
            for p in PLACES:
                name = "loot_%s_%s%s" % (c, s, p)
                if c == "raeuber" and s.startswith("gro"):
                    continue
                names.append(name)
    names += ["chest_%s_%02d" % (p.strip("_") or "start", i) for p in PLACES for i in range(40)]
    names += ["quest_reward_%03d" % i for i in range(300)]
    rng.shuffle(names)
    return names


def _sentences(rng, count):
    out = []
    for _ in range(count):
        words = rng.choices(WORDS, k=rng.randint(6, 18))
        out.append(" ".join(words).capitalize() + ".")
    return out


def _text(rng, pool, low, high):
    return " ".join(rng.choices(pool, k=rng.randint(low, high)))


def _make_filler(path, seed):
    """The content tables alone; copied into each loot database."""
    rng = random.Random(seed * 7919 + 1)
    pool = _sentences(rng, 4096)
    db = sqlite3.connect(path)
    db.executescript(
        "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
        "CREATE TABLE _QKT_Items (ID INTEGER PRIMARY KEY, Name TEXT NOT NULL,"
        " Description TEXT, Icon TEXT, Value INTEGER, Weight REAL, Flags INTEGER);"
        "CREATE TABLE _QKT_Dialogues (ID INTEGER PRIMARY KEY, Speaker INTEGER,"
        " Line TEXT NOT NULL, Audio TEXT, NextID INTEGER);"
        "CREATE TABLE _QKT_Quests (ID INTEGER PRIMARY KEY, Title TEXT NOT NULL,"
        " Journal TEXT, RewardLootTable TEXT, MinLevel INTEGER);"
        "CREATE TABLE _QKT_Localisation (Key TEXT NOT NULL, Lang TEXT NOT NULL,"
        " Text TEXT, PRIMARY KEY (Key, Lang)) WITHOUT ROWID;"
    )
    written = 0
    item = dialogue = quest = key = 0
    while written < FILLER_BYTES:
        batch_items, batch_dialogues, batch_quests, batch_loc = [], [], [], []
        for _ in range(2000):
            kind = rng.random()
            if kind < 0.35:
                item += 1
                desc = _text(rng, pool, 3, 12)
                batch_items.append((item, "item_%06d" % item, desc,
                                    "icons/items/%06d.dds" % item, rng.randint(1, 50000),
                                    round(rng.uniform(0.1, 40.0), 2), rng.getrandbits(16)))
                written += len(desc) + 40
            elif kind < 0.75:
                dialogue += 1
                line = _text(rng, pool, 2, 10)
                batch_dialogues.append((dialogue, rng.randint(1, 3000), line,
                                        "audio/dlg/%07d.ogg" % dialogue, dialogue + 1))
                written += len(line) + 30
            elif kind < 0.8:
                quest += 1
                journal = _text(rng, pool, 10, 40)
                batch_quests.append((quest, "Quest %d" % quest, journal,
                                     "quest_reward_%03d" % (quest % 300), rng.randint(1, 60)))
                written += len(journal) + 40
            else:
                key += 1
                for lang in ("de", "en", "fr", "pl"):
                    text = _text(rng, pool, 1, 4)
                    batch_loc.append(("ui.string.%07d" % key, lang, text))
                    written += len(text) + 20
        db.executemany("INSERT INTO _QKT_Items VALUES (?,?,?,?,?,?,?)", batch_items)
        db.executemany("INSERT INTO _QKT_Dialogues VALUES (?,?,?,?,?)", batch_dialogues)
        db.executemany("INSERT INTO _QKT_Quests VALUES (?,?,?,?,?)", batch_quests)
        db.executemany("INSERT INTO _QKT_Localisation VALUES (?,?,?)", batch_loc)
        db.commit()
    db.close()


def _loot_rows(rng, rows):
    """Rows in runs of one loot table each, as a table lists its drops."""
    names = _names(rng)
    row = 0
    while row < rows:
        if rng.random() < MATCH_SHARE:
            name = rng.choice(MATCHING)
        else:
            name = rng.choice(names)
        for _ in range(min(rng.randint(1, 11), rows - row)):
            row += 1
            cond = None if rng.random() < 0.8 else "level>=%d" % rng.randint(2, 60)
            yield (row, name, rng.randint(1, 120000), round(rng.random(), 4),
                   rng.randint(0, 2), rng.randint(1, 5), cond)


def cached_db(cache, rows, seed):
    """Path of the database with `rows` loot rows, made when missing."""
    os.makedirs(cache, exist_ok=True)
    filler = os.path.join(cache, "content-s%d-v%d.db4" % (seed, VERSION))
    if not os.path.exists(filler):
        # What an interrupted run left behind is started again.
        if os.path.exists(filler + ".tmp"):
            os.remove(filler + ".tmp")
        _make_filler(filler + ".tmp", seed)
        os.replace(filler + ".tmp", filler)
    path = os.path.join(cache, "static-n%d-s%d-v%d.db4" % (rows, seed, VERSION))
    if os.path.exists(path):
        return path
    unfinished = path + ".tmp"
    with open(filler, "rb") as src, open(unfinished, "wb") as dst:
        while True:
            chunk = src.read(1 << 22)
            if not chunk:
                break
            dst.write(chunk)
    rng = random.Random(seed * 1000003 + rows)
    db = sqlite3.connect(unfinished)
    db.executescript(
        "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
        "CREATE TABLE _QKT_LootTables (ID INTEGER PRIMARY KEY,"
        " LootTableName TEXT NOT NULL, ItemID INTEGER NOT NULL,"
        " Chance REAL NOT NULL, MinCount INTEGER, MaxCount INTEGER,"
        " Condition TEXT);"
    )
    db.executemany("INSERT INTO _QKT_LootTables VALUES (?,?,?,?,?,?,?)", _loot_rows(rng, rows))
    db.execute("CREATE INDEX _QKT_LootTables_Name ON _QKT_LootTables (LootTableName)")
    db.commit()
    db.close()
    os.replace(unfinished, path)
    return path


if __name__ == "__main__":
    import sys
    print(cached_db(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]) if len(sys.argv) > 3 else 1))
