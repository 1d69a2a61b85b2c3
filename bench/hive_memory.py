"""Peak memory of the tool on hostile hives: the built program run on Wine
prefixes whose user.reg or system.reg is made to push the hive reader's
memory up (the game's key written again and again, its lines and values at
their caps beside a line that fills the read buffer, a sparse line of
1 GiB), each under /usr/bin/time -v with the answer `n`. Prints a table of
the peak resident memory and what the tool found, and exits non-zero when
a run's peak reaches 16 MiB or the tool found what it should not (or the
reverse). The hives are made once in build/bench/hives/.

    python3 bench/hive_memory.py [--tool PATH]"""

import argparse
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WORK = os.path.join(ROOT, "build", "bench", "hives")
TOOLS = [os.path.join(ROOT, "build", "native", "morvanthel-hotfix"),
         os.path.join(ROOT, "build", "linux-release", "morvanthel-hotfix")]
BOUND_KIB = 16 * 1024
# Bump when a hive is made differently, so that it is made again.
VERSION = 2

MIB = 1 << 20
HEAD = "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\n\n#arch=win64\n\n"
MACHINE_HEAD = "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n#arch=win64\n\n"
USER_KEY = "[Software\\\\VXN\\\\Morvanthel] 1797938122\n#time=1dd9205bca47f6c\n"
MACHINE_KEY = ("[Software\\\\Wow6432Node\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\"
               "Morvanthel_is1] 1797938122\n#time=1dd9205bca47f6c\n")
FOLDER = "C:\\\\Games\\\\Morvanthel"


def values(count, size):
    return "".join('"value%03d"="%s"\n' % (i, "v" * (size - 14)) for i in range(count))


def written_again(times):
    """The game's key written `times` times, 100 values of 210 bytes each."""
    stretch = USER_KEY + values(100, 210) + '"target_folder"="%s"\n\n' % FOLDER
    return HEAD + stretch * times


def key_at_its_caps(head, key, name):
    """A line that fills the read buffer (1 MiB less a byte), then the key
    with its lines just below their cap of 4 MiB: values of 64 KiB, and
    `name` a string of 1 MiB less its terminator, the value cap."""
    text = head + ";" + "c" * (MIB - 2) + "\n" + key
    folder = '"%s"="C:\\\\%s"\n' % (name, "a" * (MIB - 4))
    lines = len(key)
    filler = '"big%04d"="%s"\n'
    i = 0
    while lines + len(folder) + 70000 < 4 * MIB - 4096:
        line = filler % (i, "b" * 65536)
        text += line
        lines += len(line)
        i += 1
    return text + folder


def key_lines_alone(times):
    return HEAD + USER_KEY * times


def write(path, text):
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def sparse_line(path):
    """A user.reg whose game key holds one line of 1 GiB, all of it a hole."""
    head = (HEAD + USER_KEY + '"target_folder"="').encode()
    with open(path, "wb") as f:
        f.write(head)
        f.seek(len(head) + (1 << 30))
        f.write(b'"\n')


# Each case: its name, a function that writes the prefix's files, and
# whether the tool finds the game.
CASES = [
    ("game key written 3,000 times, 100 values each",
     lambda d: write(os.path.join(d, "user.reg"), written_again(3000)), False),
    ("game key written 30 times, 100 values each",
     lambda d: write(os.path.join(d, "user.reg"), written_again(30)), True),
    ("game key's lines and value at their caps, after a 1 MiB line (user.reg)",
     lambda d: write(os.path.join(d, "user.reg"), key_at_its_caps(HEAD, USER_KEY, "target_folder")),
     True),
    ("the same in the machine's key (system.reg)",
     lambda d: write(os.path.join(d, "system.reg"),
                     key_at_its_caps(MACHINE_HEAD, MACHINE_KEY, "InstallLocation")), True),
    ("game key line alone written 500,000 times",
     lambda d: write(os.path.join(d, "user.reg"), key_lines_alone(500000)), False),
    ("a sparse line of 1 GiB in the game key",
     lambda d: sparse_line(os.path.join(d, "user.reg")), False),
]


def make_prefix(index, make):
    prefix = os.path.join(WORK, "case%d-v%d" % (index, VERSION))
    done = os.path.join(prefix, ".made")
    if not os.path.exists(done):
        os.makedirs(prefix, exist_ok=True)
        for name in ("user.reg", "system.reg"):
            if os.path.exists(os.path.join(prefix, name)):
                os.remove(os.path.join(prefix, name))
        make(prefix)
        open(done, "w").close()
    size = sum(os.path.getsize(os.path.join(prefix, n))
               for n in ("user.reg", "system.reg") if os.path.exists(os.path.join(prefix, n)))
    return prefix, size


def run(tool, prefix):
    """Peak RSS in KiB and whether the tool found the game."""
    out = os.path.join(WORK, "time.txt")
    env = dict(os.environ, WINEPREFIX=prefix)
    p = subprocess.run(["/usr/bin/time", "-v", "-o", out, tool], input=b"n\n",
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    with open(out) as f:
        m = re.search(r"Maximum resident set size \(kbytes\): (\d+)", f.read())
    return int(m.group(1)), b"Morvanthel found at" in p.stdout


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--tool", action="append",
                    help="program to measure (default: the native build, and the static "
                         "release program when it is built)")
    args = ap.parse_args()
    tools = [os.path.abspath(t) for t in args.tool] if args.tool else [t for t in TOOLS if os.path.exists(t)]
    if not tools:
        raise SystemExit("no program built: cmake --build --preset native")
    os.makedirs(WORK, exist_ok=True)
    failed = False
    print("| hive | file MB | program | found | peak RSS MiB |")
    print("|---|---:|---|---|---:|")
    for i, (name, make, finds) in enumerate(CASES):
        prefix, size = make_prefix(i, make)
        for tool in tools:
            rss, found = run(tool, prefix)
            ok = rss < BOUND_KIB and found == finds
            failed |= not ok
            shown = os.path.relpath(tool, ROOT) if tool.startswith(ROOT + os.sep) else tool
            print("| %s | %.1f | %s | %s | %.1f%s |" % (
                name, size / 1e6, shown, "yes" if found else "no",
                rss / 1024.0, "" if ok else " **not met**"), flush=True)
    print("\nBound: peak RSS below %d MiB on every hive." % (BOUND_KIB // 1024))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
