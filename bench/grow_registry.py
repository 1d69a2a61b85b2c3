"""Grows a system.reg that Wine wrote into a large one of the same make: more
COM classes, interfaces and type libraries cloned from the file's own keys
under new GUIDs, uninstall entries of many programs in both registry views,
services, and the game's uninstall entry among them. Keys are written back
in the order Wine writes them (a depth-first walk, names compared without
regard to case). Deterministic for a given seed."""

import random
import re

GAME_KEY = "Software\\\\Wow6432Node\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Morvanthel_is1"
GAME_FOLDER = "C:\\\\Games\\\\Morvanthel\\\\"

KEY_LINE = re.compile(r"^\[(.*)\] (\d+)$")
GUID = re.compile(r"\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\}")

PUBLISHERS = ["Northwind Games", "Blue Fjord Software", "Kestrel Interactive",
              "Ostmark Studios", "Redwater Labs", "Halcyon Tools", "Grauwald Media",
              "Tinker & Sons", "Lumen Audio", "Copperleaf"]
PRODUCTS = ["Editor", "Player", "Runtime", "Toolkit", "Launcher", "Studio", "Viewer",
            "Redistributable", "Codec Pack", "Chronicles", "Tactics", "Legends",
            "Simulator", "Sync", "Helper", "Driver", "Updater", "SDK"]


def _sort_key(block):
    return [c.lower() for c in block[0].split("\\\\")]


def _parse(text):
    """Header lines and the key blocks, each (path, lines)."""
    lines = text.split("\n")
    header, blocks, i = [], [], 0
    while i < len(lines) and not lines[i].startswith("["):
        header.append(lines[i])
        i += 1
    current = None
    for line in lines[i:]:
        m = KEY_LINE.match(line)
        if m:
            current = (m.group(1), [line])
            blocks.append(current)
        elif current is not None and line != "":
            current[1].append(line)
    return header, blocks


def _guid(rng, upper):
    g = "{%08x-%04x-%04x-%04x-%012x}" % (rng.getrandbits(32), rng.getrandbits(16),
                                         rng.getrandbits(16), rng.getrandbits(16),
                                         rng.getrandbits(48))
    return g.upper() if upper else g


def _time(rng):
    return "#time=1dd92%011x" % rng.getrandbits(44)


def _key(path, stamp, rng, values):
    return (path, ["[%s] %d" % (path, stamp), _time(rng)] + values)


def _hex_lines(name, data):
    """A REG_BINARY value as Wine wraps it: 80 columns, two-space indent."""
    first = '"%s"=hex:' % name
    out, line = [], first
    for i, b in enumerate(data):
        piece = "%02x" % b + ("," if i < len(data) - 1 else "")
        if len(line) + len(piece) > 79:
            out.append(line + "\\")
            line = "  "
        line += piece
    out.append(line)
    return out


def _uninstall(rng, root, name, stamp, display):
    publisher = rng.choice(PUBLISHERS)
    folder = "C:\\\\Program Files (x86)\\\\%s\\\\%s" % (publisher, display)
    values = [
        '"DisplayIcon"="%s\\\\%s.exe"' % (folder, display.split()[0].lower()),
        '"DisplayName"="%s"' % display,
        '"DisplayVersion"="%d.%d.%d"' % (rng.randint(1, 12), rng.randint(0, 9), rng.randint(0, 999)),
        '"EstimatedSize"=dword:%08x' % rng.randint(1000, 9000000),
        '"InstallDate"="2026%02d%02d"' % (rng.randint(1, 12), rng.randint(1, 28)),
        '"InstallLocation"="%s\\\\"' % folder,
        '"NoModify"=dword:00000001',
        '"NoRepair"=dword:00000001',
        '"Publisher"="%s"' % publisher,
        '"UninstallString"="\\"%s\\\\unins000.exe\\""' % folder,
        '"URLInfoAbout"="https://example.org/%s"' % display.replace(" ", "-").lower(),
    ]
    return _key("%s\\\\%s" % (root, name), stamp, rng, values)


