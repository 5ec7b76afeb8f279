#!/usr/bin/env python3
"""Writes Content/Levels/NavDemo.irr: ground to walk on, with ramps of 30 and 60 degrees, a
wall, a step, a gap that an off-mesh link crosses, an island too small to keep, a corridor, and
a path of waypoints tagged "BugPath". Its navigation mesh is baked by bake_navmesh (see README).

    tools/navigation/make_nav_demo_level.py [REPO_ROOT]

Figures live on it (Content/Models/Demo/Walker.x, tools/content/make_objects_demo.py):
- Patroller walks the BugPath loop. A yellow bait tagged "Prey" swoops down into the loop and
  climbs away again; while it is within 15 the patroller chases it ("Chase"), and once it is lost
  the patroller goes back to its round ("Patrol"). Reaching the loop's third waypoint adds one to
  the variable "BugArrivals".
- Fleer rests north of the loop and runs from the bait while it is near ("Flee", then "Rest").
- PassEast and PassWest walk to and fro through the corridor, meeting half way.
- Leader walks a round east of the wall; Follower keeps behind it.
- Wanderer roams the ground beyond the gap, within the circle of the waypoint "RoamArea".
With the setting "System_LogTriggers" on, the behaviours log each change as "[Behavior] " lines.

The pieces are collision boxes, which draw nothing; each has a coloured block of its size
beside it to show it, and a camera above the maze shows the whole of it. The blocks are no
part of the navigation mesh, which lists its pieces by id."""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "content"))
from irr_scene import node, vec, write_scene  # noqa: E402

WALKER = "Content/Models/Demo/Walker.x"
# The figure is 1.8 tall with its feet at its origin; the controller is a capsule round it.
EXTENTS = (0.8, 1.8, 0.8)
NAV_MESH_ID = 900


def basics(name, ident, position, rotation=(0, 0, 0), scale=(1, 1, 1)):
    return [("string", "Name", name), ("int", "Id", ident), ("vector3d", "Position", vec(*position)),
            ("vector3d", "Rotation", vec(*rotation)), ("vector3d", "Scale", vec(*scale)),
            ("bool", "Visible", "true")]


def unlit(colour):
    return [("enum", "Type", "solid"), ("color", "Diffuse", colour), ("color", "Ambient", colour),
            ("color", "Emissive", colour), ("bool", "Lighting", "false")]


def box(name, ident, position, size, rotation=(0, 0, 0)):
    return node("PhysicsObject", basics(name, ident, position, rotation) + [
        ("enum", "BoundType", "Box"), ("vector3d", "BoxExtents", vec(*size)), ("enum", "PhysicsState", "Static")])


def look(name, ident, position, size, colour, rotation=(0, 0, 0)):
    """The block that shows a collision box: an engine cube of size 1 scaled to the box."""
    return node("cube", basics(name + "Look", ident, position, rotation, size) + [("float", "Size", "1.000000")],
                materials=[unlit(colour)])


def waypoint(name, ident, position, tags="", shown=False, children=(), radius=None):
    extra = [("float", "Radius", f"{radius:.6f}")] if radius is not None else []
    return node("WaypointObject", [
        ("string", "Name", name), ("int", "Id", ident), ("string", "Tags", tags),
        ("vector3d", "Position", vec(*position)), ("vector3d", "Rotation", vec(0, 0, 0)),
        ("vector3d", "Scale", vec(1, 1, 1)), ("bool", "Visible", "true"),
        ("bool", "VisualizePath", "true" if shown else "false")] + extra, children=children)


def path(name, ident, prefix, points, tags, shown=False, events=None):
    """A parent waypoint whose children, prefix1, prefix2..., are the points, walked in child
    order; events maps a point's index to the event objects that fire when a character reaches it."""
    events = events or {}
    members = [waypoint(f"{prefix}{i + 1}", ident + 1 + i, p, tags, children=events.get(i, ()))
               for i, p in enumerate(points)]
    return waypoint(name, ident, (0, 0, 0), "", shown, members)


def figure(name, ident, position, extra=(), yaw=0, tags="", children=()):
    """A walking figure on the navigation mesh: a character with the walker's mesh."""
    attributes = basics(name, ident, position, (0, yaw, 0))
    if tags:
        attributes.append(("string", "Tags", tags))
    return node("CharacterObject", attributes + [
        ("string", "MeshFileName", WALKER), ("float", "AnimFPS", "30.000000"),
        ("enum", "ControllerShape", "Capsule"), ("vector3d", "ControllerExtents", vec(*EXTENTS)),
        ("enum", "BoundType", "Capsule"), ("float", "Radius", f"{EXTENTS[0] / 2:.6f}"),
        ("float", "Height", f"{EXTENTS[1] - EXTENTS[0]:.6f}"),
        ("float", "WalkSpeed", "3.000000"), ("float", "ClimbLimitAngle", "45.000000"),
        ("ids", "NavMeshID", str(NAV_MESH_ID)), ("bool", "UseWaypoints", "true"),
        ("enum", "StartState", "Walking")] + list(extra), children=children)


