#!/usr/bin/env python3
"""Writes fuzz/seeds/grass_data/: GrassData texts and levels with grass and sky for the
grass_data fuzz target.

stored.txt: 300 tufts over the target's 64 x 64 field (a stored build).
odd_records.txt: tufts that are no numbers, far outside, with negative and huge densities,
many in one cell, and five bytes past the last whole record.
few_bytes.txt: six bytes, no whole record (a placement from scratch).
not_base64.txt: a text outside the alphabet.
field.irr: the terrace terrain with stored grass, a second grass that asks for a build with an
atlas of 4 x 2 images and wind, and a layered sky box.
odd_level.irr: a patch size of 0, a negative spacing, an empty atlas, a refused grass map path,
an export request, grass without a terrain, and a sky box of an unknown mode.
Run from the repository root:

    python3 tools/content/make_grass_fuzz_seeds.py
"""
import base64
import math
import os
import random
import struct

OUT = os.path.join("fuzz", "seeds", "grass_data")


def records(tufts):
    return b"".join(struct.pack("<4f", *t) for t in tufts)


def attribute(kind, name, value, depth):
    return "\t" * depth + f'<{kind} name="{name}" value="{value}" />\n'


def node(kind, attributes, children="", depth=1):
    pad = "\t" * depth
    body = "".join(attribute(k, n, v, depth + 2) for k, n, v in attributes)
    return f"{pad}<node type=\"{kind}\">\n{pad}\t<attributes>\n{body}{pad}\t</attributes>\n{children}{pad}</node>\n"


def level(nodes):
    return '<?xml version="1.0"?>\n<irr_scene>\n' + "".join(nodes) + "</irr_scene>\n"


def terrain(name, node_id, children, saved_mesh=False):
    """A terrain naming its mesh file, or (saved_mesh) carrying its mesh node as a child."""
    mesh = node("mesh", [
        ("string", "Name", "MeshNode"),
        ("int", "Id", str(node_id + 1)),
        ("vector3d", "Position", "0.000000, 0.000000, 0.000000"),
        ("bool", "Visible", "true"),
        ("string", "Mesh", "Content/Meshes/Terrace.obj"),
    ], depth=2) if saved_mesh else ""
    mesh_file = [] if saved_mesh else [("string", "MeshFileName", "Content/Meshes/Terrace.obj")]
    return node("PhysicsObject", mesh_file + [
        ("string", "Name", name),
        ("int", "Id", str(node_id)),
        ("vector3d", "Position", "0.000000, 0.000000, 0.000000"),
        ("vector3d", "Scale", "1.000000, 1.000000, 1.000000"),
        ("bool", "Visible", "true"),
        ("enum", "MaterialOverride", "Terrain"),
        ("string", "SplatMapPath", "Content/Meshes/TerraceSplat.png"),
        ("enum", "BoundType", "None"),
    ], mesh + "".join(children))


def grass(name, node_id, attributes, depth=2):
    head = [("string", "Name", name), ("int", "Id", str(node_id)), ("bool", "Visible", "true")]
    return node("GrassObject", head + attributes, depth=depth)


def sky(name, node_id, attributes):
    head = [("string", "Name", name), ("int", "Id", str(node_id)), ("bool", "Visible", "true")]
    return node("SkyboxObject", head + attributes)


def main():
    os.makedirs(OUT, exist_ok=True)
    rng = random.Random(5)

    field = [(rng.uniform(0, 64), -0.1, rng.uniform(0, 64), rng.uniform(0.0, 2.0)) for _ in range(300)]
    with open(os.path.join(OUT, "stored.txt"), "w") as f:
        f.write(base64.b64encode(records(field)).decode())

    odd = [
        (math.nan, 0, 1, 1), (1, math.inf, 1, 1), (1, 0, -math.inf, 1), (1, 0, 1, math.nan),
        (1e30, 0, 1e30, 1), (-1e30, 0, -5, 1), (3, 0, 3, -1), (3, 0, 3, 1e9), (3, 0, 3, 0.05),
    ] + [(5, 0, 5, 1)] * 400
    with open(os.path.join(OUT, "odd_records.txt"), "w") as f:
        f.write(base64.b64encode(records(odd) + b"\x01\x02\x03\x04\x05").decode())

    with open(os.path.join(OUT, "few_bytes.txt"), "w") as f:
        f.write(base64.b64encode(b"\x00" * 6).decode())
    with open(os.path.join(OUT, "not_base64.txt"), "w") as f:
        f.write("%% grass, not base64 %%")

    terrace = [(rng.uniform(-6, 6), -0.1, rng.uniform(-6, 6), 1.0) for _ in range(120)]
    with open(os.path.join(OUT, "field.irr"), "w") as f:
        f.write(level([
            terrain("Terrace", 10, [
                grass("StoredGrass", 20, [
                    ("int", "PatchSize", "4"),
                    ("float", "DrawDistance", "1.500000"),
                    ("string", "GrassData", base64.b64encode(records(terrace)).decode()),
                    ("float", "Spacing", "1.200000"),
                ]),
                grass("BuiltGrass", 21, [
                    ("bool", "Build", "true"),
                    ("float", "MaxSlopeAngle", "30.000000"),
                    ("dimension2d", "ImageCount", "4, 2"),
                    ("int", "PatchSize", "5"),
                    ("float", "Spacing", "2.000000"),
                    ("float", "WindStrength", "1.500000"),
                    ("float", "WindRegularity", "0.300000"),
                ]),
            ]),
            sky("Sky", 30, [
                ("bool", "SingleDrawCall", "true"),
                ("enum", "OverrideMaterial", "Layered"),
                ("float", "CloudCover", "0.700000"),
            ]),
        ]))

    with open(os.path.join(OUT, "odd_level.irr"), "w") as f:
        f.write(level([
            terrain("Terrace", 10, [
                grass("OddGrass", 20, [
                    ("int", "PatchSize", "0"),
                    ("float", "Spacing", "-1.000000"),
                    ("dimension2d", "ImageCount", "0, 0"),
                    ("string", "GrassMapPath", "../../outside/Map.png"),
                    ("bool", "ExportGrassMap", "true"),
                    ("bool", "Build", "true"),
                ]),
                grass("TinyCells", 21, [
                    ("int", "PatchSize", "1"),
                    ("string", "GrassData", base64.b64encode(records(terrace[:20])).decode()),
                ]),
            ], saved_mesh=True),
            grass("Loose", 40, [("bool", "Build", "true"), ("string", "GrassData", "AAAA")], depth=1),
            sky("OddSky", 30, [("enum", "OverrideMaterial", "Unknown"), ("float", "AlphaOverride", "-3.000000")]),
        ]))


if __name__ == "__main__":
    main()
