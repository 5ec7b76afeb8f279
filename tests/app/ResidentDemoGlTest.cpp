// Wembick's green played through the whole game on OpenGL: the resident stands lit before the
// player in his reed hat; the level's trigger has given him a bun's part on a lower limb; his
// side quest is available, so his sticker bobs over his head; fed a bun for his nose with the
// digest delay, nothing changes for 1.5 s, then the bun's nose pops in, he plays his nose
// reaction, level scripts hear both "Feeding_" events and the save keeps the feeding; a restart
// of the level rebuilds him from the save with the same parts and gives no second gift. Every
// wait is bounded by game time.
#include "CoveredView.h"
#include "FirstPersonGame.h"
#include "animators/AnimatorRoot.h"
#include "animators/AnimatorUtils.h"
#include "core/attributes/AttributeSet.h"
#include "gameplay/BlorvinObject.h"
#include "gameplay/QuestManager.h"
#include "objects/BillboardObject.h"
#include "levels/SaveFile.h"
#include "levels/SaveManager.h"
#include "objects/NodePickObject.h"
#include "scene/NamedEvent.h"

#include <IImage.h>
#include <ISceneCollisionManager.h>
#include <ITexture.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace irr;

constexpr const char* kResidentLevel = "Content/Levels/ResidentDemo.irr";
constexpr const char* kResident = "Wembick";
constexpr const char* kCreature = "Bunlet";
constexpr const char* kCreatureDefinition = "Content/Definitions/Bugs/Bunlet.xml";

struct EventLog
{
    std::vector<std::string> names;
    void onEvent(const NamedEvent& event) { names.emplace_back(event.name.c_str()); }
    bool heard(const std::string& name) const { return std::find(names.begin(), names.end(), name) != names.end(); }
};

class ResidentDemoGlTest : public test::FirstPersonGameTest
{
protected:
    ResidentDemoGlTest() { m_level = kResidentLevel; }
    void TearDown() override
    {
        namedEvent().removeHandler(&m_events, &EventLog::onEvent);
        FirstPersonGameTest::TearDown();
    }

    static BlorvinObject* resident() { return asBlorvin(smgr()->getSceneNodeFromName(kResident)); }
    // The slots that carry a creature part, with what they carry.
    static std::map<s32, std::string> carried()
    {
        std::map<s32, std::string> out;
        for (s32 slot = 0; slot < BPS_COUNT; ++slot) {
            const std::string definition = resident()->getPartDefinition(slot).c_str();
            if (definition.find("Bugs") != std::string::npos)
                out[slot] = definition;
        }
        return out;
    }
    static core::vector3df middle() { return resident()->getTransformedBoundingBox().getCenter(); }
    // Stands the player on the path before the resident, looking at his middle.
    void faceResident(float distance)
    {
        const core::vector3df at = resident()->getAbsolutePosition();
        player()->teleport(core::vector3df(at.X, 1.65f, at.Z - distance));
        steps(2);
        lookAt(middle());
        steps(2);
    }
    // The resident's box on the window, clipped to it.
    static core::rect<s32> screenBox(const core::dimension2du& size)
    {
        const core::aabbox3df box = resident()->getTransformedBoundingBox();
        core::vector3df corners[8];
        box.getEdges(corners);
        core::rect<s32> on(screenPoint(corners[0]), screenPoint(corners[0]));
        for (const core::vector3df& corner : corners)
            on.addInternalPoint(screenPoint(corner));
        on.clipAgainst(core::rect<s32>(0, 0, static_cast<s32>(size.Width), static_cast<s32>(size.Height)));
        return on;
    }
    // Takes the view and checks that the resident fills a good part of it, his fur lit.
    void lookAtHim(const char* frameVariable)
    {
        video::IImage* picture = shot(frameVariable);
        ASSERT_NE(picture, nullptr);
        const core::dimension2du size = picture->getDimension();
        const core::rect<s32> box = screenBox(size);
        int fur = 0, all = 0;
        for (s32 y = box.UpperLeftCorner.Y; y < box.LowerRightCorner.Y; y += 2)
            for (s32 x = box.UpperLeftCorner.X; x < box.LowerRightCorner.X; x += 2) {
                const video::SColor c = picture->getPixel(static_cast<u32>(x), static_cast<u32>(y));
                ++all;
                fur += c.getRed() > c.getBlue() + 60u && c.getRed() + c.getGreen() + c.getBlue() > 250u ? 1 : 0;
            }
        EXPECT_GT(test::brightPart(picture), 0.4) << frameVariable << ": the resident and his cottage, lit";
        EXPECT_GT(static_cast<double>(box.getArea()) / (size.Width * size.Height), 0.15)
            << frameVariable << ": the resident fills a good part of the view";
        // His box holds his outstretched arms and his feet to his hat: the cottage shows between
        // his arms, his belly is not orange, and a sixth of it is plenty of lit fur.
        EXPECT_GT(fur, all / 6) << frameVariable << ": his box shows his orange fur, lit";
        picture->drop();
    }

