"""The forest clearing's other creatures and the tools that catch them, for
make_journal2_content.py's level (beside the trail of tools/content/forest_trail.py), and the
classes they are made from:

  Content/Classes/Creatures/Thistlebop.irr      a prickly creature that runs from the player to
                                                the shelter no other runner has chosen, hides,
                                                dozes, and is then scooped up with the hand net
  Content/Classes/Creatures/Mossnib.irr         a creature that walks its loop of waypoints; a
                                                lure put down within 10 m of it draws it off
                                                its loop to the lure, where it stops to eat (the
                                                sauce then drips from it, shown by its flavour
                                                effects) and keeps still for the net
  Content/Classes/Creatures/Glimmerwing.irr     a shy creature that runs from anyone nearer than
                                                8 m: only a sauce shot from the sling at 10 to
                                                22 m knocks it over, and the net takes it then
  Content/Classes/Creatures/Pelloquin.irr       a drowsy creature that sits where it is: a snap
                                                trap opened before it shuts on it, and the net
                                                takes it from the trap
  Content/Classes/Effects/FlavorAndElementsSystemSauce.irr
                                                the flavour effects a sauced creature wears: red
                                                drips of fizzberry sauce over its head

In the clearing:

  ForestSling        the lure sling, lying right of the path (E takes it)
  ForestSauce        a bottle of fizzberry sauce before it (V takes three: the lure)
  ForestThistlebopA, ForestThistlebopB, ForestBurrowNear, ForestBurrowFar
                     two thistlebops in the north-east and two burrows: both would run to the
                     near one; the second runner takes the far one
  ForestMossnib, MossnibPath
                     the mossnib on its loop in the south-west; the path's line shows
  ForestGlimmerwing  the glimmerwing in the north-west, past the bun's hollow
  ForestPelloquin    the pelloquin in the east, for the snap trap once the bun is netted
  ThrownSauce, SauceLands
                     a bottle of sauce shot from the sling lands as a lure ("Lure") where the
                     path of the shot meets the ground (the end of the sling's aim, which the
                     player's "SlingAimEnd" marks); one lies there at a time
  MossnibEatsSauce   the mossnib come up to a lure eats it: it stops, the sauce is on it, and
                     the bottle goes
  GlimmerwingKnockedDown
                     a bottle shot from the sling with the player 10 to 22 m from the glimmerwing
                     (a shot from an empty sling knocks nothing over)
  SlingAimShown, SlingAimHidden
                     the path of the sling's shot shows while the sling is pulled (the
                     player's "SlingAim" push, which its throw preview draws)

A bottle launched from the sling counts in the tool manager's "LuresFired" and sets its
"LureLaunched" for 0.3 s. The creatures
carry "Creature" (the trap and the net read it) and, the mossnib, "Elements" (its flavour
effects read it)."""
from irr_scene import class_object, head, look, node, vec

import island_life
import make_creature_demo as bun

SLING_CLASS = "Content/Classes/Tools/Slingshot.irr"
SAUCE_CLASS = "Content/Classes/Tools/Sauce_Fizzberry.irr"
SHELTER_CLASS = "Content/Classes/Shelters/Burrow.irr"
EFFECTS_CLASS = "Content/Classes/Effects/FlavorAndElementsSystemSauce.irr"
EMOJI_SCARED = bun.EMOJI_SCARED
EMOJI_SLEEPY = bun.EMOJI_SLEEPY
# The tool manager's class id in the clearing and its sling variables.
TOOL_MANAGER_ID = 159
SLING_PULLED = "%d.1110" % TOOL_MANAGER_ID
LURES_FIRED = "%d.1113" % TOOL_MANAGER_ID
LURE_LAUNCHED = "%d.1114" % TOOL_MANAGER_ID
# The player's sling aim (tools/content/make_player_content.py): its path shows while it is.
PLAYER_CLASS_ID = 50
SLING_AIM = "%d.700" % PLAYER_CLASS_ID
SLING_AIM_END = "%d.701" % PLAYER_CLASS_ID

