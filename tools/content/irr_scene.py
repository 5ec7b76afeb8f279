"""Writes Irrlicht scene files (.irr) in the layout the level files keep: one tab per depth,
each node's attributes, then its materials, its animators and its child nodes.

A node is node(type, attributes, materials=[...], animators=[...], children=[...]); attributes
are (kind, name, value) triples, and each material or animator is such a list of its own."""
import re
from pathlib import Path
from xml.sax.saxutils import escape


def vec(*values):
    return ", ".join(f"{value:.6f}" for value in values)


def node(type_, attributes, materials=(), animators=(), children=()):
    return {"type": type_, "attributes": list(attributes), "materials": list(materials),
            "animators": list(animators), "children": list(children)}


def look(name, ident, position, size, colour):
    """An unlit engine cube of size 1 scaled to a box, to show what only collides."""
    return node("cube", [
        ("string", "Name", name), ("int", "Id", ident), ("vector3d", "Position", vec(*position)),
        ("vector3d", "Rotation", vec(0, 0, 0)), ("vector3d", "Scale", vec(*size)), ("bool", "Visible", "true"),
        ("float", "Size", "1.000000")],
        materials=[[("enum", "Type", "solid"), ("color", "Diffuse", colour), ("color", "Ambient", colour),
                    ("color", "Emissive", colour), ("bool", "Lighting", "false")]])


def _text(value):
    return escape(str(value), {'"': "&quot;"})


def _attributes(depth, triples):
    tab = "\t" * depth
    lines = [f"{tab}<attributes>"]
    lines += [f'{tab}\t<{kind} name="{name}" value="{_text(value)}" />' for kind, name, value in triples]
    lines.append(f"{tab}</attributes>")
    return lines


def _node(depth, item):
    tab = "\t" * depth
    lines = [f'{tab}<node type="{item["type"]}">'] + _attributes(depth + 1, item["attributes"])
    for section in ("materials", "animators"):
        for entry in item[section]:
            lines.append(f"{tab}\t<{section}>")
            lines += _attributes(depth + 2, entry)
            lines.append(f"{tab}\t</{section}>")
    for child in item["children"]:
        lines += _node(depth + 1, child)
    lines.append(f"{tab}</node>")
    return lines


def scene_text(nodes, root_name="root"):
    lines = ['<?xml version="1.0"?>', "<irr_scene>"] + _attributes(1, [("string", "Name", root_name)])
    for item in nodes:
        lines += _node(1, item)
    return "\n".join(lines + ["</irr_scene>", ""])


def write_scene(path, nodes, root_name="root"):
    path = Path(path)
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(scene_text(nodes, root_name), encoding="utf-8")


def add_level_row(root, level, row):
    """Lists the level in Content/Config/Levels.xml with the row given, once: a row already there
    is replaced where it stands, a new one goes last."""
    path = Path(root) / "Content/Config/Levels.xml"
    return add_lines(path, "</Levels>", {level: row}, lambda line: (re.search(r'path="([^"]+)"', line) or [None, None])[1])


def add_lines(path, closing, wanted, key):
    """Puts the wanted lines ({key: line}) into the file: a line whose key(line) is among wanted
    is replaced where it stands (a second one of the same key goes), the others go before the
    closing tag in their given order. Every other line stays where it is, so running a maker
    again on an unchanged file writes the same bytes."""
    path = Path(path)
    lines = path.read_text(encoding="utf-8").splitlines()
    placed = set()
    kept = []
    for line in lines:
        name = key(line)
        if name is None or name not in wanted:
            kept.append(line)
        elif name not in placed:
            kept.append(wanted[name])
            placed.add(name)
    end = max((i for i, line in enumerate(kept) if closing in line), default=len(kept))
    kept[end:end] = [line for name, line in wanted.items() if name not in placed]
    if not any(closing in line for line in kept):
        kept.append(closing)
    path.write_text("\n".join(kept + [""]), encoding="utf-8")
    return path


def definition_row_name(line):
    """The name of a definition file's attribute row, None for any other line."""
    found = re.search(r'<Attribute type="[^"]*" name="([^"]+)"', line)
    return found.group(1) if found else None


def rows_others_added(path, names):
    """The attribute rows of an existing definition file whose names are not among names, in
    their order: what other makers added to a file this one writes whole (none when the file
    is not there yet)."""
    path = Path(path)
    if not path.is_file():
        return []
    return [line for line in path.read_text(encoding="utf-8").splitlines()
            if definition_row_name(line) is not None and definition_row_name(line) not in names]


def string_literal_id(line):
    """The id of a StringLiterals.xml row, None for any other line."""
    found = re.search(r'<StringLiteral id="(\d+)"', line)
    return int(found.group(1)) if found else None


def write_string_literals(root, strings):
    """Puts {language: {id: text}} into each language's StringLiterals.xml (a row of the same id is
    replaced); answers the files written."""
    from xml.sax.saxutils import quoteattr
    made = []
    for language, texts in strings.items():
        rows = {ident: '  <StringLiteral id="%d" text=%s/>' % (ident, quoteattr(text)) for ident, text in texts.items()}
        made.append(add_lines(Path(root) / "Content/Language" / language / "StringLiterals.xml", "</StringLiterals>",
                              rows, string_literal_id))
    return made


def head(name, ident, position=(0, 0, 0), rotation=(0, 0, 0), scale=(1, 1, 1), visible=True):
    """The attributes every scene object starts with."""
    return [("string", "Name", name), ("int", "Id", str(ident)), ("vector3d", "Position", vec(*position)),
            ("vector3d", "Rotation", vec(*rotation)), ("vector3d", "Scale", vec(*scale)),
            ("bool", "Visible", "true" if visible else "false")]


def ground(name, ident, position, size, colour, material="Grass", tags=""):
    """A static box of ground with its look."""
    attributes = head(name, ident, position) + [
        ("enum", "BoundType", "Box"), ("vector3d", "BoxExtents", vec(*size)), ("enum", "PhysicsState", "Static"),
        ("float", "Friction", "0.800000"), ("enum", "SoundMaterial01", material)]
    if tags:
        attributes.append(("string", "Tags", tags))
    return node("PhysicsObject", attributes, children=[look(name + "Look", ident + 500, (0, 0, 0), size, colour)])


def class_object(name, ident, position, path, rotation=(0, 0, 0)):
    """A class instance placed in the level."""
    return node("ClassObject", head(name, ident, position, rotation) + [("path", "SubLevelFileName", path)])
