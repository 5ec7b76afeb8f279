#!/usr/bin/env python3
"""The level lint on small scene folders: what it refuses, what it lets through, and that it
names the file and the node."""
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

TOOL = Path(__file__).resolve().parents[2] / "tools/content/lint_levels.py"
SCALE = '<vector3d name="Scale" value="1.000000, 1.000000, 1.000000" />'


def scene(*nodes):
    return '<?xml version="1.0"?>\n<irr_scene>\n' + "".join(nodes) + "</irr_scene>\n"


def element(kind, name, scale=True, children="", extra=""):
    return (f'<node type="{kind}"><attributes><string name="Name" value="{name}" />'
            f'{SCALE if scale else ""}{extra}</attributes>{children}</node>\n')


def mesh(key, path):
    return f'<string name="{key}" value="{path}" />'



class LintLevelsTest(unittest.TestCase):
    def run_lint(self, files):
        with tempfile.TemporaryDirectory() as folder:
            for name, text in files.items():
                path = Path(folder) / name
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_text(text)
            # Mesh paths are the game's, taken from the repository's root.
            done = subprocess.run([sys.executable, str(TOOL), folder], capture_output=True, text=True,
                                  cwd=TOOL.parents[2])
            return done.returncode, done.stdout.replace(folder + "/", "")

    def test_each_case(self):
        cases = [
            ("an engine node with its scale", {"A.irr": scene(element("cube", "Box"))}, 0, []),
            ("the game's own objects keep their default scale",
             {"A.irr": scene(element("SceneObject", "Holder", False, element("PhysicsObject", "Rock", False)))},
             0, []),
            ("an engine node without a scale", {"A.irr": scene(element("sphere", "Ball", False))}, 1,
             ['A.irr: sphere node "Ball" has no "Scale"']),
            ("one under a game object", {"A.irr": scene(element("SceneObject", "Holder", False,
                                                                element("empty", "Gate", False)))},
             1, ['A.irr: empty node "Gate" has no "Scale"']),
            ("one in a sub-folder, beside a good file",
             {"Good.irr": scene(element("mesh", "Crate")), "Test/B.irr": scene(element("billBoard", "Glow", False))},
             1, ['Test/B.irr: billBoard node "Glow" has no "Scale"']),
            ("meshes that are there", {"A.irr": scene(
                element("mesh", "Crate", extra=mesh("Mesh", "Content/Models/Demo/Crate.objcache")),
                element("PhysicsObject", "Box", extra=mesh("MeshFileName", "Content/Meshes/Crate.obj")))}, 0, []),
            ("a missing mesh of an engine node", {"A.irr": scene(element("mesh", "Gone", extra=mesh(
                "Mesh", "Content/Models/Demo/Gone.obj")))}, 1,
             ['A.irr: mesh node "Gone" names the missing mesh "Content/Models/Demo/Gone.obj"']),
            ("a missing collision mesh of a game object", {"A.irr": scene(element("PhysicsObject", "Pond", extra=mesh(
                "ColMeshFileName", "Content/Meshes/Gone.obj")))}, 1,
             ['A.irr: PhysicsObject node "Pond" names the missing mesh "Content/Meshes/Gone.obj"']),
            ("a file that is no scene", {"Broken.irr": "<irr_scene><node type=\"cube\">"}, 1, ["Broken.irr: not a"]),
            ("a file of another kind", {"Other.irr": "<Levels />"}, 1, ["Other.irr: not a scene file"]),
            ("files of other kinds are left alone", {"Notes.xml": "<irr_scene><node type=\"cube\" /></irr_scene>"},
             0, []),
        ]
        for what, files, code, lines in cases:
            with self.subTest(what):
                returned, out = self.run_lint(files)
                self.assertEqual(returned, code, out)
                for line in lines:
                    self.assertIn(line, out)
                if not lines:
                    self.assertEqual(out, "")

    def test_a_missing_folder_fails(self):
        done = subprocess.run([sys.executable, str(TOOL), "/nonexistent/levels"], capture_output=True, text=True)
        self.assertEqual(done.returncode, 1)
        self.assertIn("/nonexistent/levels: no such folder", done.stdout)


if __name__ == "__main__":
    unittest.main()
