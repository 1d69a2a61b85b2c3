"""The prefix search benchmark: the native tool searching a home of 80 Wine
prefixes, none of which holds the game, against one grep pass over the
same registry files.

Each prefix has the user.reg Wine wrote and a system.reg grown from Wine's
own to between 3 and 30 MB (bench/grow_registry.py, with the game's key
taken out again). The prefixes sit where Steam, Heroic, Lutris, Bottles,
winetricks, Faugus, umu, PortProton and Minigalaxy keep them. The same files are laid out in homes of 10, 40
and 80 prefixes to show how memory follows the number of prefixes.
Writes the "Prefix search" section of docs/performance.md (after
bench/bench.py, which writes the rest) and build/bench/search.json."""

import argparse
import datetime
import json
import os
import shutil
import statistics
import random
import subprocess
import time

import bench
import grow_registry

WORK = os.path.join(bench.WORK, "search")
TOOL = bench.TOOL
REPORT = bench.REPORT
SECTION = "## Prefix search"

# Bump when the stored registry files are made differently.
STORE_VERSION = 1

NOT_FOUND = ("Cannot find your Morvanthel installation. Try running this with the same "
             "user profile as was used for installing Morvanthel.")


def base_prefix():
    """The prefix wineboot made, shared with bench.py's lookup."""
    base = os.path.join(bench.WORK, "wine-base-v%d" % bench.PREFIX_VERSION)
    if not os.path.exists(os.path.join(base, ".made")):
        shutil.rmtree(base, ignore_errors=True)
        os.makedirs(bench.WORK, exist_ok=True)
        bench.log("making a Wine prefix with wineboot ...")
        env = bench.wine_env(base)
        subprocess.run(["wineboot", "-i"], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)
        subprocess.run(["wineserver", "-w"], env=env, check=True)
        open(os.path.join(base, ".made"), "w").close()
    return base


def store(count, seed):
    """Registry files for `count` prefixes in build/bench/search/store-*/NN/,
    made once. Sizes run from 3 to 30 MB, spread so that the first 10 and
    the first 40 prefixes hold small and large files alike."""
    folder = os.path.join(WORK, "store-n%d-s%d-v%d" % (count, seed, STORE_VERSION))
    if os.path.exists(os.path.join(folder, ".made")):
        return folder
    base = base_prefix()
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for i in range(count):
        rank = (i * 23) % count
        size = 3_000_000 + (27_000_000 * rank) // max(1, count - 1)
        one = os.path.join(folder, "%02d" % i)
        os.makedirs(one)
        shutil.copyfile(os.path.join(base, "user.reg"), os.path.join(one, "user.reg"))
        system = os.path.join(one, "system.reg")
        offset, _ = grow_registry.grow(os.path.join(base, "system.reg"), system, size, seed + i)
        # The grown file has the game's key: take that block out again.
        with open(system, "rb") as f:
            data = f.read()
        end = data.index(b"\n\n", offset) + 2
        with open(system, "wb") as f:
            f.write(data[:offset] + data[end:])
        bench.log("  prefix %d of %d: system.reg %.1f MB" % (i + 1, count, (len(data) - end + offset) / 1e6))
    open(os.path.join(folder, ".made"), "w").close()
    return folder


# Where prefix i of a home goes: Steam libraries first, then the other
# launchers; ~/.wine is the first of all.
def place(i, home):
    if i == 0:
        return os.path.join(home, ".wine")
    kinds = [
        lambda n: os.path.join(home, ".local/share/Steam/steamapps/compatdata/%d/pfx" % (1000 + n)),
        lambda n: os.path.join(home, "Library/steamapps/compatdata/%d/pfx" % (2000 + n)),
        lambda n: os.path.join(home, "Games/Heroic/Prefixes/game%d" % n),
        lambda n: os.path.join(home, "Games/lutris%d" % n),
        lambda n: os.path.join(home, ".local/share/bottles/bottles/bottle%d" % n),
        lambda n: os.path.join(home, ".local/share/wineprefixes/tricks%d" % n),
        lambda n: os.path.join(home, "Faugus/faugus%d" % n),
        lambda n: os.path.join(home, "Games/umu/umu-%d" % n),
        lambda n: os.path.join(home, "PortProton/data/prefixes/PORT%d" % n),
        lambda n: os.path.join(home, "GOG Games/gog%d/prefix" % n),
    ]
    return kinds[i % len(kinds)](i)


