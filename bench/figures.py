"""The quick figures of the benchmark, each from one callgrind run or from
the files themselves, so that they repeat from run to run: start-up with
nothing found and the installation lookup in one grown system.reg, for the
native and the static build; the static download's size; the shared
libraries and C++ runtime each build carries. After a full run it adds the
update against the shell of the same SQLite and the prefix search, from
build/bench/results.json and build/bench/search.json.

Each figure is printed as a ratio against its peer (one grep pass, the
goal, or another commit's build given with --against-dir) and against the
last accepted figures in bench/accepted.json; a figure that moved by more
than 2% from its accepted value is named. Nothing here fails on a figure:
the figures are reported, and --accept makes them the accepted ones. Writes
the "Quick figures" section of docs/performance.md and
build/bench/figures.json."""

import argparse
import datetime
import json
import os
import re
import subprocess
import sys

import bench

ROOT = bench.ROOT
ACCEPTED = os.path.join(ROOT, "bench", "accepted.json")
SECTION = "## Quick figures"
# How far a figure may move from its accepted value before the bench names it.
MOVED = 0.02

# The goals, each against its peer: instructions at start-up, the lookup
# against one grep pass, the download's bytes.
START_NATIVE_GOAL = 240_000
START_STATIC_GOAL = 60_000
LOOKUP_GOAL = 2.0
SIZE_GOAL = 1_660_000
UPDATE_PEER_GOAL = 1.0
SEARCH_GOAL = 2.0

# Libraries and symbols of the C++ runtime.
CXX_LIBRARIES = ("libstdc++", "libgcc_s")
CXX_SYMBOLS = re.compile(r"^(__cxa_|__gxx_personality|_ZSt|_ZNSt|_ZNKSt|_ZTISt|_ZTVSt|"
                         r"__cxa_demangle|_Znw|_Zna|_Zdl|_Zda)")
# glibc's own, which C programs call too.
LIBC_CXA = {"__cxa_atexit", "__cxa_finalize", "__cxa_thread_atexit_impl"}


def builds(root):
    """The native and the static program below the source tree `root`."""
    return (os.path.join(root, "build", "native", "morvanthel-hotfix"),
            os.path.join(root, "build", "linux-release", "morvanthel-hotfix"))


def clean_env(home, **more):
    """The environment of a measured run: nothing but these, so that the
    caller's shell adds no work (no WINEPREFIX, no DISPLAY)."""
    env = {"HOME": home, "PATH": "/usr/bin:/bin", "LANG": "C.UTF-8"}
    env.update(more)
    return env


def start_up(binary, name):
    """Instructions of `binary` with an empty home, no WINEPREFIX and an
    empty pipe as input: it looks in no prefix and ends with not-found."""
    home = os.path.join(bench.WORK, "empty-home")
    os.makedirs(home, exist_ok=True)
    ir, rc, out = bench.run_callgrind([binary], name, env=clean_env(home))
    if rc != 255 or b"Looked in 0 Wine prefixes" not in out:
        raise SystemExit("%s did not end with not-found in an empty home:\n%s"
                         % (binary, out.decode(errors="replace")))
    return ir


def lookup(binary, name, prefix, shown):
    """Instructions of `binary` finding the game in `prefix` up to its first
    question, answered `n`."""
    home = os.path.join(bench.WORK, "empty-home")
    os.makedirs(home, exist_ok=True)
    ir, rc, out = bench.run_callgrind([binary], name, stdin=b"n\n",
                                      env=clean_env(home, WINEPREFIX=prefix))
    if rc != 255 or shown not in out:
        raise SystemExit("%s did not find the installation:\n%s"
                         % (binary, out.decode(errors="replace")))
    return ir


def grep_pass(system_reg):
    """Instructions of one grep -F pass over `system_reg`."""
    cmd = ["grep", "-F", "-c", "Morvanthel_is1", system_reg]
    ir, rc, out = bench.run_callgrind(cmd, "figures-grep", env=clean_env(bench.WORK))
    if rc != 0 or out.strip() != b"1":
        raise SystemExit("grep did not find the key once")
    return ir


def needed(binary):
    """The NEEDED entries of `binary`'s dynamic section (none when static)."""
    out = subprocess.run(["readelf", "--dynamic", "--wide", binary], stdout=subprocess.PIPE,
                         text=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out)


def cxx_symbols(binary):
    """The symbols of the C++ runtime that `binary` defines or asks for."""
    out = subprocess.run(["nm", binary], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                         text=True).stdout
    return sorted({line.split()[-1] for line in out.splitlines()
                   if line.split() and CXX_SYMBOLS.match(line.split()[-1])
                   and line.split()[-1] not in LIBC_CXA})


