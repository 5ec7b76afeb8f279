#!/usr/bin/env python3
"""Writes Content/Levels/PhysicsDemo.irr, the workshop: stacked crates and a ball that fall and
rest, a compound of three shapes, a rock on a terrace, a crate that plays when touched, a
curtain on its rail and a door that swings on its post; a camera looks over the floor. Along
the near edge lies the joint yard: a gate on a limited hinge, a row of chained crates, a lamp
hung from a beam at a marker, a plank between two posts that a falling crate breaks off, and a
crate to drag with the level's own picker (the curtain may be pulled by hand with it too); a checkpoint spawns at its own camera, and a 6 s
cutscene (which may be skipped) raises a banner while its camera looks over the yard.

    tools/content/make_physics_demo.py [REPO_ROOT]

The floor is a collision box, which draws nothing, so a block of its size shows it."""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from irr_scene import look, node, vec, write_scene  # noqa: E402


def _head(name, ident, position, rotation=(0, 0, 0), scale=(1, 1, 1)):
    return [('string', 'Name', name), ('int', 'Id', str(ident)), ('vector3d', 'Position', vec(*position)),
            ('vector3d', 'Rotation', vec(*rotation)), ('vector3d', 'Scale', vec(*scale)),
            ('bool', 'Visible', 'true')]


def body(name, ident, position, extents, state='Dynamic', mass=None, rotation=(0, 0, 0), children=(),
         friction=0.6, colour=None):
    """A box body: a crate (of size 1) or, in the colour given, a plain block of its size. What
    moves may be picked up."""
    attributes = _head(name, ident, position, rotation) + [('bool', 'IsPickable', str(state == 'Dynamic').lower())] + [
        ('enum', 'BoundType', 'Box'), ('vector3d', 'BoxExtents', vec(*extents)), ('enum', 'PhysicsState', state)]
    if mass is not None:
        attributes.append(('float', 'Mass', f"{mass:.6f}"))
    attributes.append(('float', 'Friction', f"{friction:.6f}"))
    if not colour:
        return node('PhysicsObject', attributes[:7] + [('string', 'MeshFileName', 'Content/Meshes/Crate.obj')]
                    + attributes[7:], children=children)
    return node('PhysicsObject', attributes,
                children=[look(f'{name}Look', ident + 1000, (0, 0, 0), extents, colour), *children])


def sphere(name, ident, position, radius, mass, colour):
    """A ball body shown by a lit-looking ball of its size."""
    return node('PhysicsObject', _head(name, ident, position) + [
        ('bool', 'IsPickable', 'true'), ('enum', 'BoundType', 'Sphere'), ('float', 'Radius', f"{radius:.6f}"), ('enum', 'PhysicsState', 'Dynamic'),
        ('float', 'Mass', f"{mass:.6f}"), ('float', 'Friction', '0.600000')], children=[
        node('sphere', _head(f'{name}Look', ident + 1000, (0, 0, 0)) + [
            ('float', 'Radius', f"{radius:.6f}"), ('int', 'PolyCountX', '16'), ('int', 'PolyCountY', '16')],
            materials=[[('enum', 'Type', 'solid'), ('color', 'Diffuse', colour), ('color', 'Ambient', colour),
                        ('color', 'Emissive', colour), ('bool', 'Lighting', 'false')]])])


def marker(name, ident, position, rotation=(0, 0, 0)):
    return node('MarkerObject', _head(name, ident, position, rotation))


def joint(name, ident, position, kind, first, second, settings=()):
    """A joint between the objects (or markers) with the ids given; second '' joints to the world."""
    attributes = _head(name, ident, position) + [('bool', 'JointEnabled', 'true'), ('ids', 'ObjectID1', str(first))]
    if second != '':
        attributes.append(('ids', 'ObjectID2', str(second)))
    attributes.append(('enum', 'JointType', kind))
    return node('JointObject', attributes + list(settings))


def camera(name, ident, position, rotation):
    return node('CameraObject', _head(name, ident, position, rotation) + [
        ('bool', 'UseDefaultFOV', 'true'), ('enum', 'CameraMode', 'Stationary'),
        ('enum', 'CameraTargetMode', 'Default')])