def behavior(name, ident, start, end, settings=(), next_behavior=None):
    """A behaviour of the figure it hangs under: its start and end rules and the settings it
    applies when it starts. Starting a behaviour sets the figure's navigation mesh from the
    settings, so each names the level's."""
    attributes = [("string", "Name", name), ("int", "Id", ident), ("bool", "Visible", "true"),
                  ("enum", "StartCondition", start), ("enum", "EndCondition", end),
                  ("ids", "NavMeshID", str(NAV_MESH_ID))]
    if next_behavior is not None:
        attributes.append(("ids", "NextBehavior", next_behavior))
    return node("CharacterBehaviorObject", attributes + list(settings))


def target(expression, distance, stopping=-1.0):
    return [("expression", "Target1", expression), ("float", "Target1Distance", f"{distance:.6f}"),
            ("float", "Target1StoppingDistance", f"{stopping:.6f}")]


# name, id, position, size, rotation, the colour of its block
BOXES = [
    ("Ground", 1, (20, -0.5, 20), (40, 1, 40), (0, 0, 0), "ff4f7a45"),
    ("FarGround", 2, (54, -0.5, 20), (20, 1, 40), (0, 0, 0), "ff5d8a4f"),   # 4 units of gap at x 40..44
    ("Ramp30", 3, (14, 3.0, 32), (14, 0.5, 8), (0, 0, 30), "ffc09050"),
    ("Ramp60", 4, (30, 5.5, 34), (14, 0.5, 8), (0, 0, 60), "ffb0603c"),
    ("Wall", 5, (20, 3, 10), (1, 6, 20), (0, 0, 0), "ff9a9aa8"),
    ("Step", 6, (30, 0.25, 20), (6, 0.5, 6), (0, 0, 0), "ffd8c070"),
    ("Island", 7, (74, -0.5, 10), (7, 1, 7), (0, 0, 0), "ff3f6a8a"),
    # A corridor 4 wide from x 23 to 37, where two figures meet.
    ("CorridorNorth", 8, (30, 1, 7.5), (14, 2, 1), (0, 0, 0), "ff8a8296"),
    ("CorridorSouth", 9, (30, 1, 2.5), (14, 2, 1), (0, 0, 0), "ff8a8296"),
]

# The loop the patroller walks, shown as a line; the fourth point closes it near the first.
BUG_POINTS = [(5, 0.5, 5), (12, 0.5, 5), (12, 0.5, 18), (5, 0.5, 18), (5, 0.5, 6)]
BUG_ARRIVALS_ID = 250
# Reaching the third point of the loop adds one to BugArrivals.
COUNT_ARRIVAL = node("TriggerEventObject", [
    ("string", "Name", "CountArrival"), ("int", "Id", 251), ("bool", "Visible", "true"),
    ("enum", "OnTriggerEvent", "Change Attribute"), ("expression", "ObjectIDs", str(BUG_ARRIVALS_ID)),
    ("enum", "ChangeAttributeAction", "Add"), ("enum", "AttributeCategory", "SceneNode"),
    ("string", "AttributeName", "VariableValue"), ("enum", "AttributeType", "float"),
    ("enum", "ValueSource", "Literal Value"), ("string", "AttributeValue", "1")])

# The bait swoops between the middle of the loop, on the ground, and a point high over the
# ground's south edge, lingering at both ends.
BAIT_LOW = (8.5, 0.6, 11.5)
BAIT_HIGH = (8.5, 30.0, -25.0)
BAIT_SECONDS = 9.0

PATROLLER = figure("Patroller", 201, (5, 1, 5), extra=[
    ("string", "ParentWaypointID", "20"), ("enum", "PathBehavior", "Loop"),
    ("string", "DefaultBehavior", "Patrol")], children=[
    behavior("Patrol", 211, "ManualActivation", "None", [
        ("enum", "CharacterState", "Walking"), ("float", "CharacterSpeed", "3.000000"),
        ("enum", "PathBehavior", "Loop")]),
    behavior("Chase", 212, "TargetDistance", "TargetLost", [
        ("enum", "CharacterState", "Walking"), ("float", "CharacterSpeed", "4.500000"),
        ("enum", "PathBehavior", "Seek")] + target("#Prey", 15.0, 1.0), next_behavior="Patrol"),
])

FLEER = figure("Fleer", 202, (8.5, 1, 22), extra=[("string", "DefaultBehavior", "Rest")], yaw=180, children=[
    behavior("Rest", 213, "ManualActivation", "None", [("enum", "CharacterState", "Stopped")]),
    behavior("Flee", 214, "TargetDistance", "TargetLost", [
        ("enum", "CharacterState", "Walking"), ("float", "CharacterSpeed", "4.000000"),
        ("enum", "PathBehavior", "Flee")] + target("#Prey", 14.0), next_behavior="Rest"),
])