def measure(root, tag, prefix, shown):
    """The quick figures of the builds below `root`; a build that is not
    there gives none."""
    native, static = builds(root)
    f = {}
    if os.path.exists(native):
        f["start_native"] = start_up(native, "start-native-" + tag)
        f["lookup_native"] = lookup(native, "lookup-native-" + tag, prefix, shown)
        f["cxx_libraries_native"] = len([n for n in needed(native)
                                         if n.startswith(CXX_LIBRARIES)])
        f["cxx_symbols_native"] = len(cxx_symbols(native))
    if os.path.exists(static):
        f["start_static"] = start_up(static, "start-static-" + tag)
        f["lookup_static"] = lookup(static, "lookup-static-" + tag, prefix, shown)
        f["size_static"] = os.path.getsize(static)
        unstripped = static + ".unstripped"
        if os.path.exists(unstripped):
            f["cxx_symbols_static"] = len(cxx_symbols(unstripped))
    return f


def full_run_figures():
    """The update's and the search's ratios from this run's full benchmark
    files, when it wrote them."""
    f = {}
    results = os.path.join(bench.WORK, "results.json")
    if os.path.exists(results):
        with open(results) as fh:
            updates = json.load(fh)["updates"]
        f["update_vs_peer"] = max(u["ir_tool"] / u["ir_peer"] for u in updates)
    search = os.path.join(bench.WORK, "search.json")
    if os.path.exists(search):
        with open(search) as fh:
            homes = [h for h in json.load(fh) if h.get("ir_shell", 1) > 1]
        if homes:
            f["search_vs_grep"] = homes[-1]["ir_tool"] / homes[-1]["ir_shell"]
            f["search_prefixes"] = homes[-1]["prefixes"]
    return f


# Each figure: its name in the report, how it is shown, and its peer: the
# goal it is held to and, for the lookup, one grep pass.
ROWS = [
    ("start_native", "start-up with nothing found, native (instructions)", START_NATIVE_GOAL),
    ("start_static", "start-up with nothing found, static (instructions)", START_STATIC_GOAL),
    ("lookup_native_ratio", "lookup in system.reg, native / one grep -F pass", LOOKUP_GOAL),
    ("lookup_static_ratio", "lookup in system.reg, static / one grep -F pass", LOOKUP_GOAL),
    ("size_static", "static download (bytes, stripped)", SIZE_GOAL),
    ("cxx_libraries_native", "C++ runtime libraries the native program needs", 0),
    ("cxx_symbols_native", "C++ runtime symbols in the native program", 0),
    ("cxx_symbols_static", "C++ runtime symbols in the static program", 0),
    ("update_vs_peer", "update, instructions / the same-amalgamation shell (largest of the N)",
     UPDATE_PEER_GOAL),
    ("search_vs_grep", "search of the prefixes, instructions / one grep -F -l -i pass",
     SEARCH_GOAL),
]


def derive(f, grep_ir):
    """Adds the lookup's ratios to one grep pass."""
    for build in ("native", "static"):
        if "lookup_" + build in f:
            f["lookup_%s_ratio" % build] = f["lookup_" + build] / grep_ir
    return f


def show(value):
    if value is None:
        return "–"
    if isinstance(value, float):
        return "%.3f" % value
    return "{:,}".format(value)


def ratio(a, b):
    if a is None or b is None:
        return "–"
    if b == 0:
        return "met" if a == 0 else "**not met**"
    return "%.3f" % (a / b)


def git(*args):
    return subprocess.run(["git", "-C", ROOT] + list(args), stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, text=True).stdout.strip()


def this_commit():
    """The commit measured, marked when the tree has changes of its own."""
    head = git("rev-parse", "--short=12", "HEAD") or "?"
    dirty = git("status", "--porcelain", "--untracked-files=no", "--", "src", "CMakeLists.txt",
                "cmake")
    return head + ("+changes" if dirty else "")


def machine_line():
    m = bench.machine()
    return "%s, %s cores, Linux %s" % (m["cpu"], m["cores"], m["kernel"])