# Where things stand (metres; the player starts at (0, 0, -4)).
SLING_AT = (2.0, 0.0, -2.0)
SAUCE_AT = (2.2, 0.0, -0.6)
THISTLEBOPS_AT = [(7.0, 0.0, 12.0), (9.5, 0.0, 12.0)]
BURROW_NEAR_AT = (11.5, 0.0, 9.0)
BURROW_FAR_AT = (1.5, 0.0, 15.5)
MOSSNIB_PATH = [(-12.0, -6.5), (-6.5, -6.5), (-6.5, -11.0), (-12.0, -11.0)]
GLIMMERWING_AT = (-12.0, 0.0, 12.0)
# More than the trap's reach (4 m) from the plum, the other creature near it.
PELLOQUIN_AT = (10.0, 0.0, 5.0)
THISTLEBOP_FLEE = 10.0
GLIMMERWING_FLEE = 8.0
# How far a lure draws the mossnib, how near it stops before it, and where it eats it.
LURE_DRAW = 10.0
LURE_STOP = 1.0
LURE_EAT = 1.6
SLING_REACH = (10.0, 22.0)

# Ids in the level.
SLING_ID, SAUCE_ID = 170, 171
THISTLEBOP_IDS = (172, 173)
BURROW_IDS = (174, 175)
MOSSNIB_ID, PATH_ID = 176, 180
GLIMMERWING_ID = 177
PELLOQUIN_ID = 178
LURE_TRIGGER_ID, SLING_TRIGGER_ID = 190, 192
LANDS_ID, THROWN_SAUCE_ID, THROWN_LURE_ID = 186, 198, 199
AIM_SHOWN_ID, AIM_HIDDEN_ID = 194, 196
# Inside a creature's class: the creature, as the bun's class numbers it, and its effects.
CREATURE = bun.CREATURE_ID
EFFECTS_ID = 30
SAUCE_DRIPS = 600


# ---- the classes --------------------------------------------------------------------------------------------

def mesh_of(name):
    folder = "Content/Models/Creatures/%s/%s" % (name, name)
    return folder + ".x", folder + "Profile.xml"


def behavior(name, ident, start, end, settings, next_behavior=None, timer=None):
    return bun.behavior(name, ident, start, end, settings, next_behavior, timer)


def idle():
    return behavior("Idle", 11, "ManualActivation", "None", [
        ("enum", "CharacterState", "Stopped"), ("string", "RemoveTags", "Fleeing, Hidden, Vulnerable")])


def fleeing(distance, required, next_behavior):
    return behavior("Fleeing", 12, "TargetDistance", "TargetLost", [
        ("expression", "StartRequiredTags", required),
        ("enum", "CharacterState", "Walking"), ("enum", "PathBehavior", "Flee"),
        ("expression", "Target1", bun.PLAYER_REFERENCE), ("float", "Target1Distance", "%.6f" % distance),
        ("string", "AddTags", "Fleeing"), ("string", "RemoveTags", "Hidden"),
        ("path", "EmojiPath", EMOJI_SCARED), ("bool", "UseEmojiTimer", "false"), ("bool", "FootstepPoof", "true")],
        next_behavior=next_behavior)


def thistlebop_behaviors():
    """Runs from the player, hides where it stopped, and after three seconds dozes: a dozing
    thistlebop notices nobody and the net can take it."""
    return [
        idle(),
        fleeing(THISTLEBOP_FLEE, "!#Vulnerable", "Hiding"),
        behavior("Hiding", 13, "ManualActivation", "Timer", [
            ("enum", "CharacterState", "Stopped"), ("string", "AddTags", "Hidden"),
            ("string", "RemoveTags", "Fleeing"), ("bool", "RevertToDefaultOnTargetLost", "false")],
            next_behavior="Dozing", timer=3.0),
        behavior("Dozing", 14, "ManualActivation", "None", [
            ("enum", "CharacterState", "Stopped"), ("string", "AddTags", "Vulnerable"),
            ("string", "RemoveTags", "Hidden"), ("path", "EmojiPath", EMOJI_SLEEPY),
            ("bool", "UseEmojiTimer", "false"), ("bool", "RevertToDefaultOnTargetLost", "false")]),
    ]


