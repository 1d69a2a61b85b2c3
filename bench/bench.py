"""The performance benchmark: the native tool against what a player would do
by hand, side by side on the same work.

- The update: the tool, Debian's sqlite3 shell and the peer shell (the
  shell of the tool's own SQLite tarball, built with the same options) run
  the same UPDATE on fresh copies of the same synthetic game database, in
  turn, for each N.
- The installation lookup: the tool up to its first question on a large
  Wine-written system.reg, against one grep pass over that file.

Wall time and peak resident memory come from /usr/bin/time -v around each
run; instruction counts from one callgrind run per side. Writes the figures
to docs/performance.md, the update's ratios over N to
docs/performance-update.svg, and everything to build/bench/results.json."""

import argparse
import ctypes
import datetime
import hashlib
import json
import os
import platform
import re
import resource
import shutil
import sqlite3
import statistics
import subprocess
import sys
import time

import grow_registry
import make_db

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WORK = os.path.join(ROOT, "build", "bench")
TOOL = os.path.join(ROOT, "build", "native", "morvanthel-hotfix")
SHELL = "/usr/bin/sqlite3"
PEER = os.path.join(ROOT, "build", "native", "bench", "sqlite3")
# The players' static program (preset linux-release), counted beside the
# native build when it has been built.
RELEASE = os.path.join(ROOT, "build", "linux-release", "morvanthel-hotfix")
SQLITE_HEADER = os.path.join(ROOT, "build", "native", "sqlite", "sqlite3.h")
REPORT = os.path.join(ROOT, "docs", "performance.md")
UPDATE_PLOT = os.path.join(ROOT, "docs", "performance-update.svg")

NEW_NAME = "loot_raeuber_gross"
PATTERN = "loot_raeuber_gro%"
STATEMENT = ("UPDATE _QKT_LootTables SET LootTableName='%s' WHERE LootTableName LIKE '%s';"
             % (NEW_NAME, PATTERN))
GAME_SUBDIR = "Morvanthel"

# Bump when the lookup prefix is made differently, so it is remade.
PREFIX_VERSION = 1


def log(*args):
    print(*args, file=sys.stderr, flush=True)


def run_timed(cmd, stdin=b"", env=None):
    """Runs `cmd` under /usr/bin/time -v. Returns wall seconds, CPU seconds
    (user and system, finer than time's own two decimals), peak RSS in KiB,
    exit status and standard output."""
    out = os.path.join(WORK, "time.txt")
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    p = subprocess.run(["/usr/bin/time", "-v", "-o", out] + cmd, input=stdin,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    with open(out) as f:
        m = re.search(r"Maximum resident set size \(kbytes\): (\d+)", f.read())
    return wall, cpu, int(m.group(1)), p.returncode, p.stdout


def run_callgrind(cmd, name, stdin=b"", env=None):
    """Instructions executed by `cmd`, from one callgrind run. The profile
    stays in build/bench/callgrind/ for callgrind_annotate."""
    folder = os.path.join(WORK, "callgrind")
    os.makedirs(folder, exist_ok=True)
    out = os.path.join(folder, name + ".out")
    p = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out] + cmd,
                       input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    with open(out) as f:
        for line in f:
            if line.startswith("summary:") or line.startswith("totals:"):
                return int(line.split()[1]), p.returncode, p.stdout
    raise SystemExit("no instruction count in " + out)


def fresh_copy(src, dst):
    """A new copy of `src` at `dst`, on disk before the run starts: otherwise
    the run's own fsync would also write out the copy."""
    for path in (dst, dst + "-journal"):
        if os.path.exists(path):
            os.remove(path)
    shutil.copyfile(src, dst)
    fd = os.open(dst, os.O_RDONLY)
    os.fsync(fd)
    os.close(fd)


def rows_digest(path):
    """Digest of every loot row after an update, and whether every row the
    pattern catches now has the new name."""
    db = sqlite3.connect("file:%s?mode=ro" % path, uri=True)
    h = hashlib.sha256()
    for row in db.execute("SELECT ID, LootTableName FROM _QKT_LootTables ORDER BY ID"):
        h.update(("%d\t%s\n" % row).encode())
    caught, renamed = db.execute(
        "SELECT sum(LootTableName LIKE ?), sum(LootTableName = ?) FROM _QKT_LootTables",
        (PATTERN, NEW_NAME)).fetchone()
    db.close()
    return h.hexdigest(), caught == renamed


def game_prefix(folder):
    """A throwaway prefix whose user.reg points target_folder at G:\\Morvanthel,
    drive G: being a dosdevices link to `folder`/game."""
    prefix = os.path.join(folder, "prefix")
    game = os.path.join(folder, "game", GAME_SUBDIR, "export", "db")
    os.makedirs(os.path.join(prefix, "dosdevices"), exist_ok=True)
    os.makedirs(game, exist_ok=True)
    link = os.path.join(prefix, "dosdevices", "g:")
    if not os.path.islink(link):
        os.symlink("../../game", link)
    with open(os.path.join(prefix, "user.reg"), "w") as f:
        f.write("WINE REGISTRY Version 2\n"
                ";; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\n\n"
                "#arch=win64\n\n"
                "[Software\\\\VXN\\\\Morvanthel] 1797938122\n"
                "#time=1dd9205bca47f6c\n"
                "\"target_folder\"=\"G:\\\\%s\"\n" % GAME_SUBDIR)
    return prefix, os.path.join(game, "static.db4")


