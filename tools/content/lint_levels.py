#!/usr/bin/env python3
"""Checks the scene files under a folder (Content/Levels/ by default) and names every fault:

    tools/content/lint_levels.py [FOLDER]

A node the engine makes itself (a cube, a mesh, an empty, ...) must carry its "Scale": the
engine reads it whether it is written or not, and a missing one draws the node at scale 0.
Every mesh a node names must exist (paths are taken from the working folder, the game's
own). A file that is no scene at all is named too. Exits 1 when anything is wrong."""
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

# The attributes that name a mesh file.
MESH_ATTRIBUTES = ("Mesh", "MeshFileName", "ColMeshFileName")

# The node types of the engine's own factory, which read their transform unconditionally. The
# game's own objects keep what a file leaves out at its default.
ENGINE_TYPES = {
    "animatedMesh", "billBoard", "camera", "cube", "dummyTransformation", "empty", "light", "mesh", "octTree",
    "particleSystem", "shadowVolume", "skyBox", "skyDome", "sphere", "terrain", "text", "volumeLight", "water",
}


def node_faults(element, where):
    faults = []
    for item in element.iter("node"):
        kind = item.get("type", "")
        attributes = item.find("attributes")
        names = {entry.get("name"): entry.get("value") for entry in (attributes if attributes is not None else [])}
        for key in MESH_ATTRIBUTES:
            mesh = names.get(key) or ""
            if mesh and not Path(mesh).is_file():
                faults.append(f'{where}: {kind} node "{names.get("Name", "")}" names the missing mesh "{mesh}"')
        if kind in ENGINE_TYPES and "Scale" not in names:
            faults.append(f'{where}: {kind} node "{names.get("Name", "")}" has no "Scale"')
    return faults


def file_faults(path, shown=None):
    shown = shown or str(path)
    try:
        root = ET.parse(path).getroot()
    except (ET.ParseError, OSError) as error:
        return [f"{shown}: not a readable scene file ({error})"]
    if root.tag != "irr_scene":
        return [f"{shown}: not a scene file (its root is <{root.tag}>)"]
    return node_faults(root, shown)


def folder_faults(folder):
    folder = Path(folder)
    faults = []
    for path in sorted(folder.rglob("*.irr")):
        faults += file_faults(path, str(path))
    return faults


def main(argv):
    folder = Path(argv[1] if len(argv) > 1 else "Content/Levels")
    if not folder.is_dir():
        print(f"{folder}: no such folder")
        return 1
    faults = folder_faults(folder)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
