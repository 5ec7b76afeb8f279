#!/usr/bin/env python3
"""The island's makers write exactly the files that are committed: the tracked Content/ and
tools/ are copied to a temporary folder, tools/content/make_island.py runs there, and every
file that then differs from the checkout's (or is new, or is gone) is named.

    tests/levelfiles/island_scripts_test.py [REPO_ROOT]

Exits 0 when nothing changed, 1 naming the files, 77 (skipped) outside a git checkout."""
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

FOLDERS = ["Content", "tools"]


def tracked_files(root):
    done = subprocess.run(["git", "-C", str(root), "ls-files", "-z", "--"] + FOLDERS, capture_output=True)
    if done.returncode != 0:
        return None
    return [name for name in done.stdout.decode("utf-8").split("\0") if name]


def changed_files(root, copy, tracked):
    """The files of the copy that differ from the checkout's, are new, or are gone, each with why."""
    faults = []
    known = set(tracked)
    for path in sorted(p for p in copy.rglob("*") if p.is_file() or p.is_symlink()):
        name = path.relative_to(copy).as_posix()
        if "__pycache__" in path.parts:
            continue
        if name not in known:
            faults.append(f"{name}: new")
        elif path.read_bytes() != (root / name).read_bytes():
            faults.append(f"{name}: differs")
    faults += [f"{name}: gone" for name in tracked if not (copy / name).exists()]
    return faults


def main(argv):
    root = Path(argv[1] if len(argv) > 1 else Path(__file__).resolve().parents[2]).resolve()
    tracked = tracked_files(root)
    if tracked is None:
        print(f"{root}: not a git checkout; the committed files are unknown (skipped)")
        return 77
    # A tracked file the checkout has deleted is left out of the copy and of the comparison.
    tracked = [name for name in tracked if (root / name).is_file()]
    with tempfile.TemporaryDirectory(prefix="island-") as folder:
        copy = Path(folder)
        for name in tracked:
            target = copy / name
            target.parent.mkdir(parents=True, exist_ok=True)
            shutil.copyfile(root / name, target)
        done = subprocess.run([sys.executable, str(copy / "tools/content/make_island.py"), str(copy)],
                              capture_output=True, text=True)
        print(done.stdout, end="")
        if done.returncode != 0:
            print(f"make_island.py failed ({done.returncode})\n{done.stderr}")
            return 1
        faults = changed_files(root, copy, tracked)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} file(s) differ from the committed ones: a maker moved rows, lost another's, or "
              "its output was not committed")
        return 1
    print("The island's makers wrote the committed files again.")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
