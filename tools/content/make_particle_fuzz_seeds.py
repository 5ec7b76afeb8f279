#!/usr/bin/env python3
"""Writes fuzz/seeds/particle_level/: levels of particle objects for the particle_level fuzz
target.

every_kind.irr: one object per emitter kind (point, ring, box, sphere, cylinder with physics
fluid particles and prewarm, animated mesh on another object, node and spline sources over a
tagged spline), a fountain whose trail, death and post-render systems are the others, easing,
noise, sine, rotation and attraction settings.
odd_values.irr: huge rates and distances, negative and huge lives, non-finite sizes and
directions, refused paths, unknown literals, every legacy name, a duration already ended, a
spline shorter than one unit with no spacing, and a system that is its own trail and death.
Run from the repository root:

    python3 tools/content/make_particle_fuzz_seeds.py
"""
import os

OUT = os.path.join("fuzz", "seeds", "particle_level")


def attribute(kind, name, value, depth):
    return "\t" * depth + f'<{kind} name="{name}" value="{value}" />\n'


def node(kind, attributes, children="", depth=1):
    pad = "\t" * depth
    body = "".join(attribute(k, n, v, depth + 2) for k, n, v in attributes)
    return f"{pad}<node type=\"{kind}\">\n{pad}\t<attributes>\n{body}{pad}\t</attributes>\n{children}{pad}</node>\n"


def level(nodes):
    return '<?xml version="1.0"?>\n<irr_scene>\n' + "".join(nodes) + "</irr_scene>\n"


def particles(name, node_id, attributes, children="", depth=1):
    head = [("string", "Name", name), ("int", "Id", node_id)]
    return node("ParticleObject", head + attributes, children, depth)


def spline(name, node_id, attributes, children="", depth=1):
    head = [("string", "Name", name), ("int", "Id", node_id)]
    return node("SplineObject", head + attributes, children, depth)


def every_kind():
    return level([
        particles("Fountain", 1, [
            ("vector3d", "Position", "0.000000, 0.000000, 0.000000"),
            ("vector3d", "StartDirection", "0.000000, 20.000000, 0.000000"),
            ("dimension2d", "ParticlesPerSecond", "40, 60"),
            ("int", "MaxAngleDegrees", "20"),
            ("vector2d", "StartRotation", "5.000000, 5.000000"),
            ("ids", "TrailParticleSystemID", "@2"),
            ("ids", "DeathParticleSystemID", "@3"),
            ("ids", "PostRenderParticleSystemID", "@4"),
            ("enum", "EmitterType", "Point"),
            ("enum", "SortType", "Depth"),
            ("int", "FadeOutTime", "300"),
            ("enum", "ScaleType", "Easing"),
            ("enum", "ScaleInEaseCurve", "Bounce"),
            ("int", "ScaleInEaseTime", "200"),
            ("vector3d", "Gravity", "0.000000, -9.800000, 0.000000"),
            ("float", "DirectionNoise", "2.000000"),
            ("float", "SineAmplitude", "1.000000"),
            ("bool", "RotateToVelocity", "true"),
            ("float", "RotationSpeed", "90.000000"),
        ]),
        particles("Sparks", 2, [
            ("enum", "EmitterType", "Ring"),
            ("float", "Radius", "2.000000"),
            ("float", "RingThickness", "0.500000"),
            ("enum", "BlendType", "Additive"),
            ("bool", "Visible", "false"),
        ]),
        particles("Ash", 3, [
            ("enum", "EmitterType", "Box"),
            ("vector3d", "Box", "1.000000, 1.000000, 1.000000"),
            ("bool", "BurstSpawn", "true"),
            ("float", "DurationTimer", "0.100000"),
            ("enum", "ScaleType", "Size Over Time"),
            ("vector2d", "MaxEndSize", "4.000000, 4.000000"),
        ]),
        particles("Glow", 4, [
            ("enum", "EmitterType", "Sphere"),
            ("vector3d", "Center", "0.000000, 1.000000, 0.000000"),
            ("enum", "ScaleType", "Start/End Scale"),
            ("vector2d", "StartScale", "1.000000, 1.000000"),
            ("vector2d", "EndScale", "3.000000, 3.000000"),
            ("bool", "HasAttractPoint", "true"),
            ("ids", "AttractPointID", "@5"),
            ("vector3d", "PivotRotationSpeed", "0.000000, 45.000000, 0.000000"),
            ("ids", "PivotRotationObjectID", "@5"),
        ]),
        spline("Path", 5, [("string", "Tags", "Glowing")],
               spline("PathEnd", 6, [
                   ("vector3d", "Position", "10.000000, 0.000000, 0.000000"),
                   ("float", "Time", "1.000000"),
               ], depth=2)),
        particles("AlongPath", 7, [
            ("enum", "EmitterType", "Spline"),
            ("expression", "EmitterObjectIDs", "@5"),
            ("float", "SpacingDistance", "0.250000"),
            ("enum", "Face", "Normal"),
        ]),
        particles("Smoke", 8, [
            ("enum", "EmitterType", "Node"),
            ("expression", "EmitterObjectIDs", "#Glowing"),
            ("string", "RequiredTags", "Glowing"),
            ("float", "BoxScale", "2.000000"),
            ("vector3d", "Offset", "0.000000, 1.000000, 0.000000"),
            ("float", "AddNodeVelocity", "0.500000"),
            ("bool", "GlobalParticles", "false"),
        ]),
        particles("Spill", 9, [
            ("enum", "EmitterType", "Cylinder"),
            ("vector3d", "Normal", "0.000000, 0.000000, 1.000000"),
            ("float", "Length", "2.000000"),
            ("bool", "OutlineOnly", "true"),
            ("bool", "UsePhysics", "true"),
            ("float", "CollisionRadius", "-1.000000"),
            ("bool", "IsFluid", "true"),
            ("bool", "Prewarm", "true"),
        ]),
        particles("FromMesh", 10, [
            ("enum", "EmitterType", "Animated Mesh"),
            ("ids", "MeshObjectID", "@1"),
            ("int", "MeshBufferIndex", "7"),
            ("path", "AnimFilePath", "Content/Particles/Missing.xml"),
            ("float", "FramesPerSecond", "0.000000"),
        ]),
    ])


