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
            ("a test process's own scene is left alone", {"BodyRig_p18283.irr": "<irr_scene><node type=\"cube\">"},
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

    def test_paths_a_level_names(self):
        # (what, attribute, fault named or None). Paths are checked in every attribute of kind
        # "path" or "texture", in the meshes, and in strings that start with "Content/".
        cases = [
            ("a path that is there", '<path name="NextLevel" value="Content/Levels/Demo.irr" />', None),
            ("a texture that is there", '<texture name="Texture1" value="Content/Particles/Glow.dds" />', None),
            ("a string naming a file that is there",
             '<string name="ProfileName" value="Content/Models/Demo/TrotterProfile.xml" />', None),
            ("an empty path", '<path name="NextLevel" value="" />', None),
            ("a string that names no file", '<string name="Tags" value="Wet" />', None),
            ("back slashes pass the rule, but the file is looked up as written",
             '<path name="NextLevel" value="Content\\Levels\\Demo.irr" />',
             'names the missing file "Content\\Levels\\Demo.irr" in "NextLevel"'),
            ("a missing next level", '<path name="NextLevel" value="Content/Levels/Nowhere.irr" />',
             'names the missing file "Content/Levels/Nowhere.irr" in "NextLevel"'),
            ("a missing texture", '<texture name="Texture1" value="Content/Particles/Gone.dds" />',
             'names the missing file "Content/Particles/Gone.dds" in "Texture1"'),
            ("a missing file in a string", '<string name="SubtitlePath" value="Content/Language/Gone.xml" />',
             'names the missing file "Content/Language/Gone.xml" in "SubtitlePath"'),
            ("an absolute path", '<path name="DefinitionPath" value="/etc/passwd" />',
             '"DefinitionPath" names "/etc/passwd", which the game refuses (absolute path)'),
            ("a path that climbs out", '<path name="SubLevelFileName" value="Content/../../Secret.irr" />',
             "which the game refuses ('..' in path)"),
            ("one that climbs with back slashes", '<string name="MeshFileName" value="Content\\..\\x.obj" />',
             "which the game refuses ('..' in path)"),
            ("a drive letter", '<texture name="Texture1" value="C:/Content/Glow.dds" />',
             "which the game refuses (drive letter)"),
            ("a colon elsewhere", '<path name="FontPath" value="Content/Fonts/a:b.ttf" />',
             "which the game refuses (':' in path)"),
            ("a path outside Content/", '<path name="AnimFilePath" value="Textures/Flicker.xml" />',
             "which the game refuses (outside Content/)"),
            ("the folder alone", '<path name="FontPath" value="Content/" />', "which the game refuses (outside Content/)"),
        ]
        for what, attribute, fault in cases:
            with self.subTest(what):
                returned, out = self.run_lint({"A.irr": scene(element("TriggerObject", "Gate", extra=attribute))})
                self.check(returned, out, fault)
            with self.subTest(what + ", in a material"):
                returned, out = self.run_lint({"A.irr": scene(element(
                    "TriggerObject", "Gate", children=f"<materials><attributes>{attribute}</attributes></materials>"))})
                self.check(returned, out, fault)

    def check(self, returned, out, fault):
        if fault is None:
            self.assertEqual((returned, out), (0, ""))
        else:
            self.assertEqual(returned, 1, out)
            self.assertIn('A.irr: TriggerObject node "Gate"', out)
            self.assertIn(fault, out)

    def test_a_missing_folder_fails(self):
        done = subprocess.run([sys.executable, str(TOOL), "/nonexistent/levels"], capture_output=True, text=True)
        self.assertEqual(done.returncode, 1)
        self.assertIn("/nonexistent/levels: no such folder", done.stdout)


if __name__ == "__main__":
    unittest.main()
