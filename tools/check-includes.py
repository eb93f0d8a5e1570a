#!/usr/bin/env python3
"""Checks that every include points down the layers and stays out of other modules' internals.

The layers are the qvr_layer(...) calls of CMakeLists.txt: a layer owns its FOLDERS and FILES (paths under
src/) and may include what it owns and what the layers it depends on own, directly or through others. An
include belongs to the longest owned path it starts with, so "engine/core/Log.hpp" is the core module's
and "engine/Engine.hpp" the aggregate's. A folder's detail/ headers are its internals: only files of that
folder include them. The front-ends include only the shared host (apps/common, by bare file name), the
engine and the platform; the host and the icon tool reach the game through the scene. Prints each
offending include as FILE:LINE and exits 1 when there is one.

`--root DIR` checks another tree laid out the same way (the tool's own test plants includes in a copy).
"""
import argparse
import pathlib
import re
import sys

LAYER = re.compile(r"^\s*qvr_layer\((\w+)(.*?)\)", re.S | re.M)
KEYWORDS = ("FOLDERS", "FILES", "DEPENDS")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE_SUFFIXES = (".hpp", ".cpp")


def parse_layer(body):
    """The keyword lists of one qvr_layer call: {"FOLDERS": [...], "FILES": [...], "DEPENDS": [...]}."""
    lists, current = {k: [] for k in KEYWORDS}, None
    for word in body.split():
        if word in KEYWORDS:
            current = word
        elif current:
            lists[current].append(word)
    return lists


def read_layers(root):
    text = (root / "CMakeLists.txt").read_text()
    owned, sees = {}, {}
    for name, body in LAYER.findall(text):
        lists = parse_layer(body)
        paths = lists["FOLDERS"] + [f for f in lists["FILES"] if f.endswith(".hpp")]
        allowed = set(paths)
        for dep in lists["DEPENDS"]:
            if dep in sees:  # lowest first, as CMake needs them; outside targets (Threads) are skipped
                allowed |= sees[dep]
        owned[name], sees[name] = paths, allowed
    if not owned:
        sys.exit("check-includes: found no qvr_layer(...) in CMakeLists.txt")
    return owned, sees


def owner(path, paths):
    """The longest of `paths` that `path` is or lies under, else None."""
    best = None
    for p in paths:
        if (path == p or path.startswith(p + "/")) and (best is None or len(p) > len(best)):
            best = p
    return best


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", default=pathlib.Path(__file__).resolve().parent.parent, type=pathlib.Path)
    root = parser.parse_args().root.resolve()

    owned, sees = read_layers(root)
    every_path = [p for paths in owned.values() for p in paths]
    layer_of = {p: name for name, paths in owned.items() for p in paths}
    engine_and_platform = {p for p in every_path if p == "platform" or p.startswith("engine")}
    # Source folder -> (who its files are, the owned paths they may include).
    rules = {"src/" + p: (layer_of[p], sees[layer_of[p]]) for p in every_path if not p.endswith(".hpp")}
    for p in every_path:
        if p.endswith(".hpp"):  # a layer of single files (the aggregate Engine): their folder is theirs
            rules.setdefault("src/" + p.rsplit("/", 1)[0], (layer_of[p], sees[layer_of[p]]))
    rules["apps/common"] = ("the host", engine_and_platform | {"scene"})
    rules["apps/icons"] = ("the icon tool", engine_and_platform | {"scene"})
    for front_end in ("desktop", "web", "sim"):
        rules["apps/" + front_end] = ("a front-end", engine_and_platform)

    bad = 0
    files = sorted(p for prefix in ("src", "apps") for p in (root / prefix).rglob("*") if p.suffix in SOURCE_SUFFIXES)
    for path in files:
        rel = path.relative_to(root).as_posix()
        rule = owner(rel.rsplit("/", 1)[0], rules)
        if rule is None:
            continue
        (who, allowed), home = rules[rule], rel.rsplit("/", 1)[0]
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            target = m.group(1)
            parts = target.split("/")
            target_owner = owner(target, every_path)
            why = None
            if ".." in parts:
                why = "a relative path past its own folder"
            elif target_owner is not None and target_owner not in allowed:
                why = "src/%s (%s), which %s does not see" % (target_owner, layer_of[target_owner], who)
            elif "detail" in parts:
                internals = "/".join(parts[: parts.index("detail")])
                if not (home == "src/" + internals or home.startswith("src/" + internals + "/")):
                    why = "the internals of src/%s, which only that folder includes" % internals
            if why:
                print("%s:%d: includes \"%s\": %s" % (rel, number, target, why))
                bad += 1
    if bad:
        print("check-includes: %d wrong-way include%s" % (bad, "" if bad == 1 else "s"))
        return 1
    print("check-includes: every include points down the layers (%d layers)" % len(owned))
    return 0


if __name__ == "__main__":
    sys.exit(main())
