#!/usr/bin/env python3
"""Writes Content/Levels/AnimatorsDemo.irr, the demo of the turning and following animators:

  a vane that turns slowly towards a box circling it          (rotateTowards)
  a marker above a tumbling crate that takes only its heading (parentToObject, X and Z excluded)
  a lantern on the head joint of the walking figure           (attachToMeshBone)

    tools/content/make_animators_demo.py [REPO_ROOT]

It uses the crate mesh of make_crate.py and the figure of make_objects_demo.py."""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from make_objects_demo import attributes, fmt, vec  # noqa: E402

CRATE = "Content/Meshes/Crate.obj"
WALKER = "Content/Models/Demo/Walker.x"
FLOOR = "Content/Meshes/MirrorTile.obj"


def physics_object(name, ident, position, scale, mesh=CRATE, rotation=(0, 0, 0), extra=(), animator=None):
    lines = ['\t<node type="PhysicsObject">'] + attributes("\t\t", [
        ("string", "Name", name), ("int", "Id", str(ident)), ("vector3d", "Position", vec(*position)),
        ("vector3d", "Rotation", vec(*rotation)), ("vector3d", "Scale", vec(*scale)), ("bool", "Visible", "true"),
        ("string", "MeshFileName", mesh), ("enum", "BoundType", "None")] + list(extra))
    if animator:
        lines += ["\t\t<animators>"] + attributes("\t\t\t", animator[:1] + [("bool", "Enabled", "true")] + animator[1:])
        lines.append("\t\t</animators>")
    lines.append("\t</node>")
    return lines


def write_level(root):
    lines = ['<?xml version="1.0"?>', "<irr_scene>"] + attributes("\t", [("string", "Name", "root")])
    lines += ['\t<node type="LevelInfo">'] + attributes("\t\t", [
        ("string", "Name", "AnimatorsDemoInfo"),
        ("colorf", "AmbientColorTop", "0.600000, 0.580000, 0.540000, 1.000000"),
        ("colorf", "AmbientColorBottom", "0.260000, 0.280000, 0.320000, 1.000000"),
        ("float", "DefaultFarValue", "400.000000"), ("string", "InitialCameraID", "600"),
        ("string", "LevelNotes",
         "Animators demo: a vane turning towards a circling box, a marker taking a crate's heading, "
         "a lantern on a walking figure's head.")])
    lines += ["\t</node>", '\t<node type="CameraObject">'] + attributes("\t\t", [
        ("string", "Name", "AnimatorsCam"), ("int", "Id", "600"), ("vector3d", "Position", vec(0, 7, -16)),
        ("vector3d", "Rotation", vec(18, 0, 0)), ("vector3d", "Scale", vec(1, 1, 1)), ("bool", "Visible", "true"),
        ("bool", "UseDefaultFOV", "true"), ("enum", "CameraMode", "Stationary"),
        ("enum", "CameraTargetMode", "Default")])
    lines.append("\t</node>")
    # A plain floor under everything, so that what moves has somewhere to stand.
    lines += physics_object("Floor", 607, (0, 0, 4), (5, 1, 3), mesh=FLOOR)

    # Left: a box circles once in about twelve seconds; the vane in the middle turns after it
    # at no more than 40 degrees a second, about its upright axis only.
    lines += physics_object("Orbiter", 601, (-6, 2, 4), (0.6, 0.6, 0.6), animator=[
        ("string", "Type", "moveFlyCircle"), ("vector3d", "Center", vec(-6, 2, 4)), ("float", "Radius", "4.000000"),
        ("float", "Speed", "0.000520"), ("vector3d", "Direction", vec(0, 1, 0))])
    lines += physics_object("Vane", 602, (-6, 2, 4), (0.15, 0.5, 2.2), animator=[
        ("string", "Type", "rotateTowards"), ("string", "TargetObjectID", "601"), ("bool", "LockY", "true"),
        ("float", "AngleLimitPerSecond", "40.000000")])

    # Right: a crate tumbles about two axes; the marker floats above it at its own height and
    # takes only the heading of the crate's forward axis.
    lines += physics_object("Crate", 603, (6, 1, 4), (1.4, 1.4, 1.4), animator=[
        ("string", "Type", "moveRotation"), ("vector3d", "Rotation", vec(0.25, 0.6, 0))])
    lines += physics_object("Marker", 604, (6, 3.5, 4), (0.2, 0.2, 1.2), animator=[
        ("string", "Type", "parentToObject"), ("enum", "ParentAction", "Object"), ("string", "ParentObjectID", "603"),
        ("bool", "UseParentPosition", "true"), ("string", "ExcludePositionAxes", "y"),
        ("bool", "UseParentRotation", "true"), ("string", "ExcludeRotationAxes", "xz")])

    # Middle: the walking figure paces to and fro, with a lantern riding on its head joint.
    lines += physics_object("Walker", 605, (-1.5, 0, 0), (2, 2, 2), mesh=WALKER, rotation=(0, 180, 0),
                            extra=[("float", "AnimFPS", "30.000000")], animator=[
                                ("string", "Type", "moveStraight"), ("vector3d", "Start", vec(-1.5, 0, 0)),
                                ("vector3d", "End", vec(1.5, 0, 0)), ("float", "TimeToComplete", "4.000000"),
                                ("bool", "Loop", "true"), ("bool", "PingPong", "true"),
                                ("bool", "EaseInOut", "true")])
    lines += physics_object("Lantern", 606, (0, 5, 0), (0.35, 0.5, 0.35), animator=[
        ("string", "Type", "attachToMeshBone"), ("string", "ParentID", "605"), ("string", "JointName", "Head"),
        ("bool", "UseCurrentJoint", "false")])
    lines.append("</irr_scene>")
    out = root / "Content" / "Levels" / "AnimatorsDemo.irr"
    out.write_text("\n".join(lines) + "\n")
    return out


if __name__ == "__main__":
    repo = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2]
    print(write_level(repo))
