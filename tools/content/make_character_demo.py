#!/usr/bin/env python3
"""Writes Content/Levels/CharacterDemo.irr, the playground: walking figures dropped onto a
gentle "Ground" ramp (they stand), a steep ramp (they slide off), a half-unit step, a crate and
a "CanRide" platform that moves to and fro (they ride it); one figure is tipped over into a
simulated body for a few seconds by a timed trigger and stood up again, and one is a skinned
figure whose capsule follows its skeleton. A camera looks over all of it.

Along the near edge the animated figure, Trotter (tools/content/make_animated_figure.py, run it
first), strolls a waypoint path over the grass and a wooden boardwalk, its footsteps sounding
each ground ("Stroll"), then stands, turns on the spot to face the Keeper and takes idle breaks
("Rest"), hurries off ("Hurry", its walk clip faster) and strolls again. The two talk: the
voice lines of the demo bank, "event:/Voiceovers/Trotter/MindTheBoards" and
"event:/Voiceovers/Keeper/StepLightly", are the sound objects "TrotterLine" and "KeeperLine" on
their speakers' voice-over tracks, and a line's cue can run the trigger "WaveTrigger" (id 240),
which counts its runs in "WaveCount".

    tools/content/make_character_demo.py [REPO_ROOT]

The figures are Content/Models/Demo/Walker.x (tools/content/make_objects_demo.py); the skinned
puppet, Content/Models/Demo/Puppet.x with its profile PuppetProfile.xml, is written here: a column on a root, a spine and a spine
top that leans and sways. The ground, ramps, wall, step and platform are collision boxes, which
draw nothing, so unlit cubes of their size show them."""
import math
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import make_skinned_demo  # noqa: E402
from irr_scene import node, vec, write_scene  # noqa: E402

WALKER = "Content/Models/Demo/Walker.x"
PUPPET = "Content/Models/Demo/Puppet.x"
PUPPET_JOINTS = ["Puppet_ROOT", "Spine", "Spine_Top"]
CRATE = "Content/Meshes/Crate.obj"
# The figure is 1.8 tall with its feet at its origin; the controller is a capsule round it.
EXTENTS = (0.8, 1.8, 0.8)


def shown_box(name, ident, position, size, colour, rotation=(0, 0, 0)):
    """An unlit engine cube scaled to a box, turned like the collision box it shows."""
    return node("cube", [
        ("string", "Name", name), ("int", "Id", ident), ("vector3d", "Position", vec(*position)),
        ("vector3d", "Rotation", vec(*rotation)), ("vector3d", "Scale", vec(*size)), ("bool", "Visible", "true"),
        ("float", "Size", "1.000000")],
        materials=[[("enum", "Type", "solid"), ("color", "Diffuse", colour), ("color", "Ambient", colour),
                    ("color", "Emissive", colour), ("bool", "Lighting", "false")]])


def block(name, ident, position, size, colour, rotation=(0, 0, 0), tags="", state="Static", extra=(),
          animators=()):
    """A collision box and the cube that shows it (a child, so that it moves with it)."""
    attributes = [
        ("string", "Name", name), ("int", "Id", ident), ("vector3d", "Position", vec(*position)),
        ("vector3d", "Rotation", vec(*rotation)), ("vector3d", "Scale", vec(1, 1, 1)), ("bool", "Visible", "true"),
        ("enum", "BoundType", "Box"), ("vector3d", "BoxExtents", vec(*size)), ("enum", "PhysicsState", state),
        ("float", "Friction", "0.800000")]
    if tags:
        attributes.append(("string", "Tags", tags))
    return node("PhysicsObject", attributes + list(extra), animators=animators,
                children=[shown_box(name + "Look", ident + 500, (0, 0, 0), size, colour)])