    EventLog m_events;
};

TEST_F(ResidentDemoGlTest, IsFedABunWithDelayReactsAndIsRebuiltFromTheSave)
{
    ASSERT_NE(resident(), nullptr) << "the class makes a resident (type 2028)";
    faceResident(7.5f);
    lookAtHim("RESIDENT_FRAME");
    if (HasFatalFailure())
        return;
    // The crosshair on him finds his cursor volume (801), which counts as him.
    const NodePickObject* picker = NodePickObject::current();
    ASSERT_NE(picker, nullptr);
    SceneObject* hovered = picker->getHoveredObject();
    EXPECT_TRUE(hovered && hovered->getID() == BlorvinObject::kCursorTargetId && hovered->getParent() == resident())
        << (hovered ? hovered->getName() : "nothing");

    ASSERT_TRUE(resident()->isBodyBuilt());
    // The level's trigger gave him a bun part at once: a lower limb (the first tier), which
    // that also unlocked.
    const std::map<s32, std::string> gift = carried();
    ASSERT_EQ(gift.size(), 1u) << "one part given";
    const s32 giftSlot = gift.begin()->first;
    EXPECT_TRUE(giftSlot == BPS_LOWER_ARM_RIGHT || giftSlot == BPS_LOWER_ARM_LEFT || giftSlot == BPS_LOWER_LEG_RIGHT
                || giftSlot == BPS_LOWER_LEG_LEFT)
        << "slot " << giftSlot;
    EXPECT_EQ(gift.begin()->second, kCreatureDefinition);
    ASSERT_NE(resident()->getPartNode(giftSlot), nullptr);
    EXPECT_TRUE(resident()->getPartNode(giftSlot)->isTrulyVisible()) << "a creature limb stays its own object";
    EXPECT_NE(std::string(resident()->getPartNode(giftSlot)->getMeshFileName()).find("Bunlet"), std::string::npos);

    // Fed with the digest delay, the nose chosen as the feeding screen chooses it: for 1.5 s
    // nothing changes, then the nose becomes the bun's, pops in and he reacts.
    namedEvent().addHandler(&m_events, &EventLog::onEvent);
    resident()->setBeingFed(true);
    resident()->setNextFeedPart(BPS_NOSE);
    resident()->feed(kCreature, true, true);
    seconds(1.3);
    EXPECT_TRUE(resident()->getPartDefinition(BPS_NOSE).empty()) << "still digesting";
    EXPECT_TRUE(m_events.names.empty());
    const bool popped = stepUntil([] { return resident()->getPartDefinition(BPS_NOSE).find("Bugs") >= 0; }, 0.5);
    ASSERT_TRUE(popped) << "the bun's nose after 1.5 s";
    PhysicsObject* nose = resident()->getPartNode(BPS_NOSE);
    ASSERT_NE(nose, nullptr);
    AnimatorRoot* pop = findNodeAnimatorById(nose, BlorvinObject::kPopAnimatorId);
    ASSERT_NE(pop, nullptr);
    EXPECT_TRUE(pop->isEnabled()) << "the nose pops in";
    EXPECT_NE(std::string(nose->getMeshFileName()).find("Content/Models/Creatures/Bunlet/Parts/BunletNose.obj"),
              std::string::npos);
    EXPECT_TRUE(resident()->isReacting());
    EXPECT_EQ(resident()->getCurrentStateId(), 9) << "the Eating state";
    EXPECT_STREQ(resident()->getCurrentAnimationName(), "ReactionNose");
    EXPECT_TRUE(m_events.heard("Feeding_Wembick"));
    EXPECT_TRUE(m_events.heard("Feeding_Wembick_Bunlet"));
    AttributeSet* record = game.getSaveManager()->getCategory(SC_Blorvin);
    ASSERT_NE(record, nullptr);
    EXPECT_NE(std::string(record->getAttributeAsString(kResident).c_str()).find(kCreature), std::string::npos)
        << "the save's Blorvin record keeps the feeding";
    seconds(1.5);
    faceResident(7.5f);
    lookAtHim("RESIDENT_FED_FRAME");

    // A restart of the level rebuilds him from the save: the same parts, and no second gift.
    const std::map<s32, std::string> before = carried();
    ASSERT_TRUE(game.getSaveManager()->save());
    ASSERT_EQ(game.getLevelManager()->getLoadingScreen()->queueLevelChange(nullptr, m_level, true, false), 0);
    steps(2);
    ASSERT_TRUE(stepUntil([this] { return settled() && resident() && resident()->isBodyBuilt(); }, 30.0));
    seconds(0.5);
    EXPECT_EQ(carried(), before);
    EXPECT_NE(resident()->getPartNode(BPS_NOSE), nullptr);
}

