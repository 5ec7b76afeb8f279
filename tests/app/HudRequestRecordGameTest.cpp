// The player's requests of the HUD widgets still to come, taken by the record that stands in
// for them in the started game: the capture cards, the lure counter and icons, the tool
// sounds; and the creature hooks the game fills with the level's creatures.
#include "GameRun.h"
#include "app/Game.h"
#include "app/wiring/HudRequestRecord.h"
#include "gameplay/CreatureServices.h"
#include "gameplay/MunchkitsObject.h"
#include "gameplay/PlayerServices.h"
#include "scene/SceneObject.h"

#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <gtest/gtest.h>

#include <vector>

using namespace irr;

namespace {

// The tests call the hooks the started game has installed and read the effect back, either from
// the request record or from the creature itself. The fixture adds nothing to its base, so what
// differs is how each test drives the game: one runs a single update between the requests and the
// checks, one calls the creature hooks with no update at all, and one shuts the game down itself.
// The hook tables and the record are reached through free functions that still answer after that
// shutdown.
class HudRequestRecordGameTest : public test::WindowlessGameTest
{};

TEST_F(HudRequestRecordGameTest, CardsLureSlotsAndToolSoundsAreKeptAcrossFrames)
{
    const PlayerServices& player = playerServices();
    video::IVideoDriver* driver = game.getDevice()->getVideoDriver();
    video::ITexture* icon = driver->addTexture(core::dimension2du(4, 4), "Content/Screens/Test/SauceIcon.dds");
    ASSERT_NE(icon, nullptr);

    // Cards are counted but only the newest is kept, so these two calls leave a count of 2 and the
    // SnapTrap card.
    player.showCaptureCard("Content/Definitions/Munchkits/Blue.xml", 1, 3);
    player.showCaptureCard("Content/Definitions/Tools/SnapTrap.xml", 1, 1);
    player.setLureCount(4);
    player.setLureSlotIcon(icon, 2);
    // Slots -1 and kMaxLureSlots lie just outside the two ends of the range, so neither may change
    // the list. The null icon for slot 0 is accepted and reads back as an empty path, which leaves
    // "", "" and the icon's path in slot 2.
    player.setLureSlotIcon(icon, -1);
    player.setLureSlotIcon(icon, HudRequestRecord::kMaxLureSlots);
    player.setLureSlotIcon(nullptr, 0);
    player.playToolSelectSound(3);
    // Unlike a slot index, a sound number of -1 is recorded and counted.
    player.playToolSelectSound(-1);
    game.update();

    const HudRequestRecord& record = hudRequestRecord();
    EXPECT_EQ(record.captureCards, 2);
    EXPECT_EQ(record.lastCaptureCard.definitionPath, "Content/Definitions/Tools/SnapTrap.xml");
    EXPECT_EQ(record.lastCaptureCard.change, 1);
    EXPECT_EQ(record.lastCaptureCard.count, 1);
    EXPECT_EQ(record.toolSelectSounds, 2);
    EXPECT_EQ(record.lastToolSelectSound, -1);
    EXPECT_EQ(record.lureCount, 4);
    const std::vector<std::string> icons = {"", "", "Content/Screens/Test/SauceIcon.dds"};
    EXPECT_EQ(record.lureSlotIcons, icons) << "slots outside the HUD's are refused";
}

TEST_F(HudRequestRecordGameTest, TheCreatureHooksReachTheLevelsCreaturesAndNothingElse)
{
    const CreatureServices& creatures = creatureServices();
    ASSERT_TRUE(creatures.isCaptured && creatures.setCaptured && creatures.isInNetRange && creatures.forceRespawn
                && creatures.isForceRespawn && creatures.respawns && creatures.getTimeOfCapture);
    scene::ISceneManager* smgr = game.getDevice()->getSceneManager();
    scene::ISceneNode* creature = createMunchkitsObject(smgr->getRootSceneNode(), smgr);
    auto* plain = new SceneObject(smgr->getRootSceneNode(), smgr, -1);
    auto* bug = static_cast<SceneObject*>(creature);

    EXPECT_FALSE(creatures.isCaptured(bug));
    creatures.setCaptured(bug, true);
    EXPECT_TRUE(asMunchkits(creature)->isCaptured());
    EXPECT_TRUE(creatures.isCaptured(bug));
    EXPECT_FALSE(creatures.isInNetRange(bug));
    EXPECT_FALSE(creatures.respawns(bug)) << "no definition, no respawn rule";
    EXPECT_EQ(creatures.getTimeOfCapture(bug), 0.0f);
    // The request is ignored while the creature is visible; the same call takes effect once it is
    // hidden below.
    creatures.forceRespawn(bug);
    EXPECT_FALSE(creatures.isForceRespawn(bug)) << "a visible creature is not brought back";
    creature->setVisible(false);
    creatures.forceRespawn(bug);
    EXPECT_TRUE(creatures.isForceRespawn(bug));

    // Setters given a plain object or null must do nothing, and the getters then answer false or
    // an empty path.
    creatures.setCaptured(plain, true);
    creatures.forceRespawn(plain);
    EXPECT_FALSE(creatures.isCaptured(plain));
    EXPECT_FALSE(creatures.isForceRespawn(plain));
    EXPECT_EQ(creatures.getDefinitionPath(plain), "");
    EXPECT_FALSE(creatures.isCaptured(nullptr));
    creatures.setCaptured(nullptr, true);

    // remove() gives up the parent's reference and drop() the one held here since creation.
    creature->remove();
    creature->drop();
    plain->remove();
    plain->drop();
}

TEST_F(HudRequestRecordGameTest, ShutdownEmptiesTheHooksAndTheRecord)
{
    // Values other than zero go in first, so the zeros read after shutdown show that the record
    // was emptied.
    playerServices().setLureCount(3);
    playerServices().playToolSelectSound(1);
    game.shutdown();
    EXPECT_FALSE(playerServices().requestCursor);
    EXPECT_FALSE(creatureServices().isCaptured);
    EXPECT_EQ(hudRequestRecord().lureCount, 0);
    EXPECT_EQ(hudRequestRecord().toolSelectSounds, 0);
}

} // namespace