def puppet_keys():
    """Rotation keys of the puppet's joints over one 40-frame loop: the spine leans forward and
    back while it sways to the sides, more towards the top."""
    out = {joint: [] for joint in PUPPET_JOINTS}
    for frame in range(0, 41, 5):
        phase = frame / 40.0 * 2 * math.pi
        for joint, share in zip(PUPPET_JOINTS, (0.2, 0.5, 1.0)):
            lean = math.radians(25 * share * math.sin(phase)) / 2
            sway = math.radians(15 * share * math.cos(phase)) / 2
            # A lean about X followed by a sway about Z, as one quaternion (w, x, y, z).
            cx, sx, cz, sz = math.cos(lean), math.sin(lean), math.cos(sway), math.sin(sway)
            out[joint].append((frame, (cx * cz, sx * cz, sx * sz, cx * sz)))
    return out


# The profile beside the mesh, where a character without a ProfileName finds its own.
PUPPET_PROFILE = "Content/Models/Demo/PuppetProfile.xml"


def write_puppet(root):
    made = make_skinned_demo.write(root, name="Puppet", joints=PUPPET_JOINTS, segment=0.6, half=0.22,
                                   animation=puppet_keys(), last_frame=40)
    # Its one clip, the sway, is what it does while it stands.
    (root / PUPPET_PROFILE).write_text(
        '<?xml version="1.0"?>\n<CharacterProfile>\n'
        f'  <BaseAnimation path="{PUPPET}" />\n'
        '  <Animation name="Sway" state="Stopped" startFrame="0" endFrame="40" blendTime="0.2" />\n'
        '</CharacterProfile>\n')
    return made


def figure(name, ident, position, extra=(), yaw=0, mesh=WALKER):
    """A walking figure that stands where it lands: a character with the walker's mesh."""
    return node("CharacterObject", [
        ("string", "Name", name), ("int", "Id", ident), ("vector3d", "Position", vec(*position)),
        ("vector3d", "Rotation", vec(0, yaw, 0)), ("vector3d", "Scale", vec(1, 1, 1)), ("bool", "Visible", "true"),
        ("string", "MeshFileName", mesh), ("float", "AnimFPS", "30.000000"),
        ("enum", "ControllerShape", "Capsule"), ("vector3d", "ControllerExtents", vec(*EXTENTS)),
        # The body it falls with when simulated: the controller's capsule.
        ("enum", "BoundType", "Capsule"), ("float", "Radius", f"{EXTENTS[0] / 2:.6f}"),
        ("float", "Height", f"{EXTENTS[1] - EXTENTS[0]:.6f}"),
        ("float", "WalkSpeed", "3.000000"), ("float", "ClimbLimitAngle", "45.000000"),
        ("enum", "StartState", "Stopped"), ("bool", "UseWaypoints", "true"),
        ("enum", "PathBehavior", "One Way")] + list(extra))


TROTTER = "Content/Models/Demo/Trotter.x"
TROTTER_PROFILE = "Content/Models/Demo/TrotterProfile.xml"
# The stroll: back and forth over the grass and the boardwalk along the near edge.
BOARDWALK = ((5, -0.05, -15), (8, 0.2, 3))     # centre and size: its top is 5 cm over the grass
STROLL_POINTS = [(-10, 0.5, -15), (-1, 0.5, -15), (10, 0.5, -15)]
KEEPER_AT = (-9, 1.0, -11)


def waypoint(name, ident, position, children=(), shown=False):
    return node("WaypointObject", [
        ("string", "Name", name), ("int", "Id", ident), ("vector3d", "Position", vec(*position)),
        ("vector3d", "Rotation", vec(0, 0, 0)), ("vector3d", "Scale", vec(1, 1, 1)), ("bool", "Visible", "true"),
        ("bool", "VisualizePath", "true" if shown else "false")], children=children)


