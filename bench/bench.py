"""The performance benchmark: the native tool against what a player would do
by hand, side by side on the same work.

- The update: the tool and the sqlite3 shell run the same UPDATE on fresh
  copies of the same synthetic game database, alternating, for each N.
- The installation lookup: the tool up to its first question on a large
  Wine-written system.reg, against one grep pass over that file.

Wall time and peak resident memory come from /usr/bin/time -v around each
run; instruction counts from one callgrind run per side. Writes the figures
to docs/performance.md and build/bench/results.json."""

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
SHELL = shutil.which("sqlite3") or "/usr/bin/sqlite3"
REPORT = os.path.join(ROOT, "docs", "performance.md")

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

    result = {"rows": rows, "file_bytes": os.path.getsize(master), "pairs": []}
    digests = set()
    for i in range(args.pairs + 1):
        a, da = tool(run_timed)
        b, db = shell(run_timed)
        if da != db or not da[1]:
            raise SystemExit("the tool and sqlite3 left different rows (%d rows)" % rows)
        digests.add(da[0])
        if i > 0:  # the first pair warms the caches
            result["pairs"].append({"tool_s": a[0], "shell_s": b[0],
                                    "tool_cpu_s": a[1], "shell_cpu_s": b[1],
                                    "tool_rss_kib": a[2], "shell_rss_kib": b[2]})
    (ir_tool, _, _), dt = tool(run_callgrind, "update-tool-%d" % rows)
    (ir_shell, _, _), ds = shell(run_callgrind, "update-shell-%d" % rows)
    digests |= {dt[0], ds[0]}
    if len(digests) != 1:
        raise SystemExit("runs on %d rows left different rows" % rows)
    result["ir_tool"], result["ir_shell"] = ir_tool, ir_shell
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


