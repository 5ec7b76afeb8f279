#!/usr/bin/env python3
"""Checks the scene files under a folder (Content/Levels/ by default) and names every fault:

    tools/content/lint_levels.py [FOLDER]

A node the engine makes itself (a cube, a mesh, an empty, ...) must carry its "Scale": the
engine reads it whether it is written or not, and a missing one draws the node at scale 0.
Every file a node names must exist (paths are taken from the working folder, the game's
own): its meshes, every "path" and "texture" attribute, and every string that starts with
"Content/". Each of those paths must also pass the game's content-path rule (relative, no
"..", no drive letter or ":", inside "Content/", with "\\" counted as "/"), and is looked up as
written (the game opens it so); an empty one names nothing and passes. A file that is no
scene at all is named too. Scenes a test process writes while it runs ("<stem>_p<pid>.irr")
are left alone. Exits 1 when anything is wrong."""
import re
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

# The attributes that name a mesh file.
MESH_ATTRIBUTES = ("Mesh", "MeshFileName", "ColMeshFileName")

# Attribute kinds whose value is always a file path.
PATH_KINDS = ("path", "texture")
CONTENT_FOLDER = "Content/"

# The node types of the engine's own factory, which read their transform unconditionally. The
# game's own objects keep what a file leaves out at its default.
ENGINE_TYPES = {
    "animatedMesh", "billBoard", "camera", "cube", "dummyTransformation", "empty", "light", "mesh", "octTree",
    "particleSystem", "shadowVolume", "skyBox", "skyDome", "sphere", "terrain", "text", "volumeLight", "water",
}


def path_refusal(path):
    """Why the game refuses a content path taken from a file, or None when it takes it. The
    same rule as the engine's isAllowedContentPath: "\\" counts as "/"."""
    if not path:
        return None
    text = path.replace("\\", "/")
    if text.startswith("/"):
        return "absolute path"
    if len(text) >= 2 and text[0].isascii() and text[0].isalpha() and text[1] == ":":
        return "drive letter"
    if ":" in text:
        return "':' in path"
    if ".." in text.split("/"):
        return "'..' in path"
    # As written: on Linux "content/" is another folder.
    if not (len(text) > len(CONTENT_FOLDER) and text.startswith(CONTENT_FOLDER)):
        return "outside Content/"
    return None


def names_a_file(entry):
    """True for an attribute whose value is a path the game opens."""
    value = entry.get("value") or ""
    if entry.tag in PATH_KINDS or entry.get("name") in MESH_ATTRIBUTES:
        return True
    # Any casing counts as naming a file, so that a miscased folder is reported.
    return entry.tag == "string" and value.replace("\\", "/")[:len(CONTENT_FOLDER)].lower() == CONTENT_FOLDER.lower()


def node_faults(element, where):
    faults = []
    for item in element.iter("node"):
        kind = item.get("type", "")
        attributes = item.find("attributes")
        entries = list(attributes) if attributes is not None else []
        names = {entry.get("name"): entry.get("value") for entry in entries}
        label = f'{where}: {kind} node "{names.get("Name", "")}"'
        # The node's own attributes, then those of its materials and animators (a material's
        # textures); its child nodes come in their own turn.
        for block in list(item.findall("materials")) + list(item.findall("animators")):
            for inner in block.findall("attributes"):
                entries += list(inner)
        for entry in entries:
            key, value = entry.get("name", ""), entry.get("value") or ""
            if not value or not names_a_file(entry):
                continue
            refusal = path_refusal(value)
            if refusal:
                faults.append(f'{label}: "{key}" names "{value}", which the game refuses ({refusal})')
            elif not Path(value).is_file():
                what = "mesh" if key in MESH_ATTRIBUTES else "file"
                faults.append(f'{label} names the missing {what} "{value}" in "{key}"')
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


# The scenes the game's tests write beside the content while they run, named after their
# process ("<stem>_p<pid>.irr", ignored by git): theirs, and perhaps half-written when read.
TEST_PROCESS_FILE = re.compile(r".*_p[0-9]+\.irr$")


def folder_faults(folder):
    folder = Path(folder)
    faults = []
    for path in sorted(folder.rglob("*.irr")):
        if TEST_PROCESS_FILE.fullmatch(path.name):
            continue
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
