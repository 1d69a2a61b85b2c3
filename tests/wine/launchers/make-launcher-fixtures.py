#!/usr/bin/env python3
"""Writes the launcher files in tests/wine/launchers/fixtures/ that launchers_test.cc
reads, each the way its launcher writes it:

- Lutris's games/*.yml and Bottles' placeholder.yml and data.yml: with
  PyYAML's safe_dump (Debian: python3-yaml), as both launchers save them.
  With its defaults (no allow_unicode, width 80, keys sorted) it writes
  non-ASCII as escapes in double quotes and folds long values.
- Heroic's GamesConfig/*.json and config.json: JSON.stringify(value, null,
  2) in today's Heroic, tabs in older ones; Python's json module with
  ensure_ascii=False gives the same bytes for these values. One file is on
  one line with \\u escapes and \\/, as other writers leave it.
- Steam's libraryfolders.vdf, today's and the old format: Steam's own
  layout, tabs and quoted tokens, written out here as Steam writes it.
- legendary's config.ini: with Python's configparser as legendary sets it
  up (LGDConf: comment_prefixes='/', allow_no_value=True, optionxform=str,
  so keys keep their case and its "; ..." notes are keys without a value)
  and writes it (config.write). A value holding a newline goes on
  continued lines, and % is written as %%.
- Faugus Launcher's games.json and config.json: json.dump(data, f,
  indent=4, ensure_ascii=False), as its save_json_file does; its old
  config.ini as its old ConfigManager.save_config wrote it: key=value
  lines, default-prefix and default-runner in double quotes.
- Minigalaxy's config.json: json.dumps(config, ensure_ascii=False), on one
  line, as its Config.__write does.
- Files cut short by a crash: a sound file of each format followed by the
  4 KiB of NULs that a crash before its data reached the disk leaves.

Run it from anywhere; it overwrites the files it writes. The expected
paths are in launchers_test.cc."""

import configparser
import json
import os

import yaml

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")
LONG = "Morvanthel The Long Winter of the Northern Reaches Definitive Edition"


def write(name, text):
    with open(os.path.join(HERE, name), "w", encoding="utf-8", newline="") as f:
        f.write(text)


def yaml_file(name, value, **options):
    write(name, yaml.safe_dump(value, default_flow_style=False, **options))


def crashed(name, source):
    """`source`'s bytes and then a block of NULs, as a crash leaves them."""
    with open(os.path.join(HERE, source), "rb") as f:
        data = f.read()
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data + b"\0" * 4096)


