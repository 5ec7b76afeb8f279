// The island's camp played in the whole game on OpenGL, by keys: with a Bunlet in the pack the
// player walks up the trail to Wembick, whose talk starts his quest (its banner, its objective
// on the HUD); the feed key at him and "Menu Confirm" on the feeding screen feed him the Bunlet,
// which changes one of his parts and completes the quest; the path east saves at the
// checkpoint stone, "Continue" reads the camp back from it with all of that kept and the player
// where it saved, and the gate leads back to the forest. Every wait is bounded by game time.
#include "IslandWalk.h"
#include "content/scene/LevelSerializer.h"
#include "menus/MainMenuScreen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using namespace irr;

constexpr const char* kStrawberry = "Content/Definitions/Bugs/Strawberry.xml";

// Where the fed Bunlet part stands on Wembick, in his own space, and how his body is built: a
// part read back from a save must stand where the feeding put it, at the size it had.
struct FedPartPose
{
    irr::s32 slot = -1;
    bool merged = false;
    bool partVisible = false;
    core::aabbox3df part; // the part node's box in the resident's space
    core::aabbox3df body; // the body mesh's own box
    irr::core::stringc sizes;

    // The boxes follow the idle animation a little: a part apart from the hip moves far more.
    void expectSameAs(const FedPartPose& before) const
    {
        EXPECT_EQ(slot, before.slot);
        EXPECT_EQ(merged, before.merged);
        EXPECT_EQ(partVisible, before.partVisible);
        EXPECT_EQ(std::string(sizes.c_str()), std::string(before.sizes.c_str()));
        const float reach = before.body.getExtent().getLength();
        EXPECT_LT(part.getCenter().getDistanceFrom(before.part.getCenter()), 0.05f * reach)
            << "the part's centre, before (" << before.part.getCenter().X << ", " << before.part.getCenter().Y << ", "
            << before.part.getCenter().Z << ") after (" << part.getCenter().X << ", " << part.getCenter().Y << ", "
            << part.getCenter().Z << ")";
        EXPECT_NEAR(part.getExtent().Y, before.part.getExtent().Y, 0.05f * reach) << "the part's height";
        EXPECT_LT(body.getCenter().getDistanceFrom(before.body.getCenter()), 0.05f * reach);
        EXPECT_NEAR(body.getExtent().Y, before.body.getExtent().Y, 0.05f * reach) << "the body's height";
    }
};

class IslandCampGlTest : public test::IslandWalkTest
{
protected:
    // The steps read state, not pictures: a small window draws them, a tenth of a second a step
    // (a slow machine's frame rate, which the walk and the talk pass at).
    IslandCampGlTest()
    {
        m_level = kCamp;
        m_width = 320;
        m_height = 180;
        m_stepSeconds = 1.0f / 10.0f;
    }
    void SetUp() override
    {
        IslandWalkTest::SetUp();
        if (HasFatalFailure())
            return;
        // What the forest gives: one caught Bunlet in the pack, beside the clearing's strawberry.
        saves()->addInventoryCount(kBunlet, 1);
        saves()->addInventoryCount(kStrawberry, 1);
        steps(2);
    }
    static FedPartPose fedPart()
    {
        FedPartPose pose;
        BlorvinObject* him = resident();
        for (irr::s32 slot = 0; him && slot < BPS_COUNT && pose.slot < 0; ++slot)
            if (him->isPartTransformedTo(slot, kBunlet))
                pose.slot = slot;
        if (pose.slot < 0)
            return pose;
        pose.merged = him->isBodyMeshMerged();
        pose.body = him->getMeshNode() ? him->getMeshNode()->getBoundingBox() : core::aabbox3df();
        him->getLimbSizeText(pose.slot, pose.sizes);
        if (PhysicsObject* part = him->getPartNode(pose.slot)) {
            pose.partVisible = part->isTrulyVisible();
            core::matrix4 toHim;
            him->getAbsoluteTransformation().getInverse(toHim);
            pose.part = part->getTransformedBoundingBox();
            toHim.transformBoxEx(pose.part);
        }
        return pose;
    }
};

