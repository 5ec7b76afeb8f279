// The player's hands: the arms rig's animation changes, a collected tool's flight into the hand,
// and what the rig reports while the player carries a temporary object.
#include "PlayerTestSupport.h"

#include "characters/CharacterProfile.h"
#include "characters/CharacterProfileCache.h"
#include "common/FrameClock.h"
#include "gameplay/ToolSystem.h"
#include "physics/PhysicsObject.h"
#include "scene/ClassObject.h"
#include "scene/DataObject.h"
#include "scene/VariableObject.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

using namespace irr;

namespace {

// Checks what the player does with its arms rig outside the per-tick choice: changing animations,
// swinging the net, taking over a carried object's clips and receiving a collected tool. The
// fixture puts a rig with a four-clip profile below the player, and the tests mostly call the
// player directly and read the rig's current animation. Timed steps have no game loop here: the
// tool test sets the frame clock and runs the player's animators itself.
class ArmsPlayer : public PlayerObject
{
public:
    ArmsPlayer(scene::ISceneNode* parent, scene::ISceneManager* manager) : PlayerObject(parent, manager) {}
    using PlayerObject::m_armsAnimations;
    using PlayerObject::m_tempObjectHeld;
};

class PlayerArmsTest : public test::PlayerFixture
{
protected:
    void SetUp() override
    {
        PlayerFixture::SetUp();
        m_profilePath = "Content/Levels/ArmsProfile_p" + std::to_string(static_cast<long>(getpid())) + ".xml";
        // The stream is a temporary that ends with this statement, so the file is complete before
        // setProfile reads it. "Idle" has a blend time of 0.1, which the blending test tells apart
        // from the slow one.
        std::ofstream(m_profilePath)
            << "<Profile>\n"
               "  <Animation name=\"Idle\" state=\"Stopped\" startFrame=\"1\" endFrame=\"10\" blendTime=\"0.1\"/>\n"
               "  <Animation name=\"Falling\" state=\"Stopped\" startFrame=\"11\" endFrame=\"20\"/>\n"
               "  <Animation name=\"NetTrigger\" state=\"Reacting\" startFrame=\"21\" endFrame=\"30\"/>\n"
               "  <Animation name=\"HoldBox\" state=\"Walking\" startFrame=\"31\" endFrame=\"40\"/>\n"
               "</Profile>\n";
        m_player = new ArmsPlayer(smgr()->getRootSceneNode(), smgr());
        m_player->drop();
        m_rig = new CharacterObject(m_player, smgr(), PlayerObject::kArmsRigId);
        m_rig->drop();
        m_rig->setProfile(m_profilePath.c_str());
        m_levels->registerObjectIdsRecursive(m_player);
        m_player->resolvePrefabObjects();
    }
    void TearDown() override
    {
        // The next test writes the same file name again, so the shared cache must not carry this
        // profile over.
        characterProfileCache().clear();
        std::remove(m_profilePath.c_str());
        PlayerFixture::TearDown();
    }