def mossnib_behaviors():
    """Walks its loop; a lure within reach draws it off to the lure (the level's trigger makes
    it eat there), and it walks on when the lure has gone."""
    return [
        behavior("Walking", 11, "ManualActivation", "None", [
            ("enum", "CharacterState", "Walking"), ("enum", "PathBehavior", "Loop")]),
        behavior("DrawnToLure", 12, "TargetDistance", "TargetLost", [
            ("expression", "StartRequiredTags", "!#Stunned"),
            ("enum", "CharacterState", "Walking"), ("enum", "PathBehavior", "Seek"),
            ("expression", "Target1", "@#Lure"), ("float", "Target1Distance", "%.6f" % LURE_DRAW),
            ("float", "Target1StoppingDistance", "%.6f" % LURE_STOP)],
            next_behavior="Walking"),
    ]


def glimmerwing_behaviors():
    """Runs from anyone close and settles again; knocked over it runs no more."""
    return [idle(), fleeing(GLIMMERWING_FLEE, "!#Stunned", "Idle")]


def shelter_variable(name, ident, away):
    """The nearest shelter; a runner's choice (away) is measured from the creature, the nearest
    shelter away from the player that no runner before it has chosen."""
    extra = [("ids", "ObjectID", str(CREATURE)), ("bool", "PrioritizeAwayFromPlayer", "true")] if away else []
    return node("VariableObject", [
        ("string", "Name", name), ("int", "Id", ident), ("bool", "Visible", "true"),
        ("enum", "VariableObjectType", "ClosestObject"), ("enum", "VariableType", "Object ID"),
        ("expression", "CompareObjectIDs", "@#Shelter")] + extra)


def effects_prefab():
    """Red drips over the host while its "Elements" parts carry the fizzberry sauce's
    "Ketchup"; they go when no sauce is left on it."""
    drips = node("SceneObject", head("SauceDrips", SAUCE_DRIPS, (0, 1.5, 0), visible=False), children=[
        look("SauceCap", 601, (0, 0, 0), (1.1, 0.25, 1.1), "ffd0202c"),
        look("SauceDripLeft", 602, (-0.35, -0.3, 0.3), (0.18, 0.5, 0.18), "ffc01a26"),
        look("SauceDripRight", 603, (0.4, -0.25, -0.2), (0.18, 0.4, 0.18), "ffc01a26")])
    return [
        node("SceneObject", head("ManualUpdate", 1)),
        drips,
        effect_trigger("KetchupEffect", 484, [show_event("ShowDrips", 4841, SAUCE_DRIPS, True)]),
        effect_trigger("NoSauceEffect", 478, [show_event("HideDrips", 4781, SAUCE_DRIPS, False)]),
    ]


def show_event(name, ident, target, shown):
    return node("TriggerEventObject", [
        ("string", "Name", name), ("int", "Id", str(ident)), ("bool", "Visible", "true"),
        ("enum", "OnTriggerEvent", "Change Attribute"), ("expression", "ObjectIDs", str(target)),
        ("enum", "ChangeAttributeAction", "Set Value"), ("enum", "AttributeCategory", "SceneNode"),
        ("string", "AttributeName", "Visible"), ("enum", "AttributeType", "bool"),
        ("enum", "ValueSource", "Literal Value"), ("string", "AttributeValue", "true" if shown else "false")])


def effect_trigger(name, ident, children):
    """A trigger only its class system switches: it has no condition of its own."""
    return node("TriggerObject", head(name, ident) + [
        ("enum", "TriggerCondition", "Manual Activation Only"), ("enum", "OnTriggerEvent", "Nothing")],
        children=children)