def bench_update(rows, args):
    master = make_db.cached_db(os.path.join(WORK, "db"), rows, args.seed)
    folder = os.path.join(WORK, "run")
    prefix, tool_db = game_prefix(folder)
    shell_db = os.path.join(folder, "shell", "static.db4")
    os.makedirs(os.path.dirname(shell_db), exist_ok=True)
    peer_db = os.path.join(folder, "peer", "static.db4")
    os.makedirs(os.path.dirname(peer_db), exist_ok=True)
    env = dict(os.environ, WINEPREFIX=prefix, HOME=folder)

    def tool(runner, *extra):
        fresh_copy(master, tool_db)
        r = runner([TOOL], *extra, stdin=b"y\ny\n\n", env=env)
        if r[-2] != 0 or b"All done." not in r[-1]:
            raise SystemExit("tool failed on %d rows:\n%s" % (rows, r[-1].decode()))
        return r, rows_digest(tool_db)

    def shell(runner, *extra):
        fresh_copy(master, shell_db)
        r = runner([SHELL, shell_db, STATEMENT], *extra, env=env)
        if r[-2] != 0:
            raise SystemExit("sqlite3 failed on %d rows" % rows)
        return r, rows_digest(shell_db)

    def peer(runner, *extra):
        fresh_copy(master, peer_db)
        r = runner([PEER, peer_db, STATEMENT], *extra, env=env)
        if r[-2] != 0:
            raise SystemExit("the peer shell failed on %d rows" % rows)
        return r, rows_digest(peer_db)

    result = {"rows": rows, "file_bytes": os.path.getsize(master), "pairs": []}
    digests = set()
    sides = [tool, shell, peer]
    for i in range(args.pairs + 1):
        # Each side goes first, second and third equally often, so that
        # whatever the previous run leaves behind falls on all of them.
        runs = {}
        for k in range(3):
            side = sides[(i + k) % 3]
            runs[side] = side(run_timed)
        (a, da), (b, db), (c, dc) = runs[tool], runs[shell], runs[peer]
        if not (da == db == dc) or not da[1]:
            raise SystemExit("the tool and the shells left different rows (%d rows)" % rows)
        digests.add(da[0])
        if i > 0:  # the first round warms the caches
            result["pairs"].append({"tool_s": a[0], "shell_s": b[0], "peer_s": c[0],
                                    "tool_cpu_s": a[1], "shell_cpu_s": b[1], "peer_cpu_s": c[1],
                                    "tool_rss_kib": a[2], "shell_rss_kib": b[2],
                                    "peer_rss_kib": c[2]})
    (ir_tool, _, _), dt = tool(run_callgrind, "update-tool-%d" % rows)
    (ir_shell, _, _), ds = shell(run_callgrind, "update-shell-%d" % rows)
    (ir_peer, _, _), dp = peer(run_callgrind, "update-peer-%d" % rows)
    digests |= {dt[0], ds[0], dp[0]}
    if len(digests) != 1:
        raise SystemExit("runs on %d rows left different rows" % rows)
    result["ir_tool"], result["ir_shell"], result["ir_peer"] = ir_tool, ir_shell, ir_peer
    return result


def wine_env(prefix):
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    return env


def lookup_prefix(args):
    """A prefix made by wineboot, its system.reg grown to args.reg_mb MB."""
    base = os.path.join(WORK, "wine-base-v%d" % PREFIX_VERSION)
    if not os.path.exists(os.path.join(base, ".made")):
        shutil.rmtree(base, ignore_errors=True)
        log("making a Wine prefix with wineboot ...")
        env = wine_env(base)
        subprocess.run(["wineboot", "-i"], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)
        subprocess.run(["wineserver", "-w"], env=env, check=True)
        open(os.path.join(base, ".made"), "w").close()
    grown = os.path.join(WORK, "wine-lookup-%dmb-s%d-v%d" % (args.reg_mb, args.seed, PREFIX_VERSION))
    info = os.path.join(grown, "lookup.json")
    if not os.path.exists(info):
        shutil.rmtree(grown, ignore_errors=True)
        os.makedirs(grown)
        # The user hive as Wine wrote it, without the game's key, so the
        # lookup goes on to the machine hive.
        shutil.copyfile(os.path.join(base, "user.reg"), os.path.join(grown, "user.reg"))
        offset, size = grow_registry.grow(os.path.join(base, "system.reg"),
                                          os.path.join(grown, "system.reg"),
                                          args.reg_mb * 1000 * 1000, args.seed)
        with open(info, "w") as f:
            json.dump({"offset": offset, "size": size}, f)
    with open(info) as f:
        return grown, json.load(f)


def bench_lookup(args):
    prefix, info = lookup_prefix(args)
    system_reg = os.path.join(prefix, "system.reg")
    with open(os.path.join(prefix, "user.reg"), encoding="utf-8") as f:
        if "VXN" in f.read():
            raise SystemExit("the lookup prefix must have no game key in user.reg")
    env = dict(os.environ, WINEPREFIX=prefix)
    shown = ("Morvanthel found at %s." % grow_registry.GAME_FOLDER.replace("\\\\", "\\")).encode()
    tool_cmd = [TOOL]
    grep_cmd = ["grep", "-F", "-c", "Morvanthel_is1", system_reg]

    def check_tool(r):
        if r[-2] != 255 or shown not in r[-1]:
            raise SystemExit("tool did not find the installation:\n" + r[-1].decode())

    def check_grep(r):
        if r[-1].strip() != b"1":
            raise SystemExit("grep did not find the key once")

    result = {"file_bytes": info["size"], "key_offset": info["offset"], "pairs": []}
    for i in range(args.pairs + 1):
        a = run_timed(tool_cmd, stdin=b"n\n", env=env)
        check_tool(a)
        b = run_timed(grep_cmd, env=env)
        check_grep(b)
        if i > 0:
            result["pairs"].append({"tool_s": a[0], "shell_s": b[0],
                                    "tool_cpu_s": a[1], "shell_cpu_s": b[1],
                                    "tool_rss_kib": a[2], "shell_rss_kib": b[2]})
    a = run_callgrind(tool_cmd, "lookup-tool", stdin=b"n\n", env=env)
    check_tool(a)
    b = run_callgrind(grep_cmd, "lookup-grep", env=env)
    check_grep(b)
    result["ir_tool"], result["ir_shell"] = a[0], b[0]
    return result


def summarise(r):
    pairs = r["pairs"]
    r["tool_ms"] = 1000 * statistics.median(p["tool_s"] for p in pairs)
    r["shell_ms"] = 1000 * statistics.median(p["shell_s"] for p in pairs)
    # The ratio of the two medians: each side's median shrugs off the odd
    # slow fsync, where a ratio per pair would carry the noise of both runs.
    r["wall_ratio"] = r["tool_ms"] / r["shell_ms"]
    r["tool_cpu_ms"] = 1000 * statistics.median(p["tool_cpu_s"] for p in pairs)
    r["shell_cpu_ms"] = 1000 * statistics.median(p["shell_cpu_s"] for p in pairs)
    r["pair_ratio_median"] = statistics.median(p["tool_s"] / p["shell_s"] for p in pairs)
    r["ir_ratio"] = r["ir_tool"] / r["ir_shell"]
    r["tool_rss"] = max(p["tool_rss_kib"] for p in pairs)
    r["shell_rss"] = max(p["shell_rss_kib"] for p in pairs)
    return r


