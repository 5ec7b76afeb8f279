// The player's requests of the HUD, taken by the record that stands in for the HUD in the
// started game: the crosshair wanted this frame, the cards and counters, the lure counter and
// icons; and the creature answers the game gives before the creatures exist.
#include "GameRun.h"
#include "app/Game.h"
#include "app/wiring/HudRequestRecord.h"
#include "gameplay/CreatureServices.h"
#include "gameplay/PlayerServices.h"
#include "scene/PropertyBinder.h"
#include "scene/SceneObject.h"

#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

using namespace irr;

namespace {

// A catchable object of the level: only its "IsCaptured" matters here.
class CatchableStandIn : public SceneObject
{
public:
    using SceneObject::SceneObject;
    bool captured = false;
    const PropertyTable& getPropertyTable() const override { return properties(); }
    static const PropertyTable& properties()
    {
        using S = CatchableStandIn;
        static const PropertyTable table =
            makePropertyTable<S>(&SceneObject::properties(), [](auto& t) { t.add("IsCaptured", &S::captured); });
        return table;
    }
};

class HudRequestRecordGameTest : public test::WindowlessGameTest
{};

TEST_F(HudRequestRecordGameTest, EachFrameKeepsItsStrongestCrosshairRequest)
{
    const PlayerServices& player = playerServices();
    ASSERT_TRUE(player.hasHud && player.requestCursor && player.setCursorTarget);
    EXPECT_TRUE(player.hasHud());
    struct Case
    {
        std::vector<int> requests;
        int kept;
    };
    const Case cases[] = {
        {{}, 0},     {{-1}, 0},   {{1, 6}, 6}, {{6, 1}, 6}, {{1, 7}, 7},
        {{7, 2}, 7}, {{7, 3}, 3}, {{4, 7}, 4}, {{7, 8}, 8}, {{6, -1, 7}, 6},
    };
    HudRequestRecord& record = hudRequestRecord();
    for (const Case& c : cases) {
        game.update(); // a new frame starts with no request
        EXPECT_EQ(record.cursorKind, 0);
        for (int kind : c.requests)
            player.requestCursor(kind);
        EXPECT_EQ(record.cursorKind, c.kept) << "after " << c.requests.size() << " requests";
    }
    player.setCursorTarget("Content/Screens/Cursors/CursorInteractNet.dds");
    EXPECT_EQ(record.cursorTarget, "Content/Screens/Cursors/CursorInteractNet.dds");
    game.update();
    EXPECT_EQ(record.cursorTarget, "");
}

TEST_F(HudRequestRecordGameTest, CardsCountersAndLureSlotsAreKeptAcrossFrames)
{
    const PlayerServices& player = playerServices();
    video::IVideoDriver* driver = game.getDevice()->getVideoDriver();
    video::ITexture* icon = driver->addTexture(core::dimension2du(4, 4), "Content/Screens/Test/SauceIcon.dds");
    ASSERT_NE(icon, nullptr);

    player.showCaptureCard("Content/Definitions/Munchkits/Blue.xml", 1, 3);
    player.showCaptureCard("Content/Definitions/Tools/SnapTrap.xml", 1, 1);
    player.showPickupCounter(icon, L"$EmojiSauceKetchup Ketchup", video::SColor(255, 200, 20, 20), 0, 1, 9);
    player.setLureCount(4);
    player.setLureSlotIcon(icon, 2);
    player.setLureSlotIcon(icon, -1);
    player.setLureSlotIcon(icon, HudRequestRecord::kMaxLureSlots);
    player.setLureSlotIcon(nullptr, 0);
    game.update();

    const HudRequestRecord& record = hudRequestRecord();
    EXPECT_EQ(record.captureCards, 2);
    EXPECT_EQ(record.lastCaptureCard.definitionPath, "Content/Definitions/Tools/SnapTrap.xml");
    EXPECT_EQ(record.lastCaptureCard.change, 1);
    EXPECT_EQ(record.lastCaptureCard.count, 1);
    EXPECT_EQ(record.pickupCounters, 1);
    EXPECT_EQ(record.lastPickupCounter.text, L"$EmojiSauceKetchup Ketchup");
    EXPECT_EQ(record.lastPickupCounter.iconPath, "Content/Screens/Test/SauceIcon.dds");
    EXPECT_EQ(record.lastPickupCounter.color, video::SColor(255, 200, 20, 20).color);
    EXPECT_EQ(record.lastPickupCounter.oldCount, 0);
    EXPECT_EQ(record.lastPickupCounter.newCount, 1);
    EXPECT_EQ(record.lastPickupCounter.maxCount, 9);
    EXPECT_EQ(record.lureCount, 4);
    const std::vector<std::string> icons = {"", "", "Content/Screens/Test/SauceIcon.dds"};
    EXPECT_EQ(record.lureSlotIcons, icons) << "slots outside the HUD's are refused";
}

TEST_F(HudRequestRecordGameTest, AnObjectWithIsCapturedAnswersForItselfUntilTheCreaturesExist)
{
    const CreatureServices& creatures = creatureServices();
    ASSERT_TRUE(creatures.isCaptured && creatures.setCaptured && creatures.isInNetRange);
    scene::ISceneManager* smgr = game.getDevice()->getSceneManager();
    auto* catchable = new CatchableStandIn(smgr->getRootSceneNode(), smgr, -1);
    auto* plain = new SceneObject(smgr->getRootSceneNode(), smgr, -1);

    EXPECT_FALSE(creatures.isCaptured(catchable));
    creatures.setCaptured(catchable, true);
    EXPECT_TRUE(catchable->captured);
    EXPECT_TRUE(creatures.isCaptured(catchable));
    EXPECT_FALSE(creatures.isInNetRange(catchable));

    creatures.setCaptured(plain, true);
    EXPECT_FALSE(creatures.isCaptured(plain));
    EXPECT_FALSE(creatures.isCaptured(nullptr));
    creatures.setCaptured(nullptr, true);

    catchable->remove();
    catchable->drop();
    plain->remove();
    plain->drop();
}

TEST_F(HudRequestRecordGameTest, ShutdownEmptiesTheHooksAndTheRecord)
{
    playerServices().setLureCount(3);
    playerServices().requestCursor(6);
    game.shutdown();
    EXPECT_FALSE(playerServices().requestCursor);
    EXPECT_FALSE(creatureServices().isCaptured);
    EXPECT_EQ(hudRequestRecord().lureCount, 0);
    EXPECT_EQ(hudRequestRecord().cursorKind, 0);
    EXPECT_EQ(hudRequestRecord().frameLinks, nullptr);
}

} // namespace