    std::string m_profilePath;
    ArmsPlayer* m_player = nullptr;
    CharacterObject* m_rig = nullptr;
};

TEST_F(PlayerArmsTest, OutOfAFallTheArmsBlendIntoIdleSlowlyAndTheProfileKeepsItsOwnBlend)
{
    ASSERT_EQ(m_player->getArmsRig(), m_rig);
    const ProfileAnimation* idle = m_rig->findProfileAnimation("Idle");
    ASSERT_NE(idle, nullptr);
    const float ownBlend = idle->blendTime;

    // The blend time in force while the rig changes its animation.
    std::vector<float> blends;
    // The slow blend holds only during the change, so it is read from inside the callback. Falling
    // records the clip's own 0.1, the change to Idle records 0.5, and after the call the value is
    // 0.1 again.
    m_rig->setStateAnimationCallback([&](s32, const c8*) { blends.push_back(idle->blendTime); });

    m_player->setArmsAnimation(1, "Falling");
    ASSERT_STREQ(m_rig->getCurrentAnimationName(), "Falling");
    m_player->setArmsAnimation(1, "Idle");
    EXPECT_STREQ(m_rig->getCurrentAnimationName(), "Idle");
    ASSERT_EQ(blends.size(), 2u);
    EXPECT_FLOAT_EQ(blends[0], ownBlend);
    EXPECT_FLOAT_EQ(blends[1], 0.5f);
    EXPECT_FLOAT_EQ(idle->blendTime, ownBlend);
    // The profile is shared: another character of it blends as its file says.
    EXPECT_FLOAT_EQ(getCharacterProfile(m_profilePath.c_str())->findAnimation("Idle")->blendTime, ownBlend);
}

TEST_F(PlayerArmsTest, TheNetAnimationPlaysOnceAndNeverWhileTheJournalIsOpen)
{
    m_player->setJournalOpen(true);
    m_player->playNetGrabAnimation();
    EXPECT_STRNE(m_rig->getCurrentAnimationName(), "NetTrigger");
    m_player->setJournalOpen(false);
    // The same call that did nothing a moment ago now plays, so the open journal was what held it
    // back.
    m_player->playNetGrabAnimation();
    EXPECT_STREQ(m_rig->getCurrentAnimationName(), "NetTrigger");
}

TEST_F(PlayerArmsTest, ACatchSwingsTheNetUnlessThePlayerIsGrappling)
{
    for (bool grappling : {false, true}) {
        SCOPED_TRACE(grappling ? "grappling" : "on foot");
        auto* caught = new ClassObject(smgr()->getRootSceneNode(), smgr(), 900);
        caught->drop();
        auto* data = new DataObject(caught, smgr(), 9100);
        data->drop();
        data->setDefinitionPath("Content/Definitions/Munchkits/Netted.xml");
        caught->setDataObject(data);
        // Puts the rig back to "Idle", so that the swing of the first round cannot be taken for
        // one in the second.
        m_player->setArmsAnimation(1, "Idle");
        m_player->setGrappling(grappling);

        m_player->captureObject(caught);
        // The save lasts through both rounds, so the count goes from 1 to 2: grappling leaves out
        // the swing but not the catch.
        EXPECT_EQ(m_saves->getInventoryCount("Content/Definitions/Munchkits/Netted.xml"), grappling ? 2 : 1);
        EXPECT_EQ(std::string(m_rig->getCurrentAnimationName()), grappling ? "Idle" : "NetTrigger");
        // The next round creates its instance with the same id, so this one has to go first.
        caught->remove();
    }
}

TEST_F(PlayerArmsTest, ACarriedObjectGivesTheArmsItsAnimationsAndOnlyThen)
{
    // Without a carried object the rig's animation changes are its own.
    m_player->setArmsAnimation(1, "Idle");
    EXPECT_NE(m_player->getArmsState(), 8);
    EXPECT_EQ(m_player->m_armsAnimations[0], "");

    // Carrying, the stopped state's animation becomes the carried idle (and fall), the walking
    // state's the carried walk.
    m_player->m_tempObjectHeld = true;
    // The state numbers and the name slots differ: state 0 fills slot 1, the walk, while state 1
    // fills slot 0 and also slot 3, the fall. No call touches the sprint, so slot 2 stays empty.
    m_player->setArmsAnimation(0, "HoldBox");
    m_player->setArmsAnimation(1, "Idle");
    EXPECT_EQ(m_player->getArmsState(), 8);
    const char* expected[6] = {"Idle", "HoldBox", "", "Idle", "Jump", "Land"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(m_player->m_armsAnimations[i], expected[i]) << i;
}

TEST_F(PlayerArmsTest, ACollectedToolFliesIntoTheHandUnlessItIsBroken)
{
    test::FrameClock clock;
    for (bool broken : {false, true}) {
        SCOPED_TRACE(broken ? "broken" : "whole");
        auto* toolClass = new ClassObject(smgr()->getRootSceneNode(), smgr(), 900 + (broken ? 1 : 0));
        toolClass->drop();
        s32 id = 50;
        for (const char* name : {"TrapHeld", "IsTrapBroken"}) {
            auto* variable = new VariableObject(toolClass, smgr(), id++);
            variable->drop();
            variable->setName(name);
            toolClass->getRegistry().getVariables().push_back(variable);
        }
        auto* data = new DataObject(toolClass, smgr(), 9100);
        data->drop();
        toolClass->setDataObject(data);
        toolClass->rebuildRegistry();
        toolClass->setClassSystem(new ToolSystem(toolClass, true));
        // A broken tool goes through the same pick-up, but neither the flying model nor the class
        // itself is shown.
        toolClass->findVariable("IsTrapBroken")->setValue(broken ? 1.0f : 0.0f);

        m_player->pickUpTool(toolClass);
        SceneObject* held = m_player->getHeldObjectModel();
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(held->isVisible(), !broken);
        EXPECT_EQ(toolClass->isClassShown(), !broken);
        EXPECT_EQ(m_player->getToolBeingCollected(), toolClass);
        EXPECT_TRUE(m_player->isPickupInProgress());

        // Eight steps of 0.05 s make 0.4 s, enough for the flight and the grab to end.
        for (int i = 0; i < 8; ++i) {
            clock.setFrameDelta(0.05f);
            // The animators are copied first, because one that finishes may take itself off the
            // player's list while the loop is running.
            std::vector<scene::ISceneNodeAnimator*> animators;
            for (scene::ISceneNodeAnimator* a : m_player->getAnimators())
                animators.push_back(a);
            for (scene::ISceneNodeAnimator* a : animators)
                a->animateNode(m_player, 0);
        }
        // In the hand: held, the flying model gone, the grab over.
        EXPECT_EQ(toolClass->findVariable("TrapHeld")->getValue(), 1.0f);
        EXPECT_FALSE(held->isVisible());
        EXPECT_FALSE(m_player->isPickupInProgress());
        EXPECT_EQ(m_player->getToolBeingCollected(), nullptr);
        toolClass->remove();
    }
}

} // namespace