def linked_sqlite(binary):
    """The libsqlite3 that `binary` loads, and that library's version."""
    out = subprocess.run(["ldd", binary], stdout=subprocess.PIPE, text=True).stdout
    m = re.search(r"libsqlite3\.so\S* => (\S+)", out)
    if not m:
        return None, None
    path = os.path.realpath(m.group(1))
    lib = ctypes.CDLL(path)
    lib.sqlite3_libversion.restype = ctypes.c_char_p
    lib.sqlite3_sourceid.restype = ctypes.c_char_p
    return path, "%s (%s)" % (lib.sqlite3_libversion().decode(), lib.sqlite3_sourceid().decode()[:19])


def package_version(name):
    """The installed version of a Debian package, for this machine's
    architecture when the package is installed for several."""
    arch = subprocess.run(["dpkg", "--print-architecture"], stdout=subprocess.PIPE, text=True).stdout.strip()
    for query in (name + ":" + arch, name):
        p = subprocess.run(["dpkg-query", "-W", "-f=${Version}", query], stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, text=True)
        if p.returncode == 0 and p.stdout.strip():
            return p.stdout.strip()
    return "?"


def machine():
    cpu = "?"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    free = subprocess.run(["free", "-m"], stdout=subprocess.PIPE, text=True).stdout.split("\n")[1].split()
    cores = subprocess.run(["nproc"], stdout=subprocess.PIPE, text=True).stdout.strip()
    return {"cpu": cpu, "cores": cores, "memory_mib": free[1], "kernel": platform.release()}


def mib(kib):
    return "%.1f" % (kib / 1024)


def release_instructions(rows, args):
    """Instructions of the static release program on the update of `rows`
    rows, from one callgrind run as for the tool; None when it is not built."""
    if not os.path.exists(RELEASE):
        return None
    master = make_db.cached_db(os.path.join(WORK, "db"), rows, args.seed)
    folder = os.path.join(WORK, "run")
    prefix, tool_db = game_prefix(folder)
    fresh_copy(master, tool_db)
    ir, rc, out = run_callgrind([RELEASE], "update-release-%d" % rows, stdin=b"y\ny\n\n",
                                env=dict(os.environ, WINEPREFIX=prefix, HOME=folder))
    if rc != 0 or b"All done." not in out:
        raise SystemExit("the release program failed on %d rows:\n%s" % (rows, out.decode()))
    return ir


def summarise_peer(r):
    """Adds the peer shell's medians and the tool's ratios to them to an
    update's summary."""
    pairs = r["pairs"]
    r["peer_ms"] = 1000 * statistics.median(p["peer_s"] for p in pairs)
    r["peer_cpu_ms"] = 1000 * statistics.median(p["peer_cpu_s"] for p in pairs)
    r["peer_wall_ratio"] = r["tool_ms"] / r["peer_ms"]
    r["peer_pair_ratio_median"] = statistics.median(p["tool_s"] / p["peer_s"] for p in pairs)
    r["peer_ir_ratio"] = r["ir_tool"] / r["ir_peer"]
    r["peer_rss"] = max(p["peer_rss_kib"] for p in pairs)
    r["wall_ratio_interval"] = wall_ratio_interval(pairs, "tool_s", "shell_s")
    r["peer_wall_ratio_interval"] = wall_ratio_interval(pairs, "tool_s", "peer_s")
    return r


def wall_ratio_interval(pairs, mine, other):
    """A 95% bootstrap interval of the ratio of the two medians: rounds
    drawn again with replacement, whole, since the runs of one round share
    the machine's state. Seeded, so a report gives the same interval for
    the same runs."""
    import random
    rng = random.Random(1)
    ratios = []
    for _ in range(2000):
        draw = [pairs[rng.randrange(len(pairs))] for _ in pairs]
        ratios.append(statistics.median(p[mine] for p in draw)
                      / statistics.median(p[other] for p in draw))
    ratios.sort()
    return ratios[int(0.025 * len(ratios))], ratios[int(0.975 * len(ratios)) - 1]


# Where the instructions of an update go, by the part of SQLite a function
# belongs to: first match wins, anything else is "other".
FUNCTION_PARTS = [
    ("LIKE", re.compile(r"^(patternCompare|likeFunc|sqlite3ValueBytes|sqlite3ValueText"
                        r"|sqlite3_value_(text|bytes|type)|sqlite3_result_int)\b")),
    ("VDBE", re.compile(r"^(sqlite3Vdbe|vdbe|sqlite3_step|sqlite3VdbeExec"
                        r"|sqlite3VdbeMem|sqlite3MemCompare)")),
    ("b-tree and pager", re.compile(r"^(sqlite3Btree|btree|getCellInfo|balance|moveTo"
                                    r"|getAndInitPage|getPage|pcache|sqlite3Pager|pager"
                                    r"|sqlite3Pcache|freeSpace|allocateSpace|insertCell"
                                    r"|dropCell|pageInsertArray|rebuildPage|decodeFlags"
                                    r"|btreeParseCell|cellSize|fillInCell|clearCell"
                                    r"|accessPayload|copyPayload|releasePage"
                                    r"|sqlite3PagerGet)")),
    ("memcpy, memcmp (libc)", re.compile(r"^__(memcpy|memmove|memcmp|memset)")),
]


