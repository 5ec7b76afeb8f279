#!/usr/bin/env python3
"""Writes Content/Levels/MainScreen_Background.irr, the level behind the main menu: a plinth
and a moon, a swaying stalk, a glow, the title card (id 500, which the root screen fades in
and out with the main menu: it starts clear), the wind and the theme, the menu's LevelInfo, and
the panel (id 15010) on which the user-level list shows the focused level's preview: a picture
facing the camera, too small to see until the list gives it a texture and a size, and a trigger
the developer's debug page lists ("Ring The Moon Bell": it counts rings in the save's
"MoonBellRings").

    tools/content/make_main_screen_level.py [REPO_ROOT]

Every engine node carries its "Scale", which the engine reads whether it is there or not."""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from irr_scene import head, node, write_scene  # noqa: E402

# The preview panel stands right of the plinth, clear of the moon and of the list in the middle; the list
# scales it to 16 by 9 units for a wide picture.
PREVIEW_PANEL_POSITION = '18.000000, 1.500000, 14.000000'
# The title card hangs up and left of the plinth, clear of the menu in the middle, facing the camera.
TITLE_CARD_ID = 500
TITLE_CARD_POSITION = '-11.000000, 5.000000, 8.000000'
# The developer's debug page lists this trigger while the level runs; each press adds one to
# the save's count of rings, which the page then saves.
MOON_BELL_TRIGGER = 'Ring The Moon Bell'
MOON_BELL_TRIGGER_ID = 20
MOON_BELL_COUNT = 'MoonBellRings'