def write_report(updates, lookup, meta, args, minutes):
    ok = lambda c: "met" if c else "**not met**"
    rows_ok = all(u["ir_ratio"] <= 1.0 for u in updates)
    wall_ok = all(u["wall_ratio"] <= 1.05 for u in updates)
    # The page cache fills up to its bound (cache_size -2000, 2,000 KiB) on
    # the way from the smallest N; past that, memory must not follow N.
    rss = [u["tool_rss"] for u in updates]
    flat = max(rss) <= min(rss) + 2000 + 512 and (len(rss) < 2 or abs(rss[-1] - rss[-2]) <= 512)
    rss_ok = all(u["tool_rss"] <= u["shell_rss"] for u in updates)
    lookup_ok = (lookup["ir_ratio"] <= 2.0 and lookup["wall_ratio"] <= 2.0
                 and lookup["tool_rss"] <= 8 * 1024)
    base = updates[0]

    L = []
    L.append("# Performance")
    L.append("")
    L.append("Measured by `bench/run.sh`, which wrote this file. What the tool does is "
             "set beside what a player would do instead: the update beside the `sqlite3` "
             "shell running the same statement on a copy of the same file, and the "
             "installation lookup beside one `grep -F -c` pass over the same registry file. "
             "Absolute times are noisy on a shared machine; the ratios (tool / other) are "
             "what count, and the instruction counts (callgrind) repeat from run to run.")
    L.append("")
    L.append("## Update of `_QKT_LootTables`")
    L.append("")
    L.append("Tool: `build/native/morvanthel-hotfix` with the answers `y`, `y`, Enter piped "
             "in, finding the game through a throwaway prefix (user.reg `target_folder` = "
             "`G:\\%s`, drive G: a dosdevices link). Shell: `sqlite3 static.db4 \"%s\"`. "
             "%d timed pairs per N, tool and shell alternating, after one warm-up pair; "
             "each run on a fresh copy of the file, synced to disk first. Wall times are "
             "medians; the wall ratio is the ratio of the two medians. Instructions: "
             "one callgrind run per side, the whole process (loader and start-up "
             "included). Peak RSS: the largest `Maximum resident set size` of "
             "`/usr/bin/time -v` over the timed runs. Both sides left identical rows in "
             "every run (checked by a digest of every row)."
             % (GAME_SUBDIR, STATEMENT, args.pairs))
    L.append("")
    L.append("| rows N | file MB | matching rows | tool ms | shell ms | wall ratio "
             "| tool CPU ms | shell CPU ms "
             "| tool instructions | shell instructions | instr. ratio "
             "| tool instr. per added row | shell instr. per added row "
             "| tool peak RSS MiB | shell peak RSS MiB |")
    L.append("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for u in updates:
        if u is base:
            per_t = per_s = "–"
        else:
            per_t = "%.0f" % ((u["ir_tool"] - base["ir_tool"]) / (u["rows"] - base["rows"]))
            per_s = "%.0f" % ((u["ir_shell"] - base["ir_shell"]) / (u["rows"] - base["rows"]))
        L.append("| {:,} | {:.0f} | {:,} | {:.1f} | {:.1f} | {:.3f} | {:.1f} | {:.1f} | {:,} | {:,} | {:.4f} | {} | {} | {} | {} |".format(
            u["rows"], u["file_bytes"] / 1e6, u["matching"], u["tool_ms"], u["shell_ms"],
            u["wall_ratio"], u["tool_cpu_ms"], u["shell_cpu_ms"], u["ir_tool"], u["ir_shell"], u["ir_ratio"], per_t, per_s,
            mib(u["tool_rss"]), mib(u["shell_rss"])))
    L.append("")
    L.append("Instructions per added row are the growth from the smallest N: the same "
             "figure at every N means cost linear in N, and the same figure on both "
             "sides means the tool adds nothing per row to what SQLite itself does.")
    L.append("")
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
    L.append("| update: instruction ratio at most 1.00 at every N | %s |" % ok(rows_ok))
    L.append("| update: median wall ratio at most 1.05 at every N | %s |" % ok(wall_ok))
    L.append("| update: tool's peak RSS flat in N (at most the 2,000 KiB page cache above the smallest N, the two largest N within 512 KiB) | %s |" % ok(flat))
    L.append("| update: tool's peak RSS no higher than the shell's | %s |" % ok(rss_ok))
    L.append("| lookup: at most 2 times one grep pass (instructions and wall), tool's peak RSS at most 8 MiB | %s |" % ok(lookup_ok))
    L.append("")
    last = updates[-1]
    per_row_gap = ((last["ir_tool"] - base["ir_tool"]) - (last["ir_shell"] - base["ir_shell"])) \
        / max(1, last["rows"] - base["rows"])
    L.append("## Reading the figures")
    L.append("")
    L.append("- Update, instructions: the work per row is SQLite's own and the same on both "
             "sides (tool minus shell: %.2f instructions per added row). The tool's lead is "
             "its start-up: it loads and links fewer libraries than the shell, which also "
             "registers its own SQL functions when it opens the file. That lead is a fixed "
             "amount, so the ratio rises towards 1 as N grows. The small per-row "
             "difference is SQLite's: the new name, bound as a parameter, is copied into "
             "its register for every row written, where the shell's literal is loaded from "
             "the statement; the statement and its binding are fixed, so that stays."
             % per_row_gap)
    L.append("- Update, wall time: beside the CPU time (median user and system time) "
             "it holds process start and the fsyncs of the automatic transaction "
             "(journal, then database), the same on both sides. Single runs vary by tens "
             "of percent, mostly in those fsyncs, hence the medians. The median of the "
             "pairs' own ratios, another reading of the same runs: %s."
             % ", ".join("%.3f" % u["pair_ratio_median"] for u in updates))
    L.append("- Update, memory: peak RSS rises from the smallest N only while SQLite's "
             "page cache fills to its bound (2,000 KiB, the default `cache_size`); past "
             "that, ten times the rows take no more memory.")
    L.append("- Lookup: the tool reads the hive with `read()` in chunks of 128 KiB into a "
             "buffer of its own, jumps from one `[` to the next with `memchr` and looks "
             "closely only at key lines. Most of those differ from the wanted path within "
             "their first bytes (about 12 here), compared one byte at a time with capitals "
             "folded; only the wanted key's lines are copied, and only they are decoded. In "
             "callgrind that compare is more than half of the tool's instructions, the "
             "`memchr` jumps a fifth and the pass's own work at each `[` most of the rest; "
             "start-up is next to nothing. grep's figure is its own search through the same "
             "bytes. Peak RSS does not follow the "
             "size of the hive: the buffer keeps its 128 KiB unless one line fills more than "
             "half of it, and the key's copy holds only its own lines. The earlier reader "
             "mapped the file, compared eight bytes at a time and gave back the pages it had "
             "passed: 40.7 million instructions (1.46 times grep) and 6.0 MiB here. Reading "
             "in chunks and comparing byte by byte costs about 7 million instructions more "
             "and takes less memory.")
    L.append("")
    L.append("## Setting")
    L.append("")
    L.append("- Date: %s" % meta["date"])
    L.append("- Machine: %s cores (`nproc`), %s MiB memory (`free -m`), %s, Linux %s"
             % (meta["machine"]["cores"], meta["machine"]["memory_mib"],
                meta["machine"]["cpu"], meta["machine"]["kernel"]))
    L.append("- SQLite linked by the tool: %s, `%s` (Debian libsqlite3-0 %s)"
             % (meta["tool_sqlite"][1], meta["tool_sqlite"][0], meta["libsqlite3"]))
    L.append("- SQLite linked by the shell: %s, `%s` (Debian sqlite3 %s; `sqlite3 -version`: %s)"
             % (meta["shell_sqlite"][1], meta["shell_sqlite"][0], meta["sqlite3"],
                meta["shell_version"]))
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
    met = rows_ok and wall_ok and flat and rss_ok and lookup_ok
    return "\n".join(L), met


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

    tool_sqlite, shell_sqlite = linked_sqlite(TOOL), linked_sqlite(SHELL)
    if tool_sqlite[0] != shell_sqlite[0]:
        log("warning: the tool and the shell load different SQLite libraries")

    updates = []
    for n in (int(x) for x in args.rows.split(",")):
        log("update, %d rows ..." % n)
        u = summarise(bench_update(n, args))
        db = sqlite3.connect(make_db.cached_db(os.path.join(WORK, "db"), n, args.seed))
        u["matching"] = db.execute("SELECT count(*) FROM _QKT_LootTables WHERE LootTableName LIKE ?",
                                   (PATTERN,)).fetchone()[0]
        db.close()
        log("  wall ratio %.3f, instruction ratio %.4f" % (u["wall_ratio"], u["ir_ratio"]))
        updates.append(u)
    log("installation lookup ...")
    lookup = summarise(bench_lookup(args))
    log("  wall ratio %.3f, instruction ratio %.3f" % (lookup["wall_ratio"], lookup["ir_ratio"]))

    first_line = lambda cmd: subprocess.run(cmd, stdout=subprocess.PIPE, text=True).stdout.split("\n")[0]
    meta = {
        "date": datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC"),
        "machine": machine(),
        "tool_sqlite": tool_sqlite, "shell_sqlite": shell_sqlite,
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
    if not met:
        log("some goals were not met: see " + REPORT)
        sys.exit(1)


if __name__ == "__main__":
    main()