TEST_F(ResidentDemoGlTest, GivesHisGiftOnTheFirstVisitOnly)
{
    const auto gifts = [] {
        AttributeSet* variables = game.getSaveManager()->getCategory(SC_Variables);
        return variables ? variables->getAttributeAsInt("WembickGiftGiven") : -1;
    };
    EXPECT_EQ(gifts(), 1);
    ASSERT_TRUE(game.getSaveManager()->save());
    ASSERT_EQ(game.getLevelManager()->getLoadingScreen()->queueLevelChange(nullptr, m_level, true, false), 0);
    steps(2);
    ASSERT_TRUE(stepUntil([this] { return settled() && resident(); }, 30.0));
    seconds(1.0);
    EXPECT_EQ(gifts(), 1) << "the save says it was given";
}

TEST_F(ResidentDemoGlTest, HisStickerBobsWhileHisQuestWantsHim)
{
    ASSERT_NE(resident(), nullptr);
    QuestManager* quests = game.getQuestManager();
    ASSERT_NE(quests, nullptr);
    EXPECT_EQ(quests->getQuestState("WembickSnack"), QS_Available) << "the level offers his quest";
    EXPECT_GE(quests->findQuestIndex("MajorCelebration1"), 0) << "the party quest is there";
    EXPECT_FALSE(quests->isQuestCompleted("MajorCelebration1")) << "and open: residents may show stickers";

    EXPECT_TRUE(resident()->isQuestStickerWanted());
    BillboardObject* sticker = resident()->getQuestStickerBillboard();
    ASSERT_NE(sticker, nullptr);
    faceResident(16.0f);
    seconds(1.0);
    EXPECT_TRUE(sticker->isTrulyVisible());
    EXPECT_FLOAT_EQ(resident()->getQuestStickerValue(), 1.0f);
    video::ITexture* picture = sticker->getMaterial(0).getTexture(0);
    ASSERT_NE(picture, nullptr);
    EXPECT_NE(std::string(picture->getName().getPath().c_str()).find("SidequestAvailSticker_128x128"),
              std::string::npos)
        << "a side quest's sticker";
    // Over his head, bobbing up and down.
    float low = 1e9f, high = -1e9f;
    for (int i = 0; i < 60; ++i) {
        step();
        const float y = sticker->getAbsolutePosition().Y;
        low = std::min(low, y);
        high = std::max(high, y);
    }
    EXPECT_GT(low, resident()->getTransformedBoundingBox().MaxEdge.Y - 1.0f) << "over his head";
    EXPECT_GT(high - low, 0.5f) << "it bobs";
}

} // namespace