def raise_banner(name, ident, delay, height):
    """A timed event of the cutscene: the banner rises to the height over half a second."""
    return node('TriggerEventObject', [
        ('string', 'Name', name), ('int', 'Id', str(ident)), ('bool', 'Visible', 'true'),
        ('float', 'EventDelay', f"{delay:.6f}"), ('enum', 'OnTriggerEvent', 'Change Attribute'),
        ('expression', 'ObjectIDs', '580'), ('enum', 'ChangeAttributeAction', 'Interpolate Value'),
        ('enum', 'AttributeCategory', 'SceneNode'), ('string', 'AttributeName', 'Position'),
        ('enum', 'AttributeType', 'vector3d'), ('enum', 'ValueSource', 'Literal Value'),
        ('vector3d', 'AttributeValue', vec(-6.0, height, -13.0)), ('float', 'InterpolationDuration', '0.500000'),
        ('enum', 'EaseCurve', 'Cubic'), ('enum', 'EaseType', 'Ease In/Out')])


# The joint yard along the near edge (z -10), seen whole from the checkpoint's camera.
JOINT_YARD = node('SceneObject', _head('JointYard', 500, (0, 0, 0)), children=[
    # A gate beside a post: a hinge at its post edge (the marker's X axis, the hinge axis, turned
    # upright), free to swing 60 degrees either way; the gap keeps its edge off the post.
    body('GatePost', 501, (-11.3, 1.5, -10.0), (0.3, 3.0, 0.3), state='Static', colour='ff5a5048'),
    body('Gate', 502, (-9.85, 1.4, -10.0), (2.0, 2.4, 0.15), mass=8.0, colour='ff3c8c46', children=[
        marker('GateHinge', 503, (-1.05, 0.0, 0.0), (0.0, 0.0, 90.0)),
    ]),
    joint('GateHingeJoint', 504, (-10.9, 1.4, -10.0), 'Revolute', 503, 501, [
        ('bool', 'CollideJointedObjects', 'false'), ('vector2d', 'RevoluteLimitPair', '-60.000000, 60.000000'),
        ('float', 'RevoluteLimitDistance', '0.050000'), ('float', 'TwistSpring', '0.000000'),
        ('float', 'TwistDamping', '0.000000'), ('bool', 'AllowOneMarkerTwoObjects', 'true')]),
    # Four crates in a row, each held to the next at the point between them.
    *[body(f'ChainCrate{i + 1}', 510 + i, (-6.5 + 1.4 * i, 0.5, -10.0), (1.0, 1.0, 1.0), mass=3.0) for i in range(4)],
    *[joint(f'ChainLink{i + 1}', 514 + i, (-5.8 + 1.4 * i, 0.5, -10.0), 'Spherical', 510 + i, 511 + i, [
        ('bool', 'UseJointAsMarker', 'true'), ('vector2d', 'SphereLimitCone', '45.000000, 45.000000'),
        ('float', 'SphereLimitDistance', '0.050000'), ('float', 'SwingSpring', '0.000000'),
        ('float', 'SwingDamping', '0.000000'), ('bool', 'AllowOneMarkerTwoObjects', 'true')])
      for i in range(3)],
    # A lamp on a beam: the marker under the beam is where it hangs from; it starts out to
    # one side and swings.
    body('LampBeam', 520, (1.0, 4.5, -10.0), (3.0, 0.3, 0.3), state='Static', colour='ff5a5048', children=[
        marker('LampHook', 521, (0.0, -0.15, 0.0)),
    ]),
    sphere('Lamp', 522, (1.8, 3.5, -10.0), 0.3, 2.0, 'fff0d040'),
    joint('LampJoint', 523, (1.0, 4.35, -10.0), 'Spherical', 521, 522, [
        ('vector2d', 'SphereLimitCone', '0.000000, 0.000000'), ('float', 'SphereLimitDistance', '0.050000'),
        ('float', 'SwingSpring', '0.000000'), ('float', 'SwingDamping', '0.000000'),
        ('bool', 'AllowOneMarkerTwoObjects', 'true')]),
    # A plank fixed between two posts, each joint holding up to a force of 150: the plank alone
    # is far less, the heavy crate dropped on it (resting, half its weight on each) far more.
    # Joints hold anything for their first half second, so it breaks then at the latest.
    body('PlankPostWest', 531, (5.5, 1.0, -10.0), (0.4, 2.0, 0.6), state='Static', colour='ff5a5048'),
    body('PlankPostEast', 532, (9.5, 1.0, -10.0), (0.4, 2.0, 0.6), state='Static', colour='ff5a5048'),
    body('Plank', 533, (7.5, 1.6, -10.0), (3.5, 0.2, 0.8), mass=4.0, colour='ffc89650'),
    *[joint(f'PlankJoint{side}', ident, (7.5, 1.6, -10.0), 'Fixed', 533, post, [
        ('float', 'BreakForce', '150.000000'), ('bool', 'AllowOneMarkerTwoObjects', 'true')])
      for side, ident, post in (('West', 534, 531), ('East', 535, 532))],
    body('Weight', 536, (7.5, 3.5, -10.0), (1.0, 1.0, 1.0), mass=40.0),
    # A crate by itself to drag about with the picker.
    body('DragCrate', 540, (-1.0, 0.5, -12.0), (1.0, 1.0, 1.0), mass=3.0),
    # The checkpoint: when it saves, the level restarts at its own camera.
    node('CheckpointObject', _head('YardCheckpoint', 550, (-1.0, 0.5, -13.0)) + [
        ('bool', 'UseCheckpointAsSpawn', 'true'), ('ids', 'SpawnCameraID', '551'),
        ('bool', 'CheckpointSaved', 'false'), ('bool', 'IsActiveCheckpoint', 'false')]),
    camera('CheckpointCam', 551, (-1.0, 7.0, -23.0), (24.0, 0.0, 0.0)),
    # The cutscene: its camera looks at the plank and the banner; the banner rises three times.
    node('CutsceneObject', _head('YardCutscene', 560, (0.0, 0.0, -13.0)) + [
        ('float', 'CutsceneDuration', '6.000000'), ('bool', 'AllowSkipCutscene', 'true'),
        ('ids', 'CameraID', '561'), ('bool', 'ReturnToPreviousCam', 'true')], children=[
        raise_banner('BannerUp1', 562, 1.0, 1.0),
        raise_banner('BannerUp2', 563, 3.0, 2.0),
        raise_banner('BannerUp3', 564, 5.0, 3.0),
    ]),
    camera('CutsceneCam', 561, (2.0, 5.0, -20.0), (15.0, -10.0, 0.0)),
    node('SceneObject', _head('Banner', 580, (-6.0, 0.0, -13.0)), children=[
        look('BannerCloth', 581, (0.0, 0.0, 0.0), (2.0, 1.0, 0.1), 'ffd03020'),
    ]),
    # The level's own picker: crates may be grabbed and dragged.
    node('NodePickObject', _head('YardPicker', 570, (0.0, 0.0, 0.0)) + [('bool', 'AllowPhysicalGrab', 'true')]),
])