def report(now, against, against_rev, accepted, grep_ir, prefix_info):
    """The section's lines and the names of the figures that moved."""
    moved = []
    L = [SECTION, ""]
    L.append("Written by `bench/figures.py` (run by `bench/run.sh`, alone with `--quick`). "
             "Instructions from one callgrind run each, which repeat from run to run. "
             "Start-up: the program with `HOME` an empty folder, no `WINEPREFIX`, "
             "`PATH=/usr/bin:/bin`, `LANG=C.UTF-8` and nothing else in its environment, and "
             "an empty pipe as input: it looks in no prefix and ends with the not-found "
             "lines. Lookup: the same environment with `WINEPREFIX` the prefix of the "
             "lookup above (`system.reg` %.1f MB, the game's key %.0f%% into it), the answer "
             "`n` piped in; its peer is one `grep -F -c Morvanthel_is1 system.reg` "
             "(%s instructions). Native: `build/native` (preset `native`); static: "
             "`build/linux-release` (preset `linux-release`, `-Os`, stripped). C++ runtime "
             "symbols: those of `nm` (the static program's unstripped file) named "
             "`__cxa_*`, `__gxx_personality*`, `std::` or `operator new`/`delete`."
             % (prefix_info["size"] / 1e6, 100.0 * prefix_info["offset"] / prefix_info["size"],
                "{:,}".format(grep_ir)))
    L.append("")
    head = "| figure | this build | goal | / goal |"
    rule = "|---|---:|---:|---:|"
    if against is not None:
        head += " %s | / %s |" % (against_rev, against_rev)
        rule += "---:|---:|"
    head += " accepted | moved |"
    rule += "---:|---|"
    L += [head, rule]
    for key, label, goal in ROWS:
        value = now.get(key)
        if value is None and (against is None or against.get(key) is None):
            continue
        row = "| %s | %s | %s | %s |" % (label, show(value), show(goal), ratio(value, goal))
        if against is not None:
            row += " %s | %s |" % (show(against.get(key)), ratio(value, against.get(key)))
        acc = accepted.get(key)
        if acc is None or value is None:
            row += " – | – |"
        else:
            base = acc["value"]
            change = (value - base) / base if base else (0.0 if value == base else 1.0)
            flag = abs(change) > MOVED
            if flag:
                moved.append("%s: %s against %s accepted (%+.1f%%)"
                             % (label, show(value), show(base), 100 * change))
            row += " %s | %s |" % (show(base), ("**%+.1f%%**" if flag else "%+.1f%%")
                                   % (100 * change))
        L.append(row)
    L.append("")
    origin = sorted({"%s on %s" % (a["commit"], a["machine"]) for a in accepted.values()})
    L.append("Accepted figures: `bench/accepted.json` (%s). A figure that moved by more than "
             "%d%% from its accepted value is in bold; none fails the run, and "
             "`bench/run.sh --accept` makes this run's figures the accepted ones."
             % ("; ".join(origin) if origin else "none yet", round(100 * MOVED)))
    L.append("")
    L.append("- This build: %s, measured on %s, %s."
             % (this_commit(), machine_line(),
                datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")))
    L.append("")
    return L, moved


def accept(now, path):
    """Writes the figures measured as the accepted ones, each with the
    commit and machine it came from; figures not measured keep theirs."""
    old = load_accepted(path)
    commit, where = this_commit(), machine_line()
    date = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d")
    for key, _, _ in ROWS:
        if now.get(key) is not None:
            old[key] = {"value": now[key], "commit": commit, "machine": where, "date": date}
    with open(path, "w") as f:
        json.dump({"figures": old}, f, indent=1, sort_keys=True)
        f.write("\n")


def load_accepted(path):
    if not os.path.exists(path):
        return {}
    with open(path) as f:
        return json.load(f)["figures"]


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--against-dir", help="source tree of another commit, with its builds")
    ap.add_argument("--against-rev", default="other", help="that commit's name in the report")
    ap.add_argument("--full", action="store_true",
                    help="also the update's and the search's figures of this run")
    ap.add_argument("--accept", action="store_true",
                    help="make this run's figures the accepted ones")
    ap.add_argument("--reg-mb", type=int, default=30)
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    os.makedirs(bench.WORK, exist_ok=True)
    prefix, info = bench.lookup_prefix(args)
    shown = ("Morvanthel found at %s." % bench.grow_registry.GAME_FOLDER.replace("\\\\", "\\")).encode()
    bench.log("quick figures: one grep pass ...")
    grep_ir = grep_pass(os.path.join(prefix, "system.reg"))
    bench.log("quick figures: this build ...")
    now = derive(measure(ROOT, "this", prefix, shown), grep_ir)
    if args.full:
        now.update(full_run_figures())
    against = None
    if args.against_dir:
        bench.log("quick figures: %s ..." % args.against_rev)
        against = derive(measure(args.against_dir, "against", prefix, shown), grep_ir)
    accepted = load_accepted(ACCEPTED)
    lines, moved = report(now, against, args.against_rev, accepted, grep_ir, info)
    with open(os.path.join(bench.WORK, "figures.json"), "w") as f:
        json.dump({"this": now, "against": against, "against_rev": args.against_rev,
                   "grep": grep_ir}, f, indent=1)
    bench.write_section(lines)
    print("\n".join(lines))
    for line in moved:
        bench.log("moved by more than %d%%: %s" % (round(100 * MOVED), line))
    if args.accept:
        accept(now, ACCEPTED)
        bench.log("accepted: " + ACCEPTED)


if __name__ == "__main__":
    main()