def make_home(stored, count):
    """A home of the first `count` stored prefixes, their registry files
    hard links to the stored ones. Returns the home and the files."""
    home = os.path.join(WORK, "home-%d" % count)
    shutil.rmtree(home, ignore_errors=True)
    steam = os.path.join(home, ".local/share/Steam/steamapps")
    os.makedirs(steam)
    with open(os.path.join(steam, "libraryfolders.vdf"), "w") as f:
        f.write('"libraryfolders"\n{\n\t"0"\n\t{\n\t\t"path"\t\t"%s/.local/share/Steam"\n\t}\n'
                '\t"1"\n\t{\n\t\t"path"\t\t"%s/Library"\n\t}\n}\n' % (home, home))
    config = os.path.join(home, ".local/share/Steam/config")
    os.makedirs(config)
    shutil.copyfile(os.path.join(steam, "libraryfolders.vdf"),
                    os.path.join(config, "libraryfolders.vdf"))
    files = []
    faugus = []
    for i in range(count):
        prefix = place(i, home)
        os.makedirs(os.path.join(prefix, "drive_c"))
        for name in ("user.reg", "system.reg"):
            os.link(os.path.join(stored, "%02d" % i, name), os.path.join(prefix, name))
            files.append(os.path.join(prefix, name))
        # Heroic's and Lutris's prefixes are also named by the launcher's
        # file for the game, so those are read as well.
        name = os.path.basename(prefix)
        if name.startswith("game"):
            write_file(os.path.join(home, ".config/heroic/GamesConfig", name + ".json"),
                       json.dumps({name: {"winePrefix": prefix, "wineVersion": {}}}, indent=2))
        elif name.startswith("lutris"):
            write_file(os.path.join(home, ".config/lutris/games", name + ".yml"),
                       "game:\n  exe: %s/drive_c/game.exe\n  prefix: %s\nname: %s\n"
                       % (prefix, prefix, name))
        elif name.startswith("faugus"):
            faugus.append({"title": name, "prefix": prefix})
    # Faugus's list of games, as Faugus writes it.
    write_file(os.path.join(home, ".local/share/faugus-launcher/games.json"),
               json.dumps(faugus, indent=4, ensure_ascii=False))
    return home, files


