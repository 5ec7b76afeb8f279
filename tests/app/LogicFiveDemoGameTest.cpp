// The big barn in the windowless game, started as the game starts, on the fixed-step clock
// with the trigger log on: the chute drops crates from a pool of three and recycles the one
// farthest from the camera, the mats send the pen's figure wandering and call it home, the
// stall room's door slides open and shut, the mist slows time, the seed bed unlocks Gardener
// (not in a user-made game), the barn tour is cut short and the stalls show the save's
// donations.
#include "StepClock.h"
#include "animators/AnimatorRoot.h"
#include "characters/CharacterObject.h"
#include "content/scene/DefinitionCache.h"
#include "core/attributes/AttributeSet.h"
#include "core/log/Log.h"
#include "core/platform/Platform.h"
#include "gameplay/Challenges.h"
#include "gameplay/PlayerObject.h"
#include "levels/SaveManager.h"
#include "objects/CutsceneObject.h"
#include "physics/PhysicsObject.h"
#include "scene/ClassObject.h"
#include "scene/VariableObject.h"
#include "triggers/Action.h"
#include "triggers/Condition.h"
#include "triggers/TriggerObject.h"

#include <ICameraSceneNode.h>
#include <ILogger.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <set>
#include <string>
#include <typeinfo>

namespace {

using namespace irr;

constexpr const char* kBarn = "Content/Levels/LogicFiveDemo.irr";
constexpr const char* kLogTriggers = "<bool name=\"System_LogTriggers\" value=\"true\" />\n";
constexpr const char* kBun = "Content/Definitions/Bugs/Bunlet.xml";
constexpr const char* kPlum = "Content/Definitions/Bugs/Plum.xml";
constexpr int kUserLevelLaunchMode = 3;

// A platform that grants every achievement it is asked for.
class GrantingPlatform : public Platform
{
public:
    bool unlockAchievement(const char*) override { return true; }
};

// The stepped game's manual sound output, on a platform that grants achievements.
class BarnFactory final : public test::WindowlessFactory
{
public:
    std::unique_ptr<SoundManager> createSoundManager(int mode) override
    {
        auto sound = std::make_unique<SoundManager>(mode);
        sound->setOutputType(snd::OutputType::NoSoundManual);
        return sound;
    }
    std::unique_ptr<Platform> createPlatform() override { return std::make_unique<GrantingPlatform>(); }
};

class LogicFiveDemoGameTest : public test::SteppedLevelGameTest
{
protected:
    // Enters the barn with a save that has donated one bun and one plum.
    void enterBarn(bool userMade = false)
    {
        enterLevel(
            kBarn, kLogTriggers, 5,
            [userMade] {
                // Saved, as a level change goes back to what the save holds.
                SaveManager* saves = game.getSaveManager();
                AttributeSet* barn = saves->getCategory(SC_BarnInventory);
                barn->setAttribute(kBun, 1);
                barn->setAttribute(kPlum, 1);
                const bool jobs = saves->areSaveJobsEnabled();
                saves->setSaveJobsEnabled(false);
                EXPECT_TRUE(saves->save());
                saves->setSaveJobsEnabled(jobs);
                if (userMade)
                    game.getLevelManager()->setLaunchMode(kUserLevelLaunchMode);
            },
            std::make_unique<BarnFactory>());
        if (!HasFatalFailure())
            ASSERT_TRUE(stepUntil([] { return player() && player()->hasLinkedPrefab(); }, 5.0)) << log();
    }
    void TearDown() override
    {
        // gtest's own failure messages went into the capture too.
        if (HasFailure())
            std::cerr << printed();
        SteppedLevelGameTest::TearDown();
    }
    // What the game has printed so far; the capture goes on.
    const std::string& log()
    {
        printed();
        testing::internal::CaptureStdout();
        m_capturing = true;
        return m_printed;
    }
    bool logged(const std::string& line) { return log().find(line) != std::string::npos; }
    std::size_t timesLogged(const std::string& line)
    {
        std::size_t count = 0;
        for (std::size_t at = log().find(line); at != std::string::npos; at = m_printed.find(line, at + 1))
            ++count;
        return count;
    }
    void seconds(double s)
    {
        stepUntil([] { return false; }, s);
    }