def behavior(name, ident, end, seconds, next_behavior, settings):
    """A behaviour of the figure it hangs under that ends after some seconds and hands over."""
    return node("CharacterBehaviorObject", [
        ("string", "Name", name), ("int", "Id", ident), ("bool", "Visible", "true"),
        ("enum", "StartCondition", "ManualActivation"), ("enum", "EndCondition", end),
        ("float", "Timer", f"{seconds:.6f}"), ("ids", "NextBehavior", next_behavior)] + list(settings))


def trotter():
    """The animated figure: its profile gives it clips, footsteps and frame sounds."""
    return node("CharacterObject", [
        ("string", "Name", "Trotter"), ("int", "Id", 210), ("vector3d", "Position", vec(-10, 1.0, -15)),
        ("vector3d", "Rotation", vec(0, 90, 0)), ("vector3d", "Scale", vec(1, 1, 1)), ("bool", "Visible", "true"),
        ("string", "MeshFileName", TROTTER), ("string", "ProfileName", TROTTER_PROFILE),
        # No spawn frame of its own: the clip of its state says where its animation stands.
        ("float", "AnimFPS", "30.000000"), ("int", "SpawnFrame", "-1"),
        # A box controller steps up onto the boardwalk; a capsule one steps up nothing.
        ("enum", "ControllerShape", "Box"), ("vector3d", "ControllerExtents", vec(*EXTENTS)),
        ("enum", "BoundType", "Capsule"), ("float", "Radius", f"{EXTENTS[0] / 2:.6f}"),
        ("float", "Height", f"{EXTENTS[1] - EXTENTS[0]:.6f}"),
        ("float", "WalkSpeed", "2.500000"), ("float", "ClimbLimitAngle", "45.000000"),
        ("enum", "StartState", "Walking"), ("bool", "UseWaypoints", "true"),
        ("string", "ParentWaypointID", "230"), ("enum", "PathBehavior", "Back Forth"),
        ("string", "DefaultBehavior", "Stroll")],
        children=[
            behavior("Stroll", 211, "Timer", 9.0, "212", [
                ("enum", "CharacterState", "Walking"), ("float", "CharacterSpeed", "2.500000"),
                ("enum", "PathBehavior", "Back Forth")]),
            # Standing long enough for an idle break, facing the keeper.
            behavior("Rest", 212, "Timer", 24.0, "213", [
                ("enum", "CharacterState", "Stopped"), ("expression", "Target1", "#Keeper"),
                ("float", "Target1Distance", "40.000000")]),
            # Off again in a hurry: the walk clip plays faster.
            behavior("Hurry", 213, "Timer", 5.0, "211", [
                ("enum", "CharacterState", "Walking"), ("float", "CharacterSpeed", "3.500000"),
                ("enum", "PathBehavior", "Back Forth")]),
        ])


def voice_line(name, ident, position, track, event):
    return node("SoundObject", [
        ("string", "Name", name), ("int", "Id", ident), ("vector3d", "Position", vec(*position)),
        ("vector3d", "Rotation", vec(0, 0, 0)), ("vector3d", "Scale", vec(1, 1, 1)), ("bool", "Visible", "true"),
        ("string", "EventName", event), ("string", "VoiceoverTrack", track)])


def attribute_event(name, ident, delay, target, attribute, value):
    """A timed event that sets an integer (or enumeration, by its index) attribute."""
    return node("TriggerEventObject", [
        ("string", "Name", name), ("int", "Id", ident), ("bool", "Visible", "true"),
        ("float", "EventDelay", f"{delay:.6f}"), ("enum", "OnTriggerEvent", "Change Attribute"),
        ("expression", "ObjectIDs", str(target)), ("enum", "ChangeAttributeAction", "Set Value"),
        ("enum", "AttributeCategory", "SceneNode"), ("string", "AttributeName", attribute),
        ("enum", "AttributeType", "int"), ("enum", "ValueSource", "Literal Value"),
        ("string", "AttributeValue", value)])