def creature_class(name, behaviors, tags="Creature", extents=(1.2, 1.3, 1.2), speed=3.0, walking=(),
                   extra_children=(), away=False, default="Idle"):
    """A creature's class as the bun's is made: the creature with its behaviours and capture
    volume, its data object, spawn gate, capture trigger, catch count and shelter variables."""
    mesh, profile = mesh_of(name)
    settings = [("string", "DefaultBehavior", default)] if behaviors else []
    creature = node("MunchkitsObject", head(name, CREATURE, (0, 0.2, 0)) + [
        ("string", "MeshFileName", mesh), ("string", "ProfileName", profile), ("float", "AnimFPS", "30.000000"),
        ("enum", "ControllerShape", "Capsule"), ("vector3d", "ControllerExtents", vec(*extents)),
        ("enum", "BoundType", "Capsule"), ("float", "Radius", "%.6f" % (extents[0] / 2)),
        ("float", "Height", "%.6f" % (extents[1] - extents[0] + 0.1)),
        ("float", "WalkSpeed", "%.6f" % speed), ("float", "ClimbLimitAngle", "45.000000"),
        ("enum", "StartState", "Walking" if walking else "Stopped"), ("string", "Tags", tags)]
        + list(walking) + settings,
        children=list(behaviors) + [
            node("PhysicsObject", head("CaptureVolume", bun.CAPTURE_VOLUME_ID, (0, 0.6, 0)) + [
                ("enum", "BoundType", "Box"), ("vector3d", "BoxExtents", vec(*extents)),
                ("enum", "PhysicsState", "Kinematic"), ("bool", "CollideOnlyTriggers", "true"),
                ("bool", "IgnorePlayerCollision", "true"), ("bool", "IsPickable", "true")]),
        ] + list(extra_children))
    return [
        node("DataObject", [("string", "Name", "Data"), ("int", "Id", 9100),
                            ("path", "DefinitionPath", "Content/Definitions/Bugs/%s.xml" % name)]),
        creature,
        node("TriggerObject", head("SpawnGate", bun.SPAWN_GATE_ID) + [
            ("enum", "TriggerCondition", "Manual Activation Only"), ("enum", "OnTriggerEvent", "Nothing"),
            ("expression", "TriggerStartExpression", "MeadowOpen")]),
        node("TriggerObject", head("Captured", bun.CAPTURE_TRIGGER_ID) + [
            ("enum", "TriggerCondition", "Manual Activation Only"), ("enum", "OnTriggerEvent", "Nothing")],
            children=[node("TriggerEventObject", [
                ("string", "Name", "CountCatch"), ("int", "Id", 691), ("bool", "Visible", "true"),
                ("enum", "OnTriggerEvent", "Change Variable"), ("expression", "ObjectIDs", str(bun.CAUGHT_ID)),
                ("enum", "VariableAction", "Add"), ("string", "VariableValue", "1")])]),
        bun.variable("Caught", bun.CAUGHT_ID),
        shelter_variable("ClosestShelter", 22, False),
        shelter_variable("ClosestUnoccupiedShelter", 23, away),
    ]


def mossnib_walk():
    """Round its loop, on the clearing's navigation mesh (island_life.py's)."""
    return [("bool", "UseWaypoints", "true"), ("string", "ParentWaypointID", str(PATH_ID)),
            ("enum", "PathBehavior", "Loop"), ("ids", "NavMeshID", str(island_life.CLEARING_NAV_MESH))]


CLASSES = {
    "Content/Classes/Creatures/Thistlebop.irr":
        lambda: creature_class("Thistlebop", thistlebop_behaviors(), away=True),
    "Content/Classes/Creatures/Mossnib.irr":
        lambda: creature_class("Mossnib", mossnib_behaviors(), tags="Creature, Elements", speed=1.5,
                               walking=mossnib_walk(), default="Walking",
                               extra_children=[class_object("SauceEffects", EFFECTS_ID, (0, 0, 0), EFFECTS_CLASS)]),
    "Content/Classes/Creatures/Glimmerwing.irr":
        lambda: creature_class("Glimmerwing", glimmerwing_behaviors()),
    "Content/Classes/Creatures/Pelloquin.irr":
        lambda: creature_class("Pelloquin", [idle()]),
    EFFECTS_CLASS: effects_prefab,
}


def write_classes(root, write_scene):
    made = []
    for path, nodes in CLASSES.items():
        write_scene(root / path, nodes())
        made.append(root / path)
    return made


# ---- the clearing's part --------------------------------------------------------------------------------------

def waypoint(name, ident, position, children=(), shown=False, tags=""):
    return node("WaypointObject", [
        ("string", "Name", name), ("int", "Id", ident), ("vector3d", "Position", vec(*position)),
        ("vector3d", "Rotation", vec(0, 0, 0)), ("vector3d", "Scale", vec(1, 1, 1)), ("bool", "Visible", "true"),
        ("bool", "VisualizePath", "true" if shown else "false")] + ([("string", "Tags", tags)] if tags else []),
        children=list(children))


