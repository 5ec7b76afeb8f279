// A trigger in the running game slides an object to a fixed pose over time: the action is made
// from the level file and stepped by the game's frames until it arrives.
#include "ClassLevelGameTest.h"
#include "app/Game.h"
#include "levels/LevelManager.h"

#include <gtest/gtest.h>

#include <ISceneNode.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

namespace {

class MoveObjectGameTest : public test::ClassLevelGameTest
{};

TEST_F(MoveObjectGameTest, ATriggerSlidesAGateOpenOverTime)
{
    const std::string level =
        write("MoveGate", "<node type=\"SceneObject\"><attributes><string name=\"Name\" value=\"Gate\" />"
                          "<int name=\"Id\" value=\"20\" /><vector3d name=\"Position\" value=\"0, 0, 0\" />"
                          "</attributes></node>\n"
                          "<node type=\"TriggerObject\"><attributes>"
                          "<string name=\"Name\" value=\"Opener\" /><int name=\"Id\" value=\"5\" />"
                          "<enum name=\"TriggerCondition\" value=\"Immediately\" />"
                          "<enum name=\"OnTriggerEvent\" value=\"Move Object\" />"
                          "<expression name=\"ObjectIDs\" value=\"20\" /><enum name=\"MoveMode\" value=\"Manual\" />"
                          "<vector3d name=\"TargetPosition\" value=\"0, 4, 0\" />"
                          "<vector3d name=\"TargetRotation\" value=\"0, 90, 0\" />"
                          "<float name=\"MoveDuration\" value=\"0.5\" /><enum name=\"EaseCurve\" value=\"Sine\" />"
                          "</attributes></node>\n");
    enter(level.c_str());
    irr::scene::ISceneNode* gate = test::find("Gate");
    ASSERT_NE(gate, nullptr);
    bool between = false;
    ASSERT_TRUE(test::runUntil(
        [&] {
            const float y = gate->getAbsolutePosition().Y;
            between = between || (y > 0.01f && y < 3.99f);
            return y > 3.999f;
        },
        20.0))
        << gate->getAbsolutePosition().Y;
    EXPECT_TRUE(between) << "the gate slides rather than jumps";
    EXPECT_NEAR(gate->getRotation().Y, 90.f, 0.01f);
}

// Two gates start sliding 10 units over 2 s in the same frame, half a second after the level
// starts: one linearly, the other with the curve and direction the case names. The linear one
// tells how far through the move the frame is, so the eased one is checked on every frame of
// the move, whatever the frame length.
class EasedMoveGameTest : public MoveObjectGameTest
{
protected:
    static std::string gates(const char* curve, const char* direction)
    {
        std::string nodes;
        for (int id : {20, 21})
            nodes += "<node type=\"SceneObject\"><attributes><string name=\"Name\" value=\""
                     + std::string(id == 20 ? "Plain" : "Eased") + "\" /><int name=\"Id\" value=\"" + std::to_string(id)
                     + "\" /></attributes></node>\n";
        nodes += "<node type=\"TriggerObject\"><attributes><string name=\"Name\" value=\"Opener\" />"
                 "<int name=\"Id\" value=\"5\" /><enum name=\"TriggerCondition\" value=\"Immediately\" />"
                 "<enum name=\"OnTriggerEvent\" value=\"Nothing\" /></attributes>\n";
        const std::string eases[][2] = {{"Linear", "Ease In/Out"}, {curve, direction}};
        for (int i = 0; i < 2; ++i)
            nodes += "<node type=\"TriggerEventObject\"><attributes><string name=\"Name\" value=\"Slide"
                     + std::to_string(i) + "\" /><int name=\"Id\" value=\"" + std::to_string(30 + i)
                     + "\" /><bool name=\"Visible\" value=\"true\" /><float name=\"EventDelay\" value=\"0.5\" />"
                       "<enum name=\"OnTriggerEvent\" value=\"Move Object\" />"
                       "<expression name=\"ObjectIDs\" value=\""
                     + std::to_string(20 + i)
                     + "\" /><enum name=\"MoveMode\" value=\"Manual\" />"
                       "<vector3d name=\"TargetPosition\" value=\"10, 0, 0\" />"
                       "<float name=\"MoveDuration\" value=\"2\" /><enum name=\"EaseCurve\" value=\""
                     + eases[i][0] + "\" /><enum name=\"EaseType\" value=\"" + eases[i][1]
                     + "\" /></attributes></node>\n";
        return nodes + "</node>\n";
    }
    // Runs the level's move to its end; answers the eased gate's position in the first frame
    // where the plain one stood halfway or further, and fails when the eased gate was off its
    // curve in any frame of the move.
    float runMove(float (*eased)(float))
    {
        irr::scene::ISceneNode* plain = test::find("Plain");
        irr::scene::ISceneNode* shaped = test::find("Eased");
        if (!plain || !shaped) {
            ADD_FAILURE() << "the gates are missing";
            return -1.f;
        }
        float atHalf = -1.f, worst = 0.f, worstAt = 0.f;
        int frames = 0;
        const bool arrived = test::runUntil(
            [&] {
                const float p = plain->getAbsolutePosition().X / 10.f;
                const float x = shaped->getAbsolutePosition().X;
                if (p > 0.f && p < 1.f) {
                    ++frames;
                    if (std::fabs(x - 10.f * eased(p)) > worst) {
                        worst = std::fabs(x - 10.f * eased(p));
                        worstAt = p;
                    }
                }
                if (atHalf < 0.f && p >= 0.5f)
                    atHalf = x;
                return p >= 1.f && x >= 10.f - 1e-4f;
            },
            10.0);
        EXPECT_TRUE(arrived) << plain->getAbsolutePosition().X << " " << shaped->getAbsolutePosition().X;
        EXPECT_GT(frames, 60) << "the move is watched frame by frame";
        EXPECT_LT(worst, 1e-3f) << "off the curve by " << worst << " at progress " << worstAt;
        return atHalf;
    }
};

TEST_F(EasedMoveGameTest, EachCurveAndDirectionShapesTheSlideMidMove)
{
    struct Case
    {
        const char* curve;
        const char* direction;
        float (*eased)(float);
        float atHalf;
    };
    const Case cases[] = {
        {"Quad", "Ease In", [](float t) { return t * t; }, 2.5f},
        {"Quad", "Ease Out", [](float t) { return t * (2.f - t); }, 7.5f},
        {"Cubic", "Ease In", [](float t) { return t * t * t; }, 1.25f},
        {"Sine", "Ease In/Out", [](float t) { return 0.5f * (1.f - std::cos(3.1415927f * t)); }, 5.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.curve) + " " + c.direction);
        const std::string level = write(std::string("EasedGate") + c.curve, gates(c.curve, c.direction));
        enter(level.c_str());
        // One frame past halfway at most: 0.0084 of progress.
        EXPECT_NEAR(runMove(c.eased), c.atHalf, 0.2f);
    }
}

TEST_F(EasedMoveGameTest, CurveAndDirectionSurviveASaveAndLoad)
{
    const std::string level = write("SavedEase", gates("Quad", "Ease In"));
    enter(level.c_str());
    ASSERT_EQ(test::find("Eased")->getAbsolutePosition().X, 0.f);
    // Saved before the slide starts: the loaded level runs it again from the start.
    const std::string saved = write("SavedEaseCopy", "");
    ASSERT_EQ(game.getLevelManager()->saveLevel(saved.c_str(), false), 0);
    std::stringstream read;
    read << std::ifstream(saved, std::ios::binary).rdbuf();
    std::string text = read.str();
    std::erase(text, '\0'); // the level is written in UTF-16; its names are plain ASCII
    EXPECT_NE(text.find("<enum name=\"EaseCurve\" value=\"Quad\" />"), std::string::npos);
    EXPECT_NE(text.find("<enum name=\"EaseType\" value=\"Ease In\" />"), std::string::npos);

    enter(saved.c_str());
    EXPECT_NEAR(runMove([](float t) { return t * t; }), 2.5f, 0.2f);
}

} // namespace
