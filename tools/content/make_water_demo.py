#!/usr/bin/env python3
"""Writes Content/Levels/WaterDemo.irr, the pond: a ledge of rock with a pond on it that tags
what lands in it, a bobber dropped into the pond, a crate that falls off the ledge, shrinks
away and comes back, a ketchup crate, and a crate dropped from high up that thuds when it
lands; a camera looks over all of it.

    tools/content/make_water_demo.py [REPO_ROOT]

The ledge is a collision box, which draws nothing, so a block of its size shows it. The pond's
river surface (Content/Meshes/PondWater.obj with its rippled PondWater_D.dds, both written
here) is drawn by the water shader from the refraction and depth views, a reflection map and a
foam texture (Content/Models/FX/SceneReflect_Forest.dds, Content/FX/WaterFoam.dds); under it a
blue basin shows the water whether or not those textures are there. The pond's collision mesh
stays the crate, a unit cube, so what enters the water's box is tagged."""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from irr_scene import look, node, vec, write_scene  # noqa: E402
from write_dds import uncompressed  # noqa: E402

SURFACE_SIZE = 32


def write_surface_mesh(path):
    """The top face of the unit cube: the pond's scale stretches it over the basin."""
    lines = ["# The water surface of the water demo's pond: the top of a unit cube.",
             "# Written by tools/content/make_water_demo.py.",
             "v -0.500000 0.500000 0.500000", "v 0.500000 0.500000 0.500000",
             "v 0.500000 0.500000 -0.500000", "v -0.500000 0.500000 -0.500000",
             "vt 0 0", "vt 1 0", "vt 1 1", "vt 0 1", "vn 0 1 0",
             "f 1/1/1 2/2/1 3/3/1 4/4/1"]
    path.write_text("\n".join(lines) + "\n")