NODES = [
    node('SceneObject', [
        ('string', 'Name', 'MenuBackdrop'),
        ('int', 'Id', '1'),
        ('vector3d', 'Position', '0.000000, 0.000000, 0.000000'),
        ('vector3d', 'Rotation', '0.000000, 0.000000, 0.000000'),
        ('vector3d', 'Scale', '1.000000, 1.000000, 1.000000'),
        ('string', 'Tags', 'menu'),
        ('bool', 'Visible', 'true'),
    ],
    children=[
        node('cube', [
            ('string', 'Name', 'MenuPlinth'),
            ('int', 'Id', '2'),
            ('vector3d', 'Position', '0.000000, -1.000000, 0.000000'),
            ('vector3d', 'Rotation', '0.000000, 30.000000, 0.000000'),
            ('vector3d', 'Scale', '6.000000, 0.500000, 6.000000'),
            ('bool', 'Visible', 'true'),
            ('float', 'Size', '1.000000'),
        ],
        materials=[
            [
                ('color', 'Ambient', 'ff6e8f5a'),
                ('color', 'Diffuse', 'ff6e8f5a'),
                ('bool', 'Lighting', 'false'),
            ],
        ],
        ),
        node('sphere', [
            ('string', 'Name', 'MenuMoon'),
            ('int', 'Id', '3'),
            ('vector3d', 'Position', '2.000000, 4.000000, 6.000000'),
            ('vector3d', 'Rotation', '0.000000, 0.000000, 0.000000'),
            ('vector3d', 'Scale', '1.000000, 1.000000, 1.000000'),
            ('bool', 'Visible', 'true'),
            ('float', 'Radius', '1.200000'),
            ('int', 'PolyCountX', '16'),
            ('int', 'PolyCountY', '16'),
        ],
        materials=[
            [
                ('color', 'Ambient', 'fff3e6b0'),
                ('color', 'Diffuse', 'fff3e6b0'),
                ('bool', 'Lighting', 'false'),
            ],
        ],
        ),
    ],
    ),
    node('animatedMesh', [
        ('string', 'Name', 'MenuStalk'),
        ('int', 'Id', '8'),
        ('vector3d', 'Position', '-0.500000, -0.750000, 0.000000'),
        ('vector3d', 'Scale', '1.200000, 1.200000, 1.200000'),
        ('bool', 'Visible', 'true'),
        ('string', 'Mesh', 'Content/Models/Demo/Stalk.xcache'),
        ('bool', 'Looping', 'true'),
        ('float', 'FramesPerSecond', '0.025000'),
    ],
    materials=[
        [
            ('bool', 'Lighting', 'false'),
        ],
    ],
    ),
    node('billBoard', [
        ('string', 'Name', 'MenuGlow'),
        ('int', 'Id', '4'),
        ('vector3d', 'Position', '-4.000000, 8.000000, -4.000000'),
        ('vector3d', 'Scale', '1.000000, 1.000000, 1.000000'),
        ('bool', 'Visible', 'true'),
        ('float', 'Width', '2.000000'),
        ('float', 'Height', '2.000000'),
    ],
    materials=[
        [
            ('enum', 'Type', 'trans_add'),
            ('texture', 'Texture1', 'Content/Textures/Demo/Glow.dds'),
            ('bool', 'Lighting', 'false'),
            ('bool', 'ZWriteEnable', 'false'),
        ],
    ],
    ),
    node('BillboardObject', [
        ('string', 'Name', 'MenuPreviewPanel'),
        ('int', 'Id', '15010'),
        ('vector3d', 'Position', PREVIEW_PANEL_POSITION),
        ('vector3d', 'Rotation', '0.000000, 0.000000, 0.000000'),
        ('vector3d', 'Scale', '0.001000, 0.001000, 0.001000'),
        ('bool', 'Visible', 'true'),
        ('enum', 'BillboardType', 'Default'),
        ('float', 'Width', '1.000000'),
        ('float', 'Height', '1.000000'),
        ('bool', 'FaceCamera', 'true'),
    ],
    materials=[
        [
            ('enum', 'Type', 'solid'),
            ('texture', 'Texture1', 'Content/Models/Editor/White.dds'),
            ('bool', 'Lighting', 'false'),
        ],
    ],
    ),
    node('BillboardObject', [
        ('string', 'Name', 'MenuTitleCard'),
        ('int', 'Id', str(TITLE_CARD_ID)),
        ('vector3d', 'Position', TITLE_CARD_POSITION),
        ('vector3d', 'Rotation', '0.000000, 0.000000, 0.000000'),
        ('vector3d', 'Scale', '1.000000, 1.000000, 1.000000'),
        ('bool', 'Visible', 'true'),
        ('enum', 'BillboardType', 'Default'),
        ('float', 'Width', '8.000000'),
        ('float', 'Height', '4.000000'),
        ('bool', 'FaceCamera', 'true'),
    ],
    materials=[
        [
            ('enum', 'Type', 'trans_alphach'),
            ('color', 'Diffuse', '00ffffff'),
            ('texture', 'Texture1', 'Content/Screens/Backgrounds/MainTitle.dds'),
            ('bool', 'Lighting', 'false'),
            ('bool', 'ZWriteEnable', 'false'),
        ],
    ],
    ),
    node('SoundObject', [
        ('string', 'Name', 'MenuWind'),
        ('int', 'Id', '5'),
        ('vector3d', 'Position', '3.000000, 1.000000, 4.000000'),
        ('vector3d', 'Rotation', '0.000000, 0.000000, 0.000000'),
        ('vector3d', 'Scale', '1.000000, 1.000000, 1.000000'),
        ('bool', 'Visible', 'true'),
        ('string', 'EventName', 'Ambience/Wind'),
        ('float', 'Volume', '80.000000'),
        ('enum', 'SoundTrigger', 'On Level Start'),
    ],
    ),
    node('SoundObject', [
        ('string', 'Name', 'MenuMusic'),
        ('int', 'Id', '6'),
        ('vector3d', 'Position', '0.000000, 0.000000, 0.000000'),
        ('vector3d', 'Rotation', '0.000000, 0.000000, 0.000000'),
        ('vector3d', 'Scale', '1.000000, 1.000000, 1.000000'),
        ('bool', 'Visible', 'true'),
        ('string', 'EventName', 'Music/Theme'),
        ('bool', 'Update3D', 'false'),
        ('enum', 'SoundTrigger', 'On Level Start'),
    ],
    ),
    node('TriggerObject', head(MOON_BELL_TRIGGER, MOON_BELL_TRIGGER_ID) + [
        ('enum', 'TriggerCondition', 'Manual Activation Only'),
        ('bool', 'ExposeInDebugMenu', 'true'),
        ('enum', 'OnTriggerEvent', 'Change Game Attribute'),
        ('enum', 'SaveAttributeCategory', 'Save'),
        ('enum', 'SaveAttributeType', 'int'),
        ('enum', 'SaveAttributeAction', 'Add'),
        ('string', 'SaveAttributeName', MOON_BELL_COUNT),
        ('float', 'SaveAttributeValue', '1.000000'),
    ],
    ),
    node('LevelInfo', [
        ('string', 'Name', 'MenuInfo'),
        ('colorf', 'AmbientColorTop', '0.300000, 0.300000, 0.350000, 1.000000'),
        ('float', 'FogStart', '0.000000'),
        ('float', 'FogDensity', '0.000000'),
        ('float', 'DefaultFarValue', '500.000000'),
        ('string', 'MusicEventName', 'event:/Music/Theme'),
    ],
    ),
]


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2])
    write_scene(root / "Content/Levels/MainScreen_Background.irr", NODES)


if __name__ == "__main__":
    main()
