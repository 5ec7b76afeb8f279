#!/usr/bin/env python3
"""Writes a fuzz seed of the target trigger_level (fuzz/seeds/trigger_level/event_actions.irr):
triggers that send named events (by name and from a string variable, one of them heard by an
"On Event" trigger that sends it again), unlock achievements (known, unknown and empty ids),
change the time scale (in range, below, above and not a number) and cancel triggers, trigger
event objects and a playing cutscene, themselves included.

Usage: tools/content/make_event_action_seeds.py [repository root]"""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from irr_scene import node, vec, write_scene  # noqa: E402

SEED = "fuzz/seeds/trigger_level/event_actions.irr"


def head(name, ident, position=(0, 0, 0)):
    return [("string", "Name", name), ("int", "Id", ident), ("vector3d", "Position", vec(*position))]


def trigger(name, ident, condition, action, settings, children=()):
    return node("TriggerObject", head(name, ident) + [
        ("enum", "TriggerCondition", condition), ("enum", "OnTriggerEvent", action)] + list(settings),
        children=children)


def event_object(name, ident, action, delay, settings=()):
    return node("TriggerEventObject", head(name, ident) + [
        ("enum", "OnTriggerEvent", action), ("float", "EventDelay", delay)] + list(settings))


def seed_nodes():
    return [
        node("VariableObject", head("Word", 210) + [("enum", "VariableType", "String"),
                                                   ("string", "VariableValue", "Fuzz")]),
        node("VariableObject", head("Count", 211) + [("enum", "VariableType", "Integer"),
                                                    ("float", "VariableValue", "3.000000")]),
        node("CutsceneObject", head("Tape", 220) + [("float", "CutsceneDuration", "4.000000")], children=[
            event_object("TapeBell", 221, "Send Event", "1.000000", [("string", "SendEventName", "Tape_Bell")]),
            event_object("TapeSlow", 222, "Change Time Scale", "2.000000", [("float", "TimeScale", "0.200000")]),
        ]),
        trigger("StartTape", 230, "Immediately", "Run Trigger", [("expression", "ObjectIDs", "220")]),
        trigger("Named", 231, "Immediately", "Send Event", [("string", "SendEventName", "Fuzz")]),
        trigger("FromWord", 232, "Immediately", "Send Event",
                [("ids", "SendEventVarObjID", "210"), ("string", "SendEventName", "Unused")]),
        trigger("FromNumber", 233, "Immediately", "Send Event", [("ids", "SendEventVarObjID", "211")]),
        trigger("FromNowhere", 234, "Immediately", "Send Event",
                [("ids", "SendEventVarObjID", "9999"), ("string", "SendEventName", "")]),
        # Hears its own event and sends it again: the firing depth ends the chain.
        trigger("Echo", 235, "On Event", "Send Event",
                [("string", "EventName", "Fuzz"), ("bool", "ResolveImmediately", "true"),
                 ("string", "SendEventName", "Fuzz")]),
        trigger("Award", 240, "Immediately", "Unlock Achievement", [("enum", "AchievementID", "Pair")]),
        trigger("AwardUnknown", 241, "Immediately", "Unlock Achievement", [("enum", "AchievementID", "NoSuchOne")]),
        trigger("AwardEmpty", 242, "Immediately", "Unlock Achievement", [("string", "AchievementID", "")]),
        trigger("Slow", 250, "Immediately", "Change Time Scale", [("float", "TimeScale", "0.500000")]),
        trigger("TooSlow", 251, "On Event", "Change Time Scale",
                [("string", "EventName", "Fuzz"), ("float", "TimeScale", "0.001000")]),
        trigger("TooFast", 252, "Immediately", "Change Time Scale", [("float", "TimeScale", "8.000000")]),
        trigger("NotANumber", 253, "Immediately", "Change Time Scale", [("float", "TimeScale", "nan")]),
        trigger("Words", 254, "Immediately", "Change Time Scale", [("string", "TimeScale", "half")]),
        trigger("Waiting", 260, "Manual Activation Only", "Nothing", [], children=[
            event_object("Later", 261, "Send Event", "3.000000", [("string", "SendEventName", "Later")]),
        ]),
        trigger("Cancel", 262, "Immediately", "Cancel Trigger",
                [("expression", "ObjectID", "9999"), ("expression", "ObjectIDs", "220|260|261|262|210|9999")]),
        trigger("CancelOnEvent", 263, "On Event", "Cancel Trigger",
                [("string", "EventName", "Tape_Bell"), ("expression", "ObjectIDs", "220|263")]),
    ]


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2])
    write_scene(root / SEED, seed_nodes())
    print(root / SEED)


if __name__ == "__main__":
    main()