def top_functions(profile, count):
    """The functions of a callgrind profile by their own instructions, from
    callgrind_annotate: the first `count` as (instructions, name, object),
    and the totals per part of FUNCTION_PARTS over all of them."""
    out = subprocess.run(["callgrind_annotate", "--threshold=100", profile],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
    rows = []
    for line in out.split("\n"):
        m = re.match(r"^\s*([\d,]+)\s+(?:\([\d. ]+%\)\s+)?(\S+?):(\S+)\s+\[(.+)\]\s*$", line)
        if m:
            rows.append((int(m.group(1).replace(",", "")), m.group(3),
                         os.path.basename(m.group(4))))
    parts = {}
    for ir, name, _ in rows:
        part = next((p for p, rx in FUNCTION_PARTS if rx.match(name)), "other")
        parts[part] = parts.get(part, 0) + ir
    return rows[:count], parts


def header_define(path, name):
    """The string a #define in a C header gives `name`, or None."""
    with open(path) as f:
        m = re.search(r'#define\s+%s\s+"([^"]*)"' % name, f.read())
    return m.group(1) if m else None


def bundled_sqlite():
    """The version and source id of the SQLite compiled into the tool and
    the peer (from the amalgamation's header), and whether both programs
    carry that source id and load no SQLite library."""
    version = header_define(SQLITE_HEADER, "SQLITE_VERSION")
    source = header_define(SQLITE_HEADER, "SQLITE_SOURCE_ID")
    carried = True
    for binary in (TOOL, PEER):
        with open(binary, "rb") as f:
            carried = carried and source.encode() in f.read()
        carried = carried and linked_sqlite(binary)[0] is None
    return "%s (%s)" % (version, source[:19]), carried


def plot_ratios(updates, path):
    """Writes an SVG plot of the update's ratios over N (log scale) with the
    goals as dotted lines."""
    import math
    width, height = 720, 470
    left, right, top, bottom = 60, 70, 30, 130
    ns = [u["rows"] for u in updates]
    series = [
        ("instructions, tool / Debian's shell", "ir_ratio", "#1f77b4", ""),
        ("median wall time, tool / Debian's shell", "wall_ratio", "#1f77b4", "7,4"),
        ("instructions, tool / peer shell", "peer_ir_ratio", "#d62728", ""),
        ("median wall time, tool / peer shell", "peer_wall_ratio", "#d62728", "7,4"),
    ]
    goals = [(0.85, "goal 0.85: instructions against Debian's shell at 100,000 and 1,000,000 rows"),
             (0.92, "goal 0.92: wall time against Debian's shell at 1,000,000 rows"),
             (1.00, "goal 1.00: instructions and wall time against the peer")]
    values = [u[key] for _, key, _, _ in series for u in updates] + [g for g, _ in goals]
    lo, hi = min(values) - 0.03, max(values) + 0.03
    step = next(st for st in (0.02, 0.05, 0.1, 0.25, 0.5, 1.0) if (hi - lo) / st <= 12)
    lx0, lx1 = math.log10(min(ns)), math.log10(max(ns))
    if lx1 == lx0:
        lx0, lx1 = lx0 - 0.5, lx1 + 0.5
    x0, x1, y0, y1 = left, width - right, top, height - bottom
    px = lambda n: x0 + 10 + (math.log10(n) - lx0) / (lx1 - lx0) * (x1 - x0 - 20)
    py = lambda v: y0 + (hi - v) / (hi - lo) * (y1 - y0)
    S = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" '
         'viewBox="0 0 %d %d" font-family="sans-serif" font-size="12">' % (width, height, width, height),
         '<rect width="100%" height="100%" fill="white"/>',
         '<text x="%d" y="18" font-weight="bold" font-size="14">Update: tool / other side, '
         'by rows N</text>' % x0]
    v = math.ceil(lo / step) * step
    while v <= hi:
        S.append('<line x1="%d" y1="%.1f" x2="%d" y2="%.1f" stroke="#e4e4e4"/>' % (x0, py(v), x1, py(v)))
        S.append('<text x="%d" y="%.1f" text-anchor="end">%.2f</text>' % (x0 - 6, py(v) + 4, v))
        v += step
    for n in ns:
        S.append('<line x1="%.1f" y1="%d" x2="%.1f" y2="%d" stroke="#e4e4e4"/>' % (px(n), y0, px(n), y1))
        S.append('<text x="%.1f" y="%d" text-anchor="middle">%s</text>' % (px(n), y1 + 16, "{:,}".format(n)))
    S.append('<text x="%d" y="%d" text-anchor="middle">rows N (log scale)</text>'
             % ((x0 + x1) // 2, y1 + 34))
    S.append('<rect x="%d" y="%d" width="%d" height="%d" fill="none" stroke="#444"/>'
             % (x0, y0, x1 - x0, y1 - y0))
    for g, _ in goals:
        S.append('<line x1="%d" y1="%.1f" x2="%d" y2="%.1f" stroke="#2ca02c" stroke-width="1.5" '
                 'stroke-dasharray="2,3"/>' % (x0, py(g), x1, py(g)))
        S.append('<text x="%d" y="%.1f" fill="#2ca02c">%.2f</text>' % (x1 + 6, py(g) + 4, g))
    for label, key, colour, dash in series:
        points = " ".join("%.1f,%.1f" % (px(u["rows"]), py(u[key])) for u in updates)
        extra = ' stroke-dasharray="%s"' % dash if dash else ""
        S.append('<polyline points="%s" fill="none" stroke="%s" stroke-width="2"%s/>'
                 % (points, colour, extra))
        for u in updates:
            if dash:
                S.append('<rect x="%.1f" y="%.1f" width="7" height="7" fill="%s"/>'
                         % (px(u["rows"]) - 3.5, py(u[key]) - 3.5, colour))
            else:
                S.append('<circle cx="%.1f" cy="%.1f" r="3.5" fill="%s"/>'
                         % (px(u["rows"]), py(u[key]), colour))
    legend = [(label, colour, ' stroke-dasharray="%s"' % dash if dash else "", 2)
              for label, _, colour, dash in series]
    legend += [(label, "#2ca02c", ' stroke-dasharray="2,3"', 1.5) for _, label in goals]
    for k, (label, colour, extra, sw) in enumerate(legend):
        col, row = (k % 2, k // 2) if k < 4 else (0, k - 2)
        lx = x0 + col * 300
        ly = y1 + 56 + 16 * row
        S.append('<line x1="%d" y1="%d" x2="%d" y2="%d" stroke="%s" stroke-width="%s"%s/>'
                 % (lx, ly - 4, lx + 28, ly - 4, colour, sw, extra))
        S.append('<text x="%d" y="%d">%s</text>' % (lx + 34, ly, label.replace("'", "&#8217;")))
    S.append("</svg>")
    with open(path, "w") as f:
        f.write("\n".join(S) + "\n")


def update_goals(updates):
    """The update's goals as (text, met), met None when the benchmark ran
    without the sizes a goal is about."""
    at = lambda sizes: [u for u in updates if u["rows"] in sizes]
    every = lambda key, bound: all(u[key] <= bound for u in updates)
    within = lambda us, key, bound: all(u[key] <= bound for u in us) if us else None
    # The page cache fills up to its bound (cache_size -2000, 2,000 KiB) on
    # the way from the smallest N; past that, memory must not follow N.
    rss = [u["tool_rss"] for u in updates]
    flat = max(rss) <= min(rss) + 2000 + 512 and (len(rss) < 2 or abs(rss[-1] - rss[-2]) <= 512)
    return [
        ("instructions at most 0.85 times Debian's shell at 100,000 and 1,000,000 rows",
         within(at((100000, 1000000)), "ir_ratio", 0.85)),
        ("median wall time at most 0.92 times Debian's shell at 1,000,000 rows",
         within(at((1000000,)), "wall_ratio", 0.92)),
        ("instructions at most 1.00 times the peer shell at every N", every("peer_ir_ratio", 1.0)),
        ("median wall time at most 1.00 times the peer shell at every N",
         every("peer_wall_ratio", 1.0)),
        ("instructions at most 1.00 and median wall time at most 1.05 times Debian's shell "
         "at every N", every("ir_ratio", 1.0) and every("wall_ratio", 1.05)),
        ("tool's peak RSS flat in N (at most the 2,000 KiB page cache above the smallest N, "
         "the two largest N within 512 KiB)", flat),
        ("tool's peak RSS no higher than either shell's",
         all(u["tool_rss"] <= min(u["shell_rss"], u["peer_rss"]) for u in updates)),
    ]


def update_section(updates, args):
    """The report's lines on the update: the setup, the plot, the tables of
    times, instructions and memory, and where the tool's instructions go."""
    base, last = updates[0], updates[-1]
    per_row = lambda u, key: "–" if u is base else "%.0f" % (
        (u[key] - base[key]) / (u["rows"] - base["rows"]))
    L = []
    L.append("## Update of `_QKT_LootTables`")
    L.append("")
    L.append("Tool: `build/native/morvanthel-hotfix` with the answers `y`, `y`, Enter piped "
             "in, finding the game through a throwaway prefix (user.reg `target_folder` = "
             "`G:\\%s`, drive G: a dosdevices link). Shell: Debian's `/usr/bin/sqlite3 "
             "static.db4 \"%s\"`. Peer: the same command with `build/native/bench/sqlite3` "
             "(CMake target `sqlite3-shell`), the shell of the SQLite tarball the tool is "
             "built from, compiled with the same options and flags over the same library: "
             "what is left between tool and peer is the tool's own code. "
             "%d timed rounds per N of the three in turn (each goes first, second and third "
             "equally often), after one warm-up round; each run on a fresh copy of the file, "
             "synced to disk first. Wall times are medians; a wall ratio is the ratio of two "
             "medians, its 95%% interval from resampling the rounds (bootstrap, 2,000 draws). "
             "Instructions: one callgrind run per side, the whole process (loader "
             "and start-up included). Peak RSS: the largest `Maximum resident set size` of "
             "`/usr/bin/time -v` over the timed runs. All three left identical rows in every "
             "run (checked by a digest of every row)."
             % (GAME_SUBDIR, STATEMENT, args.pairs))
    L.append("")
    L.append("![The update's ratios over N: instructions and median wall time, tool / Debian's "
             "shell and tool / peer, with the goals](%s)" % os.path.basename(UPDATE_PLOT))
    L.append("")
    L.append("| rows N | file MB | matching rows | tool ms | shell ms | peer ms "
             "| tool / shell wall | its 95% interval | tool / peer wall | its 95% interval "
             "| tool CPU ms | shell CPU ms | peer CPU ms |")
    L.append("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    interval = lambda iv: "%.3f–%.3f" % iv
    for u in updates:
        L.append("| {:,} | {:.0f} | {:,} | {:.1f} | {:.1f} | {:.1f} | {:.3f} | {} | {:.3f} | {} | {:.1f} | {:.1f} | {:.1f} |".format(
            u["rows"], u["file_bytes"] / 1e6, u["matching"], u["tool_ms"], u["shell_ms"],
            u["peer_ms"], u["wall_ratio"], interval(u["wall_ratio_interval"]),
            u["peer_wall_ratio"], interval(u["peer_wall_ratio_interval"]), u["tool_cpu_ms"],
            u["shell_cpu_ms"], u["peer_cpu_ms"]))
    L.append("")
    L.append("| rows N | tool instructions | shell instructions | peer instructions "
             "| tool / shell | tool / peer | tool per added row | shell per added row "
             "| peer per added row |")
    L.append("|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for u in updates:
        L.append("| {:,} | {:,} | {:,} | {:,} | {:.4f} | {:.4f} | {} | {} | {} |".format(
            u["rows"], u["ir_tool"], u["ir_shell"], u["ir_peer"], u["ir_ratio"],
            u["peer_ir_ratio"], per_row(u, "ir_tool"), per_row(u, "ir_shell"),
            per_row(u, "ir_peer")))
    L.append("")
    L.append("| rows N | tool peak RSS MiB | shell peak RSS MiB | peer peak RSS MiB |")
    L.append("|---:|---:|---:|---:|")
    for u in updates:
        L.append("| {:,} | {} | {} | {} |".format(u["rows"], mib(u["tool_rss"]),
                                                mib(u["shell_rss"]), mib(u["peer_rss"])))
    L.append("")
    L.append("Instructions per added row are the growth from the smallest N: the same "
             "figure at every N means cost linear in N, and the same figure for tool and "
             "peer means the tool adds nothing per row to what its SQLite does.")
    L.append("")
    if last.get("ir_release"):
        L.append("The tool measured here is the native build, `build/native` (preset "
                 "`native`, %s). The players' static program, `build/linux-release/"
                 "morvanthel-hotfix` (preset `linux-release`: `-Os`, glibc, libstdc++ and "
                 "SQLite linked in, stripped), on the same update of {:,} rows: {:,} "
                 "instructions, {:.4f} times the native build's.".format(last["rows"], last["ir_release"],
                                   last["ir_release"] / last["ir_tool"]) % code_flags())
        L.append("")
    L.append("### Where the tool's instructions go")
    L.append("")
    total = last["ir_tool"]
    L.append("The tool at {:,} rows, {:,} instructions in all, by the instructions each "
             "function runs itself (`callgrind_annotate build/bench/callgrind/"
             "update-tool-{}.out`), and per row of the table:".format(last["rows"], total, last["rows"]))
    L.append("")
    L.append("| function | in | instructions | share | per row |")
    L.append("|---|---|---:|---:|---:|")
    for ir, name, obj in last["top_functions"]:
        L.append("| `{}` | {} | {:,} | {:.1f}% | {:.1f} |".format(
            name, obj, ir, 100.0 * ir / total, ir / last["rows"]))
    L.append("")
    parts = last["function_parts"]
    order = ["VDBE", "LIKE", "b-tree and pager", "memcpy, memcmp (libc)", "other"]
    L.append("By part of SQLite, over all functions: " + "; ".join(
        "%s %.1f%% (%.0f per row)" % (p, 100.0 * parts.get(p, 0) / total, parts.get(p, 0) / last["rows"])
        for p in order) + ". VDBE is the bytecode loop (`sqlite3VdbeExec`: per row a "
        "`Column`, the `like` call, the test and `Next`) and the value helpers it calls; "
        "LIKE is `likeFunc` and its `patternCompare`, which reads the row's name against "
        "`loot_raeuber_gro%` character by character; the b-tree part steps the cursor "
        "from cell to cell and, for the matching rows, rewrites the row and its index "
        "entry.")
    L.append("")
    return L


def update_reading(updates, meta):
    """The report's bullets that explain the update's figures."""
    base, last = updates[0], updates[-1]
    span = max(1, last["rows"] - base["rows"])
    per_row = lambda key: (last[key] - base[key]) / span
    L = []
    L.append("- Update, instructions: tool and peer run the same SQLite with the same "
             "options and flags, and spend the same per row (tool minus peer: %.2f "
             "instructions per added row); the tool's small lead over the peer is start-up, "
             "the peer registering its own SQL functions and extensions when it opens the "
             "file. Against Debian's shell the tool spends %.0f fewer instructions per row "
             "(%.0f against %.0f): its SQLite is newer (%s against %s: a cheaper "
             "`Column` and cell parsing), takes no mutexes, keeps no memory statistics, "
             "has no progress-handler check on every jump, and is position-dependent code "
             "in the program, where Debian's is a position-independent shared library. "
             "Measured at 1,000,000 rows while choosing the build, with -O2: position-"
             "independent and with the progress handler, 670.2 million instructions "
             "(0.871 of the shell); without the progress handler, 655.0 million; "
             "position-dependent as well, 639.8 million. -O3 gave no gain over -O2 "
             "(657.6 million against 655.0), link-time optimisation saved 3 million and "
             "static linking 0.2 million (and 0.24 ms of process start), so neither was "
             "taken: a static program would also hide its heap from valgrind's checks."
             % (per_row("ir_tool") - per_row("ir_peer"),
                per_row("ir_shell") - per_row("ir_tool"), per_row("ir_tool"), per_row("ir_shell"),
                meta["bundled_sqlite"].split(" ")[0], meta["shell_sqlite"][1].split(" ")[0]))
    L.append("- Update, wall time: beside the CPU time (median user and system time) "
             "it holds process start and the fsyncs of the automatic transaction "
             "(journal, then database), the same for all three: the tool keeps SQLite's "
             "default journal and syncing. Single runs vary by tens of percent, mostly in "
             "those fsyncs, hence the medians and their intervals. Tool and peer do the "
             "same SQLite work and the same writes; what the tool saves is a few tenths of "
             "a millisecond of process start (it loads only libc and registers no "
             "functions of its own: measured while choosing the build, a start that ends "
             "at the first question took 1.18 ms, the peer's start on `:memory:` 1.50 ms), "
             "about 2%% of the run at 10,000 rows and nothing at 1,000,000. So the wall "
             "ratio to the peer lies at 1 give or take the noise, and whether one report "
             "shows it just under or just over 1.00 is chance: its interval is the honest "
             "reading. The goal against Debian's shell is on the ratio of the medians, "
             "and is met or missed by it; its interval (%.3f–%.3f at %s rows) shows how far "
             "the rounds' noise reaches, and its upper end may pass 0.92 while the median "
             "meets the goal. The median of the rounds' own ratios, another reading of the same "
             "runs: against Debian's shell %s; against the peer %s."
             % (tuple(last["wall_ratio_interval"]) + ("{:,}".format(last["rows"]),) +
                (", ".join("%.3f" % u["pair_ratio_median"] for u in updates),
                 ", ".join("%.3f" % u["peer_pair_ratio_median"] for u in updates))))
    L.append("- Update, memory: peak RSS rises from the smallest N only while SQLite's "
             "page cache fills to its bound (2,000 KiB, the default `cache_size`); past "
             "that, ten times the rows take no more memory.")
    return L


def compile_options(shell):
    """The options the build sets for SQLite (HOTFIX_SQLITE_OPTIONS in
    cmake/sqlite-amalgamation.cmake), each with whether the library in
    `shell` reports it in pragma compile_options."""
    with open(os.path.join(ROOT, "cmake", "sqlite-amalgamation.cmake")) as f:
        m = re.search(r"set\(HOTFIX_SQLITE_OPTIONS\s+([^)]*)\)", f.read())
    p = subprocess.run([shell, ":memory:", "SELECT compile_options FROM pragma_compile_options;"],
                       stdout=subprocess.PIPE, text=True)
    reported = set(p.stdout.split())
    return [(o, o.replace("SQLITE_", "", 1) in reported) for o in m.group(1).split()]


def sqlite_setting(meta):
    """The report's setting lines on the three SQLite builds."""
    return [
        "- SQLite in the tool and the peer: %s, compiled in from the amalgamation that "
        "`scripts/fetch-sqlite.sh` checks (neither program loads a SQLite library); the "
        "peer's `sqlite3 -version`: %s; options set by the build: %s; code: %s."
        % (meta["bundled_sqlite"], meta["peer_version"],
           ", ".join("`%s`%s" % (o, "" if seen else " (not reported by the peer)")
                     for o, seen in meta["peer_options"]), meta["code_flags"]),
        "- SQLite linked by Debian's shell: %s, `%s` (Debian sqlite3 %s, libsqlite3-0 %s; "
        "`sqlite3 -version`: %s)"
        % (meta["shell_sqlite"][1], meta["shell_sqlite"][0], meta["sqlite3"],
           meta["libsqlite3"], meta["shell_version"]),
    ]


def code_flags():
    """The C flags and the kind of executable of the native build, from its
    CMake cache and the tool's ELF header."""
    flags = "?"
    with open(os.path.join(ROOT, "build", "native", "CMakeCache.txt")) as f:
        for line in f:
            if line.startswith("CMAKE_C_FLAGS_RELWITHDEBINFO:"):
                flags = line.split("=", 1)[1].strip()
    with open(TOOL, "rb") as f:
        elf = f.read(18)
    kind = {2: "position-dependent", 3: "position-independent"}.get(elf[16], "?")
    return "`%s`, %s executables" % (flags, kind)


def write_report(updates, lookup, meta, args, minutes):
    ok = lambda c: "met" if c else "**not met**"
    update_ok = update_goals(updates)
    lookup_ok = (lookup["ir_ratio"] <= 2.0 and lookup["wall_ratio"] <= 2.0
                 and lookup["tool_rss"] <= 8 * 1024)

    L = []
    L.append("# Performance")
    L.append("")
    L.append("Measured by `bench/run.sh`, which wrote this file. What the tool does is "
             "set beside what a player would do instead: the update beside the `sqlite3` "
             "shell running the same statement on a copy of the same file (Debian's shell, "
             "and the shell of the tool's own SQLite), and the "
             "installation lookup beside one `grep -F -c` pass over the same registry file. "
             "Absolute times are noisy on a shared machine; the ratios (tool / other) are "
             "what count, and the instruction counts (callgrind) repeat from run to run.")
    L.append("")
    L.extend(update_section(updates, args))
    L.append("## Installation lookup")
    L.append("")
    L.append("A prefix made by `wineboot -i`, its `system.reg` grown to %.1f MB with keys "
             "in Wine's own format and order (COM classes, interfaces and type libraries "
             "cloned under new GUIDs, uninstall entries in both registry views, "
             "services). The game's entry `Software\\\\Wow6432Node\\\\...\\\\Uninstall\\\\"
             "Morvanthel_is1` starts at byte %s (%.0f%% into the file); user.reg has no "
             "game key, so the machine hive is the one read. Tool: the answer `n` piped "
             "in, so it ends right after the first question. Other: `grep -F -c "
             "Morvanthel_is1 system.reg`, the cost of reading the file once."
             % (lookup["file_bytes"] / 1e6, "{:,}".format(lookup["key_offset"]),
                100.0 * lookup["key_offset"] / lookup["file_bytes"]))
    L.append("")
    L.append("| system.reg MB | tool ms | grep ms | wall ratio | tool CPU ms | grep CPU ms "
             "| tool instructions | grep instructions | instr. ratio | tool peak RSS MiB "
             "| grep peak RSS MiB |")
    L.append("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    L.append("| {:.1f} | {:.2f} | {:.2f} | {:.3f} | {:.2f} | {:.2f} | {:,} | {:,} | {:.3f} | {} | {} |".format(
        lookup["file_bytes"] / 1e6, lookup["tool_ms"], lookup["shell_ms"], lookup["wall_ratio"],
        lookup["tool_cpu_ms"], lookup["shell_cpu_ms"], lookup["ir_tool"], lookup["ir_shell"], lookup["ir_ratio"],
        mib(lookup["tool_rss"]), mib(lookup["shell_rss"])))
    L.append("")
    L.append("## Goals")
    L.append("")
    L.append("| goal | result |")
    L.append("|---|---|")
    for goal, met in update_ok:
        result = ok(met) if met is not None else "not measured"
        # A goal on a median ratio is met or missed by the median; its
        # interval, beside it, says how far the runs' noise reaches.
        if met is not None and goal.startswith("median wall time at most 0.92"):
            u = [u for u in updates if u["rows"] == 1000000] or updates[-1:]
            result += " by the median, %.3f (95%% interval %.3f–%.3f)" % (
                (u[0]["wall_ratio"],) + tuple(u[0]["wall_ratio_interval"]))
        L.append("| update: %s | %s |" % (goal, result))
    L.append("| lookup: at most 2 times one grep pass (instructions and wall), tool's peak RSS at most 8 MiB | %s |" % ok(lookup_ok))
    L.append("")
    L.append("## Reading the figures")
    L.append("")
    L.extend(update_reading(updates, meta))
    L.append("- Lookup: the tool reads the hive with `read()` in chunks of 128 KiB into a "
             "buffer of its own, jumps from one `[` to the next with `memchr` and looks "
             "closely only at key lines. Most of those differ from the wanted path within "
             "their first bytes (about 12 here), compared eight bytes at a time with the "
             "capitals folded in the word; another key's line that follows no backslash is "
             "taken at once, and only the wanted key's lines are copied and decoded. The "
             "pass reads on to the end of the file, since Wine's loader lets a later stretch "
             "of the same key stand (before it stopped at the end of the key's lines: "
             "45.7 million instructions, 1.64 times grep, with the key 90% into the file). In "
             "callgrind that compare is 44% of the tool's instructions (about 100 per key "
             "line), the `memchr` jumps 28% and the pass's own work at each `[` most of the "
             "rest; "
             "start-up is next to nothing. grep's figure is its own search through the same "
             "bytes. Peak RSS does not follow the "
             "size of the hive: the buffer keeps its 128 KiB unless one line fills more than "
             "half of it, a line that runs past 1 MiB is passed over without being kept, and "
             "the key's copy holds only its own lines. The earlier reader "
             "mapped the file, compared eight bytes at a time and gave back the pages it had "
             "passed: 40.7 million instructions (1.46 times grep) and 6.0 MiB here. Reading "
             "in chunks and comparing byte by byte cost 48.4 million (1.73 times grep); the "
             "word compare brought that to 34.5 million (1.23).")
    L.append("")
    L.append("## Setting")
    L.append("")
    L.append("- Date: %s" % meta["date"])
    L.append("- Build measured: `build/native` (CMake preset `native`), the tool and the "
             "peer shell; the static release program only where named.")
    L.append("- Machine: %s cores (`nproc`), %s MiB memory (`free -m`), %s, Linux %s"
             % (meta["machine"]["cores"], meta["machine"]["memory_mib"],
                meta["machine"]["cpu"], meta["machine"]["kernel"]))
    L.extend(sqlite_setting(meta))
    L.append("- Tools: valgrind %s, GNU time %s, %s, Python %s"
             % (meta["valgrind"], meta["time"], meta["grep"], platform.python_version()))
    L.append("- Databases: seed %d, made once and kept in `build/bench/db/`; "
             "callgrind profiles are kept in `build/bench/callgrind/` for `callgrind_annotate`."
             % args.seed)
    L.append("- Whole benchmark run: %.1f minutes (%s)."
             % (minutes, "databases and prefix already made" if meta["cached"] else
                "databases and prefix made in this run"))
    L.append("")
    L.append("Reproduce with:")
    L.append("")
    L.append("    bench/run.sh")
    L.append("")
    os.makedirs(os.path.dirname(REPORT), exist_ok=True)
    with open(REPORT, "w") as f:
        f.write("\n".join(L))
    met = all(m is not False for _, m in update_ok) and lookup_ok
    return "\n".join(L), met


def write_section(lines):
    """Puts a section of its own (lines[0] its heading, "## ...") into
    docs/performance.md in place of its old text, or before the goals when
    it has none yet; bench/search.py and bench/figures.py add theirs so."""
    section = lines[0]
    text = open(REPORT).read() if os.path.exists(REPORT) else "# Performance\n"
    block = "\n".join(lines) + "\n"
    start = text.find(section + "\n")
    if start >= 0:
        end = text.find("\n## ", start + len(section))
        text = text[:start] + block + (text[end + 1:] if end >= 0 else "")
    else:
        at = text.find("\n## Goals\n")
        if at >= 0:
            text = text[:at + 1] + block + "\n" + text[at + 1:]
        else:
            text = text.rstrip("\n") + "\n\n" + block
    with open(REPORT, "w") as f:
        f.write(text)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--rows", default="10000,100000,1000000",
                    help="loot table sizes, comma-separated (default %(default)s)")
    ap.add_argument("--pairs", type=int, default=21, help="timed pairs per case (default 21)")
    ap.add_argument("--reg-mb", type=int, default=30, help="size of the grown system.reg")
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    if args.pairs < 5:
        raise SystemExit("at least 5 pairs")
    started = time.monotonic()
    os.makedirs(WORK, exist_ok=True)
    cached = all(os.path.exists(os.path.join(WORK, "db", "static-n%d-s%d-v%d.db4"
                                             % (int(n), args.seed, make_db.VERSION)))
                 for n in args.rows.split(","))

    bundled, carried = bundled_sqlite()
    if not carried:
        raise SystemExit("the tool and the peer shell must both carry the SQLite of %s"
                         % SQLITE_HEADER)
    shell_sqlite = linked_sqlite(SHELL)

    updates = []
    for n in (int(x) for x in args.rows.split(",")):
        log("update, %d rows ..." % n)
        u = summarise_peer(summarise(bench_update(n, args)))
        db = sqlite3.connect(make_db.cached_db(os.path.join(WORK, "db"), n, args.seed))
        u["matching"] = db.execute("SELECT count(*) FROM _QKT_LootTables WHERE LootTableName LIKE ?",
                                   (PATTERN,)).fetchone()[0]
        db.close()
        log("  against Debian's shell: wall ratio %.3f, instruction ratio %.4f; against the peer: %.3f, %.4f"
            % (u["wall_ratio"], u["ir_ratio"], u["peer_wall_ratio"], u["peer_ir_ratio"]))
        updates.append(u)
    profile = os.path.join(WORK, "callgrind", "update-tool-%d.out" % updates[-1]["rows"])
    updates[-1]["top_functions"], updates[-1]["function_parts"] = top_functions(profile, 12)
    updates[-1]["ir_release"] = release_instructions(updates[-1]["rows"], args)
    plot_ratios(updates, UPDATE_PLOT)
    log("installation lookup ...")
    lookup = summarise(bench_lookup(args))
    log("  wall ratio %.3f, instruction ratio %.3f" % (lookup["wall_ratio"], lookup["ir_ratio"]))

    first_line = lambda cmd: subprocess.run(cmd, stdout=subprocess.PIPE, text=True).stdout.split("\n")[0]
    meta = {
        "date": datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC"),
        "machine": machine(),
        "bundled_sqlite": bundled, "shell_sqlite": shell_sqlite,
        "peer_version": first_line([PEER, "-version"]).split(" ")[0],
        "peer_options": compile_options(PEER), "code_flags": code_flags(),
        "libsqlite3": package_version("libsqlite3-0"), "sqlite3": package_version("sqlite3"),
        "shell_version": first_line([SHELL, "-version"]).split(" ")[0],
        "valgrind": first_line(["valgrind", "--version"]).replace("valgrind-", ""),
        "time": package_version("time"), "grep": first_line(["grep", "--version"]),
        "cached": cached,
    }
    minutes = (time.monotonic() - started) / 60
    with open(os.path.join(WORK, "results.json"), "w") as f:
        json.dump({"updates": updates, "lookup": lookup, "meta": meta}, f, indent=1)
    report, met = write_report(updates, lookup, meta, args, minutes)
    print(report)
    # A benchmark reports: a missed goal is said, and fails nothing.
    if not met:
        log("some goals were not met: see " + REPORT)


if __name__ == "__main__":
    main()
