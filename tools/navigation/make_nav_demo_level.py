#!/usr/bin/env python3
"""Writes Content/Levels/NavDemo.irr: ground to walk on, with ramps of 30 and 60 degrees, a
wall, a step, a gap that an off-mesh link crosses, an island too small to keep, and a path
of waypoints tagged "BugPath". Its navigation mesh is baked by bake_navmesh (see README).

The pieces are collision boxes, which draw nothing; each has a coloured block of its size
beside it to show it, and a camera above the maze shows the whole of it. The blocks are no
part of the navigation mesh, which lists its pieces by id."""
import pathlib

ROOT = pathlib.Path(__file__).resolve().parents[2]


def vec(v):
    return ", ".join(f"{x:.6f}" for x in v)


def box(name, ident, pos, size, rot=(0, 0, 0)):
    return f"""		<node type="PhysicsObject">
			<attributes>
				<string name="Name" value="{name}" />
				<int name="Id" value="{ident}" />
				<vector3d name="Position" value="{vec(pos)}" />
				<vector3d name="Rotation" value="{vec(rot)}" />
				<vector3d name="Scale" value="1.000000, 1.000000, 1.000000" />
				<bool name="Visible" value="true" />
				<enum name="BoundType" value="Box" />
				<vector3d name="BoxExtents" value="{vec(size)}" />
				<enum name="PhysicsState" value="Static" />
			</attributes>
		</node>
"""


def look(name, ident, pos, size, colour, rot=(0, 0, 0)):
    """The block that shows a collision box: an engine cube of size 1 scaled to the box."""
    return f"""		<node type="cube">
			<attributes>
				<string name="Name" value="{name}Look" />
				<int name="Id" value="{ident}" />
				<vector3d name="Position" value="{vec(pos)}" />
				<vector3d name="Rotation" value="{vec(rot)}" />
				<vector3d name="Scale" value="{vec(size)}" />
				<bool name="Visible" value="true" />
				<float name="Size" value="1.000000" />
			</attributes>
			<materials>
				<attributes>
					<enum name="Type" value="solid" />
					<color name="Diffuse" value="{colour}" />
					<color name="Ambient" value="{colour}" />
					<color name="Emissive" value="{colour}" />
					<bool name="Lighting" value="false" />
				</attributes>
			</materials>
		</node>
"""


def waypoint(name, ident, pos, tags, shown=False, children=""):
    inner = f"\n{children}\t\t" if children else ""
    return f"""		<node type="WaypointObject">
			<attributes>
				<string name="Name" value="{name}" />
				<int name="Id" value="{ident}" />
				<string name="Tags" value="{tags}" />
				<vector3d name="Position" value="{vec(pos)}" />
				<vector3d name="Rotation" value="0.000000, 0.000000, 0.000000" />
				<vector3d name="Scale" value="1.000000, 1.000000, 1.000000" />
				<bool name="Visible" value="true" />
				<bool name="VisualizePath" value="{'true' if shown else 'false'}" />
			</attributes>{inner}</node>
"""


# name, id, position, size, rotation, the colour of its block
BOXES = [
    ("Ground", 1, (20, -0.5, 20), (40, 1, 40), (0, 0, 0), "ff4f7a45"),
    ("FarGround", 2, (54, -0.5, 20), (20, 1, 40), (0, 0, 0), "ff5d8a4f"),   # 4 units of gap at x 40..44
    ("Ramp30", 3, (14, 3.0, 32), (14, 0.5, 8), (0, 0, 30), "ffc09050"),
    ("Ramp60", 4, (30, 5.5, 34), (14, 0.5, 8), (0, 0, 60), "ffb0603c"),
    ("Wall", 5, (20, 3, 10), (1, 6, 20), (0, 0, 0), "ff9a9aa8"),
    ("Step", 6, (30, 0.25, 20), (6, 0.5, 6), (0, 0, 0), "ffd8c070"),
    ("Island", 7, (74, -0.5, 10), (7, 1, 7), (0, 0, 0), "ff3f6a8a"),
]
pieces = [box(name, ident, pos, size, rot) for name, ident, pos, size, rot, _ in BOXES]
pieces += [look(name, 40 + ident, pos, size, colour, rot) for name, ident, pos, size, rot, colour in BOXES]
# The shown path: a parent waypoint whose children are the points, walked in child order.
points = [(5, 0.5, 5), (12, 0.5, 5), (12, 0.5, 18), (5, 0.5, 18), (5, 0.5, 6)]
members = "".join("\t" + line + "\n" for i, p in enumerate(points)
                  for line in waypoint(f"Bug{i + 1}", 21 + i, p, "BugPath").splitlines())
pieces.append(waypoint("BugPath", 20, (0, 0, 0), "", True, members))

nav = """		<node type="NavMeshObject">
			<attributes>
				<string name="Name" value="NavMesh" />
				<int name="Id" value="900" />
				<vector3d name="Position" value="0.000000, 0.000000, 0.000000" />
				<vector3d name="Rotation" value="0.000000, 0.000000, 0.000000" />
				<vector3d name="Scale" value="1.000000, 1.000000, 1.000000" />
				<bool name="Visible" value="true" />
				<bool name="SaveExternal" value="true" />
				<string name="NavMeshPath" value="Content/NavMesh/NavDemo_900_NavMesh.xml" />
				<string name="ObjectIDs" value="1|2|3|4|5|6|7" />
				<float name="StepHeight" value="0.900000" />
				<float name="MinRegion" value="8.000000" />
			</attributes>
		</node>
"""

# The level's settings, and a camera high over the near edge that sees the ground, the gap and
# the island at once.
info = f"""	<node type="LevelInfo">
		<attributes>
			<string name="Name" value="NavDemoInfo" />
			<colorf name="AmbientColorTop" value="0.800000, 0.800000, 0.820000, 1.000000" />
			<colorf name="AmbientColorBottom" value="0.400000, 0.420000, 0.460000, 1.000000" />
			<vector3d name="ShadowDirection" value="40.000000, 300.000000, -60.000000" />
			<float name="DefaultFarValue" value="600.000000" />
			<string name="InitialCameraID" value="800" />
			<string name="LevelNotes" value="Navigation demo: a walked path round a wall, up a step and a ramp, a link over a gap, a ramp too steep and an island too small to keep." />
		</attributes>
	</node>
	<node type="CameraObject">
		<attributes>
			<string name="Name" value="MazeCam" />
			<int name="Id" value="800" />
			<vector3d name="Position" value="{vec((38, 40, -12))}" />
			<vector3d name="Rotation" value="{vec((50, 0, 0))}" />
			<vector3d name="Scale" value="1.000000, 1.000000, 1.000000" />
			<bool name="Visible" value="true" />
			<bool name="UseDefaultFOV" value="true" />
			<enum name="CameraMode" value="Stationary" />
			<enum name="CameraTargetMode" value="Default" />
		</attributes>
	</node>
"""

text = f"""<?xml version="1.0"?>
<irr_scene>
	<attributes>
		<string name="Name" value="root" />
	</attributes>
{info}	<node type="SceneObject">
		<attributes>
			<string name="Name" value="NavDemo" />
			<int name="Id" value="100" />
			<vector3d name="Position" value="0.000000, 0.000000, 0.000000" />
			<vector3d name="Rotation" value="0.000000, 0.000000, 0.000000" />
			<vector3d name="Scale" value="1.000000, 1.000000, 1.000000" />
			<bool name="Visible" value="true" />
		</attributes>
{''.join(pieces)}{nav}	</node>
</irr_scene>
"""
(ROOT / "Content/Levels/NavDemo.irr").write_text(text)
