// The bun meadow played through the whole game on OpenGL, by keys as a player presses them: the
// player walks up to the bun, which runs off faster the nearer the player is, shows a scared
// emoji, hides with its marker gliding onto the burrow and dozes off; the dozing bun is scooped
// up with the net by "Interact" and is back once its 30 game minutes have passed; with the
// meadow's gate shut it vanishes where nobody looks and is back when the gate opens. Every wait
// is bounded by game time.
#include "CoveredView.h"
#include "FirstPersonGame.h"
#include "gameplay/MunchkitsObject.h"
#include "gameplay/PlayerObject.h"
#include "levels/LevelInfo.h"
#include "levels/SaveManager.h"
#include "objects/BillboardObject.h"
#include "objects/NodePickObject.h"
#include "scene/ClassObject.h"
#include "scene/VariableObject.h"
#include "triggers/ClassVariables.h"
#include "triggers/Expression.h"
#include "triggers/TriggerObject.h"

#include <IImage.h>
#include <ITexture.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace irr;

constexpr const char* kCreatureLevel = "Content/Levels/CreatureDemo.irr";
constexpr const char* kBunDefinition = "Content/Definitions/Bugs/Bunlet.xml";
constexpr const char* kHandNet = "Content/Definitions/Tools/HandNet.xml";
constexpr float kFeetToCentre = 1.65f;
// The capture time the tests start the level clock at (a capture at minute 0 reads as none).
constexpr s32 kStartMinute = 600;

class CreatureDemoGlTest : public test::FirstPersonGameTest
{
protected:
    CreatureDemoGlTest() { m_level = kCreatureLevel; }

    static MunchkitsObject* bun() { return asMunchkits(smgr()->getSceneNodeFromName("Bunlet")); }
    static ClassObject* bunClass() { return named<ClassObject>("BunletHome"); }
    static ClassObject* burrow() { return named<ClassObject>("Burrow"); }
    static LevelInfo* levelInfo() { return dynamic_cast<LevelInfo*>(game.getLevelManager()->getLevelInfo()); }
    static std::string behaviorName() { return bun() ? bun()->getCurrentBehaviorName() : ""; }
    static bool carries(const char* tag) { return bun() && matchesTagExpression(tag, bun()); }
    static float bunDistance()
    {
        return bun() ? bun()->getAbsolutePosition().getDistanceFrom(player()->getAbsolutePosition()) : 0.0f;
    }

    static void standAt(const core::vector3df& feet)
    {
        player()->teleport(feet + core::vector3df(0, kFeetToCentre, 0));
    }
    // Puts the player on the ground the given distance from the bun, on the line from the
    // meadow's start to it, looking at it.
    void standBefore(float distance)
    {
        core::vector3df at = bun()->getAbsolutePosition();
        core::vector3df away = core::vector3df(0, 0, 0) - at;
        away.Y = 0.0f;
        away.normalize();
        standAt(core::vector3df(at.X, 0.0f, at.Z) + away * distance);
        steps(2);
        lookAt(bunMiddle());
    }
    // The middle of the bun's body, where the crosshair finds it.
    static core::vector3df bunMiddle() { return bun()->getAbsolutePosition() + core::vector3df(0, 0.6f, 0); }
    void tapKey(EKEY_CODE key, int held = 3)
    {
        postKey(key, true);
        steps(held);
        postKey(key, false);
        step();
    }

    // The marker's two billboards under the creature: the larger is the marker, the smaller
    // the emoji inside it.
    static void markerBillboards(BillboardObject*& marker, BillboardObject*& emoji)
    {
        marker = emoji = nullptr;
        std::vector<scene::ISceneNode*> open{bun()};
        while (!open.empty()) {
            scene::ISceneNode* node = open.back();
            open.pop_back();
            for (scene::ISceneNode* child : node->getChildren())
                open.push_back(child);
            auto* billboard = dynamic_cast<BillboardObject*>(node);
            if (!billboard)
                continue;
            if (!marker || billboard->getSize().X > marker->getSize().X) {
                emoji = marker;
                marker = billboard;
            } else if (!emoji || billboard->getSize().X > emoji->getSize().X) {
                emoji = billboard;
            }
        }
    }
    static bool shownWithTexture(scene::ISceneNode* node, const char* part)
    {
        if (!node || !node->isTrulyVisible())
            return false;
        video::ITexture* texture = node->getMaterial(0).getTexture(0);
        return texture && std::string(texture->getName().getPath().c_str()).find(part) != std::string::npos;
    }
    // Where the marker glides to: over the middle of the burrow's top.
    static core::vector3df burrowTop()
    {
        const core::aabbox3df box = named("Mound")->getTransformedBoundingBox();
        return core::vector3df(box.getCenter().X, box.MaxEdge.Y, box.getCenter().Z);
    }

