#!/usr/bin/env python3
"""Checks that every include points down the layers.

The layers are the qvr_layer(...) calls of CMakeLists.txt: a layer's files may include its own folders and
the folders of the layers it depends on, directly or through others. The front-ends include only the
shared host (apps/common, by bare file name) and the engine layer; the host and the icon tool reach the
game through the scene. Prints each wrong-way include as FILE:LINE and exits 1 when there is one.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
LAYER = re.compile(r"qvr_layer\((\w+)\s+FOLDERS\s+([\w\s/]+?)\s*(?:SOURCE_DIRS[\w\s/]*?)?(?:EXCLUDE\s+\S+\s*)?DEPENDS\s+([\w:\s]+?)\)", re.S)
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def read_layers():
    text = (ROOT / "CMakeLists.txt").read_text()
    folders, depends = {}, {}
    for name, own, deps in LAYER.findall(text):
        folders[name] = own.split()
        depends[name] = [d for d in deps.split() if d in folders]
    if not folders:
        sys.exit("check-includes: found no qvr_layer(...) in CMakeLists.txt")
    seen = {}
    for name in folders:  # lowest first, as CMake needs them
        allowed = set(folders[name])
        for d in depends[name]:
            allowed |= seen[d]
        seen[name] = allowed
    return folders, seen


def main():
    folders, sees = read_layers()
    layer_of = {f: name for name, own in folders.items() for f in own}
    src_folders = set(layer_of)
    rules = {}  # path prefix -> (folders it may include, may it include apps/common by bare name)
    for folder, name in layer_of.items():
        rules["src/" + folder + "/"] = (sees[name], False)
    rules["apps/common/"] = ({"platform", "scene"}, True)
    rules["apps/icons/"] = ({"platform", "scene"}, True)
    for front_end in ("desktop", "web", "sim"):
        rules["apps/" + front_end + "/"] = ({"platform"}, True)

    bad = 0
    for prefix, (allowed, _) in sorted(rules.items()):
        for path in sorted((ROOT / prefix).rglob("*")):
            if path.suffix not in (".hpp", ".cpp"):
                continue
            rel = path.relative_to(ROOT).as_posix()
            for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = m.group(1)
                first = target.split("/")[0]
                why = None
                if ".." in target.split("/"):
                    why = "a relative path past its own folder"
                elif first in src_folders and first not in allowed:
                    why = "src/%s, which this file's layer does not see (it sees %s)" % (
                        first, ", ".join(sorted(allowed)))
                if why:
                    print("%s:%d: includes \"%s\": %s" % (rel, number, target, why))
                    bad += 1
    if bad:
        print("check-includes: %d wrong-way include%s" % (bad, "" if bad == 1 else "s"))
        return 1
    print("check-includes: every include points down the layers (%d layers)" % len(folders))
    return 0


if __name__ == "__main__":
    sys.exit(main())