TEST_F(IslandCampGlTest, TheTalkFeedingCheckpointAndGatePlayByKeys)
{
    EXPECT_FALSE(saves()->isScanned(kResidentDefinition));
    EXPECT_FALSE(saves()->hasAutoSave());

    // 1. The talk starts the quest; 2. the Bunlet fed to him changes a part and completes it
    // (the strawberry stays in the pack); 3. the checkpoint stone saves the camp.
    ASSERT_NO_FATAL_FAILURE(talkToWembick(L"Feed Wembick the Bunlet you caught"));
    ASSERT_NO_FATAL_FAILURE(feedWembickTheBunlet());
    EXPECT_EQ(saves()->getInventoryCount(kStrawberry), 1);
    ASSERT_NO_FATAL_FAILURE(reachTheCheckpoint());
    const FedPartPose fed = fedPart();
    ASSERT_GE(fed.slot, 0);
    const core::vector3df savedAt = player()->getAbsolutePosition();
    LevelManager* levels = game.getLevelManager();
    auto* checkpoint = named<CheckpointObject>("CampCheckpoint");
    EXPECT_EQ(levels->getSerializer()->getCheckpoint(), checkpoint);
    std::error_code error;
    EXPECT_GT(std::filesystem::file_size(saves()->getCheckpointPath().c_str(), error), 0u)
        << "the checkpoint's scene is on disk: " << saves()->getCheckpointPath().c_str();
    EXPECT_FALSE(saved(SC_Quests, kQuest).empty()) << "the save keeps the quest";

    // 4. "Continue" resumes at the checkpoint: the camp again, the quest done, his new part on
    // him and the pack as it was saved.
    core::stringc resume;
    ASSERT_TRUE(MainMenuScreen::findContinuePath(resume));
    EXPECT_EQ(std::string(resume.c_str()), std::string(saves()->getCheckpointPath().c_str()));
    // A node made after the save tells the scene read back from the checkpoint from this one.
    smgr()->addEmptySceneNode(nullptr, -1)->setName("MadeAfterTheSave");
    ASSERT_EQ(levels->getLoadingScreen()->queueLevelChange(nullptr, resume.c_str(), true, true), 0);
    ASSERT_TRUE(stepUntil(
        [&] {
            return !smgr()->getSceneNodeFromName("MadeAfterTheSave") && settled() && player()
                   && player()->hasLinkedPrefab();
        },
        30.0))
        << "the camp loads from its checkpoint: " << levels->getLevelPath().c_str();
    playerCamera()->setLookSensitivity(0.0f);
    seconds(1.0);
    EXPECT_LT(player()->getAbsolutePosition().getDistanceFrom(savedAt), 1.5f)
        << "the player stands where the stone saved, not at the camp's start";
    EXPECT_EQ(questState(), QS_Completed);
    EXPECT_EQ(saves()->getInventoryCount(kBunlet), 0);
    ASSERT_NE(resident(), nullptr);
    EXPECT_TRUE(wembickWearsABunlet()) << "his Bunlet part is back on him";
    fedPart().expectSameAs(fed);
    auto* restored = named<CheckpointObject>("CampCheckpoint");
    ASSERT_NE(restored, nullptr);
    EXPECT_TRUE(restored->isActiveCheckpoint());

    // 5. On through the gate: the level ends towards the forest clearing.
    face(at("ExitToForest"));
    EXPECT_TRUE(walkUntil(
        [&] { return levels->isLevelChangePending() || levels->isLoading() || levels->getLevelPath() != kCamp; }, 10.0))
        << "the gate ends the level";
    EXPECT_TRUE(stepUntil([&] { return levels->getLevelPath() == kForest && !levels->isLoading(); }, 30.0))
        << "the forest clearing follows: " << levels->getLevelPath().c_str();
}

} // namespace