def main():
    os.makedirs(HERE, exist_ok=True)

    # Lutris: escapes in double quotes, and nested mappings before prefix.
    yaml_file("lutris-escapes.yml", {
        "game": {"exe": "/x/morv.exe", "launch_configs": {"args": "-dx11", "name": "dx11"},
                 "prefix": "/run/media/j\u00f3zef/Games/Morv\u00e4nthel \u0141\u00f3d\u017a"
                           " \U0001F600\tx\\y"},
        "name": "Morvanthel", "runner": "wine", "system": {"prefix": "/wrong"}})
    # Lutris: a long plain value folded onto a continuation line.
    yaml_file("lutris-folded-plain.yml", {
        "game": {"prefix": "/run/media/deck/SD Card 512/Lutris/" + LONG}, "name": LONG})
    # Lutris: single quotes (": " needs them), doubled, and folded.
    yaml_file("lutris-folded-single.yml", {
        "game": {"prefix": "/run/media/deck/SD Card 512/Lutris/Morvanthel: it's " + LONG}})
    # Lutris with an explicit document start.
    yaml_file("lutris-start.yml", {"game": {"prefix": "/games/start"}}, explicit_start=True)
    # Lutris: a game added by hand, an exe and no prefix, as Lutris saves it.
    yaml_file("lutris-exe.yml", {
        "game": {"args": "", "exe": "/home/deck/Games/morvanthel/drive_c/Games/Morv\u00e4nthel/"
                                    "Morvanthel.exe", "working_dir": ""},
        "system": {}, "wine": {"version": "lutris-GE-Proton8-26-x86_64"}})

    # Bottles: a placeholder pointing elsewhere, and Bottles' own settings.
    yaml_file("bottles-placeholder.yml", {"Path": "/mnt/Spiele/Bottles/Morv\u00e4nthel"})
    yaml_file("bottles-data.yml", {
        "custom_bottles_path": "/run/media/deck/SD Card 512/Bottles for " + LONG,
        "library": {}, "notifications": True, "template": {}})

    # Heroic: today's GamesConfig, the older tab layout, one line.
    game = {"Morvanthel": {"autoInstallDxvk": True, "enviromentOptions": [],
                           "winePrefix": "/home/deck/Games/Heroic/Prefixes/Morv\u00e4nthel",
                           "wineVersion": {"bin": "/usr/bin/wine", "name": "Wine"}},
            "version": "v0", "explicit": True}
    write("heroic-game.json", json.dumps(game, indent=2, ensure_ascii=False))
    write("heroic-game-tabs.json", json.dumps(game, indent="\t", ensure_ascii=False))
    write("heroic-game-line.json",
          '{"Morvanthel":{"wineVersion":{},"winePrefix":"\\/home\\/deck\\/Games\\/'
          'Morv\\u00e4nthel \\ud83d\\ude00"}}')
    write("heroic-config.json", json.dumps({
        "defaultSettings": {"checkForUpdatesOnStartup": True,
                            "defaultInstallPath": "/home/deck/Games/Heroic",
                            "winePrefix": "/home/deck/Games/Heroic/Prefixes/default"},
        "version": "v0"}, indent=2, ensure_ascii=False))
    # Today's Heroic: the folder for new games' prefixes under its new name
    # and its old one, and the shared global prefix.
    write("heroic-config-dirs.json", json.dumps({
        "defaultSettings": {"defaultInstallPath": "/home/deck/Games/Heroic",
                            "defaultWinePrefix": "/run/media/deck/SD/Prefixes",
                            "defaultWinePrefixDir": "/run/media/deck/SD/Prefixes",
                            "winePrefix": "/home/deck/Games/Heroic/Prefixes/shared",
                            "wineVersion": {"bin": "/usr/bin/wine", "name": "Wine"}},
        "version": "v0"}, indent=2, ensure_ascii=False))

    # Steam: today's library list and the old one.
    write("libraryfolders.vdf",
          '"libraryfolders"\n{\n\t"0"\n\t{\n\t\t"path"\t\t"/home/deck/.local/share/Steam"\n'
          '\t\t"label"\t\t""\n\t\t"contentid"\t\t"1234567890"\n\t\t"totalsize"\t\t"0"\n'
          '\t\t"apps"\n\t\t{\n\t\t\t"228980"\t\t"1234"\n\t\t}\n\t}\n'
          '\t"1"\n\t{\n\t\t"path"\t\t"/run/media/mmcblk0p1"\n\t\t"label"\t\t"SD \\"Card\\""\n'
          '\t\t"apps"\n\t\t{\n\t\t}\n\t}\n}\n')
    write("libraryfolders-old.vdf",
          '"LibraryFolders"\n{\n\t"TimeNextStatsReport"\t\t"1700000000"\n'
          '\t"ContentStatsID"\t\t"-123"\n\t"1"\t\t"/mnt/games/SteamLibrary"\n'
          '\t"2"\t\t"D:\\\\Steam"\n}\n')

    # legendary: set up and written as legendary does it.
    config = configparser.ConfigParser(comment_prefixes="/", allow_no_value=True)
    config.optionxform = str
    config.add_section("Legendary")
    config.set("Legendary", "; Disables the automatic update check")
    config.set("Legendary", "disable_update_check", "false")
    config.add_section("Morvanthel")
    config.set("Morvanthel", "wine_prefix", "/home/deck/Games/epic/Morv\u00e4nthel ;1 #2")
    config.set("Morvanthel", "wrapper", '"/home/deck/Proton 9/proton" run')
    config.add_section("Morvanthel.env")
    config.set("Morvanthel.env", "WINEPREFIX", "/home/deck/Games/epic/env 100%%")
    config.add_section("default.env")
    config.set("default.env", "STEAM_COMPAT_DATA_PATH",
               "/run/media/deck/SD Card 512/legendary/" + LONG + "/" + LONG + "/" + LONG)
    config.set("default.env", "DXVK_HUD", "fps")
    config.add_section("Other")
    config.set("Other", "wine_prefix", "/two\nlines")
    config.set("Other", "WinePrefix", "/case")
    with open(os.path.join(HERE, "legendary-config.ini"), "w", newline="") as cf:
        config.write(cf)

    # Faugus: today's files, and the old config.ini.
    games = [{"gameid": "morvanthel", "title": "Morvanthel", "path": "/g/m.exe",
              "prefix": "/home/deck/Faugus/morv\u00e4nthel", "runner": "Proton-GE Latest"},
             {"gameid": "other", "title": "Other", "path": "~/o.exe", "prefix": "~/Faugus/other"},
             {"gameid": "shortcut", "title": "No prefix", "path": "/g/s.exe", "prefix": ""}]
    write("faugus-games.json", json.dumps(games, indent=4, ensure_ascii=False))
    write("faugus-config.json", json.dumps({
        "auto-close-on-launch": "False", "default-prefix": "$HOME/Prefixes",
        "mangohud": "False", "playtime": 0}, indent=4, ensure_ascii=False))
    old_config = {"close-onlaunch": "False", "default-prefix": "/home/deck/Faugus Old",
                  "default-runner": "Proton-CachyOS Latest", "language": "en_US"}
    write("faugus-config.ini", "".join(
        f'{key}="{value}"\n' if key in ["default-prefix", "default-runner"] else
        f"{key}={value}\n" for key, value in old_config.items()))

    # Minigalaxy
    write("minigalaxy-config.json", json.dumps({
        "locale": "", "install_dir": "/home/deck/GOG Spiele", "keep_installers": False},
        ensure_ascii=False))

    # Crashed files of each format.
    crashed("libraryfolders-crashed.vdf", "libraryfolders.vdf")
    crashed("heroic-game-crashed.json", "heroic-game.json")
    crashed("lutris-crashed.yml", "lutris-start.yml")
    crashed("legendary-crashed.ini", "legendary-config.ini")


if __name__ == "__main__":
    main()
