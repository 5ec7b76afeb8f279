"""The trail through the forest clearing that the island's walk follows, for
make_journal2_content.py's level: the player comes in from the controls course at the south,
finds the snap trap lying by the path, traps the bun in its hollow of hedges to the north-west
and nets it, scans the plum creature to the east through the scope and leaves by the gate to
the camp at the east edge.

  ForestTrap     the snap trap, lying 2 m ahead of the player's start, left of the path
  ForestBunlet   a bun creature in a hollow of hedges open to the south (it runs to the back,
                 away from the player, and stays there)
  ForestPlum     the plum creature, never scanned here
  ExitToCamp     the gate's zone: walked into, the level ends and the camp follows

The tool manager holds the player's selected tool, the hand net goes into the pack as the
clearing opens (a trapped creature is netted), and the creatures' spawn gates read
"MeadowOpen", which the clearing keeps at 1."""
from irr_scene import class_object, ground, head, look, node

TRAP_CLASS = "Content/Classes/Tools/SnapTrap.irr"
TOOL_MANAGER = "Content/Levels/Class_ToolManager.irr"
BUNLET_CLASS = "Content/Classes/Creatures/Bunlet.irr"
PLUM_CLASS = "Content/Classes/Creatures/Plum.irr"
HAND_NET = "Content/Definitions/Tools/HandNet.xml"
NEXT_LEVEL = "Content/Levels/Camp.irr"
BLACK = "Content/Models/Editor/Black.dds"

# Where things stand (metres; the player starts at (0, 0, -4), the course lies to the south).
TRAP_AT = (-2.0, 0.0, -2.0)
# The bun's hollow: a nook of hedges open to the south, just wide and deep enough for the bun,
# which runs into it from the player and stays. Its home is the middle of the inside; the
# inside's size is west-east, south-north. A trap set on the open ground before the mouth
# (the placement keeps it clear of the hedges and the bun) reaches the bun at the back.
PEN_AT = (-8.0, 0.0, 4.25)
PEN_INNER = (1.6, 1.5)
PLUM_AT = (6.0, 0.0, -1.0)
EXIT_AT = (13.0, 0.0, -2.0)       # the middle of the gate, on the ground
EXIT_ZONE = (2.0, 3.0, 3.4)

HEDGE = "ff3e6a34"
WOOD = "ff8a6a44"
DIRT = "ffb89a6a"


def pen():
    """Three hedges round the bun's home, open to the south (towards the player's start)."""
    x, _, z = PEN_AT
    w, d = PEN_INNER
    t, h = 0.5, 1.2
    return [
        ground("PenHedgeWest", 150, (x - w / 2 - t / 2, h / 2, z + t / 2), (t, h, d + t), HEDGE),
        ground("PenHedgeEast", 151, (x + w / 2 + t / 2, h / 2, z + t / 2), (t, h, d + t), HEDGE),
        ground("PenHedgeNorth", 152, (x, h / 2, z + d / 2 + t / 2), (w + 2 * t, h, t), HEDGE),
    ]


def exit_gate(player):
    x, _, z = EXIT_AT
    half = EXIT_ZONE[2] / 2 + 0.3
    return [
        look("CampTrail", 160, ((x + 1.0) / 2, 0.02, z), (x - 1.0, 0.04, 2.0), DIRT),
        look("CampGatePostSouth", 161, (x, 1.5, z - half), (0.4, 3.0, 0.4), WOOD),
        look("CampGatePostNorth", 162, (x, 1.5, z + half), (0.4, 3.0, 0.4), WOOD),
        look("CampGateLintel", 163, (x, 3.2, z), (0.4, 0.4, 2 * half + 0.4), WOOD),
        node("TriggerObject", head("ExitToCamp", 164, (x, EXIT_ZONE[1] / 2, z), scale=EXIT_ZONE) + [
            ("enum", "TriggerCondition", "On Object Inside"), ("enum", "BoundType", "Box"),
            ("expression", "PhysicsObjectIDs", player), ("enum", "OnTriggerEvent", "End Level"),
            ("path", "NextLevel", NEXT_LEVEL), ("enum", "TransitionType", "Fade"),
            ("path", "TransitionTexturePath", BLACK),
            ("float", "TransitionLength", "0.500000"), ("float", "HoldLength", "0.000000"),
            ("bool", "SaveLevelLength", "true"), ("bool", "SetSaveLevelPath", "false"),
            ("ids", "TitleTriggerOverrideID", "")]),
    ]


def trail_nodes(player, carried):
    """The trail's nodes; player is the reference to the player's object, carried(name, id,
    definition, count) makes a trigger that puts things into the pack as the level opens."""
    return [
        # The way in from the course, behind the player's start.
        look("CourseTrail", 153, (0.0, 0.02, -11.0), (2.5, 0.04, 12.0), DIRT),
        # What the player holds and selects: a tool taken up stays in the hands by it.
        class_object("ToolManager", 159, (0.0, -5.0, 0.0), TOOL_MANAGER),
        class_object("ForestTrap", 154, TRAP_AT, TRAP_CLASS),
        *pen(),
        class_object("ForestBunlet", 155, PEN_AT, BUNLET_CLASS),
        class_object("ForestPlum", 156, PLUM_AT, PLUM_CLASS),
        # The creatures' spawn gates follow this switch: out all the time here.
        node("VariableObject", [("string", "Name", "MeadowOpen"), ("int", "Id", 157), ("bool", "Visible", "true"),
                                ("enum", "VariableType", "Integer"), ("float", "VariableValue", "1.000000")]),
        carried("GiveHandNet", 158, HAND_NET, 1),
        *exit_gate(player),
    ]