def _service(rng, index, stamp):
    name = "Svc%s%04d" % (rng.choice(["Audio", "Net", "Sync", "Update", "Input", "Disk"]), index)
    path = "System\\\\CurrentControlSet\\\\Services\\\\" + name
    values = [
        '"Description"="Background service %d"' % index,
        '"DisplayName"="%s"' % name,
        '"ErrorControl"=dword:00000001',
        '"ImagePath"="C:\\\\windows\\\\system32\\\\%s.exe"' % name.lower(),
        '"ObjectName"="LocalSystem"',
        '"Start"=dword:%08x' % rng.randint(2, 4),
        '"Type"=dword:00000010',
    ]
    blocks = [_key(path, stamp, rng, values)]
    blocks.append(_key(path + "\\\\Parameters", stamp, rng,
                       _hex_lines("Config", bytes(rng.getrandbits(8) for _ in range(rng.randint(8, 90))))))
    return blocks


def grow(source, target, size, seed):
    """Writes `target`: `source` grown to about `size` bytes. Returns the
    byte offset of the game's key line in it."""
    with open(source, encoding="utf-8") as f:
        header, blocks = _parse(f.read())
    rng = random.Random(seed)
    stamp = int(KEY_LINE.match(blocks[0][1][0]).group(2))

    # Subtrees rooted at a GUID key, to clone under fresh GUIDs.
    trees = {}
    for path, lines in blocks:
        m = GUID.search(path)
        if m:
            root = path[:m.end()]
            trees.setdefault(root, []).append((path, lines))
    roots = sorted(trees)

    added = []
    grown = sum(len("\n".join(b[1])) + 2 for b in blocks)
    apps = 0
    services = 0
    while grown < size:
        pick = rng.random()
        if pick < 0.8:
            root = rng.choice(roots)
            old = GUID.search(root).group(0)
            new = _guid(rng, old.isupper())
            for path, lines in trees[root]:
                block = (path.replace(old, new, 1), [l.replace(old, new) for l in lines])
                added.append(block)
                grown += len("\n".join(block[1])) + 2
        elif pick < 0.95:
            apps += 1
            display = "%s %s %d" % (rng.choice(PUBLISHERS).split()[0], rng.choice(PRODUCTS), apps)
            view = rng.choice(["Software\\\\Microsoft", "Software\\\\Wow6432Node\\\\Microsoft"])
            root = view + "\\\\Windows\\\\CurrentVersion\\\\Uninstall"
            name = rng.choice([display.replace(" ", "") + "_is1", _guid(rng, True), display])
            block = _uninstall(rng, root, name, stamp, display)
            added.append(block)
            grown += len("\n".join(block[1])) + 2
        else:
            services += 1
            for block in _service(rng, services, stamp):
                added.append(block)
                grown += len("\n".join(block[1])) + 2

    game = _key(GAME_KEY, stamp, rng, [
        '"DisplayName"="Morvanthel"',
        '"DisplayVersion"="1.11"',
        '"EstimatedSize"=dword:00a1b2c3',
        '"InstallLocation"="%s"' % GAME_FOLDER,
        '"Publisher"="VXN"',
        '"UninstallString"="\\"%sunins000.exe\\""' % GAME_FOLDER,
    ])
    everything = sorted(blocks + added + [game], key=_sort_key)
    out = "\n".join(header) + "\n"
    offset = None
    parts = [out]
    pos = len(out.encode("utf-8"))
    for block in everything:
        text = "\n".join(block[1]) + "\n\n"
        if block is game:
            offset = pos
        parts.append(text)
        pos += len(text.encode("utf-8"))
    with open(target, "w", encoding="utf-8", newline="\n") as f:
        f.write("".join(parts))
    return offset, pos


if __name__ == "__main__":
    import sys
    print(grow(sys.argv[1], sys.argv[2], int(sys.argv[3]), 1))