def mossnib_path():
    """The loop's points carry a "Path" tag: the first of them lays the line of arrows that
    the shown path draws on the ground."""
    points = [waypoint("MossnibWay%d" % (i + 1), PATH_ID + 1 + i, (x, 0.5, z), tags="MossnibPath")
              for i, (x, z) in enumerate(MOSSNIB_PATH)]
    return waypoint("MossnibPath", PATH_ID, (0, 0, 0), points, shown=True)


def still_with_sauce(name, ident, creature, tags):
    """Stops the creature where it is and marks it (the net reads "Stunned")."""
    return [
        node("TriggerEventObject", [
            ("string", "Name", name), ("int", "Id", ident), ("bool", "Visible", "true"),
            ("enum", "OnTriggerEvent", "Change Character State"), ("ids", "CharacterID", creature),
            ("enum", "CharacterState", "Stopped"), ("string", "AddTags", tags),
            ("string", "RemoveTags", "Fleeing, Hidden")]),
        node("TriggerEventObject", [
            ("string", "Name", name + "Locked"), ("int", "Id", ident + 1), ("bool", "Visible", "true"),
            ("enum", "OnTriggerEvent", "Change Attribute"), ("expression", "ObjectIDs", creature),
            ("enum", "ChangeAttributeAction", "Set Value"),
            ("enum", "AttributeCategory", "SceneNode"), ("string", "AttributeName", "BehaviorLocked"),
            ("enum", "AttributeType", "bool"), ("enum", "ValueSource", "Literal Value"),
            ("string", "AttributeValue", "true")]),
    ]


def hide_event(name, ident, targets, delay):
    return node("TriggerEventObject", [
        ("string", "Name", name), ("int", "Id", str(ident)), ("bool", "Visible", "true"),
        ("float", "EventDelay", "%.6f" % delay),
        ("enum", "OnTriggerEvent", "Change Attribute"), ("expression", "ObjectIDs", targets),
        ("enum", "ChangeAttributeAction", "Set Value"), ("enum", "AttributeCategory", "SceneNode"),
        ("string", "AttributeName", "Visible"), ("enum", "AttributeType", "bool"),
        ("enum", "ValueSource", "Literal Value"), ("string", "AttributeValue", "false")])


def thrown_sauce():
    """What a sauce shot leaves where it lands: the bottle, without a body (the creature that
    comes to eat it walks up to it). Only copies are ever shown."""
    return node("PhysicsObject", head("ThrownSauce", THROWN_SAUCE_ID, (0, -20, 0), visible=False) + [
        ("string", "MeshFileName", "Content/Models/Tools/Sauce/SauceFizzberry.obj"), ("enum", "BoundType", "None")])


def sauce_lands():
    """Each bottle launched lands as a lure at the end of the sling's aim."""
    return node("TriggerObject", head("SauceLands", LANDS_ID) + [
        ("enum", "TriggerCondition", "On Variable Condition"), ("enum", "AttributeAction", "Is Condition"),
        ("string", "VariableID", LURES_FIRED), ("enum", "CompareAction", "Changed"),
        ("enum", "OnTriggerEvent", "Nothing")],
        children=[node("TriggerEventObject", [
            ("string", "Name", "PutSauceDown"), ("int", "Id", str(LANDS_ID * 10 + 1)), ("bool", "Visible", "true"),
            ("enum", "OnTriggerEvent", "Spawn Object"), ("enum", "SpawnType", "Object"),
            ("ids", "ObjectID", str(THROWN_SAUCE_ID)), ("int", "PoolSize", "1"), ("int", "BaseID", str(THROWN_LURE_ID)),
            ("bool", "UseInstancing", "false"), ("enum", "SpawnMode", "Reference Node"),
            ("ids", "TargetID", SLING_AIM_END), ("string", "AddTagOnSpawn", "Lure")])])


def eats_lure(name, ident, creature, tags):
    """Met once: the creature within reach of a lure. It stops to eat it, and the lure goes."""
    return node("TriggerObject", head(name, ident) + [
        ("enum", "TriggerCondition", "On Object Distance"), ("enum", "AttributeAction", "Is Condition"),
        ("ids", "CenterObjectIDs", creature), ("expression", "CompareObjectIDs", "@#Lure"),
        ("float", "DistanceRangeEnd", "%.6f" % LURE_EAT), ("bool", "OnceCondMetAlwaysMet", "true"),
        ("enum", "OnTriggerEvent", "Nothing")],
        children=still_with_sauce(name + "Still", ident * 10 + 1, creature, tags)
        + [hide_event(name + "Gone", ident * 10 + 3, "@#Lure", 2.0)])