    // Walks up to the bun until it runs; true once it flees.
    bool walkUpUntilItFlees()
    {
        lookAt(bun()->getAbsolutePosition());
        postKey(KEY_KEY_W, true);
        const bool fled = stepUntil([] { return behaviorName() == "Fleeing"; }, 6.0);
        postKey(KEY_KEY_W, false);
        return fled;
    }
};

TEST_F(CreatureDemoGlTest, TheBunFleesFasterShowsItsFearHidesByTheBurrowAndDozes)
{
    ASSERT_NE(bun(), nullptr) << "the class makes a creature (type 2029)";
    ASSERT_NE(bunClass(), nullptr);
    ASSERT_NE(burrow(), nullptr);
    MunchkitsObject* creature = bun();
    EXPECT_EQ(creature->getCreatureClass(), bunClass());
    for (s32 id : {669, 690})
        EXPECT_NE(dynamic_cast<TriggerObject*>(bunClass()->findChildById(id, 0)), nullptr) << "trigger " << id;
    EXPECT_NE(bunClass()->findChildById(510, 0), nullptr) << "the capture volume";
    EXPECT_EQ(behaviorName(), "Idle");
    EXPECT_EQ(game.getSaveManager()->getInventoryCount(kHandNet), 1) << "the level puts the hand net into the pack";
    const float walkSpeed = creature->CharacterObject::getWalkSpeed();
    EXPECT_FLOAT_EQ(walkSpeed, 3.0f);

    // The player walks up: within 20 the bun runs, away from the player.
    ASSERT_TRUE(walkUpUntilItFlees()) << "the bun flees from the walking player, at " << bunDistance();
    EXPECT_TRUE(carries("#Fleeing"));
    // The player gives chase.
    const core::vector3df bunStart = bun()->getAbsolutePosition();
    const core::vector3df chaserStart = player()->getAbsolutePosition();
    float fastest = 0.0f;
    bool scared = false;
    postKey(KEY_KEY_W, true);
    for (int i = 0; i < 60 && behaviorName() == "Fleeing"; ++i) {
        step();
        fastest = std::max(fastest, bun()->getWalkSpeed());
        BillboardObject *marker = nullptr, *emoji = nullptr;
        markerBillboards(marker, emoji);
        scared = scared || shownWithTexture(emoji, "EmojiScared");
    }
    postKey(KEY_KEY_W, false);
    const core::vector3df ran = bun()->getAbsolutePosition() - bunStart;
    EXPECT_GT(ran.getLength(), 0.25f) << "it runs";
    EXPECT_GT(ran.dotProduct(bunStart - chaserStart), 0.0f) << "away from the player";

    // Out of the player's range it hides where it is; four seconds on it dozes off.
    ASSERT_TRUE(stepUntil([] { return behaviorName() == "Hiding"; }, 4.0));
    EXPECT_TRUE(carries("#Hidden"));
    EXPECT_FALSE(carries("#Fleeing"));
    // Out of its way, and a look at the meadow with the bun and the burrow in view.
    standBefore(24.0f);
    lookAt((bun()->getAbsolutePosition() + burrow()->getAbsolutePosition()) * 0.5f - core::vector3df(0, 3, 0));
    steps(20);
    video::IImage* picture = shot("CREATURE_FRAME");
    ASSERT_NE(picture, nullptr);
    EXPECT_GT(test::brightPart(picture), 0.5) << "the meadow, the bun and the burrow fill the view";
    picture->drop();
    ASSERT_TRUE(stepUntil([] { return behaviorName() == "Dozing"; }, 5.0));
    EXPECT_TRUE(carries("#Vulnerable"));
    EXPECT_FALSE(carries("#Hidden"));
    standBefore(5.0f);
    seconds(1.0);
    EXPECT_EQ(behaviorName(), "Dozing") << "a dozing bun does not run from the player";
    const NodePickObject* picker = NodePickObject::current();
    SceneObject* hovered = picker ? picker->getHoveredObject() : nullptr;
    EXPECT_TRUE(hovered == bun() || (hovered && hovered->getEnclosingClass() == bunClass()))
        << "the crosshair finds the bun (its capture volume): " << (hovered ? hovered->getName() : "nothing");
    picture = shot("CREATURE_CLOSE_FRAME");
    ASSERT_NE(picture, nullptr);
    EXPECT_GT(test::brightPart(picture), 0.5) << "the bun before the meadow";
    picture->drop();

    EXPECT_GT(fastest, walkSpeed + 10.0f) << "the player close behind, it runs far faster than its walk";
    EXPECT_TRUE(scared) << "the fleeing bun shows the scared emoji in its thought bubble";
}

