#!/usr/bin/env python3
"""Writes the demo island again: runs the makers of its levels and of the shared files they
add to, in their order, against one repository folder:

    tools/content/make_island.py [REPO_ROOT]

Each maker is the one under REPO_ROOT/tools/content/, given REPO_ROOT, so a copy of the
repository is written by its own scripts and the checkout it came from is left alone. Every
maker replaces its own rows in the shared lists where they stand, so running this on an
unchanged tree changes no file. Exits 1, naming the maker, when one fails."""
import os
import subprocess
import sys
from pathlib import Path

# The island's makers in the order they must run: the level list and the numbered texts first,
# then the levels, then the save-slot cards of every listed level.
ISLAND_SCRIPTS = [
    "make_progress_content.py",   # Levels.xml, the objective texts, the creature list
    "make_sky_content.py",        # the sky dome and its cloud, star and moon layers
    "make_island_scenery.py",     # the pines, the mud and the levels' title cards
    "make_controls_course.py",    # Church_DemoControls.irr, listed first
    "make_journal2_content.py",   # Forest_Inner.irr and the journal's lists
    "make_camp_level.py",         # Camp.irr, Wembick's talk and quest, the checkpoint
    "make_frontend_content.py",   # the menus' art and a card for each listed level
]


def run_island(root, scripts=ISLAND_SCRIPTS, out=sys.stdout):
    """Runs the makers under root in order; answers the name of the first that failed, or None."""
    root = Path(root).resolve()
    environment = dict(os.environ, PYTHONDONTWRITEBYTECODE="1")
    for name in scripts:
        script = root / "tools" / "content" / name
        print(f"{name}", file=out, flush=True)
        if not script.is_file():
            print(f"{script}: no such maker", file=out)
            return name
        done = subprocess.run([sys.executable, str(script), str(root)], cwd=root, env=environment,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if done.returncode != 0:
            print(f"{name} failed ({done.returncode}):\n{done.stderr}", file=out)
            return name
    return None


def main(argv):
    root = Path(argv[1]) if len(argv) > 1 else Path(__file__).resolve().parents[2]
    if not (root / "Content").is_dir():
        print(f"{root}: no Content folder; give the repository's root")
        return 1
    return 1 if run_island(root) else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
