// What the waypoints ask of the running game: the level's tick count for their path lines, the
// interface's visibility and player 0's nearness to something to interact with for drawing
// them, and the triggers for the events under a reached waypoint. Checked in the navigation demo level through the game's real start-up.
#include "GameRun.h"
#include "app/Game.h"
#include "core/Timer.h"
#include "core/attributes/AttributeSet.h"
#include "gameplay/PlayerObject.h"
#include "gui/ScreenManager.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"
#include "navigation/WaypointObject.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerEventObject.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

bool uiShown = true;

// The game's screen manager with its interface hidden on the test's word, as the developer key
// hides it.
class HidingScreenManager : public ScreenManager
{
public:
    using ScreenManager::ScreenManager;
    bool isUIVisible() const override { return uiShown; }
};

class HidingFactory : public test::WindowlessFactory
{
public:
    std::unique_ptr<ScreenManager> createScreenManager(irr::gui::IGUIEnvironment* environment) override
    {
        return std::make_unique<HidingScreenManager>(environment);
    }
};

// A player whose near-interaction flag the test sets.
class NearPlayer : public PlayerObject
{
public:
    using PlayerObject::PlayerObject;
    using PlayerObject::m_nearResident;
};

class NavigationWiringGameTest : public testing::Test
{
protected:
    void SetUp() override
    {
        uiShown = true;
        setSettingsFolderOverride(m_settings.path().string());
        test::writeStartedConfig(m_settings, "");
        game.setManagerFactory(std::make_unique<HidingFactory>());
        noVrFlag = true;
        testing::internal::CaptureStdout();
        const int started = game.init();
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(started, 0);
        game.getGameTimer()->setInterval(0.0f);
        game.update();
        const char* level = "Content/Levels/NavDemo.irr";
        ASSERT_EQ(game.getLevelManager()->getLoadingScreen()->queueLevelChange(nullptr, level, true, false), 0);
        ASSERT_TRUE(test::runUntil(
            [&] {
                LevelManager* levels = game.getLevelManager();
                return levels->getLevelPath() == level && !levels->isLoading() && !levels->isLevelChangePending();
            },
            20.0));
    }
    void TearDown() override
    {
        game.shutdown();
        game.setManagerFactory(nullptr);
        noVrFlag = false;
        setSettingsFolderOverride("");
        uiShown = true;
    }
    // Whole frames, drawn too: the path line's fade moves as it is drawn.
    static bool drawUntil(const std::function<bool()>& done)
    {
        return test::runUntil(
            [&] {
                game.render();
                return done();
            },
            10.0);
    }
    static WaypointObject* waypoint(const char* name) { return dynamic_cast<WaypointObject*>(test::find(name)); }
    test::TempDir m_settings;
};

} // namespace

TEST_F(NavigationWiringGameTest, PathLineWaitsForTheLevelsTicksAndHidesWithTheInterface)
{
    LevelManager* levels = game.getLevelManager();
    WaypointObject* first = waypoint("Bug1");
    ASSERT_NE(first, nullptr);
    // The waypoints count the level's own ticks, not a stand-in.
    ASSERT_TRUE(test::runUntil([&] { return levels->getTicksSinceLoad() >= 10; }, 10.0));
    EXPECT_EQ(WaypointObject::getLevelTicks(), static_cast<irr::u32>(levels->getTicksSinceLoad()));
    ASSERT_TRUE(test::runUntil([&] { return first->getPathLine() != nullptr; }, 10.0)) << "the tagged path's line";

    // The shown path fades in while the interface shows, and out while it is hidden.
    ASSERT_TRUE(drawUntil([&] { return first->getPathFade() > 0.2f; }));
    uiShown = false;
    const float shownFade = first->getPathFade();
    ASSERT_TRUE(drawUntil([&] { return first->getPathFade() < shownFade - 0.1f; }))
        << "the fade falls while the interface is hidden";
    uiShown = true;
    const float hiddenFade = first->getPathFade();
    EXPECT_TRUE(drawUntil([&] { return first->getPathFade() > hiddenFade + 0.1f; }));
}

TEST_F(NavigationWiringGameTest, ReachingAWaypointRunsTheEventsUnderIt)
{
    WaypointObject* reached = waypoint("Bug2");
    ASSERT_NE(reached, nullptr);
    SceneObject* ground = dynamic_cast<SceneObject*>(test::find("Ramp30"));
    ASSERT_NE(ground, nullptr);
    ASSERT_TRUE(ground->isVisible());

    // An event object in a folder under the waypoint hides the ramp (id 3) when it is reached.
    irr::scene::ISceneManager* smgr = game.getSceneManager();
    auto* folder = new SceneObject(reached, smgr, -1);
    folder->drop();
    auto* hide = new TriggerEventObject(folder, smgr, -1);
    hide->drop();
    AttributeSet* set = createAttributeSet();
    set->addString("OnTriggerEvent", "Change Attribute");
    set->addString("ObjectIDs", "3");
    set->addString("ChangeAttributeAction", "Set Value");
    set->addString("AttributeName", "Visible");
    set->addString("AttributeType", "bool");
    set->addString("ValueSource", "Literal Value");
    set->addString("AttributeValue", "false");
    hide->deserializeAttributes(set);
    set->drop();

    TriggerEventInfo event;
    reached->onReached(event);
    EXPECT_FALSE(ground->isVisible()) << "the reached waypoint's events ran";
    EXPECT_FLOAT_EQ(reached->getHighlight(), WaypointObject::HighlightSeconds);
}

TEST_F(NavigationWiringGameTest, PathLinesAskWhetherPlayerZeroIsNearSomethingToInteractWith)
{
    const WaypointServices& services = waypointServices();
    ASSERT_TRUE(services.isPlayerNearInteraction);
    irr::scene::ISceneManager* smgr = game.getSceneManager();
    auto* player = new NearPlayer(smgr->getRootSceneNode(), smgr);
    player->drop();
    ASSERT_EQ(getPlayerObject(), player);
    EXPECT_FALSE(services.isPlayerNearInteraction());
    player->m_nearResident = true;
    EXPECT_TRUE(services.isPlayerNearInteraction());
    player->remove();
    ASSERT_EQ(getPlayerObject(), nullptr);
    EXPECT_FALSE(services.isPlayerNearInteraction()) << "without a player";
}