TEST_F(CreatureDemoGlTest, TheBunHidesOnTheBurrowIsNettedComesBackAndVanishesUnseen)
{
    ASSERT_NE(bun(), nullptr);
    ASSERT_NE(levelInfo(), nullptr);
    // The level clock stands still unless the test moves it.
    levelInfo()->setGameTimeSpeed(0.0f);
    levelInfo()->setRunningTimeInMinutes(kStartMinute);
    ASSERT_EQ(levelInfo()->getRunningTimeInMinutes(), kStartMinute);
    const s32 inPack = game.getSaveManager()->getInventoryCount(kBunDefinition);

    // Chased into hiding: the marker leaves the bun and settles over the burrow.
    ASSERT_TRUE(walkUpUntilItFlees());
    postKey(KEY_KEY_W, false);
    standBefore(26.0f);
    ASSERT_TRUE(stepUntil([] { return behaviorName() == "Hiding"; }, 4.0));
    BillboardObject *marker = nullptr, *emoji = nullptr;
    markerBillboards(marker, emoji);
    ASSERT_NE(marker, nullptr) << "the bun carries a marker";
    const auto flatGap = [](const core::vector3df& a, const core::vector3df& b) {
        return core::vector2df(a.X - b.X, a.Z - b.Z).getLength();
    };
    const float before = flatGap(marker->getAbsolutePosition(), burrowTop());
    seconds(1.0);
    markerBillboards(marker, emoji);
    EXPECT_GT(before, 5.0f) << "the bun runs off somewhere away from the burrow";
    EXPECT_LT(flatGap(marker->getAbsolutePosition(), burrowTop()), 1.0f) << "the marker sits over the burrow";
    EXPECT_GT(marker->getAbsolutePosition().Y, burrowTop().Y) << "on top of it";
    EXPECT_GT(flatGap(bun()->getAbsolutePosition(), burrowTop()), 5.0f) << "while the bun itself stays out";

    // Dozing, it is scooped up with the net by "Interact".
    ASSERT_TRUE(stepUntil([] { return behaviorName() == "Dozing"; }, 5.0));
    standBefore(4.0f);
    const bool inReach = stepUntil([] { return bun()->isNetReachable(); }, 2.0);
    ASSERT_TRUE(inReach) << "the dozing bun under the crosshair is within the net's reach";
    tapKey(KEY_KEY_E);
    ASSERT_TRUE(stepUntil([] { return !bun()->isVisible(); }, 1.0)) << "netted";
    EXPECT_TRUE(bun()->isCaptured());
    EXPECT_EQ(game.getSaveManager()->getInventoryCount(kBunDefinition), inPack + 1) << "once into the pack";
    EXPECT_EQ(getVariableFloat(bunClass(), "Caught"), 1.0f) << "the capture trigger 690 ran once";
    EXPECT_EQ(bun()->getTimeOfCapture(), kStartMinute);

    // Back when its 30 game minutes are over, and not a minute before.
    testing::internal::CaptureStdout();
    levelInfo()->setRunningTimeInMinutes(kStartMinute + 30);
    seconds(0.5);
    const bool earlyBack = bun()->isVisible();
    levelInfo()->setRunningTimeInMinutes(kStartMinute + 31);
    const bool back = stepUntil([] { return bun() && bun()->isVisible(); }, 2.0);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(earlyBack);
    ASSERT_TRUE(back) << log;
    EXPECT_NE(log.find("Respawn Munchkits: [Spawn time] 630 [Current game time] 631"), std::string::npos) << log;
    EXPECT_FALSE(bun()->isCaptured());

    // The gate shut, far from the player and behind the view it vanishes; the gate open again,
    // it is back.
    auto* gate = named<VariableObject>("MeadowOpen");
    ASSERT_NE(gate, nullptr);
    gate->setValue(0.0f);
    const core::vector3df at = bun()->getAbsolutePosition();
    standAt(core::vector3df(at.X, 0.0f, at.Z - 60.0f));
    steps(2);
    lookAt(playerCamera()->getAbsolutePosition() - core::vector3df(0, 0, 10));
    const bool seenStays = !stepUntil([] { return !bun()->isVisible(); }, 1.0);
    const bool gone = stepUntil([] { return !bun()->isVisible(); }, 18.0);
    EXPECT_TRUE(seenStays) << "not while the player was near a moment ago";
    ASSERT_TRUE(gone) << "unseen and alone, the bun vanishes";
    EXPECT_TRUE(bun()->isDespawned());
    testing::internal::CaptureStdout();
    gate->setValue(1.0f);
    const bool returned = stepUntil([] { return bun() && bun()->isVisible(); }, 2.0);
    log = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(returned) << log;
    EXPECT_NE(log.find("Respawn Munchkits: [Spawn time] -1 [Current game time] 631"), std::string::npos) << log;
}

} // namespace
