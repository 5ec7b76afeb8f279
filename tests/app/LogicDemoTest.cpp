// The logic demo level in the running game, on real physics and the real clock: a crate falls
// into a zone, a door swings a second later, a lamp takes one of three colours, and a ball that
// rolls up to a post gives a lantern and starts a quest, which the level keeps over a restart.
#include "GameRun.h"
#include "StartedConfig.h"
#include "WindowlessFactory.h"
#include "app/DeviceCreation.h"
#include "app/Game.h"
#include "app/ManagerFactory.h"
#include "common/NullDeviceTest.h"
#include "common/TempDir.h"
#include "core/SettingsFolder.h"
#include "core/Timer.h"
#include "core/log/Log.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"
#include "scene/VariableObject.h"
#include "triggers/TriggerServices.h"

#include <ISceneManager.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr const char* kLevel = "Content/Levels/LogicDemo.irr";
constexpr const char* kLantern = "Content/Definitions/Lantern.xml";

using test::find;
using test::runUntil;

size_t count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(LogicDemoTest, TheLogicDemoRunsItsScriptsAndKeepsTheLanternOverARestart)
{
    test::TempDir tmp;
    ASSERT_EQ(test::startWindowlessGame(tmp, "<bool name=\"System_LogTriggers\" value=\"true\" />\n"), 0);
    game.getGameTimer()->setInterval(0.0f);
    // The quest manager's hook, when the game has one, still runs; the changes are noted.
    std::vector<std::string> quests;
    TriggerServices& services = triggerServices();
    const auto questHook = services.setQuestState;
    services.setQuestState = [&quests, questHook](const QuestChange& change) {
        quests.push_back(std::string(change.questName.c_str()) + ":" + std::to_string(change.state));
        if (questHook)
            questHook(change);
    };
    game.update();
    game.getLevelManager()->getLoadingScreen()->queueLevelChange(nullptr, kLevel, true, false);

    auto valueOf = [](const char* name) {
        auto* variable = dynamic_cast<VariableObject*>(find(name));
        return variable ? variable->getValue() : -1.f;
    };
    auto doorYaw = [] {
        irr::scene::ISceneNode* door = find("Door");
        return door ? door->getRotation().Y : -1.f;
    };
    const bool loaded =
        runUntil([] { return game.getLevelManager()->getLevelPath() == kLevel && find("Door") != nullptr; }, 20.0);
    const bool swung = loaded && runUntil([&] { return std::fabs(doorYaw() - 90.f) < 0.5f; }, 15.0);
    const bool opened = loaded && runUntil([&] { return valueOf("DoorOpen") == 1.f; }, 5.0);
    const bool lantern = loaded && runUntil([&] { return !quests.empty(); }, 10.0);
    const float crateInZone = valueOf("CrateInZone");
    irr::scene::ISceneNode* lamp = find("Lamp");
    const irr::u32 lampColour = lamp && lamp->getMaterialCount() ? lamp->getMaterial(0).DiffuseColor.color : 0u;
    const irr::s32 lanterns = services.getInventoryCount ? services.getInventoryCount(kLantern) : -1;

    // A restart reloads the level: the lantern stays one (it is set, not added) and the
    // quest is asked for again, which leaves an active quest active.
    game.getLevelManager()->queueRestartLevel();
    const bool restarted = runUntil([&] { return quests.size() >= 2 && valueOf("DoorOpen") == 1.f; }, 20.0);
    const irr::s32 lanternsAfter = services.getInventoryCount ? services.getInventoryCount(kLantern) : -1;
    const std::string out = testing::internal::GetCapturedStdout();

    game.shutdown();
    game.setManagerFactory(nullptr);
    noVrFlag = false;
    triggerLoggingEnabled = false;
    setSettingsFolderOverride("");

    ASSERT_TRUE(loaded) << out;
    EXPECT_TRUE(swung) << "door at " << doorYaw() << "\n" << out;
    EXPECT_TRUE(opened) << out;
    EXPECT_EQ(crateInZone, 1.f);
    EXPECT_TRUE(lampColour == 0xffd03020u || lampColour == 0xff30c040u || lampColour == 0xff3050e0u)
        << std::hex << lampColour;
    EXPECT_TRUE(lantern) << out;
    EXPECT_EQ(lanterns, 1);
    EXPECT_TRUE(restarted) << out;
    EXPECT_EQ(lanternsAfter, 1);
    ASSERT_GE(quests.size(), 1u);
    EXPECT_EQ(quests[0], "LightTheLanterns:2");

    // Each script once per run of the level (twice over the restart), in the trigger log.
    EXPECT_EQ(count(out, "[Trigger] CrateZone_120 - [Event] (Change Variable)"), 2u) << out;
    // The door's tween writes no line of its own; the event a second after it does.
    EXPECT_EQ(count(out, "[Trigger] CrateZone_120 - [Event] {2.0} DoorOpened_122 - DoorOpen_@111 New Value: 1.0"), 2u)
        << out;
    EXPECT_EQ(count(out, "[Trigger] BallNearPost_170 - [Event] (Change Inventory)"), 2u) << out;
    EXPECT_EQ(count(out, "Lamp_140 - Diffuse: ff"), 2u) << out;
}

} // namespace
