// A throw preview in the whole game on OpenGL, on a level the test writes: the trigger event that
// holds the push scrolls its texture with an animator, as a beam that flows; the holder's material
// queries hand out the preview's material, and the line is drawn with it as it is now.
#include "YardGame.h"
#include "gameplay/AddForceAction.h"
#include "triggers/TriggerEventObject.h"
#include "visuals/LaserLine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

// The fixture writes its own level file on construction and deletes it on destruction, so the test
// depends on no shipped level. The level holds a ground, a camera and a trigger whose child event
// carries both the push and the texture animator. The test looks through that camera, waits until
// the animator has visibly moved the preview's texture, then compares the drawn line's material
// with the holder's after each further step.
class ThrowPreviewGlTest : public test::YardGameTest
{
protected:
    // The process id in the name keeps test processes that run at the same time from writing or
    // deleting each other's level.
    ThrowPreviewGlTest()
        : m_path("Content/Levels/ThrowPreview_p" + std::to_string(static_cast<long>(getpid())) + ".irr")
    {
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before anything loads it. The trigger takes manual activation only
        // and the test never activates it: the trajectory shows as a preview, without the push
        // being fired.
        std::ofstream(m_path)
            << "<?xml version=\"1.0\"?>\n<irr_scene>\n"
               "<node type=\"PhysicsObject\"><attributes><string name=\"Name\" value=\"Ground\" />"
               "<int name=\"Id\" value=\"1\" /><vector3d name=\"Position\" value=\"0, -0.5, 0\" />"
               "<enum name=\"BoundType\" value=\"Box\" /><enum name=\"PhysicsState\" value=\"Static\" />"
               "<vector3d name=\"BoxExtents\" value=\"80, 1, 80\" /></attributes></node>\n"
               "<node type=\"CameraObject\"><attributes><string name=\"Name\" value=\"View\" />"
               "<int name=\"Id\" value=\"10\" /><vector3d name=\"Position\" value=\"8, 4, -6\" />"
               "<vector3d name=\"Rotation\" value=\"15, -50, 0\" /></attributes></node>\n"
               "<node type=\"TriggerObject\"><attributes><string name=\"Name\" value=\"Sling\" />"
               "<int name=\"Id\" value=\"30\" /><vector3d name=\"Position\" value=\"0, 2, 0\" />"
               "<enum name=\"TriggerCondition\" value=\"Manual Activation Only\" />"
               "<enum name=\"OnTriggerEvent\" value=\"Nothing\" /></attributes>\n"
               "<node type=\"TriggerEventObject\"><attributes><string name=\"Name\" value=\"Throw\" />"
               "<int name=\"Id\" value=\"31\" /><bool name=\"Visible\" value=\"true\" />"
               "<enum name=\"OnTriggerEvent\" value=\"Add Force\" />"
               "<vector3d name=\"LinearForce\" value=\"0, 0.2, 0.3\" />"
               "<enum name=\"LinearForceMode\" value=\"Velocity Change\" />"
               "<bool name=\"VisualizeTrajectory\" value=\"true\" /></attributes>\n"
               "<animators><attributes><string name=\"Type\" value=\"animateUVs\" />"
               "<bool name=\"Enabled\" value=\"true\" />"
               "<vector2d name=\"TranslationSpeed\" value=\"0.5, 0\" /></attributes></animators>\n"
               "</node></node>\n</irr_scene>\n";
        // Set here because gtest runs the constructor before SetUp.
        m_level = m_path.c_str();
        m_width = 320;
        m_height = 240;
    }
    // Runs after TearDown, so the level file is there for the whole test.
    ~ThrowPreviewGlTest() override { std::remove(m_path.c_str()); }

    std::string m_path;
};

TEST_F(ThrowPreviewGlTest, TheLineIsDrawnWithTheMaterialItsHolderAnimates)
{
    lookThrough("View");
    auto* holder = named<TriggerEventObject>("Throw");
    ASSERT_NE(holder, nullptr);
    auto* action = dynamic_cast<AddForceAction*>(holder->getAction());
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(stepUntil(
        [&] {
            // The order matters: the material count is checked before material 0 is asked for. A
            // texture matrix that is no longer the identity proves the animator has run; without
            // that, the comparisons below could pass with two untouched matrices.
            return action->isPreviewActive() && !action->getPreviewPoints().empty() && holder->getMaterialCount() == 1
                   && !holder->getMaterial(0).getTextureMatrix(0).isIdentity();
        },
        3.0))
        << "the preview shows and its holder's animator scrolls the preview's texture";
    // Several steps are compared, since a line that had copied the material once could match at
    // first and fall behind as the texture scrolls on. The line is fetched anew in each step.
    for (int i = 0; i < 3; ++i) {
        step();
        const LaserLine* line = action->getPreviewLine();
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->getMaterial().getTextureMatrix(0), holder->getMaterial(0).getTextureMatrix(0))
            << "step " << i << ": the line is drawn with the preview's material as it is";
        EXPECT_EQ(line->getMaterial().getTexture(0), holder->getMaterial(0).getTexture(0));
    }
}

} // namespace