NODES = [
    node('LevelInfo', [
        ('string', 'Name', 'PhysicsDemoInfo'),
        ('colorf', 'AmbientColorTop', '0.550000, 0.530000, 0.500000, 1.000000'),
        ('colorf', 'AmbientColorBottom', '0.250000, 0.270000, 0.300000, 1.000000'),
        ('vector3d', 'ShadowDirection', '-40.000000, 300.000000, 60.000000'),
        ('float', 'DefaultFarValue', '600.000000'),
        ('string', 'InitialCameraID', '300'),
        ('string', 'LevelNotes', 'Physics demo: stacked crates, a ball, a compound, a rock on a terrace, a touch crate, a curtain and a joint yard.'),
    ],
    ),
    node('CameraObject', [
        ('string', 'Name', 'OverviewCam'),
        ('int', 'Id', '300'),
        ('vector3d', 'Position', '-2.000000, 9.000000, -16.000000'),
        ('vector3d', 'Rotation', '25.000000, 10.000000, 0.000000'),
        ('vector3d', 'Scale', '1.000000, 1.000000, 1.000000'),
        ('bool', 'Visible', 'true'),
        ('bool', 'UseDefaultFOV', 'true'),
        ('enum', 'CameraMode', 'Stationary'),
        ('enum', 'CameraTargetMode', 'Default'),
    ],
    ),
    node('SceneObject', [
        ('string', 'Name', 'PhysicsDemo'),
        ('int', 'Id', '100'),
        ('vector3d', 'Position', '0.000000, 0.000000, 0.000000'),
        ('vector3d', 'Rotation', '0.000000, 0.000000, 0.000000'),
        ('vector3d', 'Scale', '1.000000, 1.000000, 1.000000'),
        ('bool', 'Visible', 'true'),
    ],
    children=[
        node('PhysicsObject', [
            ('string', 'Name', 'Floor'),
            ('int', 'Id', '1'),
            ('vector3d', 'Position', '0.000000, -0.500000, 0.000000'),
            ('vector3d', 'Rotation', '0.000000, 0.000000, 0.000000'),
            ('vector3d', 'Scale', '1.000000, 1.000000, 1.000000'),
            ('bool', 'Visible', 'true'),
            ('enum', 'BoundType', 'Box'),
            ('vector3d', 'BoxExtents', '30.000000, 1.000000, 30.000000'),
            ('enum', 'PhysicsState', 'Static'),
            ('float', 'Friction', '0.600000'),
        ],
        ),
        node('PhysicsObject', [
            ('string', 'Name', 'CrateA'),
            ('int', 'Id', '2'),
            ('vector3d', 'Position', '0.000000, 1.000000, 0.000000'),
            ('vector3d', 'Rotation', '0.000000, 0.000000, 0.000000'),
            ('vector3d', 'Scale', '1.000000, 1.000000, 1.000000'),
            ('bool', 'Visible', 'true'),
            ('enum', 'BoundType', 'Box'),
            ('vector3d', 'BoxExtents', '1.000000, 1.000000, 1.000000'),
            ('enum', 'PhysicsState', 'Dynamic'),
            ('float', 'Mass', '5.000000'),
            ('float', 'Friction', '0.600000'),
        ],
        ),
        node('PhysicsObject', [
            ('string', 'Name', 'CrateB'),
            ('int', 'Id', '3'),
            ('vector3d', 'Position', '0.100000, 2.200000, 0.050000'),
            ('vector3d', 'Rotation', '0.000000, 0.000000, 0.000000'),
            ('vector3d', 'Scale', '1.000000, 1.000000, 1.000000'),
            ('bool', 'Visible', 'true'),
            ('enum', 'BoundType', 'Box'),
            ('vector3d', 'BoxExtents', '1.000000, 1.000000, 1.000000'),
            ('enum', 'PhysicsState', 'Dynamic'),
            ('float', 'Mass', '5.000000'),
            ('float', 'Friction', '0.600000'),
        ],
        ),
        node('PhysicsObject', [
            ('string', 'Name', 'CrateC'),
            ('int', 'Id', '4'),
            ('vector3d', 'Position', '-0.050000, 3.400000, -0.100000'),
            ('vector3d', 'Rotation', '0.000000, 0.000000, 0.000000'),
            ('vector3d', 'Scale', '1.000000, 1.000000, 1.000000'),
            ('bool', 'Visible', 'true'),
            ('enum', 'BoundType', 'Box'),
            ('vector3d', 'BoxExtents', '1.000000, 1.000000, 1.000000'),
            ('enum', 'PhysicsState', 'Dynamic'),
            ('float', 'Mass', '5.000000'),
            ('float', 'Friction', '0.600000'),
        ],
        ),
        node('PhysicsObject', [
            ('string', 'Name', 'Ball'),
            ('int', 'Id', '5'),
            ('vector3d', 'Position', '3.000000, 5.000000, 0.000000'),
            ('vector3d', 'Rotation', '0.000000, 0.000000, 0.000000'),
            ('vector3d', 'Scale', '1.000000, 1.000000, 1.000000'),
            ('bool', 'Visible', 'true'),
            ('enum', 'BoundType', 'Sphere'),
            ('float', 'Radius', '0.500000'),
            ('enum', 'PhysicsState', 'Dynamic'),
            ('float', 'Mass', '2.000000'),
            ('float', 'Friction', '0.600000'),
        ],
        ),
        node('PhysicsObject', [
            ('string', 'Name', 'Compound'),
            ('int', 'Id', '40'),
            ('vector3d', 'Position', '-5.000000, 3.000000, 2.000000'),
            ('vector3d', 'Rotation', '0.000000, 30.000000, 0.000000'),
            ('vector3d', 'Scale', '1.000000, 1.000000, 1.000000'),
            ('bool', 'Visible', 'true'),
            ('enum', 'BoundType', 'Box'),
            ('vector3d', 'BoxExtents', '1.000000, 1.000000, 1.000000'),
            ('enum', 'PhysicsState', 'Dynamic'),
            ('float', 'Mass', '6.000000'),
            ('float', 'Friction', '0.600000'),
        ],
        children=[
            node('PhysicsObject', [
                ('string', 'Name', 'CompoundArm'),
                ('int', 'Id', '41'),
                ('vector3d', 'Position', '1.200000, 0.000000, 0.000000'),
                ('vector3d', 'Rotation', '0.000000, 0.000000, 0.000000'),
                ('vector3d', 'Scale', '1.000000, 1.000000, 1.000000'),
                ('bool', 'Visible', 'true'),
                ('enum', 'BoundType', 'Box'),
                ('vector3d', 'BoxExtents', '1.400000, 0.400000, 0.400000'),
                ('enum', 'PhysicsState', 'Dynamic'),
                ('float', 'Friction', '0.600000'),
            ],
            ),
            node('PhysicsObject', [
                ('string', 'Name', 'CompoundKnob'),
                ('int', 'Id', '42'),
                ('vector3d', 'Position', '0.000000, 0.800000, 0.000000'),
                ('vector3d', 'Rotation', '0.000000, 0.000000, 0.000000'),
                ('vector3d', 'Scale', '1.000000, 1.000000, 1.000000'),
                ('bool', 'Visible', 'true'),
                ('enum', 'BoundType', 'Sphere'),
                ('float', 'Radius', '0.300000'),
                ('enum', 'PhysicsState', 'Dynamic'),
                ('float', 'Friction', '0.600000'),
            ],
            ),
        ],
        ),
    ],
    ),
    node('SceneObject', [
        ('string', 'Name', 'PhysicsDemoMore'),
        ('int', 'Id', '200'),
        ('vector3d', 'Position', '0.000000, 0.000000, 0.000000'),
        ('vector3d', 'Rotation', '0.000000, 0.000000, 0.000000'),
        ('vector3d', 'Scale', '1.000000, 1.000000, 1.000000'),
        ('bool', 'Visible', 'true'),
    ],
    children=[
        node('PhysicsObject', [
            ('string', 'Name', 'MeshFloor'),
            ('int', 'Id', '201'),
            ('vector3d', 'Position', '-8.000000, 0.300000, 8.000000'),
            ('vector3d', 'Rotation', '0.000000, 0.000000, 0.000000'),
            ('vector3d', 'Scale', '1.000000, 1.000000, 1.000000'),
            ('bool', 'Visible', 'true'),
            ('enum', 'MaterialOverride', 'Terrain'),
            ('string', 'SplatMapPath', 'Content/Meshes/TerraceSplat.png'),
            ('enum', 'BoundType', 'Mesh'),
            ('string', 'ColMeshFileName', 'Content/Meshes/Terrace.obj'),
            ('enum', 'PhysicsState', 'Static'),
            ('float', 'Friction', '0.800000'),
        ],
        children=[
            node('mesh', [
                ('string', 'Name', 'MeshNode'),
                ('int', 'Id', '211'),
                ('vector3d', 'Position', '0.000000, 0.000000, 0.000000'),
                ('vector3d', 'Rotation', '0.000000, 0.000000, 0.000000'),
                ('vector3d', 'Scale', '1.000000, 1.000000, 1.000000'),
                ('bool', 'Visible', 'true'),
                ('enum', 'AutomaticCulling', 'box'),
                ('int', 'DebugDataVisible', '0'),
                ('bool', 'IsDebugObject', 'false'),
                ('string', 'Mesh', 'Content/Meshes/Terrace.obj'),
                ('bool', 'ReadOnlyMaterials', 'false'),
            ],
            ),
        ],
        ),
        node('PhysicsObject', [
            ('string', 'Name', 'Rock'),
            ('int', 'Id', '202'),
            ('vector3d', 'Position', '-8.000000, 3.000000, 8.000000'),
            ('vector3d', 'Rotation', '0.000000, 0.000000, 0.000000'),
            ('vector3d', 'Scale', '1.000000, 1.000000, 1.000000'),
            ('bool', 'Visible', 'true'),
            ('enum', 'BoundType', 'Convex'),
            ('string', 'ColMeshFileName', 'Content/Meshes/Rock.obj'),
            ('enum', 'PhysicsState', 'Dynamic'),
            ('float', 'Mass', '20.000000'),
            ('float', 'Friction', '0.800000'),
        ],
        children=[
            node('mesh', [
                ('string', 'Name', 'MeshNode'),
                ('int', 'Id', '212'),
                ('vector3d', 'Position', '0.000000, 0.000000, 0.000000'),
                ('vector3d', 'Rotation', '0.000000, 0.000000, 0.000000'),
                ('vector3d', 'Scale', '1.000000, 1.000000, 1.000000'),
                ('bool', 'Visible', 'true'),
                ('enum', 'AutomaticCulling', 'box'),
                ('int', 'DebugDataVisible', '0'),
                ('bool', 'IsDebugObject', 'false'),
                ('string', 'Mesh', 'Content/Meshes/Rock.obj'),
                ('bool', 'ReadOnlyMaterials', 'false'),
            ],
            ),
        ],
        ),
        node('PhysicsObject', [
            ('string', 'Name', 'TouchCrate'),
            ('int', 'Id', '203'),
            ('vector3d', 'Position', '6.000000, 2.500000, 6.000000'),
            ('vector3d', 'Rotation', '0.000000, 0.000000, 0.000000'),
            ('vector3d', 'Scale', '1.000000, 1.000000, 1.000000'),
            ('bool', 'Visible', 'true'),
            ('bool', 'TurnDynamicOnTouch', 'true'),
            ('float', 'TouchForceRequired', '0.500000'),
            ('enum', 'BoundType', 'Box'),
            ('vector3d', 'BoxExtents', '1.000000, 1.000000, 1.000000'),
            ('enum', 'PhysicsState', 'Kinematic'),
            ('float', 'Mass', '5.000000'),
            ('float', 'Friction', '0.600000'),
        ],
        ),
        node('PhysicsObject', [
            ('string', 'Name', 'Pebble'),
            ('int', 'Id', '204'),
            ('vector3d', 'Position', '6.000000, 5.000000, 6.000000'),
            ('vector3d', 'Rotation', '0.000000, 0.000000, 0.000000'),
            ('vector3d', 'Scale', '1.000000, 1.000000, 1.000000'),
            ('bool', 'Visible', 'true'),
            ('enum', 'BoundType', 'Sphere'),
            ('float', 'Radius', '0.300000'),
            ('enum', 'PhysicsState', 'Dynamic'),
            ('float', 'Mass', '1.000000'),
            ('float', 'Friction', '0.600000'),
        ],
        ),
        node('SceneObject', [
            ('string', 'Name', 'CurtainFrame'),
            ('int', 'Id', '205'),
            ('vector3d', 'Position', '0.000000, 0.000000, 0.000000'),
            ('vector3d', 'Rotation', '0.000000, 0.000000, 0.000000'),
            ('vector3d', 'Scale', '1.000000, 1.000000, 1.000000'),
            ('bool', 'Visible', 'true'),
        ],
        children=[
            node('PhysicsObject', [
                ('string', 'Name', 'CurtainRail'),
                ('int', 'Id', '206'),
                ('vector3d', 'Position', '0.000000, 4.000000, -6.000000'),
                ('vector3d', 'Rotation', '0.000000, 0.000000, 0.000000'),
                ('vector3d', 'Scale', '1.000000, 1.000000, 1.000000'),
                ('bool', 'Visible', 'true'),
                ('enum', 'BoundType', 'Box'),
                ('vector3d', 'BoxExtents', '4.000000, 0.200000, 0.200000'),
                ('enum', 'PhysicsState', 'Static'),
                ('float', 'Friction', '0.500000'),
            ],
            ),
            node('PhysicsObject', [
                ('string', 'Name', 'Curtain'),
                ('int', 'Id', '207'),
                ('vector3d', 'Position', '0.000000, 0.000000, 0.000000'),
                ('vector3d', 'Rotation', '0.000000, 0.000000, 0.000000'),
                ('vector3d', 'Scale', '1.000000, 1.000000, 1.000000'),
                ('bool', 'Visible', 'true'),
                ('bool', 'IsPickable', 'true'),
                ('enum', 'BoundType', 'Cloth'),
                ('string', 'ColMeshFileName', 'Content/Meshes/Curtain.obj'),
                ('enum', 'PhysicsState', 'Dynamic'),
            ],
            ),
        ],
        ),
        node('AdvancedPhysicsObject', [
            ('string', 'Name', 'SwingDoor'),
            ('int', 'Id', '300'),
            ('vector3d', 'Position', '6.000000, 1.500000, 6.000000'),
            ('vector3d', 'Rotation', '0.000000, 0.000000, 0.000000'),
            ('vector3d', 'Scale', '1.000000, 1.000000, 1.000000'),
            ('bool', 'Visible', 'true'),
            ('enum', 'BoundType', 'Box'),
            ('vector3d', 'BoxExtents', '2.000000, 3.000000, 0.200000'),
            ('enum', 'PhysicsState', 'Dynamic'),
            ('float', 'Mass', '10.000000'),
            ('float', 'AngularDamping', '0.500000'),
            ('enum', 'AdvancedType', 'Door'),
            ('bool', 'DoorOpensLeft', 'false'),
            ('bool', 'DoorOpensBothWays', 'false'),
            ('bool', 'DoorOpensIn', 'false'),
        ],
        children=[
            node('mesh', [
                ('string', 'Name', 'MeshNode'),
                ('int', 'Id', '301'),
                ('vector3d', 'Position', '0.000000, 0.000000, 0.000000'),
                ('vector3d', 'Rotation', '0.000000, 0.000000, 0.000000'),
                ('vector3d', 'Scale', '2.000000, 3.000000, 0.200000'),
                ('bool', 'Visible', 'true'),
                ('enum', 'AutomaticCulling', 'box'),
                ('int', 'DebugDataVisible', '0'),
                ('bool', 'IsDebugObject', 'false'),
                ('string', 'Mesh', 'Content/Models/Demo/Crate.obj'),
                ('bool', 'ReadOnlyMaterials', 'false'),
            ],
            ),
        ],
        ),
    ],
    ),
    node('SceneObject', [
        ('string', 'Name', 'TexturedCrates'),
        ('int', 'Id', '300'),
        ('vector3d', 'Position', '6.000000, 0.000000, -4.000000'),
        ('vector3d', 'Rotation', '0.000000, 0.000000, 0.000000'),
        ('vector3d', 'Scale', '1.000000, 1.000000, 1.000000'),
        ('bool', 'Visible', 'true'),
    ],
    children=[
        node('PhysicsObject', [
            ('string', 'Name', 'TexturedCrateA'),
            ('int', 'Id', '301'),
            ('vector3d', 'Position', '0.000000, 0.500000, 0.000000'),
            ('vector3d', 'Rotation', '0.000000, 0.000000, 0.000000'),
            ('vector3d', 'Scale', '1.000000, 1.000000, 1.000000'),
            ('bool', 'Visible', 'true'),
            ('string', 'MeshFileName', 'Content/Meshes/Crate.obj'),
            ('enum', 'BoundType', 'Box'),
            ('vector3d', 'BoxExtents', '1.000000, 1.000000, 1.000000'),
            ('enum', 'PhysicsState', 'Dynamic'),
            ('float', 'Mass', '5.000000'),
            ('float', 'Friction', '0.600000'),
        ],
        ),
        node('PhysicsObject', [
            ('string', 'Name', 'TexturedCrateB'),
            ('int', 'Id', '302'),
            ('vector3d', 'Position', '1.200000, 0.500000, 0.100000'),
            ('vector3d', 'Rotation', '0.000000, 25.000000, 0.000000'),
            ('vector3d', 'Scale', '1.000000, 1.000000, 1.000000'),
            ('bool', 'Visible', 'true'),
            ('string', 'MeshFileName', 'Content/Meshes/Crate.obj'),
            ('enum', 'BoundType', 'Box'),
            ('vector3d', 'BoxExtents', '1.000000, 1.000000, 1.000000'),
            ('enum', 'PhysicsState', 'Dynamic'),
            ('float', 'Mass', '5.000000'),
            ('float', 'Friction', '0.600000'),
        ],
        ),
        node('PhysicsObject', [
            ('string', 'Name', 'TexturedCrateC'),
            ('int', 'Id', '303'),
            ('vector3d', 'Position', '0.600000, 1.500000, 0.050000'),
            ('vector3d', 'Rotation', '0.000000, 60.000000, 0.000000'),
            ('vector3d', 'Scale', '1.000000, 1.000000, 1.000000'),
            ('bool', 'Visible', 'true'),
            ('string', 'MeshFileName', 'Content/Meshes/Crate.obj'),
            ('enum', 'BoundType', 'Box'),
            ('vector3d', 'BoxExtents', '1.000000, 1.000000, 1.000000'),
            ('enum', 'PhysicsState', 'Dynamic'),
            ('float', 'Mass', '5.000000'),
            ('float', 'Friction', '0.600000'),
        ],
        ),
    ],
    ),
    node('SceneObject', [
        ('string', 'Name', 'LookDemo'),
        ('int', 'Id', '320'),
        ('vector3d', 'Position', '-8.000000, 0.000000, 4.000000'),
        ('vector3d', 'Rotation', '0.000000, 0.000000, 0.000000'),
        ('vector3d', 'Scale', '1.000000, 1.000000, 1.000000'),
        ('bool', 'Visible', 'true'),
    ],
    children=[
        node('PhysicsObject', [
            ('string', 'Name', 'MirrorFloor'),
            ('int', 'Id', '321'),
            ('vector3d', 'Position', '0.000000, 0.020000, 0.000000'),
            ('vector3d', 'Rotation', '0.000000, 0.000000, 0.000000'),
            ('vector3d', 'Scale', '1.000000, 1.000000, 1.000000'),
            ('bool', 'Visible', 'true'),
            ('string', 'MeshFileName', 'Content/Meshes/MirrorTile.obj'),
            ('enum', 'MaterialOverride', 'Reflective'),
            ('enum', 'BoundType', 'None'),
            ('enum', 'PhysicsState', 'Static'),
        ],
        ),
        node('PhysicsObject', [
            ('string', 'Name', 'OutlinedCrate'),
            ('int', 'Id', '322'),
            ('vector3d', 'Position', '0.000000, 0.520000, 0.000000'),
            ('vector3d', 'Rotation', '0.000000, 30.000000, 0.000000'),
            ('vector3d', 'Scale', '1.000000, 1.000000, 1.000000'),
            ('bool', 'Visible', 'true'),
            ('string', 'MeshFileName', 'Content/Meshes/Crate.obj'),
            ('color', 'OutlineColor', 'ff20d0ff'),
            ('enum', 'BoundType', 'Box'),
            ('vector3d', 'BoxExtents', '1.000000, 1.000000, 1.000000'),
            ('enum', 'PhysicsState', 'Static'),
        ],
        ),
    ],
    ),
    look("FloorLook", 230, (0, -0.5, 0), (30, 1, 30), "ff6f6a60"),
    JOINT_YARD,
]


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2])
    write_scene(root / "Content/Levels/PhysicsDemo.irr", NODES)


if __name__ == "__main__":
    main()