    static PlayerObject* player() { return runState().getPlayer(0); }
    static scene::ISceneNode* find(const char* name) { return test::find(name); }
    template <class T>
    static T* named(const char* name)
    {
        return dynamic_cast<T*>(find(name));
    }
    static SceneObject* byId(s32 id) { return game.getLevelManager()->findObjectByIdInMap(id); }
    // Stands the player in the zone, its eyes a little over the floor.
    static void walkInto(const char* zone)
    {
        scene::ISceneNode* node = find(zone);
        ASSERT_NE(node, nullptr) << zone;
        const core::vector3df at = node->getAbsolutePosition();
        player()->teleport(core::vector3df(at.X, 1.65f, at.Z));
    }
    static void walkTo(f32 x, f32 z) { player()->teleport(core::vector3df(x, 1.65f, z)); }
    static void walkToStart() { walkTo(0.0f, 0.0f); }
    static AnimatorRoot* doorAnimator()
    {
        scene::ISceneNode* door = find("StallDoor");
        if (!door)
            return nullptr;
        for (scene::ISceneNodeAnimator* animator : door->getAnimators())
            if (AnimatorRoot* ours = animatorRootCast(animator); ours && ours->getID() == 51)
                return ours;
        return nullptr;
    }
    static ClassObject* stall(int n)
    {
        const std::string name = "Stall" + std::to_string(n);
        return named<ClassObject>(name.c_str());
    }
    // The first physics object under the node: a crate class's crate.
    static PhysicsObject* crateOf(scene::ISceneNode* node)
    {
        if (!node)
            return nullptr;
        for (scene::ISceneNode* child : node->getChildren()) {
            if (auto* crate = dynamic_cast<PhysicsObject*>(child))
                return crate;
            if (PhysicsObject* below = crateOf(child))
                return below;
        }
        return nullptr;
    }
    static bool hasTagText(SceneObject* object, const char* tag)
    {
        return object && std::string(object->getTags()).find(tag) != std::string::npos;
    }
};

TEST_F(LogicFiveDemoGameTest, TheBarnLoadsWithItsScriptsItsPlacesAndNothingFiredBeforeThePlayerMoves)
{
    enterBarn();
    struct Script
    {
        const char* name;
        ConditionType condition;
        ActionType action;
    };
    const Script scripts[] = {
        {"CrateSpawner", CT_IMMEDIATELY, AT_SPAWN_OBJECT},
        {"SendWandering", CT_OBJECT_INSIDE, AT_CHANGE_CHARACTER_STATE},
        {"CallHome", CT_OBJECT_INSIDE, AT_CHANGE_CHARACTER_STATE},
        {"DoorOpens", CT_OBJECT_INSIDE, AT_CHANGE_ANIMATION},
        {"DoorCloses", CT_OBJECT_INSIDE, AT_CHANGE_ANIMATION},
        {"SlowZone", CT_OBJECT_INSIDE, AT_CHANGE_TIME_SCALE},
        {"SlowZoneEnds", CT_OBJECT_OUTSIDE, AT_CHANGE_TIME_SCALE},
        {"TendGarden", CT_OBJECT_INSIDE, AT_UNLOCK_ACHIEVEMENT},
        {"StartTour", CT_OBJECT_INSIDE, AT_RUN_TRIGGER},
        {"CutTourShort", CT_OBJECT_INSIDE, AT_CANCEL_TRIGGER},
    };
    for (const Script& script : scripts) {
        auto* found = named<TriggerObject>(script.name);
        ASSERT_NE(found, nullptr) << script.name;
        EXPECT_EQ(found->getTriggerCondition(), script.condition) << script.name;
        EXPECT_EQ(found->getOnTriggerEvent(), script.action) << script.name;
        // Each type's own action, not the plain one made for a type without a class.
        Action* action = found->getAction();
        ASSERT_NE(action, nullptr) << script.name;
        EXPECT_NE(typeid(*action), typeid(Action)) << script.name;
    }
    // The zones watch the player alone: standing at the start a while, it is in none of them.
    seconds(1.0);
    for (const char* zone : {"SendWandering", "CallHome", "DoorOpens", "DoorCloses", "SlowZone", "TendGarden",
                             "StartTour", "CutTourShort"}) {
        EXPECT_FALSE(named<TriggerObject>(zone)->isConditionMet()) << zone;
        EXPECT_FALSE(logged(std::string("[Trigger] ") + zone + "_")) << zone;
    }
    EXPECT_TRUE(named<TriggerObject>("SlowZoneEnds")->isConditionMet()) << "the player is outside the mist";

    // The door: shut, its slide switched off until a script switches it on.
    AnimatorRoot* slide = doorAnimator();
    ASSERT_NE(slide, nullptr);
    EXPECT_FALSE(slide->isEnabled());
    EXPECT_NEAR(find("StallDoor")->getAbsolutePosition().X, 0.0f, 0.01f);

    // The stalls: three hidden displays, each holding its creature.
    for (int n = 1; n <= 3; ++n) {
        ClassObject* display = stall(n);
        ASSERT_NE(display, nullptr) << n;
        EXPECT_TRUE(hasTagText(display, "DonateZorbs")) << n;
        // The creature, with the definition a donation's transform starts from.
        auto* creature = dynamic_cast<SceneObject*>(game.getSceneManager()->getSceneNodeFromName("Creature", display));
        ASSERT_NE(creature, nullptr) << n;
        EXPECT_NE(creature->getDefinitionAttributes(), nullptr) << n;
    }
    auto* tour = named<CutsceneObject>("BarnTour");
    ASSERT_NE(tour, nullptr);
    EXPECT_FALSE(tour->isPlaying());
    EXPECT_FLOAT_EQ(game.getTimeScale(), 1.0f);
}

TEST_F(LogicFiveDemoGameTest, TheChuteDropsCratesFromAPoolOfThreeAndRecyclesTheFarthest)
{
    enterBarn();
    // The spawner fires at once and again every two seconds.
    EXPECT_TRUE(stepUntil([this] { return timesLogged("[Trigger] CrateSpawner_311") >= 3; }, 6.0)) << log();

    // Three crate classes, ids 320 to 322, all out after the third drop; the count follows.
    auto* shown = named<VariableObject>("CratesShown");
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(stepUntil([shown] { return shown->getValue() == 3.0f; }, 8.0));
    SceneObject* copies[3] = {byId(320), byId(321), byId(322)};
    for (SceneObject* copy : copies) {
        ASSERT_NE(dynamic_cast<ClassObject*>(copy), nullptr);
        EXPECT_TRUE(copy->isVisible());
        EXPECT_TRUE(hasTagText(copy, "Dropped"));
        ASSERT_NE(crateOf(copy), nullptr);
    }
    EXPECT_EQ(byId(323), nullptr) << "a pool of three";

    // Every crate shows and none is free: the next drop takes the one farthest from the camera,
    // as it stands on the step before.
    scene::ICameraSceneNode* camera = game.getSceneManager()->getActiveCamera();
    ASSERT_NE(camera, nullptr);
    core::vector3df last[3];
    for (int i = 0; i < 3; ++i)
        last[i] = crateOf(copies[i])->getAbsolutePosition();
    int farthest = -1, moved = -1;
    const bool dropped = stepUntil(
        [&] {
            f32 farthestDistance = -1.0f;
            int farthestNow = -1;
            for (int i = 0; i < 3; ++i) {
                PhysicsObject* crate = crateOf(copies[i]);
                const core::vector3df now = crate ? crate->getAbsolutePosition() : core::vector3df();
                if (now.Y > last[i].Y + 2.0f)
                    moved = i;
                last[i] = now;
                const f32 distance = now.getDistanceFrom(camera->getAbsolutePosition());
                if (distance > farthestDistance) {
                    farthestDistance = distance;
                    farthestNow = i;
                }
            }
            if (moved < 0)
                farthest = farthestNow;
            return moved >= 0;
        },
        3.0);
    ASSERT_TRUE(dropped);
    EXPECT_EQ(moved, farthest);
    EXPECT_EQ(shown->getValue(), 3.0f);
}

TEST_F(LogicFiveDemoGameTest, TheMatsSendTheFigureWanderingInsideThePenAndCallItHome)
{
    enterBarn();
    auto* figure = named<CharacterObject>("Wanderer");
    ASSERT_NE(figure, nullptr);
    ASSERT_NE(figure->findBehavior("Home"), nullptr);
    ASSERT_NE(figure->findBehavior("Wander"), nullptr);
    EXPECT_STREQ(figure->getCurrentBehaviorName(), "Home");
    const core::vector3df home = figure->getAbsolutePosition();
    const core::vector3df pen = find("Pen")->getAbsolutePosition();
    auto inPen = [&] {
        core::vector3df offset = figure->getAbsolutePosition() - pen;
        offset.Y = 0.0f;
        return offset.getLength() < 3.6f;
    };

    walkInto("SendWandering");
    EXPECT_TRUE(stepUntil([this] { return logged("[Trigger] SendWandering_420"); }, 2.0)) << log();
    EXPECT_STREQ(figure->getCurrentBehaviorName(), "Wander");
    // It pokes about, and the pen's fence keeps it in.
    f32 farthest = 0.0f;
    for (int k = 0; k < 6; ++k) {
        seconds(1.0);
        farthest = std::max(farthest, (figure->getAbsolutePosition() - home).getLength());
        EXPECT_TRUE(inPen()) << "second " << k << " at " << figure->getAbsolutePosition().X << ", "
                             << figure->getAbsolutePosition().Z;
    }
    EXPECT_GT(farthest, 1.0f) << "it wandered";

    walkToStart();
    walkInto("CallHome");
    EXPECT_TRUE(stepUntil([this] { return logged("[Trigger] CallHome_421"); }, 2.0)) << log();
    EXPECT_TRUE(stepUntil([figure] { return std::string(figure->getCurrentBehaviorName()) == "Home"; }, 2.0));
}

TEST_F(LogicFiveDemoGameTest, TheStallDoorSlidesOpenAsThePlayerComesAndShutsBehindAtTheStalls)
{
    enterBarn();
    scene::ISceneNode* door = find("StallDoor");
    ASSERT_NE(door, nullptr);
    AnimatorRoot* slide = doorAnimator();
    ASSERT_NE(slide, nullptr);
    auto isOpen = [door] { return door->getAbsolutePosition().X < -3.2f; };
    auto isShut = [door] { return door->getAbsolutePosition().X > -0.01f; };

    walkTo(0.0f, 20.0f);
    EXPECT_TRUE(stepUntil([this] { return timesLogged("[Trigger] DoorOpens_510") == 1; }, 2.0)) << log();
    EXPECT_TRUE(stepUntil(isOpen, 3.0)) << "open, at " << door->getAbsolutePosition().X;
    EXPECT_TRUE(slide->isEnabled());
    EXPECT_FALSE(slide->isReversed());

    // Through the opening to the stalls: the door slides back behind the player.
    walkInto("DoorCloses");
    EXPECT_TRUE(stepUntil([this] { return logged("[Trigger] DoorCloses_511"); }, 2.0)) << log();
    EXPECT_TRUE(stepUntil(isShut, 3.0)) << "shut, at " << door->getAbsolutePosition().X;
    EXPECT_TRUE(slide->isReversed());
    EXPECT_GT(player()->getAbsolutePosition().Z, 22.5f) << "the player is in the stall room";

    // Back at the shut door from the inside, it opens again: nobody is shut in.
    walkTo(0.0f, 23.5f);
    EXPECT_TRUE(stepUntil([this] { return timesLogged("[Trigger] DoorOpens_510") == 2; }, 2.0)) << log();
    EXPECT_TRUE(stepUntil(isOpen, 3.0)) << "open, at " << door->getAbsolutePosition().X;
}

TEST_F(LogicFiveDemoGameTest, TheMistSlowsTimeOnlyWhileThePlayerStandsInIt)
{
    enterBarn();
    auto* mist = named<TriggerObject>("SlowZone");
    auto* clear = named<TriggerObject>("SlowZoneEnds");
    ASSERT_NE(mist, nullptr);
    ASSERT_NE(clear, nullptr);
    walkInto("SlowZone");
    EXPECT_TRUE(stepUntil([mist] { return mist->isConditionMet(); }, 2.0));
    EXPECT_FALSE(clear->isConditionMet());
    EXPECT_TRUE(logged("[Trigger] SlowZone_800")) << log();
    EXPECT_NEAR(game.getTimeScale(), 0.35f, 1e-5f);

    walkToStart();
    EXPECT_TRUE(stepUntil([clear] { return clear->isConditionMet(); }, 2.0));
    EXPECT_FALSE(mist->isConditionMet());
    EXPECT_EQ(timesLogged("[Trigger] SlowZoneEnds_801"), 2u) << "at the start and on stepping out\n" << log();
    EXPECT_FLOAT_EQ(game.getTimeScale(), 1.0f);
}

TEST_F(LogicFiveDemoGameTest, TendingTheSeedBedUnlocksGardenerAndTheTourIsCutShort)
{
    enterBarn();
    Challenges* challenges = game.getChallenges();
    ASSERT_NE(challenges, nullptr);
    Achievement* gardener = challenges->findAchievement("Gardener");
    ASSERT_NE(gardener, nullptr);
    EXPECT_FALSE(gardener->unlocked);
    // The unlock's line is information, which the test device keeps back otherwise.
    game.getDevice()->getLogger()->setLogLevel(ELL_INFORMATION);
    walkInto("TendGarden");
    EXPECT_TRUE(stepUntil([this] { return logged("[Trigger] TendGarden_701"); }, 2.0)) << log();
    EXPECT_TRUE(gardener->unlocked);
    EXPECT_TRUE(logged("Gardener Achievement Unlocked.")) << log();

    // On the red mat the tour starts: its camera, and the banner a second in.
    walkToStart();
    auto* tour = named<CutsceneObject>("BarnTour");
    ASSERT_NE(tour, nullptr);
    walkInto("StartTour");
    ASSERT_TRUE(stepUntil([tour] { return tour->isPlaying(); }, 2.0)) << log();
    EXPECT_TRUE(stepUntil([] { return find("TourBanner")->isVisible(); }, 1.5)) << log();
    // Three seconds on the mat cut it short, long before its twelve.
    const bool stopped = stepUntil([tour] { return !tour->isPlaying(); }, 5.0);
    EXPECT_TRUE(logged("[Trigger] CutTourShort_903")) << log();
    EXPECT_TRUE(stopped) << "cut short at " << tour->getElapsed();
}

TEST_F(LogicFiveDemoGameTest, AUserMadeGameEarnsNothingAndTheStallsShowTheDonations)
{
    enterBarn(true);
    Achievement* gardener = game.getChallenges()->findAchievement("Gardener");
    ASSERT_NE(gardener, nullptr);
    walkInto("TendGarden");
    EXPECT_TRUE(stepUntil([this] { return logged("[Trigger] TendGarden_701"); }, 2.0)) << log();
    EXPECT_FALSE(gardener->unlocked) << "refused in a user-made game";
    EXPECT_TRUE(logged("Warning: a user-made level unlocks no achievement; \"Gardener\" stays locked.")) << log();

    // A bun and a plum donated, both creatures the game knows: two stalls show one each, the
    // third stays empty.
    AttributeSet* donated = game.getSaveManager()->getCategory(SC_BarnInventory);
    DefinitionCache* definitions = game.getLevelManager()->getDefinitionCache();
    ASSERT_NE(definitions, nullptr);
    for (const char* creature : {kBun, kPlum}) {
        EXPECT_EQ(donated->getAttributeAsInt(creature), 1) << creature << " is still in the save";
        EXPECT_NE(definitions->getByName(creature), nullptr) << creature;
    }
    std::multiset<std::string> shown;
    int hidden = 0;
    for (int n = 1; n <= 3; ++n) {
        ClassObject* display = stall(n);
        ASSERT_NE(display, nullptr);
        if (!display->isVisible()) {
            ++hidden;
            continue;
        }
        EXPECT_TRUE(hasTagText(display, "DonatedZorbs")) << n;
        shown.insert(display->getDefinitionOverridePath());
    }
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(shown, (std::multiset<std::string>{kBun, kPlum}));
}

} // namespace
