#!/usr/bin/env python3
"""tools/check-includes.py on a small tree with planted includes: each wrong one named, the right ones not."""
import pathlib
import shutil
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
TOOL = ROOT / "tools" / "check-includes.py"

# (file, include, expected complaint or None)
CASES = [
    ("src/engine/core/Planted.cpp", "engine/render/DrawList.hpp", "which qvr_engine_core does not see"),
    ("src/engine/core/Planted.cpp", "engine/text/Text.hpp", None),
    ("src/engine/render/Planted.cpp", "engine/render/detail/TextureAtlas.hpp", None),
    ("src/services/Planted.cpp", "engine/render/detail/TextureAtlas.hpp", "the internals of src/engine/render"),
    ("src/services/Planted.cpp", "engine/Engine.hpp", None),
    ("src/platform/Planted.cpp", "engine/scene/Scene.hpp", "which qvr_platform does not see"),
    ("src/engine/Planted.cpp", "scene/GameScene.hpp", "which qvr_engine does not see"),
    ("src/audio/Planted.cpp", "session/GameManager.hpp", "which qvr_audio does not see"),
    ("src/scene/Planted.cpp", "session/GameManager.hpp", None),
    ("apps/sim/Planted.cpp", "session/GameManager.hpp", "which a front-end does not see"),
    ("apps/sim/Planted.cpp", "engine/render/DrawList.hpp", None),
    ("apps/common/Planted.cpp", "scene/GameScene.hpp", None),
    ("src/generation/Planted.cpp", "../session/GameManager.hpp", "a relative path past its own folder"),
]


def main():
    with tempfile.TemporaryDirectory() as tmp:
        tree = pathlib.Path(tmp)
        shutil.copy(ROOT / "CMakeLists.txt", tree / "CMakeLists.txt")
        lines = {}  # file -> its include lines, in order
        for path, include, _ in CASES:
            lines.setdefault(path, []).append('#include "%s"' % include)
        for path, includes in lines.items():
            (tree / path).parent.mkdir(parents=True, exist_ok=True)
            (tree / path).write_text("\n".join(includes) + "\n")
        run = subprocess.run([sys.executable, str(TOOL), "--root", str(tree)], capture_output=True, text=True)
        out = run.stdout.splitlines()

    failures = []
    expected_bad = 0
    for path, include, complaint in CASES:
        number = lines[path].index('#include "%s"' % include) + 1
        said = [line for line in out if line.startswith("%s:%d:" % (path, number))]
        if complaint is None and said:
            failures.append("flagged a right include: " + said[0])
        elif complaint is not None:
            expected_bad += 1
            if not any(complaint in line for line in said):
                failures.append("%s:%d (%s) not flagged with '%s'; said: %s" % (path, number, include, complaint, said))
    if run.returncode != 1:
        failures.append("exit code %d, not 1" % run.returncode)
    if ("check-includes: %d wrong-way includes" % expected_bad) not in out:
        failures.append("the count line is missing or wrong: %s" % out[-1:])
    for f in failures:
        print("FAIL:", f)
    print("\n".join(out))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