def odd_values():
    return level([
        particles("Flood", 1, [
            ("enum", "EmitterType", "Point"),
            ("dimension2d", "ParticlesPerSecond", "4000000000, 4000000000"),
            ("int", "MinLifeTime", "-50"),
            ("int", "MaxLifeTime", "2147483647"),
            ("vector2d", "MinStartSize", "nan, 1.000000"),
            ("vector2d", "MaxStartSize", "0.000000, 0.000000"),
            ("float", "SinePeriod", "-3.000000"),
            ("float", "SineAmplitude", "1e30"),
            ("float", "ScaleVelocityBySize", "-2.000000"),
            ("vector2d", "ParticlesPerDistance", "1e9, 1e9"),
            ("vector2d", "StartRotation", "0.000000, 0.000000"),
            ("path", "AnimFilePath", "../../etc/passwd"),
            ("bool", "DepthSort", "true"),
            ("bool", "FadeOut", "true"),
            ("vector3d", "Direction", "0.000000, inf, 0.000000"),
            ("bool", "ScaleOverTime", "true"),
            ("bool", "FaceCamera", "false"),
            ("int", "MinParticlesPerSecond", "90"),
            ("int", "MaxParticlesPerSecond", "10"),
            ("ids", "TrailParticleSystemID", "@1"),
            ("ids", "DeathParticleSystemID", "@1"),
        ]),
        particles("Broken", 2, [
            ("enum", "EmitterType", "Volcano"),
            ("enum", "BlendType", "Sideways"),
            ("float", "DurationTimer", "-1.000000"),
            ("float", "CurrentTimer", "-1.000000"),
            ("bool", "DesiredVisible", "false"),
        ]),
        particles("Everywhere", 3, [
            ("enum", "EmitterType", "Mesh"),
            ("path", "MeshFilePath", "/dev/zero"),
            ("bool", "EveryMeshVertex", "true"),
            ("float", "NormalDirectionModifier", "0.000000"),
        ]),
        particles("ShortPath", 4, [
            ("enum", "EmitterType", "Spline"),
            ("expression", "EmitterObjectIDs", "@5"),
            ("float", "SpacingDistance", "0.000000"),
        ], spline("Tiny", 5, [], spline("TinyEnd", 6, [
            ("vector3d", "Position", "0.100000, 0.000000, 0.000000"),
            ("float", "Time", "1.000000"),
        ], depth=3), depth=2)),
    ])


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, text in (("every_kind.irr", every_kind()), ("odd_values.irr", odd_values())):
        with open(os.path.join(OUT, name), "w", newline="\n") as out:
            out.write(text)


if __name__ == "__main__":
    main()
