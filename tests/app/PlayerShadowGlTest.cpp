// The player's shadow in the whole game on OpenGL: the player stands on a sunlit floor with the
// low sun at its back and looks ahead. Its legs and arms are drawn for the sun alone, so the
// floor ahead of its feet is in shadow while the legs themselves are nowhere in the view. The
// frame is written to the file that PLAYER_SHADOW_FRAME names, for a look at it.
#include "FirstPersonGame.h"

#include <IImage.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

using namespace irr;

// A wide, flat, plain floor under a low sun behind the player's prefab, which stands on it.
std::string writeShadowLevel()
{
    const std::string path = "Content/Levels/PlayerShadow_p" + std::to_string(static_cast<long>(getpid())) + ".irr";
    std::ofstream(path)
        << "<?xml version=\"1.0\"?>\n<irr_scene>\n"
           "<node type=\"LevelInfo\"><attributes><string name=\"Name\" value=\"ShadowInfo\" />"
           "<colorf name=\"AmbientColorTop\" value=\"0.8, 0.78, 0.74, 1\" />"
           "<colorf name=\"AmbientColorBottom\" value=\"0.35, 0.37, 0.42, 1\" />"
           "<vector3d name=\"ShadowDirection\" value=\"-300, 140, 0\" />"
           "<string name=\"InitialCameraID\" value=\"50.1000\" /></attributes></node>\n"
           "<node type=\"light\"><attributes><string name=\"Name\" value=\"Sun\" />"
           "<int name=\"Id\" value=\"21\" /><vector3d name=\"Position\" value=\"-40, 60, 0\" />"
           "<vector3d name=\"Rotation\" value=\"25, 90, 0\" /><enum name=\"LightType\" value=\"Directional\" />"
           "<colorf name=\"DiffuseColor\" value=\"1, 0.96, 0.88, 1\" /><float name=\"Radius\" value=\"200\" />"
           "</attributes></node>\n"
           "<node type=\"ClassObject\"><attributes><string name=\"Name\" value=\"PlayerStart\" />"
           "<int name=\"Id\" value=\"50\" /><path name=\"SubLevelFileName\" value=\"Content/Classes/Player.irr\" />"
           "</attributes></node>\n"
           "<node type=\"PhysicsObject\"><attributes><string name=\"Name\" value=\"Floor\" />"
           "<int name=\"Id\" value=\"100\" /><vector3d name=\"Position\" value=\"0, -0.25, 0\" />"
           "<vector3d name=\"Scale\" value=\"20, 0.25, 20\" />"
           "<path name=\"MeshFileName\" value=\"Content/Models/Editor/Box.obj\" />"
           "<enum name=\"BoundType\" value=\"Box\" /><enum name=\"PhysicsState\" value=\"Static\" />"
           "</attributes></node>\n"
           "</irr_scene>\n";
    return path;
}

class PlayerShadowGlTest : public test::FirstPersonGameTest
{
protected:
    PlayerShadowGlTest() : m_file(writeShadowLevel()) { m_level = m_file.c_str(); }
    ~PlayerShadowGlTest() override { std::remove(m_file.c_str()); }

    std::string m_file;
};

TEST_F(PlayerShadowGlTest, ThePlayerSeesItsOwnShadowAheadOfItsFeet)
{
    PlayerObject* me = player();
    const core::vector3df feet = me->getAbsolutePosition() - core::vector3df(0, 1.6f, 0);
    // The sun is low behind the player: its shadow falls ahead along +x.
    lookAt(feet + core::vector3df(3.0f, 0.0f, 0.0f));
    seconds(0.5);
    video::IImage* picture = shot("PLAYER_SHADOW_FRAME");
    ASSERT_NE(picture, nullptr);
    auto brightness = [](video::SColor c) { return (c.getRed() + c.getGreen() + c.getBlue()) / 3.0; };
    auto meanAround = [&](const core::vector3df& at) {
        double sum = 0.0;
        const double part = partAround(picture, at, 6, [&](video::SColor c) {
            sum += brightness(c);
            return true;
        });
        return part > 0.0 ? sum / (13.0 * 13.0 / 4.0) : -1.0;
    };
    const double inShadow = meanAround(feet + core::vector3df(2.0f, 0.0f, 0.0f));
    const double beside = meanAround(feet + core::vector3df(2.0f, 0.0f, 1.5f));
    const core::position2di shadowAt = screenPoint(feet + core::vector3df(2.0f, 0.0f, 0.0f));
    picture->drop();
    ASSERT_GT(beside, 0.0) << "the lit floor is in the view";
    ASSERT_GT(inShadow, 0.0) << "the shadow's place is in the view, at " << shadowAt.X << "," << shadowAt.Y;
    EXPECT_LT(inShadow, beside * 0.8) << "the floor ahead of the feet lies in the player's shadow";
}

} // namespace