def shot_in_range(name, ident, creature, player, reach, tags):
    """Met once: a bottle shot from the sling while the player stands within reach of the
    creature."""
    start, end = reach
    return node("TriggerObject", head(name, ident) + [
        ("enum", "TriggerCondition", "On Object Distance"), ("enum", "AttributeAction", "Is Condition"),
        ("ids", "CenterObjectIDs", creature), ("expression", "CompareObjectIDs", player),
        ("float", "DistanceRangeStart", "%.6f" % start), ("float", "DistanceRangeEnd", "%.6f" % end),
        ("expression", "TriggerStartExpression", LURE_LAUNCHED), ("bool", "OnceCondMetAlwaysMet", "true"),
        ("enum", "OnTriggerEvent", "Nothing")],
        children=still_with_sauce(name + "Still", ident * 10 + 1, creature, tags))


def aim_while(name, ident, compare, value, shown):
    """Shows or hides the player's sling aim while the sling's pull compares so."""
    return node("TriggerObject", head(name, ident) + [
        ("enum", "TriggerCondition", "On Variable Condition"), ("enum", "AttributeAction", "Is Condition"),
        ("string", "VariableID", SLING_PULLED), ("enum", "CompareAction", compare),
        ("string", "CompareValue", value), ("enum", "OnTriggerEvent", "Nothing")],
        children=[show_event(name + "Aim", ident + 1, SLING_AIM, shown)])


def creature_nodes(player):
    """The clearing's nodes for these creatures and tools; player is the reference to the
    player's object."""
    mossnib = "%d.%d" % (MOSSNIB_ID, CREATURE)
    glimmerwing = "%d.%d" % (GLIMMERWING_ID, CREATURE)
    x0, z0 = MOSSNIB_PATH[0]
    return [
        class_object("ForestSling", SLING_ID, SLING_AT, SLING_CLASS),
        class_object("ForestSauce", SAUCE_ID, SAUCE_AT, SAUCE_CLASS),
        class_object("ForestBurrowNear", BURROW_IDS[0], BURROW_NEAR_AT, SHELTER_CLASS),
        class_object("ForestBurrowFar", BURROW_IDS[1], BURROW_FAR_AT, SHELTER_CLASS),
        class_object("ForestThistlebopA", THISTLEBOP_IDS[0], THISTLEBOPS_AT[0], "Content/Classes/Creatures/Thistlebop.irr"),
        class_object("ForestThistlebopB", THISTLEBOP_IDS[1], THISTLEBOPS_AT[1], "Content/Classes/Creatures/Thistlebop.irr"),
        mossnib_path(),
        class_object("ForestMossnib", MOSSNIB_ID, (x0, 0.0, z0), "Content/Classes/Creatures/Mossnib.irr"),
        class_object("ForestGlimmerwing", GLIMMERWING_ID, GLIMMERWING_AT, "Content/Classes/Creatures/Glimmerwing.irr"),
        class_object("ForestPelloquin", PELLOQUIN_ID, PELLOQUIN_AT, "Content/Classes/Creatures/Pelloquin.irr"),
        # A sauce shot lands as a lure; the mossnib drawn to it eats it, and the sauce drips from it.
        thrown_sauce(),
        sauce_lands(),
        eats_lure("MossnibEatsSauce", LURE_TRIGGER_ID, mossnib, "Stunned, Ketchup"),
        # While the sling is pulled its shot's path shows.
        aim_while("SlingAimShown", AIM_SHOWN_ID, "Greater Than", "0", True),
        aim_while("SlingAimHidden", AIM_HIDDEN_ID, "Less Than", "1", False),
        # A sauce shot from the sling at the glimmerwing from afar knocks it over.
        shot_in_range("GlimmerwingKnockedDown", SLING_TRIGGER_ID, glimmerwing, player, SLING_REACH, "Stunned"),
    ]
