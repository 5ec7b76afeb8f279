#!/usr/bin/env python3
"""Writes Content/Levels/CameraDemo.irr: a small ground with two coloured blocks, a player
start, and one camera of each kind the camera tests blend between: a FixedAngle camera, a
Spline camera with its path and rail points, and a Blend Volume camera with two child cameras
and their points.

    tools/content/make_camera_demo_level.py [REPO_ROOT]
"""
import sys
from pathlib import Path


def v(x, y, z):
    return "%f, %f, %f" % (x, y, z)


def base(name, id_, pos=(0, 0, 0), rot=(0, 0, 0), ind="\t\t\t", scale=(1, 1, 1)):
    return (f'{ind}<string name="Name" value="{name}" />\n{ind}<int name="Id" value="{id_}" />\n'
            f'{ind}<vector3d name="Position" value="{v(*pos)}" />\n'
            f'{ind}<vector3d name="Rotation" value="{v(*rot)}" />\n'
            f'{ind}<vector3d name="Scale" value="{v(*scale)}" />\n{ind}<bool name="Visible" value="true" />\n')


def node(type_, attrs, children="", depth=2):
    t = "\t" * depth
    return f'{t}<node type="{type_}">\n{t}\t<attributes>\n{attrs}{t}\t</attributes>\n{children}{t}</node>\n'


def point(type_, name, id_, pos, time, depth, rot=(0, 0, 0)):
    ind = "\t" * (depth + 2)
    return node(type_, base(name, id_, pos, rot, ind) + f'{ind}<float name="Time" value="{time:f}" />\n', depth=depth)


def camera(name, id_, pos, rot, mode, target, extra, children, depth=2):
    ind = "\t" * (depth + 2)
    attrs = base(name, id_, pos, rot, ind)
    attrs += (f'{ind}<bool name="UseDefaultFOV" value="true" />\n{ind}<enum name="CameraMode" value="{mode}" />\n'
              f'{ind}<enum name="CameraTargetMode" value="{target}" />\n')
    attrs += "".join(f"{ind}{line}\n" for line in extra)
    return node("CameraObject", attrs, children, depth)


def cube(name, id_, pos, size, colour, scale=(1, 1, 1), depth=2):
    ind = "\t" * (depth + 2)
    attrs = base(name, id_, pos, (0, 0, 0), ind, scale) + f'{ind}<float name="Size" value="{size:f}" />\n'
    outer = "\t" * (depth + 1)
    material = "".join(f"{ind}\t{line}\n" for line in (
        '<enum name="Type" value="solid" />', f'<color name="Diffuse" value="{colour}" />',
        f'<color name="Ambient" value="{colour}" />', f'<color name="Emissive" value="{colour}" />',
        '<bool name="Lighting" value="false" />'))
    materials = f"{outer}<materials>\n{ind}<attributes>\n{material}{ind}</attributes>\n{outer}</materials>\n"
    return node("cube", attrs, materials, depth)


def level():
    body = cube("Ground", 2, (0, -0.5, 0), 1.0, "ff3c6e3c", scale=(40, 1, 40))
    body += cube("Marker", 3, (6, 1, 4), 2.0, "ffc8823c")
    body += cube("Post", 4, (-6, 1.5, -2), 3.0, "ff3c78c8")
    body += node("SceneObject", base("PlayerStart", 5, (0, 1, 0), ind="\t\t\t\t"))
    # FixedAngle: looks down at the player from behind.
    body += camera("FixedCam", 10, (0, 10, -14), (35, 0, 0), "FixedAngle", "Player",
                   ['<float name="Distance" value="16.000000" />'], "")
    # Spline: the player's progress along the path moves the camera along its rail.
    points = "".join(point("CameraPathObject", "Path%d" % i, 21 + i, (x, 0, 0), t, 3)
                     for i, (x, t) in enumerate([(-12, 0.0), (0, 0.5), (12, 1.0)]))
    points += "".join(point("CameraSplineObject", "Rail%d" % i, 24 + i, (x, 7, -12), t, 3, rot=(25, 0, 0))
                      for i, (x, t) in enumerate([(-14, 0.0), (-4, 0.35), (4, 0.65), (14, 1.0)]))
    body += camera("SplineCam", 20, (0, 0, 0), (0, 0, 0), "Spline", "Player",
                   ['<float name="SplineDamping" value="20.000000" />',
                    '<enum name="SplineEvaluation" value="Player" />'], points)
    # Blend Volume: two child cameras, each applying near its own point.
    weight = ['<float name="BlendWeight" value="1.000000" />']
    children = camera("BlendNear", 31, (-8, 5, -8), (30, 45, 0), "Stationary", "Default", weight, "", depth=3)
    children += camera("BlendFar", 32, (8, 12, -16), (40, -30, 0), "Stationary", "Default", weight, "", depth=3)
    children += point("CameraPathObject", "BlendPointNear", 33, (-6, 0, 0), 0.0, 3)
    children += point("CameraPathObject", "BlendPointFar", 34, (6, 0, 0), 0.0, 3)
    body += camera("BlendCam", 30, (0, 0, 0), (0, 0, 0), "Blend Volume", "Default", [], children)
    root = node("SceneObject", base("CameraDemo", 100), body, depth=1)
    return ('<?xml version="1.0"?>\n<irr_scene>\n\t<attributes>\n\t\t<string name="Name" value="root" />\n'
            '\t</attributes>\n' + level_info() + root + '</irr_scene>\n')


def level_info():
    """The level's own settings: a daylight look and the far value of a lookout."""
    ind = "\t\t\t"
    attrs = "".join(f"{ind}{line}\n" for line in (
        '<string name="Name" value="CameraDemoInfo" />',
        '<colorf name="AmbientColorTop" value="0.820000, 0.800000, 0.760000, 1.000000" />',
        '<colorf name="AmbientColorBottom" value="0.380000, 0.420000, 0.480000, 1.000000" />',
        '<vector3d name="ShadowDirection" value="-40.000000, 300.000000, 30.000000" />',
        '<float name="DefaultFarValue" value="800.000000" />',
        '<string name="LevelNotes" value="Camera demo: a FixedAngle camera, a Spline camera on its rail and a '
        'Blend Volume camera, which the view blends between as the player walks." />'))
    return node("LevelInfo", attrs, depth=1)


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2]
    out = root / "Content" / "Levels" / "CameraDemo.irr"
    out.write_text(level())
    print("wrote", out)


if __name__ == "__main__":
    main()