FIGURES = [
    PATROLLER,
    FLEER,
    figure("Wanderer", 203, (54, 1, 20), extra=[
        ("string", "ParentWaypointID", "50"), ("enum", "PathBehavior", "Wander"), ("float", "WalkSpeed", "2.000000"),
        ("vector2d", "TimeRange", "1.000000, 2.500000"), ("vector3d", "MaxAngleChange", vec(0, 120, 0))]),
    figure("PassEast", 204, (22, 1, 5), yaw=90, extra=[
        ("string", "ParentWaypointID", "30"), ("enum", "PathBehavior", "Back Forth"),
        ("float", "WalkSpeed", "2.500000")]),
    figure("PassWest", 205, (38, 1, 5), yaw=-90, extra=[
        ("string", "ParentWaypointID", "35"), ("enum", "PathBehavior", "Back Forth"),
        ("float", "WalkSpeed", "2.500000")]),
    figure("Leader", 206, (23, 1, 11), yaw=90, tags="Leader", extra=[
        ("string", "ParentWaypointID", "40"), ("enum", "PathBehavior", "Loop"),
        ("float", "WalkSpeed", "2.000000")]),
    figure("Follower", 207, (22, 1, 14), yaw=90, extra=[
        ("enum", "PathBehavior", "Follow"), ("expression", "Target1", "#Leader"),
        ("float", "StoppingDistance", "2.500000")]),
]

BAIT = node("PhysicsObject", basics("Bait", 300, BAIT_LOW) + [
    ("string", "Tags", "Prey"), ("enum", "BoundType", "Box"), ("vector3d", "BoxExtents", vec(1.0, 1.0, 1.0)),
    ("enum", "PhysicsState", "Kinematic")],
    animators=[[("string", "Type", "moveStraight"), ("int", "ID", "1"), ("bool", "Enabled", "true"),
                ("vector3d", "Start", vec(*BAIT_LOW)), ("vector3d", "End", vec(*BAIT_HIGH)),
                ("float", "TimeToComplete", f"{BAIT_SECONDS:.6f}"), ("bool", "Loop", "true"),
                ("bool", "PingPong", "true"), ("bool", "EaseInOut", "true")]],
    children=[look("Bait", 301, (0, 0, 0), (1.0, 1.0, 1.0), "ffffe020")])

pieces = [box(name, ident, pos, size, rot) for name, ident, pos, size, rot, _ in BOXES]
pieces += [look(name, 40 + ident, pos, size, colour, rot) for name, ident, pos, size, rot, colour in BOXES]
pieces.append(path("BugPath", 20, "Bug", BUG_POINTS, "BugPath", shown=True, events={2: [COUNT_ARRIVAL]}))
pieces.append(path("EastWay", 30, "East", [(22, 0.5, 4.85), (38, 0.5, 4.85)], "Corridor"))
pieces.append(path("WestWay", 35, "West", [(38, 0.5, 5.15), (22, 0.5, 5.15)], "Corridor"))
pieces.append(path("Round", 40, "Round", [(23, 0.5, 11), (37, 0.5, 11), (37, 0.5, 15), (23, 0.5, 15)], "Round"))
# The wanderer keeps within this waypoint's circle.
pieces.append(waypoint("RoamArea", 50, (54, 0.5, 20), radius=8.0))
pieces.append(node("VariableObject", [
    ("string", "Name", "BugArrivals"), ("int", "Id", BUG_ARRIVALS_ID), ("bool", "Visible", "true"),
    ("enum", "VariableType", "Float"), ("float", "VariableValue", "0.000000")]))
pieces.append(BAIT)
pieces += FIGURES
pieces.append(node("NavMeshObject", basics("NavMesh", NAV_MESH_ID, (0, 0, 0)) + [
    ("bool", "SaveExternal", "true"), ("string", "NavMeshPath", "Content/NavMesh/NavDemo_900_NavMesh.xml"),
    ("string", "ObjectIDs", "|".join(str(ident) for _, ident, *_ in BOXES)),
    ("float", "StepHeight", "0.900000"), ("float", "MinRegion", "8.000000")]))

# The level's settings, and a camera high over the near edge that sees the ground, the gap and
# the island at once.
NODES = [
    node("LevelInfo", [
        ("string", "Name", "NavDemoInfo"),
        ("colorf", "AmbientColorTop", "0.800000, 0.800000, 0.820000, 1.000000"),
        ("colorf", "AmbientColorBottom", "0.400000, 0.420000, 0.460000, 1.000000"),
        ("vector3d", "ShadowDirection", "40.000000, 300.000000, -60.000000"),
        ("float", "DefaultFarValue", "600.000000"),
        ("string", "InitialCameraID", "800"),
        ("string", "LevelNotes", "Navigation demo: a walked path round a wall, up a step and a ramp, a link over a "
                                 "gap, a ramp too steep and an island too small to keep. Figures patrol, chase and "
                                 "flee a swooping bait, pass in a corridor, follow a leader and wander."),
    ]),
    node("CameraObject", basics("MazeCam", 800, (38, 40, -12), (50, 0, 0)) + [
        ("bool", "UseDefaultFOV", "true"), ("enum", "CameraMode", "Stationary"),
        ("enum", "CameraTargetMode", "Default")]),
    node("SceneObject", basics("NavDemo", 100, (0, 0, 0)), children=pieces),
]


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2])
    write_scene(root / "Content/Levels/NavDemo.irr", NODES)


if __name__ == "__main__":
    main()