NODES = [
    node("LevelInfo", [
        ("string", "Name", "CharacterDemoInfo"),
        ("colorf", "AmbientColorTop", "0.800000, 0.780000, 0.740000, 1.000000"),
        ("colorf", "AmbientColorBottom", "0.350000, 0.370000, 0.420000, 1.000000"),
        ("vector3d", "ShadowDirection", "-40.000000, 300.000000, 60.000000"),
        ("float", "DefaultFarValue", "600.000000"),
        ("string", "InitialCameraID", "300"),
        ("bool", "UseRespawnFloor", "true"),
        ("float", "RespawnFloorHeight", "-20.000000"),
        ("string", "LevelNotes", "Character demo: figures fall and land on a gentle ramp, slide off a steep one, "
                                 "stand on a step and a crate and ride a platform; one tumbles and stands up "
                                 "again; a skinned figure's capsule follows its skeleton. An animated figure strolls over "
                                 "grass and planks, rests with idle breaks, turns to the keeper and talks."),
    ]),
    node("CameraObject", [
        ("string", "Name", "PlaygroundCam"), ("int", "Id", "300"),
        ("vector3d", "Position", vec(0, 16, -28)), ("vector3d", "Rotation", vec(28, 0, 0)),
        ("vector3d", "Scale", vec(1, 1, 1)), ("bool", "Visible", "true"), ("bool", "UseDefaultFOV", "true"),
        ("enum", "CameraMode", "Stationary"), ("enum", "CameraTargetMode", "Default"),
    ]),
    node("SceneObject", [
        ("string", "Name", "CharacterDemo"), ("int", "Id", "100"), ("vector3d", "Position", vec(0, 0, 0)),
        ("vector3d", "Rotation", vec(0, 0, 0)), ("vector3d", "Scale", vec(1, 1, 1)), ("bool", "Visible", "true"),
    ],
    children=[
        block("Ground", 1, (0, -0.5, 0), (40, 1, 40), "ff6b7f4e", tags="Ground",
              extra=[("enum", "SoundMaterial01", "Grass")]),
        # Planks on the grass along the near edge, a step of 5 cm: the figures' footsteps sound
        # wood there.
        block("Boardwalk", 8, BOARDWALK[0], BOARDWALK[1], "ff8a5a32", tags="Ground",
              extra=[("enum", "SoundMaterial01", "Wood")]),
        # 30 degrees: walkable, and tagged as ground.
        block("GentleRamp", 2, (-9, 1.6, 0), (8, 0.4, 5), "ffb08a5a", rotation=(0, 0, 30), tags="Ground"),
        # 60 degrees: steeper than any figure climbs.
        block("SteepRamp", 3, (9, 2.6, 0), (6, 0.4, 5), "ff9a6e8c", rotation=(0, 0, -60)),
        block("Wall", 4, (0, 1.5, 11), (12, 3, 0.5), "ff8c8478"),
        block("Step", 5, (0, 0.25, -7), (4, 0.5, 4), "ffc8b482", tags="Ground"),
        block("Platform", 6, (-4, 1.0, 6), (3, 0.4, 3), "ff4f8fb0", tags="CanRide, Ground", state="Kinematic",
              animators=[[("string", "Type", "moveStraight"), ("int", "ID", "1"), ("bool", "Enabled", "true"),
                          ("vector3d", "Start", vec(-4, 1.0, 6)), ("vector3d", "End", vec(4, 1.0, 6)),
                          ("float", "TimeToComplete", "5.000000"), ("bool", "Loop", "true"),
                          ("bool", "PingPong", "true"), ("bool", "EaseInOut", "true")]]),
        node("PhysicsObject", [
            ("string", "Name", "Crate"), ("int", "Id", "7"), ("vector3d", "Position", vec(6, 0.5, -7)),
            ("vector3d", "Rotation", vec(0, 20, 0)), ("vector3d", "Scale", vec(1, 1, 1)), ("bool", "Visible", "true"),
            ("string", "MeshFileName", CRATE), ("enum", "BoundType", "Box"),
            ("vector3d", "BoxExtents", vec(1, 1, 1)), ("enum", "PhysicsState", "Dynamic"),
            ("float", "Mass", "20.000000"), ("float", "Friction", "0.800000"),
        ]),
        figure("GentleWalker", 201, (-9, 6, 0)),
        figure("SteepWalker", 202, (9, 9, 0), yaw=-90),
        figure("StepWalker", 203, (0, 4, -7)),
        figure("Rider", 204, (-4, 5, 6)),
        figure("CrateWalker", 205, (6, 4, -7)),
        figure("Tumbler", 206, (-6, 3, -8),
               extra=[("float", "LinearDamping", "0.500000"), ("float", "AngularDamping", "1.000000")]),
        # A skinned figure on the spot whose body follows its animated skeleton.
        figure("Puppet", 207, (12, 2, -10), extra=[("bool", "MeshControlled", "true")], yaw=180, mesh=PUPPET),
        trotter(),
        waypoint("StrollPath", 230, (0, 0, 0), shown=True, children=[
            waypoint(f"Stroll{i + 1}", 231 + i, p) for i, p in enumerate(STROLL_POINTS)]),
        # The one the trotter talks with: a plain figure that stands.
        figure("Keeper", 220, KEEPER_AT, yaw=160, extra=[("string", "Tags", "Keeper")]),
        node("VariableObject", [
            ("string", "Name", "WaveCount"), ("int", "Id", 241), ("bool", "Visible", "true"),
            ("enum", "VariableType", "Float"), ("float", "VariableValue", "0.000000")]),
        # The two lines of their conversation, each on its speaker's voice-over track (the track
        # names the character that speaks it).
        voice_line("TrotterLine", 250, (-10, 1.6, -15), "Trotter", "event:/Voiceovers/Trotter/MindTheBoards"),
        voice_line("KeeperLine", 251, (KEEPER_AT[0], 1.6, KEEPER_AT[2]), "Keeper",
                   "event:/Voiceovers/Keeper/StepLightly"),
        # Run by a conversation's cue, never by itself.
        node("TriggerObject", [
            ("string", "Name", "WaveTrigger"), ("int", "Id", 240), ("vector3d", "Position", vec(*KEEPER_AT)),
            ("vector3d", "Rotation", vec(0, 0, 0)), ("vector3d", "Scale", vec(1, 1, 1)), ("bool", "Visible", "true"),
            ("enum", "TriggerCondition", "Manual Activation Only"), ("enum", "OnTriggerEvent", "Nothing"),
        ],
        children=[node("TriggerEventObject", [
            ("string", "Name", "CountWave"), ("int", "Id", 242), ("bool", "Visible", "true"),
            ("enum", "OnTriggerEvent", "Change Variable"), ("expression", "ObjectIDs", "241"),
            ("enum", "VariableAction", "Add"), ("string", "VariableValue", "1")])]),
        node("TriggerObject", [
            ("string", "Name", "TumbleTimer"), ("int", "Id", "400"), ("vector3d", "Position", vec(-6, 0, -8)),
            ("vector3d", "Rotation", vec(0, 0, 0)), ("vector3d", "Scale", vec(1, 1, 1)), ("bool", "Visible", "true"),
            ("enum", "TriggerCondition", "Immediately"), ("bool", "OnceCondMetAlwaysMet", "true"),
            ("enum", "OnTriggerEvent", "Nothing"),
        ],
        children=[
            attribute_event("TipOver", 401, 3.0, 206, "PhysicsState", "2"),
            attribute_event("StandUp", 402, 6.0, 206, "PhysicsState", "1"),
        ]),
    ]),
]


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2])
    write_puppet(root)
    write_scene(root / "Content/Levels/CharacterDemo.irr", NODES)


if __name__ == "__main__":
    main()
