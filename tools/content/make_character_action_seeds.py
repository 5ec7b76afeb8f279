#!/usr/bin/env python3
"""Writes fuzz/seeds/trigger_level/character_actions.irr, a seed of the target trigger_level
with the character and animation actions: a character with three behaviours sent into them by
name, by "[Previous]" and "[Default]" and with a settings block of its own; a door whose
animators are switched, reversed, given frame ranges and copied from another object; a mesh
frame change on the character; and refused values (a path outside the content folder,
numbers that are no numbers, ids that name nothing).

    tools/content/make_character_action_seeds.py [REPO_ROOT]

Everything comes from fixed numbers, so the file comes out the same every run."""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from irr_scene import node, vec, write_scene  # noqa: E402

SEED = "fuzz/seeds/trigger_level/character_actions.irr"


def head(name, ident, position=(0, 0, 0)):
    return [("string", "Name", name), ("int", "Id", ident), ("vector3d", "Position", vec(*position))]


def behavior(name, extra=()):
    return node("CharacterBehaviorObject", [("string", "Name", name)] + list(extra))


def trigger(name, ident, condition, action, settings):
    return node("TriggerObject", head(name, ident) + [
        ("enum", "TriggerCondition", condition), ("enum", "OnTriggerEvent", action)] + list(settings))


def animator(kind, ident, enabled, extra=()):
    return [("string", "Type", kind), ("int", "ID", ident), ("bool", "Enabled", enabled)] + list(extra)


def nodes():
    state = "Change Character State"
    animation = "Change Animation"
    character = node("CharacterObject", head("Rover", 40, (0, 1, 0)) + [
        ("enum", "BoundType", "Capsule"), ("float", "Radius", "0.4"), ("float", "Height", "1.0"),
        ("string", "DefaultBehavior", "Home")],
        children=[
            behavior("Home"),
            behavior("Wander", [("enum", "PathBehavior", "Wander")]),
            behavior("Hide", [("expression", "StartExpression", "#Nobody")]),
            # Placed under the character: an empty "CharacterID" names it.
            trigger("Inner", 45, "Immediately", state, [("ids", "CharacterID", ""), ("ids", "BehaviorID", "Hide"),
                                                         ("bool", "IgnoreBehaviorStartExpression", "false")]),
        ])
    door = node("SceneObject", head("Door", 20, (4, 0, 0)), animators=[
        animator("moveRotation", 3, "false", [("vector3d", "Rotation", vec(0, 1, 0))]),
        animator("animateTexture", 4, "true", [("string", "AnimFilePath", "Content/Textures/Missing.xml")]),
        animator("animateUVs", 4, "true"),
    ])
    source = node("SceneObject", head("Source", 21, (-4, 0, 0)), animators=[
        animator("moveRotation", 3, "false", [("vector3d", "Rotation", vec(0, 3, 0))]),
    ])
    floor = node("PhysicsObject", head("Floor", 22, (0, -1, 0)) + [
        ("enum", "BoundType", "Box"), ("vector3d", "BoxExtents", vec(20, 1, 20)), ("enum", "PhysicsState", "Static")])
    triggers = [
        trigger("SendOut", 50, "Immediately", state, [("ids", "CharacterID", "40"), ("ids", "BehaviorID", "Wander")]),
        trigger("CallBack", 51, "Immediately", state, [("ids", "CharacterID", "40"), ("ids", "BehaviorID", "[Previous]"),
                                                        ("bool", "ForceBehaviorStart", "true")]),
        trigger("GoHome", 52, "On Event", state, [("string", "EventName", "Fuzz"), ("ids", "BehaviorID", "[Default]")]),
        trigger("Soak", 53, "Immediately", state, [
            ("ids", "CharacterID", "40"), ("string", "AddTags", "Wet"), ("string", "RemoveTags", "Dry"),
            ("enum", "RotationFacing", "Look Target"), ("float", "CharacterSpeed", "nan"),
            ("enum", "MovementMode", "Unknown literal"), ("ids", "DefaultBehaviorID", "Wander")]),
        trigger("Nobody", 54, "Immediately", state, [("ids", "CharacterID", "9999.1.x"), ("ids", "BehaviorID", "1.2.3")]),
        trigger("Swing", 60, "Immediately", animation, [
            ("enum", "AnimationType", "Animator"), ("expression", "AnimatedObjectIDs", "20 | 21 | 40"),
            ("string", "AnimatorIDs", "3,,x,-1"), ("bool", "AnimatorEnabled", "true"),
            ("enum", "ReverseAnimation", "True")]),
        trigger("StopAll", 61, "On Event", animation, [
            ("string", "EventName", "Fuzz"), ("enum", "AnimationType", "Animator"),
            ("expression", "AnimatedObjectIDs", "20"), ("bool", "ApplyToAllAnimators", "true"),
            ("enum", "ReverseAnimation", "False")]),
        trigger("Frames", 62, "Immediately", animation, [
            ("enum", "AnimationType", "Frame Change"), ("expression", "AnimatedObjectIDs", "40 | 22"),
            ("path", "UseAnimationFrom", "../../etc/passwd"), ("path", "CharAnimationName", "Walk"),
            ("int", "StartFrame", "-5"), ("int", "EndFrame", "99999"), ("float", "BlendTime", "nan"),
            ("enum", "LoopFrames", "True"), ("bool", "ChangeFPS", "true"), ("float", "NewFPS", "inf")]),
        trigger("NoBlend", 63, "Immediately", animation, [
            ("enum", "AnimationType", "Frame Change"), ("expression", "AnimatedObjectIDs", "40"),
            ("float", "BlendTime", "0"), ("enum", "LoopFrames", "False")]),
        trigger("Sheet", 64, "Immediately", animation, [
            ("enum", "AnimationType", "Texture Animator"), ("expression", "AnimatedObjectIDs", "20"),
            ("string", "AnimatorID", "4"), ("int", "StartFrame", "7"), ("int", "EndFrame", "2")]),
        trigger("Copy", 65, "Immediately", animation, [
            ("enum", "AnimationType", "Clone Animator"), ("expression", "AnimatedObjectIDs", "20 | 40 | 21"),
            ("string", "AnimatorIDs", "3"), ("ids", "AnimatorSourceObjectID", "21"), ("bool", "EnableOnClone", "true")]),
        trigger("NoSource", 66, "Immediately", animation, [
            ("enum", "AnimationType", "Clone Animator"), ("string", "AnimatorIDs", "3"),
            ("ids", "AnimatorSourceObjectID", "0")]),
    ]
    return [floor, character, door, source] + triggers


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2])
    path = root / SEED
    write_scene(path, nodes())
    print(path)


if __name__ == "__main__":
    main()
