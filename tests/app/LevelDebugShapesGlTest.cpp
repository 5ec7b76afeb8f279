// The level's debug shapes in the whole game on OpenGL: a developer turns the editor geometry
// on (Shift+Pause, then F5) and the lamps of the level show their reach as see-through spheres
// in their colour, and a spot lamp its direction as an arrow; F5 again takes them away. The
// frames are written to the files DEBUG_SHAPES_OFF_FRAME and DEBUG_SHAPES_ON_FRAME name.
#include "FirstPersonGame.h"
#include "core/EditorGeometry.h"
#include "levels/LevelInfo.h"

#include <IImage.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

using namespace irr;

const core::vector3df kLamp(5.0f, 2.2f, -1.2f);
const core::vector3df kSpot(5.0f, 1.0f, 1.2f);

// A floor, a red lamp and a green spot lamp that points back across the view.
std::string writeLampLevel()
{
    const std::string path = "Content/Levels/DebugShapes_p" + std::to_string(static_cast<long>(getpid())) + ".irr";
    std::ofstream(path)
        << "<?xml version=\"1.0\"?>\n<irr_scene>\n"
           "<node type=\"LevelInfo\"><attributes><string name=\"Name\" value=\"Info\" />"
           "<colorf name=\"AmbientColorTop\" value=\"0.5, 0.5, 0.5, 1\" />"
           "<string name=\"InitialCameraID\" value=\"50.1000\" /></attributes></node>\n"
           "<node type=\"light\"><attributes><string name=\"Name\" value=\"Lamp\" />"
           "<int name=\"Id\" value=\"21\" /><vector3d name=\"Position\" value=\"5, 2.2, -1.2\" />"
           "<enum name=\"LightType\" value=\"Point\" /><colorf name=\"DiffuseColor\" value=\"1, 0, 0, 1\" />"
           "<float name=\"Radius\" value=\"0.8\" /></attributes></node>\n"
           "<node type=\"light\"><attributes><string name=\"Name\" value=\"Spot\" />"
           "<int name=\"Id\" value=\"22\" /><vector3d name=\"Position\" value=\"5, 1, 1.2\" />"
           "<vector3d name=\"Rotation\" value=\"0, 180, 0\" /><enum name=\"LightType\" value=\"Spot\" />"
           "<colorf name=\"DiffuseColor\" value=\"0, 1, 0, 1\" /><float name=\"Radius\" value=\"0.01\" />"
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

class LevelDebugShapesGlTest : public test::FirstPersonGameTest
{
protected:
    LevelDebugShapesGlTest() : m_file(writeLampLevel())
    {
        m_level = m_file.c_str();
        m_extraEntries = "<bool name=\"Debug_DeveloperTools\" value=\"true\" />\n";
    }
    ~LevelDebugShapesGlTest() override
    {
        std::remove(m_file.c_str());
        runState().developerOverlay = false;
        editorGeometryVisible = false;
    }
    void tap(EKEY_CODE key)
    {
        postKey(key, true);
        steps(3);
        postKey(key, false);
        steps(3);
    }
    void shiftPause()
    {
        SEvent event{};
        event.EventType = EET_KEY_INPUT_EVENT;
        event.KeyInput.Shift = true;
        for (bool down : {true, false}) {
            event.KeyInput.Key = KEY_PAUSE;
            event.KeyInput.PressedDown = down;
            postKey(KEY_LSHIFT, true);
            game.getDevice()->postEventFromUser(event);
            steps(3);
        }
        postKey(KEY_LSHIFT, false);
        steps(3);
    }
    // The mean and the highest of a measure over every pixel of the square of half side reach
    // about where the point shows.
    struct Measured
    {
        double mean = -1000.0;
        double highest = -1000.0;
    };
    static Measured around(video::IImage* picture, const core::vector3df& at, s32 reach,
                           double (*measure)(video::SColor))
    {
        const core::position2di centre = screenPoint(at);
        const core::dimension2du size = picture->getDimension();
        double sum = 0.0;
        int n = 0;
        Measured out;
        for (s32 y = centre.Y - reach; y <= centre.Y + reach; ++y)
            for (s32 x = centre.X - reach; x <= centre.X + reach; ++x) {
                if (x < 0 || y < 0 || x >= static_cast<s32>(size.Width) || y >= static_cast<s32>(size.Height))
                    continue;
                const double v = measure(picture->getPixel(static_cast<u32>(x), static_cast<u32>(y)));
                sum += v;
                out.highest = std::max(out.highest, v);
                ++n;
            }
        if (n > 0)
            out.mean = sum / n;
        return out;
    }
    static double redness(video::SColor c) { return c.getRed() - (c.getGreen() + c.getBlue()) / 2.0; }
    static double greenness(video::SColor c) { return c.getGreen() - (c.getRed() + c.getBlue()) / 2.0; }
    static double blueness(video::SColor c) { return c.getBlue() - (c.getRed() + c.getGreen()) / 2.0; }
    // The view drawn by one step whose tick has queued the shape as well.
    video::IImage* shotWith(const DebugShape& shape)
    {
        struct Grab
        {
            video::IImage* picture = nullptr;
            void onView()
            {
                if (!picture)
                    picture = game.getVideoDriver()->createScreenShot();
            }
        } grab;
        runState().viewRendered.addHandler(&grab, &Grab::onView);
        game.update();
        if (LevelInfo* info = LevelInfo::getCurrent())
            info->queueDebugShape(shape);
        game.render();
        runState().viewRendered.removeHandler(&grab, &Grab::onView);
        return grab.picture;
    }

    std::string m_file;
};

TEST_F(LevelDebugShapesGlTest, F5ShowsTheLampsReachAndTheSpotsDirection)
{
    lookAt(core::vector3df(5.0f, 1.6f, 0.0f));
    seconds(0.3);
    video::IImage* off = shot("DEBUG_SHAPES_OFF_FRAME");
    ASSERT_NE(off, nullptr);

    shiftPause();
    ASSERT_TRUE(runState().developerOverlay);
    tap(KEY_F5);
    ASSERT_TRUE(editorGeometryVisible);
    video::IImage* on = shot("DEBUG_SHAPES_ON_FRAME");
    ASSERT_NE(on, nullptr);

    // The sphere: a see-through red ball about the lamp.
    const double lampOff = around(off, kLamp, 8, redness).mean;
    const double lampOn = around(on, kLamp, 8, redness).mean;
    EXPECT_GT(lampOn, lampOff + 25.0) << "red over the lamp: " << lampOff << " -> " << lampOn;
    // The arrow: from the spot two units along -z, a thin green shaft and head.
    const core::vector3df middle = kSpot + core::vector3df(0.0f, 0.0f, -1.0f);
    const double shaftOff = around(off, middle, 3, greenness).highest;
    const double shaftOn = around(on, middle, 3, greenness).highest;
    EXPECT_GT(shaftOn, shaftOff + 40.0) << "green along the arrow: " << shaftOff << " -> " << shaftOn;
    // Beside them the view is as it was: the shapes are only where they are.
    const core::vector3df aside = kSpot + core::vector3df(0.0f, 1.0f, -1.0f);
    EXPECT_NEAR(around(on, aside, 4, greenness).mean, around(off, aside, 4, greenness).mean, 6.0);

    tap(KEY_F5);
    EXPECT_FALSE(editorGeometryVisible);
    video::IImage* again = shot("DEBUG_SHAPES_AGAIN_FRAME");
    ASSERT_NE(again, nullptr);
    EXPECT_NEAR(around(again, kLamp, 8, redness).mean, lampOff, 6.0) << "F5 again takes the sphere away";
    off->drop();
    on->drop();
    again->drop();
}

// A plane record: tiles of size by second size, 16 a side, across the direction and second size
// ahead of the position. Facing the view it shows as a square; lying along it, it would not.
TEST_F(LevelDebugShapesGlTest, APlaneStandsAcrossItsDirection)
{
    const core::vector3df at(5.0f, 1.6f, 0.0f);
    lookAt(at);
    seconds(0.3);
    DebugShape plane;
    plane.position = at + core::vector3df(0.5f, 0.0f, 0.0f);
    plane.direction = core::vector3df(-1.0f, 0.0f, 0.0f);
    plane.size = 0.1f;       // 1.6 wide
    plane.secondSize = 0.1f; // 1.6 high, 0.1 towards the view
    plane.colour = 0xc02040ff;
    plane.plane = true;
    video::IImage* with = shotWith(plane);
    ASSERT_NE(with, nullptr);
    if (const char* path = std::getenv("DEBUG_SHAPES_PLANE_FRAME"))
        game.getVideoDriver()->writeImageToFile(with, path);
    const core::vector3df centre = at + core::vector3df(0.4f, 0.0f, 0.0f);
    EXPECT_GT(around(with, centre, 6, blueness).mean, 60.0) << "the square's middle";
    EXPECT_GT(around(with, centre + core::vector3df(0.0f, 0.6f, 0.6f), 2, blueness).mean, 60.0) << "a corner";
    EXPECT_LT(around(with, centre + core::vector3df(0.0f, 1.2f, 0.0f), 2, blueness).mean, 30.0) << "above it";
    with->drop();
}

} // namespace