def ripples():
    """Blue-green water with lighter crests running across it."""
    pixels = []
    for y in range(SURFACE_SIZE):
        for x in range(SURFACE_SIZE):
            crest = (x + 2 * y + (x * y) % 5) % 11
            light = 40 if crest < 2 else (15 if crest < 4 else 0)
            pixels.append((30 + light, 105 + light, 170 + light // 2, 255))
    return pixels


NODES = [
    node('LevelInfo', [
        ('string', 'Name', 'WaterDemoInfo'),
        ('colorf', 'AmbientColorTop', '0.850000, 0.850000, 0.880000, 1.000000'),
        ('colorf', 'AmbientColorBottom', '0.420000, 0.450000, 0.500000, 1.000000'),
        ('vector3d', 'ShadowDirection', '-30.000000, 300.000000, 50.000000'),
        ('float', 'DefaultFarValue', '600.000000'),
        ('string', 'InitialCameraID', '400'),
        ('bool', 'UseRespawnFloor', 'true'),
        ('float', 'RespawnFloorHeight', '-10.000000'),
        ('string', 'LevelNotes', 'Water demo: a pond tags what lands in it, a crate off the ledge falls, shrinks away and comes back, a ketchup crate, and crates dropped from high up that thud when they land.'),
    ],
    ),
    node('CameraObject', [
        ('string', 'Name', 'PondCam'),
        ('int', 'Id', '400'),
        ('vector3d', 'Position', '0.000000, 9.000000, -15.000000'),
        ('vector3d', 'Rotation', '30.000000, 0.000000, 0.000000'),
        ('vector3d', 'Scale', '1.000000, 1.000000, 1.000000'),
        ('bool', 'Visible', 'true'),
        ('bool', 'UseDefaultFOV', 'true'),
        ('enum', 'CameraMode', 'Stationary'),
        ('enum', 'CameraTargetMode', 'Default'),
    ],
    ),
    node('SceneObject', [
        ('string', 'Name', 'WaterDemo'),
        ('int', 'Id', '100'),
        ('vector3d', 'Position', '0.000000, 0.000000, 0.000000'),
        ('vector3d', 'Rotation', '0.000000, 0.000000, 0.000000'),
        ('vector3d', 'Scale', '1.000000, 1.000000, 1.000000'),
        ('bool', 'Visible', 'true'),
    ],
    children=[
        node('PhysicsObject', [
            ('string', 'Name', 'Ledge'),
            ('int', 'Id', '1'),
            ('vector3d', 'Position', '0.000000, -0.500000, 0.000000'),
            ('vector3d', 'Rotation', '0.000000, 0.000000, 0.000000'),
            ('vector3d', 'Scale', '1.000000, 1.000000, 1.000000'),
            ('bool', 'Visible', 'true'),
            ('enum', 'BoundType', 'Box'),
            ('vector3d', 'BoxExtents', '20.000000, 1.000000, 12.000000'),
            ('enum', 'PhysicsState', 'Static'),
            ('float', 'Friction', '0.700000'),
            ('enum', 'SoundMaterial01', 'Rock'),
        ],
        ),
        node('PhysicsObject', [
            ('string', 'Name', 'Pond'),
            ('int', 'Id', '2'),
            ('vector3d', 'Position', '-5.000000, 0.250000, 0.000000'),
            ('vector3d', 'Rotation', '0.000000, 0.000000, 0.000000'),
            ('vector3d', 'Scale', '4.000000, 0.500000, 4.000000'),
            ('bool', 'Visible', 'true'),
            ('string', 'MeshFileName', 'Content/Meshes/PondWater.obj'),
            ('enum', 'MaterialOverride', 'River'),
            ('enum', 'BoundType', 'None'),
            ('string', 'ColMeshFileName', 'Content/Meshes/Crate.obj'),
            ('enum', 'PhysicsState', 'Static'),
        ],
        ),
        node('PhysicsObject', [
            ('string', 'Name', 'Bobber'),
            ('int', 'Id', '3'),
            ('vector3d', 'Position', '-5.000000, 50.000000, 0.500000'),
            ('vector3d', 'Rotation', '0.000000, 0.000000, 0.000000'),
            ('vector3d', 'Scale', '1.000000, 1.000000, 1.000000'),
            ('bool', 'Visible', 'true'),
            ('string', 'Tags', 'Elements'),
            ('enum', 'BoundType', 'Sphere'),
            ('float', 'Radius', '0.400000'),
            ('enum', 'PhysicsState', 'Dynamic'),
            ('float', 'Mass', '1.000000'),
            ('float', 'Friction', '0.600000'),
            ('string', 'SoundColEvent', 'Foley/Footstep'),
        ],
        ),
        node('PhysicsObject', [
            ('string', 'Name', 'LedgeCrate'),
            ('int', 'Id', '4'),
            ('vector3d', 'Position', '11.500000, 3.000000, 0.000000'),
            ('vector3d', 'Rotation', '0.000000, 20.000000, 0.000000'),
            ('vector3d', 'Scale', '1.000000, 1.000000, 1.000000'),
            ('bool', 'Visible', 'true'),
            ('string', 'MeshFileName', 'Content/Meshes/Crate.obj'),
            ('enum', 'BoundType', 'Box'),
            ('vector3d', 'BoxExtents', '1.000000, 1.000000, 1.000000'),
            ('enum', 'PhysicsState', 'Dynamic'),
            ('float', 'Mass', '5.000000'),
            ('float', 'Friction', '0.600000'),
            ('string', 'SoundColEvent', 'Foley/Footstep'),
            ('enum', 'ResetIfHeight', 'Respawn'),
            ('float', 'ResetHeight', '-8.000000'),
            ('vector3d', 'RespawnOverridePosition', '6.000000, 3.000000, 0.000000'),
        ],
        ),
        node('PhysicsObject', [
            ('string', 'Name', 'KetchupCrate'),
            ('int', 'Id', '5'),
            ('vector3d', 'Position', '2.000000, 0.500000, 3.000000'),
            ('vector3d', 'Rotation', '0.000000, -15.000000, 0.000000'),
            ('vector3d', 'Scale', '1.000000, 1.000000, 1.000000'),
            ('bool', 'Visible', 'true'),
            ('string', 'Tags', 'Ketchup'),
            ('string', 'MeshFileName', 'Content/Meshes/Crate.obj'),
            ('string', 'SauceMapPath', 'Content/Models/Editor/White.dds'),
            ('enum', 'BoundType', 'Box'),
            ('vector3d', 'BoxExtents', '1.000000, 1.000000, 1.000000'),
            ('enum', 'PhysicsState', 'Dynamic'),
            ('float', 'Mass', '5.000000'),
            ('float', 'Friction', '0.600000'),
        ],
        ),
        node('PhysicsObject', [
            ('string', 'Name', 'DropCrate'),
            ('int', 'Id', '6'),
            ('vector3d', 'Position', '0.000000, 45.000000, -2.000000'),
            ('vector3d', 'Rotation', '15.000000, 30.000000, 0.000000'),
            ('vector3d', 'Scale', '1.000000, 1.000000, 1.000000'),
            ('bool', 'Visible', 'true'),
            ('string', 'MeshFileName', 'Content/Meshes/Crate.obj'),
            ('enum', 'BoundType', 'Box'),
            ('vector3d', 'BoxExtents', '1.000000, 1.000000, 1.000000'),
            ('enum', 'PhysicsState', 'Dynamic'),
            ('float', 'Mass', '5.000000'),
            ('float', 'Friction', '0.600000'),
            ('string', 'SoundColEvent', 'Foley/Footstep'),
        ],
        ),
        look("LedgeLook", 7, (0, -0.5, 0), (20, 1, 12), "ff8c8478"),
        look("PondBasin", 8, (-5, 0.24, 0), (3.96, 0.48, 3.96), "ff2f6fb0"),
    ],
    ),
]


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2])
    write_surface_mesh(root / "Content/Meshes/PondWater.obj")
    (root / "Content/Meshes/PondWater_D.dds").write_bytes(uncompressed(SURFACE_SIZE, SURFACE_SIZE, ripples()))
    write_scene(root / "Content/Levels/WaterDemo.irr", NODES)


if __name__ == "__main__":
    main()