def write_file(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def search_env(home):
    env = dict(os.environ, HOME=home)
    for name in ("WINEPREFIX", "XDG_DATA_HOME", "XDG_CONFIG_HOME"):
        env.pop(name, None)
    return env


def check_tool(r, count):
    want = ("Looked in %d Wine prefixes" % count).encode()
    if r[-2] != 255 or NOT_FOUND.encode() not in r[-1] or want not in r[-1]:
        raise SystemExit("the search did not look in %d prefixes:\n%s" % (count, r[-1].decode()))


def check_grep(r):
    if r[-2] != 1 or r[-1]:
        raise SystemExit("grep found the game in a prefix")


def bench_home(stored, count, pairs, profile):
    home, files = make_home(stored, count)
    env = search_env(home)
    grep_cmd = ["grep", "-F", "-l", "-i", "Morvanthel"] + files
    result = {"prefixes": count, "files": len(files),
              "bytes": sum(os.path.getsize(f) for f in files), "pairs": []}
    for i in range(pairs + 1):
        a = bench.run_timed([TOOL], env=env)
        check_tool(a, count)
        b = bench.run_timed(grep_cmd, env=env)
        check_grep(b)
        if i > 0:  # the first pair brings the files into the page cache
            result["pairs"].append({"tool_s": a[0], "shell_s": b[0],
                                    "tool_cpu_s": a[1], "shell_cpu_s": b[1],
                                    "tool_rss_kib": a[2], "shell_rss_kib": b[2]})
    if profile:
        a = bench.run_callgrind([TOOL], "search-tool-%d" % count, env=env)
        check_tool(a, count)
        b = bench.run_callgrind(grep_cmd, "search-grep-%d" % count, env=env)
        check_grep(b)
        result["ir_tool"], result["ir_shell"] = a[0], b[0]
        result["ir_listing"] = listing_instructions("search-tool-%d" % count)
    else:
        result["ir_tool"] = result["ir_shell"] = 1
    return bench.summarise(result)


# Damaged launcher files: where each format's file lies in a home.
BOUNDS_PLACES = [
    ("Steam VDF", ".local/share/Steam/steamapps/libraryfolders.vdf"),
    ("Heroic JSON", ".config/heroic/GamesConfig/game.json"),
    ("Lutris YAML", ".config/lutris/games/game.yml"),
    ("Bottles YAML", ".local/share/bottles/data.yml"),
    ("Faugus JSON", ".local/share/faugus-launcher/games.json"),
    ("legendary INI", ".config/legendary/config.ini"),
    ("PortProton.conf", ".config/PortProton.conf"),
    ("Minigalaxy JSON", ".config/minigalaxy/config.json"),
]
# A sound file of each format, cut short for one kind of damage.
BOUNDS_SOUND = {
    "Steam VDF": '"libraryfolders"\n{\n\t"0"\n\t{\n\t\t"path"\t\t"/nowhere/lib"\n\t}\n}\n',
    "Heroic JSON": '{\n  "game": {\n    "winePrefix": "/nowhere/prefix"\n  }\n}\n',
    "Lutris YAML": "game:\n  prefix: /nowhere/prefix\nname: game\n",
    "Bottles YAML": "custom_bottles_path: /nowhere/bottles\nlibrary: {}\n",
    "Faugus JSON": '[\n    {\n        "prefix": "/nowhere/prefix"\n    }\n]',
    "legendary INI": "[Legendary]\ndisable_update_check = false\n\n[game]\n"
                     "wine_prefix = /nowhere/prefix\n\n",
    "PortProton.conf": "/nowhere/PortProton\n",
    "Minigalaxy JSON": '{"install_dir": "/nowhere/GOG"}',
}
BOUNDS_BIG = 100_000_000
BOUNDS_LIMIT = 2.0  # seconds
LOOKED_IN_NONE = ("Looked in 0 Wine prefixes; if the game is in another one, run this with its "
                  "folder in place of <prefix>:\n  WINEPREFIX='<prefix>' '%s'"
                  % os.path.realpath(TOOL).replace("'", "'\\''"))


def bounds_store(seed):
    """The large damaged files, made once: 100 MB of one line, of NULs and
    of newlines, 1 MiB of random bytes, library lists of 10 MB and of just
    under 1 MiB that repeat one library, and that library with 2,000
    compatdata entries; a library list of 250 paths of 2,040 components
    (/./././...), and library lists of just under 1 MiB naming as many
    libraries as fit: "/" over and over, and distinct folders."""
    folder = os.path.join(WORK, "bounds-s%d-v2" % seed)
    if os.path.exists(os.path.join(folder, ".made")):
        return folder
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    chunk = 1_000_000
    for name, byte in (("line", b"x"), ("nuls", b"\0"), ("newlines", b"\n")):
        with open(os.path.join(folder, name), "wb") as f:
            for _ in range(BOUNDS_BIG // chunk):
                f.write(byte * chunk)
    with open(os.path.join(folder, "random"), "wb") as f:
        f.write(random.Random(seed).randbytes(1 << 20))
    lib = os.path.join(folder, "lib")
    for i in range(2000):
        os.makedirs(os.path.join(lib, "steamapps/compatdata/%d" % i))
    for name, size in (("repeat-10MB.vdf", 10_000_000), ("repeat-1MiB.vdf", (1 << 20) - 100)):
        parts, n, i = ['"libraryfolders"\n{\n'], 0, 0
        while n < size - 200:
            part = '\t"%d"\n\t{\n\t\t"path"\t\t"%s"\n\t}\n' % (i, lib)
            parts.append(part)
            n += len(part)
            i += 1
        parts.append("}\n")
        write_file(os.path.join(folder, name), "".join(parts))
    # Each path 2,040 components long, below PATH_MAX, its last one missing.
    dots = "/" + "./" * 2039 + "missing"
    write_file(os.path.join(folder, "dots.vdf"), '"libraryfolders"\n{\n' + "".join(
        '\t"%d"\n\t{\n\t\t"path"\t\t"%s"\n\t}\n' % (i, dots) for i in range(250)) + "}\n")
    limit = (1 << 20) - 100
    parts, n = ["libraryfolders{"], 0
    while n < limit:
        parts.append("0 / ")
        n += 4
    write_file(os.path.join(folder, "roots-1MiB.vdf"), "".join(parts) + "}")
    libs = os.path.join(folder, "libs")
    parts, n, i = ["libraryfolders{"], 0, 0
    while n < limit - 200:
        path = os.path.join(libs, str(i))
        os.makedirs(path)
        parts.append('0 "%s" ' % path)
        n += len(parts[-1])
        i += 1
    write_file(os.path.join(folder, "distinct-1MiB.vdf"), "".join(parts) + "}")
    open(os.path.join(folder, ".made"), "w").close()
    return folder


def bounds_kinds(store):
    """Kinds of damage: name, and what makes the file at a path for a
    format (None where the kind is not one of that format)."""
    def link(target):
        return lambda path, fmt: os.symlink(target, path)

    def cut(path, fmt):
        text = BOUNDS_SOUND[fmt]
        write_file(path, text[:len(text) // 2])

    distinct = len(os.listdir(os.path.join(store, "libs")))

    def repeated(name):
        """A library list in Steam's place, reached as on a real install
        six ways: as steamapps/ and config/libraryfolders.vdf of
        ~/.local/share/Steam, ~/.steam/steam and ~/.steam/root."""
        def make(path, fmt):
            if fmt != "Steam VDF":
                return
            os.symlink(os.path.join(store, name), path)
            root = os.path.dirname(os.path.dirname(path))
            os.makedirs(os.path.join(root, "config"))
            os.symlink(path, os.path.join(root, "config", "libraryfolders.vdf"))
            dot_steam = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(root))),
                                     ".steam")
            os.makedirs(dot_steam)
            for link in ("steam", "root"):
                os.symlink(root, os.path.join(dot_steam, link))
        return make
    return [
        ("cut short", cut),
        ("1 MiB of random bytes", link(os.path.join(store, "random"))),
        ("100 MB of one line", link(os.path.join(store, "line"))),
        ("100 MB of NULs", link(os.path.join(store, "nuls"))),
        ("100 MB of newlines", link(os.path.join(store, "newlines"))),
        ("a FIFO", lambda path, fmt: os.mkfifo(path)),
        ("/dev/zero", link("/dev/zero")),
        ("a directory", lambda path, fmt: os.makedirs(path)),
        ("/proc/self/pagemap (size 0, no end)", link("/proc/self/pagemap")),
        ("10 MB repeating one library", repeated("repeat-10MB.vdf")),
        ("1 MiB repeating one library (2,000 compatdata entries)", repeated("repeat-1MiB.vdf")),
        ("250 paths of 2,040 components (/./././...)", repeated("dots.vdf")),
        ("1 MiB naming / 262,000 times", repeated("roots-1MiB.vdf")),
        ("1 MiB naming distinct libraries (%s folders)" % "{:,}".format(distinct), repeated("distinct-1MiB.vdf")),
    ]


def bounds_run(home, runs):
    """The slowest of `runs` runs of the tool on `home` in seconds; None
    when a run printed more than the not-found lines or did not end."""
    worst = 0.0
    for _ in range(runs):
        start = time.perf_counter()
        try:
            p = subprocess.run([TOOL], env=search_env(home), stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
        except subprocess.TimeoutExpired:
            return None
        worst = max(worst, time.perf_counter() - start)
        if (p.returncode != 255 or p.stderr or
                p.stdout.decode(errors="replace") !=
                "Morvanthel 1.11 loot hotfix\n\n" + NOT_FOUND + "\n" + LOOKED_IN_NONE + "\n"):
            bench.log("  unexpected output: %r" % p.stdout[:300])
            return None
    return worst


def bench_bounds(seed, runs):
    """Each kind of damage in each format's place, and in all of them at once:
    the slowest run's wall time."""
    store = bounds_store(seed)
    home = os.path.join(WORK, "bounds-home")
    rows = []
    for kind, make in bounds_kinds(store):
        row = {"kind": kind, "times": []}
        for fmts in [[f] for f, _ in BOUNDS_PLACES] + [[f for f, _ in BOUNDS_PLACES]]:
            shutil.rmtree(home, ignore_errors=True)
            made = False
            for fmt, where in BOUNDS_PLACES:
                if fmt in fmts:
                    path = os.path.join(home, where)
                    os.makedirs(os.path.dirname(path), exist_ok=True)
                    make(path, fmt)
                    made = made or os.path.lexists(path)
            row["times"].append(bounds_run(home, runs) if made else "n/a")
        rows.append(row)
        bench.log("  %s: %s" % (kind, row["times"]))
    shutil.rmtree(home, ignore_errors=True)
    return rows


def bounds_section(rows, runs):
    def cell(t):
        return t if isinstance(t, str) else "did not end or spoke" if t is None \
            else "%.1f" % (t * 1000)
    times = [t for r in rows for t in r["times"] if not isinstance(t, str)]
    met = all(t is not None and t <= BOUNDS_LIMIT for t in times)
    L = ["### Damaged launcher files", ""]
    L.append("One damaged file in the place of each format's file (Steam's "
             "`steamapps/libraryfolders.vdf`, a Heroic `GamesConfig/*.json`, a Lutris "
             "`games/*.yml`, Bottles' `data.yml`, Faugus's `games.json`, legendary's `config.ini`, "
             "`~/.config/PortProton.conf`, Minigalaxy's `config.json`), and in all these places "
             "at once, in an "
             "otherwise empty home; the library lists are also Steam's `config/libraryfolders.vdf`, "
             "and `~/.steam/steam` and `~/.steam/root` link to that Steam, so a search without "
             "deduplication reads each six times; the large files are symbolic links to files made once "
             "in `build/bench/`. Each figure is the slowest of %d runs of the tool, in ms "
             "of wall time, each run ending with the not-found lines and nothing else "
             "(checked)." % runs)
    L.append("")
    L.append("| damage | " + " | ".join(f for f, _ in BOUNDS_PLACES) + " | all at once |")
    L.append("|---|" + "---:|" * (len(BOUNDS_PLACES) + 1))
    for r in rows:
        L.append("| %s | %s |" % (r["kind"], " | ".join(cell(t) for t in r["times"])))
    L.append("")
    L.append("| goal | result |")
    L.append("|---|---|")
    L.append("| damaged launcher files: every run ends within %.0f s, printing only the "
             "not-found lines | %s |" % (BOUNDS_LIMIT, "met" if met else "**not met**"))
    L.append("")
    return L, met


# The stripped static download (cmake --preset linux-release), and its size
# before the launchers' parsers were linked in (commit c780656, Debian 12's
# toolchain), with how much they may add.
RELEASE = os.path.join(bench.ROOT, "build", "linux-release", "morvanthel-hotfix")
RELEASE_BEFORE = 1_527_112
RELEASE_GROWTH_LIMIT = 300 * 1024


def size_section():
    """The download's size against the one before the parsers; not checked
    when it is not built."""
    L = ["### Size of the static download", ""]
    if not os.path.exists(RELEASE):
        L += ["Not measured: build it with `cmake --preset linux-release && cmake --build "
              "--preset linux-release` first.", ""]
        return L, True
    size = os.path.getsize(RELEASE)
    yaml_bytes = 0
    nm = subprocess.run(["nm", "-S", RELEASE + ".unstripped"], stdout=subprocess.PIPE,
                        stderr=subprocess.DEVNULL, text=True).stdout
    for line in nm.splitlines():
        parts = line.split()
        if len(parts) == 4 and parts[3].startswith("yaml_"):
            yaml_bytes += int(parts[1], 16)
    growth = size - RELEASE_BEFORE
    met = growth <= RELEASE_GROWTH_LIMIT
    L.append("`build/linux-release/morvanthel-hotfix`, static and stripped: %s bytes, "
             "against %s before libyaml, RapidJSON and the VDF reader were linked in: "
             "%+.1f KiB. libyaml's own functions are %.1f KiB of it (from the unstripped "
             "file's symbols); RapidJSON is headers, compiled into the JSON reader."
             % ("{:,}".format(size), "{:,}".format(RELEASE_BEFORE), growth / 1024,
                yaml_bytes / 1024))
    L.append("")
    L.append("| goal | result |")
    L.append("|---|---|")
    L.append("| the parsers add at most 300 KiB to the static download | %s |"
             % ("met" if met else "**not met**"))
    L.append("")
    return L, met


def listing_instructions(name):
    """The instructions of list_wine_prefixes, all it calls included: the
    walk through the launchers' places and the reading of their files."""
    out = os.path.join(bench.WORK, "callgrind", name + ".out")
    text = subprocess.run(["callgrind_annotate", "--inclusive=yes", out], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, text=True).stdout
    for line in text.splitlines():
        if "=>" in line and ":list_wine_prefixes(" in line:
            return int(line.split()[0].replace(",", ""))
    return 0


def section(homes, args):
    last = homes[-1]
    rss = [h["tool_rss"] for h in homes]
    flat = max(rss) - min(rss) <= 512
    time_ok = last["wall_ratio"] <= 2.0 and last["ir_ratio"] <= 2.0
    ok = lambda c: "met" if c else "**not met**"
    L = [SECTION, ""]
    L.append("A home of %d Wine prefixes where Steam (two libraries named by "
             "`steamapps/libraryfolders.vdf` and `config/libraryfolders.vdf`), Heroic "
             "(each prefix also named by the game's `GamesConfig` JSON), Lutris (each "
             "also named by the game's YAML), Bottles, winetricks, Faugus (each also named "
             "by its `games.json`), umu, PortProton and Minigalaxy keep them, "
             "`~/.wine` first; none holds the game, so the tool asks every one and ends "
             "with the not-found message and the count. Each prefix has the `user.reg` "
             "`wineboot -i` wrote and a `system.reg` grown from Wine's own "
             "(`bench/grow_registry.py`, the game's key taken out) to between 3 and 30 MB: "
             "%d files, %.0f MB in all. Tool: `HOME` set to that home, no `WINEPREFIX`, "
             "nothing piped in. Other: `grep -F -l -i Morvanthel` over the same %d files "
             "in one process, the cost of reading each of them once. %d timed pairs, "
             "alternating, after one warm-up pair (the files stay in the page cache); "
             "wall times are medians, instructions from one callgrind run per side. The "
             "homes of 10 and 40 prefixes hold the first of the same files (small and "
             "large alike) and show how peak memory follows the number of prefixes."
             % (last["prefixes"], last["files"], last["bytes"] / 1e6, last["files"],
                args.pairs))
    L.append("")
    L.append("| prefixes | registry MB | tool ms | grep ms | wall ratio | tool CPU ms "
             "| grep CPU ms | tool instructions | grep instructions | instr. ratio "
             "| tool peak RSS MiB | grep peak RSS MiB |")
    L.append("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for h in homes:
        profiled = h is last
        L.append("| {} | {:.0f} | {:.1f} | {:.1f} | {:.3f} | {:.1f} | {:.1f} | {} | {} | {} | {} | {} |".format(
            h["prefixes"], h["bytes"] / 1e6, h["tool_ms"], h["shell_ms"], h["wall_ratio"],
            h["tool_cpu_ms"], h["shell_cpu_ms"],
            "{:,}".format(h["ir_tool"]) if profiled else "–",
            "{:,}".format(h["ir_shell"]) if profiled else "–",
            "%.3f" % h["ir_ratio"] if profiled else "–",
            bench.mib(h["tool_rss"]), bench.mib(h["shell_rss"])))
    L.append("")
    L.append("| goal | result |")
    L.append("|---|---|")
    L.append("| search of %d prefixes: at most 2 times one grep pass over their registry "
             "files (instructions and wall) | %s |" % (last["prefixes"], ok(time_ok)))
    L.append("| search: tool's peak RSS flat in the number of prefixes (all within 512 KiB) "
             "| %s |" % ok(flat))
    L.append("")
    L.append("- Each prefix costs one pass over `user.reg` (the user key is not there) "
             "and one over `system.reg`; a pass reads the file in 128 KiB chunks into one "
             "buffer and looks closely only at key lines, most of which differ from the "
             "wanted key within their first bytes; `system.reg` is not opened when "
             "`user.reg` gives the folder. grep looks for the word through the whole of "
             "every file, ignoring case.")
    L.append("- Finding the prefixes, with the launchers' files parsed (two library lists, "
             "a Heroic or Lutris file for each of their prefixes, and Faugus's list of "
             "games), takes {:,} of the "
             "tool's instructions ({:.2f}%); the rest is the registry passes."
             .format(last.get("ir_listing", 0), 100.0 * last.get("ir_listing", 0) /
                     max(1, last["ir_tool"])))
    L.append("- Memory: a pass keeps one buffer of the file and the wanted key's lines, "
             "freed before the next file, and the list of prefixes holds only their "
             "paths, so eight times the prefixes take no more memory; grep's figure is "
             "its own buffer.")
    L.append("- Run by `bench/run.sh` after the rest (or alone: `python3 bench/search.py`, "
             "`--help` for the options); %s. Registry files are made once and kept in "
             "`build/bench/search/`; figures also in `build/bench/search.json`."
             % datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC"))
    L.append("")
    return L, time_ok and flat


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--prefixes", default="10,40,80",
                    help="sizes of the homes, comma-separated; the last is profiled "
                         "(default %(default)s)")
    ap.add_argument("--pairs", type=int, default=7, help="timed pairs per home (default 7)")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--bounds-runs", type=int, default=3,
                    help="runs per damaged file (default %(default)s)")
    ap.add_argument("--bounds-only", action="store_true",
                    help="only the damaged files; print their table, write nothing")
    args = ap.parse_args()
    counts = [int(x) for x in args.prefixes.split(",")]
    os.makedirs(WORK, exist_ok=True)
    if not os.path.exists(TOOL):
        raise SystemExit("build the native program first: " + TOOL)
    bench.log("damaged launcher files ...")
    bounds_lines, bounds_met = bounds_section(bench_bounds(args.seed, args.bounds_runs),
                                              args.bounds_runs)
    if args.bounds_only:
        print("\n".join(bounds_lines))
        if not bounds_met:
            bench.log("a damaged launcher file missed its goal")
        return
    bench.log("prefix search: registry files for %d prefixes ..." % max(counts))
    stored = store(max(counts), args.seed)
    homes = []
    for n in counts:
        bench.log("prefix search, %d prefixes ..." % n)
        h = bench_home(stored, n, args.pairs, n == counts[-1])
        bench.log("  wall ratio %.3f, tool peak RSS %s MiB" % (h["wall_ratio"], bench.mib(h["tool_rss"])))
        homes.append(h)
    with open(os.path.join(bench.WORK, "search.json"), "w") as f:
        json.dump(homes, f, indent=1)
    lines, met = section(homes, args)
    size_lines, size_met = size_section()
    lines += bounds_lines + size_lines
    met = met and bounds_met and size_met
    bench.write_section(lines)
    print("\n".join(lines))
    if not met:
        bench.log("the prefix search missed a goal: see " + REPORT)


if __name__ == "__main__":
    main()
