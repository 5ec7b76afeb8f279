#!/usr/bin/env python3
"""Writes fuzz/seeds/objects_level/bindings.irr: a level of data bindings for the objects_level
fuzz target.

A counting variable feeds a text and a number variable through every kind of conversion step
(timer and clock texts, a one-point input range, a clamp with a broken bound, truncation, a
refused and an accepted number format); an Object Attribute variable stands for a post whose
position drives a follower; a vector meets a bool destination, an unknown step and an empty
destination. Run from the repository root:

    python3 tools/content/make_binding_seed.py
"""
import os

OUT = os.path.join("fuzz", "seeds", "objects_level", "bindings.irr")


def variable(name, node_id, kind, value_type, extra=""):
    return f"""\t<node type="VariableObject">
\t\t<attributes>
\t\t\t<string name="Name" value="{name}" />
\t\t\t<int name="Id" value="{node_id}" />
\t\t\t<enum name="VariableObjectType" value="{kind}" />
\t\t\t<enum name="VariableType" value="{value_type}" />
{extra}\t\t</attributes>
\t</node>
"""


def plain(name, node_id, position=None):
    pos = f'\t\t\t<vector3d name="Position" value="{position}" />\n' if position else ""
    return f"""\t<node type="SceneObject">
\t\t<attributes>
\t\t\t<string name="Name" value="{name}" />
\t\t\t<int name="Id" value="{node_id}" />
{pos}\t\t</attributes>
\t</node>
"""


def chain(*steps):
    out = ""
    for i, (kind, settings) in enumerate(list(steps) + [("None", [])]):
        out += f'\t\t\t<enum name="TransformType{i}" value="{kind}" />\n'
        for attr_kind, name, value in settings:
            out += f'\t\t\t<{attr_kind} name="{name}{i}" value="{value}" />\n'
    return out


def binding(node_id, source, source_name, destination, destination_name, steps):
    return f"""\t<node type="DataBindingObject">
\t\t<attributes>
\t\t\t<string name="Name" value="Binding{node_id}" />
\t\t\t<int name="Id" value="{node_id}" />
\t\t\t<ids name="SourceID" value="{source}" />
\t\t\t<string name="SourceName" value="{source_name}" />
\t\t\t<ids name="DestinationID" value="{destination}" />
\t\t\t<string name="DestinationName" value="{destination_name}" />
{steps}\t\t</attributes>
\t</node>
"""


def main():
    nodes = [
        variable("Clock", 30, "Timer", "Float", '\t\t\t<float name="VariableValue" value="64.5" />\n'),
        variable("Shown", 31, "Default", "String"),
        variable("Fraction", 32, "Default", "Float"),
        variable("Pointer", 33, "Object Attribute", "Float", '\t\t\t<ids name="ObjectID" value="40" />\n'),
        plain("Post", 40, "1.0, 2.0, 3.0"),
        plain("Follower", 41),
        binding(50, 30, "VariableValue", 31, "VariableValue", chain(("Float to Timer", []))),
        binding(51, 30, "VariableValue", 32, "VariableValue",
                chain(("Float Range to Range", [("vector2d", "RangeStart", "5.0, 5.0"),
                                                ("vector2d", "RangeEnd", "0.0, 1.0")]),
                      ("Float Clamped", [("vector2d", "Range", "nan, 1.0")]),
                      ("Float to Int", [("bool", "RoundNumber", "false")]))),
        binding(52, 30, "VariableValue", 31, "VariableValue",
                chain(("printf()", [("string", "FormattedText", "%s %n %d %*d")]))),
        binding(53, 30, "VariableValue", 31, "VariableValue",
                chain(("printf()", [("string", "FormattedText", "%+08.2f%% left")]), ("Float to Clock", []))),
        binding(54, 33, "Position", 41, "Position",
                chain(("Vector To Single Element", [("enum", "SubElement", "Y")]))),
        binding(55, 40, "Position", 41, "Visible", chain()),
        binding(56, 40, "Position", 41, "Rotation", chain(("Unknown Step", []))),
        binding(57, "Shown", "VariableValue", 0, "", chain()),
    ]
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w", newline="\n") as f:
        f.write('<?xml version="1.0"?>\n<irr_scene>\n' + "".join(nodes) + "</irr_scene>\n")


if __name__ == "__main__":
    main()
