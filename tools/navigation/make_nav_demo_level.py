#!/usr/bin/env python3
"""Writes Content/Levels/NavDemo.irr: ground to walk on, with ramps of 30 and 60 degrees, a
wall, a step, a gap that an off-mesh link crosses, an island too small to keep, and a path
of waypoints tagged "BugPath". Its navigation mesh is baked by bake_navmesh (see README)."""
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


pieces = [
    box("Ground", 1, (20, -0.5, 20), (40, 1, 40)),
    box("FarGround", 2, (54, -0.5, 20), (20, 1, 40)),          # 4 units of gap at x 40..44
    box("Ramp30", 3, (14, 3.0, 32), (14, 0.5, 8), (0, 0, 30)),
    box("Ramp60", 4, (30, 5.5, 34), (14, 0.5, 8), (0, 0, 60)),
    box("Wall", 5, (20, 3, 10), (1, 6, 20)),
    box("Step", 6, (30, 0.25, 20), (6, 0.5, 6)),
    box("Island", 7, (74, -0.5, 10), (7, 1, 7)),
]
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

text = f"""<?xml version="1.0"?>
<irr_scene>
	<attributes>
		<string name="Name" value="root" />
	</attributes>
	<node type="SceneObject">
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
