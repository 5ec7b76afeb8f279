// The forest clearing's creatures met by a new player, on the real start-up and an OpenGL window,
// in each demo language: every case starts New game from the title by keys, walks the controls
// course's gate into the clearing and there catches creatures the ways the clearing offers: two
// thistlebops run from the player to different burrows, hide, doze and are netted; the mossnib
// walks its path (its line drawn on the ground) until a sauce shot from the sling lands as a lure
// near it: it comes to the lure, eats it (the sauce then drips from it) and is netted; the
// glimmerwing runs from anyone near and only a sling shot from afar knocks it over for the net.
// The sauce (a lure) and the sling are taken where they lie. After each step a picture of the
// frame is written (under
// build/artifacts/IslandCatch/<language>/) and must show the thing where it stands.
#include "CountingNew.h"
#include "IslandWalk.h"
#include "gameplay/AddForceAction.h"
#include "gameplay/LureSystem.h"
#include "gameplay/ToolSystem.h"
#include "gui/GUIImage.h"
#include "levels/LevelEvent.h"
#include "levels/LevelInfo.h"
#include "menus/GUIMainScreen.h"
#include "menus/MainMenuScreen.h"
#include "menus/SaveSlotScreen.h"
#include "navigation/WaypointObject.h"
#include "triggers/TriggerEventObject.h"

#include <IAttributes.h>
#include <IGUIEnvironment.h>
#include <IImage.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

namespace {

using namespace irr;

constexpr const char* kThistlebop = "Content/Definitions/Bugs/Thistlebop.xml";
constexpr const char* kMossnib = "Content/Definitions/Bugs/Mossnib.xml";
constexpr const char* kGlimmerwing = "Content/Definitions/Bugs/Glimmerwing.xml";
constexpr const char* kPelloquin = "Content/Definitions/Bugs/Pelloquin.xml";
constexpr const char* kSauce = "Content/Definitions/Tools/Sauce_Fizzberry.xml";
constexpr const char* kSling = "Content/Definitions/Tools/Slingshot.xml";

std::filesystem::path shotFolder(const std::string& language)
{
    std::error_code error;
    const std::filesystem::path binary = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path build = error ? std::filesystem::current_path() : binary.parent_path().parent_path();
    return build / "artifacts" / "IslandCatch" / language;
}

bool reddish(video::SColor c) { return c.getRed() > 150 && c.getRed() > c.getGreen() + 70 && c.getRed() > c.getBlue() + 60; }

class IslandCatchGlTest : public test::IslandWalkTest, public testing::WithParamInterface<const char*>
{
protected:
    IslandCatchGlTest()
    {
        m_level = kCourse;
        m_width = 640;
        m_height = 360;
    }

    void SetUp() override
    {
        const std::filesystem::path folder = m_settings.path() / "Settings";
        std::filesystem::create_directories(folder);
        m_shots = shotFolder(GetParam());
        std::error_code error;
        std::filesystem::create_directories(m_shots, error);
        const std::string entries = test::glWindowEntries(m_width, m_height) + "<string name=\"Game_Language\" value=\""
                                    + GetParam() + "\" />\n<string name=\"Game_Client_Language\" value=\"\" />\n";
        ASSERT_EQ(test::startGlGame(folder.string(), entries, m_stepSeconds), 0);
        ASSERT_NO_FATAL_FAILURE(newGameIntoTheForest());
    }

    static GUIScreen* active()
    {
        ScreenManager* screens = ScreenManager::getInstance();
        return screens ? screens->getActiveScreen() : nullptr;
    }
    void choose(GUIScreen* screen, gui::IGUIElement* row)
    {
        ASSERT_NE(screen, nullptr);
        ASSERT_NE(row, nullptr);
        screen->setFocusedElement(row);
        steps(3);
        tapKey(KEY_RETURN, 4);
    }
    bool settledIn(const char* level)
    {
        return stepUntil([level] { return test::settledIn(level); }, 60.0);
    }
    bool playerReady()
    {
        return stepUntil([] { return player() && player()->hasLinkedPrefab(); }, 10.0);
    }

    // The title's prompt, New game in the first slot, the course, and its gate into the clearing.
    void newGameIntoTheForest()
    {
        ASSERT_TRUE(stepUntil([] { return test::settledIn(LevelManager::kInitialLevelPath); }, 60.0));
        ASSERT_TRUE(stepUntil(
            [] {
                auto* title = dynamic_cast<GUIMainScreen*>(active());
                return title && title->getPromptText() && title->getPromptText()->isVisible();
            },
            20.0))
            << "the start prompt shows";
        tapKey(KEY_RETURN, 4);
        ASSERT_TRUE(stepUntil([] { return MainMenuScreen::getInstance() && active() == MainMenuScreen::getInstance(); },
                              10.0));
        MainMenuScreen* menu = MainMenuScreen::getInstance();
        ASSERT_NO_FATAL_FAILURE(choose(menu, menu->getNewGameEntry()));
        ASSERT_TRUE(stepUntil([] { return SaveSlotScreen::getInstance() && active() == SaveSlotScreen::getInstance(); },
                              10.0));
        SaveSlotScreen* slots = SaveSlotScreen::getInstance();
        ASSERT_NO_FATAL_FAILURE(choose(slots, slots->getSlotButton(0)));
        ASSERT_TRUE(settledIn(kCourse)) << game.getLevelManager()->getLevelPath().c_str();
        ASSERT_TRUE(playerReady());
        playerCamera()->setLookSensitivity(0.0f);
        InputManager::getInstance()->getMouse()->setMouseInputActive(false);
        standAt(core::vector3df(0.0f, 0.0f, 78.0f));
        lookAt(core::vector3df(0.0f, 1.6f, 90.0f));
        ASSERT_TRUE(walkUntil([] { return game.getLevelManager()->getLevelPath() == kForest; }, 20.0))
            << "the course's gate leads into the forest";
        // Pushed against the gate's wings, the player may meet the exit more than once while the
        // course fades out: the forest is loaded once all the same.
        EXPECT_FALSE(game.getLevelManager()->hasQueuedLevelEvent(LevelEventType::LoadLevel))
            << "the forest is loaded once";
        ASSERT_TRUE(settledIn(kForest));
        ASSERT_TRUE(playerReady());
        playerCamera()->setLookSensitivity(0.0f);
        seconds(1.0);
    }

    // The frame as the game's screenshot takes it, kept under the step's name; look checks
    // what it shows.
    void keepStep(const char* name, const std::function<void(video::IImage*)>& look)
    {
        const std::string folder = m_shots.string() + "/";
        game.getEffectHandler()->requestScreenshot(folder, name, ".png");
        for (int i = 0; i < 20 && game.getEffectHandler()->isScreenshotRequested(); ++i)
            step();
        const std::string file = folder + name + ".png";
        video::IImage* picture = game.getVideoDriver()->createImageFromFile(file.c_str());
        ASSERT_NE(picture, nullptr) << "no picture for the step " << name;
        look(picture);
        picture->drop();
    }

    // ---- the clearing's creatures ----
    static ClassObject* classNamed(const char* name) { return named<ClassObject>(name); }
    static MunchkitsObject* creature(const char* name)
    {
        ClassObject* owner = classNamed(name);
        return asMunchkits(owner ? owner->findChildById(1, 0) : nullptr);
    }
    static bool carries(const char* name, const char* tags)
    {
        MunchkitsObject* c = creature(name);
        return c && matchesTagExpression(tags, c);
    }
    static core::vector3df middleOf(const char* name)
    {
        return creature(name)->getTransformedBoundingBox().getCenter();
    }
    // The share of pixels round the creature's middle (in a square of reach pixels) that pass.
    template <class Test>
    static double aroundCreature(video::IImage* picture, const char* name, s32 reach, Test test)
    {
        return partAround(picture, middleOf(name), reach, test);
    }
    // The thistlebops' purple and the pelloquin's yellow, which neither the grass nor the sky has.
    static bool purple(video::SColor c) { return c.getBlue() > c.getGreen() + 25 && c.getRed() > c.getGreen() + 15; }
    static bool yellow(video::SColor c)
    {
        return c.getRed() > 110 && c.getGreen() > 90 && c.getBlue() + 40 < std::min(c.getRed(), c.getGreen());
    }

    // Keeps the view on the point for a while: the view eases round to where it is turned.
    void keepLookingAt(const core::vector3df& point, double s = 1.0)
    {
        stepUntil(
            [point] {
                lookAt(point);
                return false;
            },
            s);
    }

    // Steps up before the creature, aims at it and nets it; its pack count goes up by one.
    void netIt(const char* name, const char* definition)
    {
        const int before = saves()->getInventoryCount(definition);
        const core::vector3df middle = middleOf(name);
        core::vector3df away = player()->getAbsolutePosition() - middle;
        away.Y = 0.0f;
        away.setLength(3.0f);
        standAt(core::vector3df(middle.X + away.X, 0.0f, middle.Z + away.Z));
        ASSERT_TRUE(stepUntil(
            [&] {
                lookAt(middle);
                return creature(name)->isNetReachable();
            },
            4.0))
            << name << " lies open to the net";
        tapKey(KEY_KEY_E);
        ASSERT_TRUE(stepUntil([&] { return saves()->getInventoryCount(definition) == before + 1; }, 2.0))
            << name << " netted into the pack";
        EXPECT_TRUE(stepUntil([&] { return creature(name)->isCaptured(); }, 2.0));
    }

    // The sling and a sauce taken where they lie: the bottle (a lure: the level runs its lure
    // system) by "Lure Interact" under the pick-up crosshair, the sling by "Tool Interact"; the
    // sling ends up in the hands.
    void takeTheSauceAndTheSling()
    {
        ClassObject* sauce = classNamed("ForestSauce");
        ASSERT_NE(sauce, nullptr);
        EXPECT_NE(findLureSystem(sauce), nullptr) << "the sauce lies in the clearing as a lure";
        standAt(core::vector3df(2.0f, 0.0f, -4.0f));
        steps(3);
        ASSERT_TRUE(aimAt(named("Bottle")->getAbsolutePosition(), sauce)) << "the bottle is under the crosshair";
        EXPECT_TRUE(stepUntil([] { return hud()->getCursorKind() == 6; }, 0.5)) << "the pick-up crosshair";
        tapKey(KEY_KEY_V);
        ASSERT_TRUE(stepUntil([] { return saves()->getInventoryCount(kSauce) == 3; }, 2.0)) << "three bottles";
        EXPECT_TRUE(stepUntil([] { return !named("Bottle")->isVisible(); }, 1.0)) << "taken from where it lay";
        ClassObject* sling = classNamed("ForestSling");
        ASSERT_NE(sling, nullptr);
        ASSERT_TRUE(aimAt(named("SlingFrame")->getAbsolutePosition(), sling)) << "the sling is under the crosshair";
        tapKey(KEY_KEY_E);
        ASSERT_TRUE(stepUntil([] { return saves()->getInventoryCount(kSling) == 1; }, 2.0)) << "the sling is taken";
        ASSERT_TRUE(stepUntil([sling] { return player()->getSelectedTool() == sling; }, 2.0)) << "and in the hands";
        ASSERT_TRUE(stepUntil([] { return player()->getSelectedLureSlot() == 0; }, 1.0)) << "the sauce is loaded";
        EXPECT_TRUE(stepUntil([] { return hud()->getLureCountShown() == 3; }, 1.0)) << "the HUD counts three";
    }

    // The sling pulled by the primary fire, held and let go towards the point: one bottle goes
    // (none from an empty sling).
    void shootAt(const core::vector3df& point, const std::function<void()>& whilePulled = nullptr)
    {
        const int bottles = saves()->getInventoryCount(kSauce);
        lookAt(point);
        steps(5);
        const core::position2di centre(m_width / 2, m_height / 2);
        postMouse(EMIE_LMOUSE_PRESSED_DOWN, centre);
        const bool pulled = stepUntil([] { return getVariableFloat(named<ClassObject>("ToolManager"), "SlingPulled") != 0.0f; }, 1.0);
        steps(8);
        if (pulled && whilePulled)
            whilePulled();
        postMouse(EMIE_LMOUSE_LEFT_UP, centre);
        ASSERT_TRUE(pulled) << "the sling is pulled";
        ASSERT_TRUE(
            stepUntil([] { return getVariableFloat(named<ClassObject>("ToolManager"), "SlingFired") != 0.0f; }, 1.0))
            << "and let go";
        if (bottles == 0)
            return;
        ASSERT_TRUE(stepUntil([bottles] { return saves()->getInventoryCount(kSauce) == bottles - 1; }, 1.0))
            << "a bottle leaves the sling";
    }

    // The sauce a shot left lying as a lure, while it lies there.
    static SceneObject* thrownLure()
    {
        std::function<SceneObject*(scene::ISceneNode*)> search = [&](scene::ISceneNode* at) -> SceneObject* {
            auto* object = dynamic_cast<SceneObject*>(at);
            if (object && object->isTrulyVisible() && matchesTagExpression("#Lure", object))
                return object;
            for (scene::ISceneNode* child : at->getChildren())
                if (SceneObject* found = search(child))
                    return found;
            return nullptr;
        };
        return search(smgr()->getRootSceneNode());
    }

    std::filesystem::path m_shots;
};

// The sling's pull is read at a thirtieth of a second a step (at a twentieth the primary fire
// does not pull it: a fault still open).
class IslandSlingGlTest : public IslandCatchGlTest
{
protected:
    IslandSlingGlTest() { m_stepSeconds = 1.0f / 30.0f; }
};

// Both thistlebops would hide by the near burrow; running together, the second takes the far one.
// Out of the player's reach they hide, then doze, and the net takes them.
TEST_P(IslandCatchGlTest, ThistlebopsRunToDifferentBurrowsDozeAndAreNetted)
{
    const char* first = "ForestThistlebopA";
    const char* second = "ForestThistlebopB";
    ASSERT_NE(creature(first), nullptr);
    ASSERT_NE(creature(second), nullptr);
    auto* nearBurrow = classNamed("ForestBurrowNear");
    auto* farBurrow = classNamed("ForestBurrowFar");
    ASSERT_NE(nearBurrow, nullptr);
    EXPECT_FALSE(carries(first, "#Fleeing")) << "nobody near them as the clearing opens";

    standAt(core::vector3df(8.0f, 0.0f, 3.0f));
    face(middleOf(first));
    ASSERT_TRUE(stepUntil([&] { return carries(first, "#Fleeing") && carries(second, "#Fleeing"); }, 3.0))
        << "both run from the player";
    auto shelterOf = [](const char* name) {
        SceneObject* shelter = creature(name)->getClosestUnoccupiedShelter();
        return shelter ? shelter->getEnclosingClass() : nullptr;
    };
    ASSERT_TRUE(stepUntil([&] { return shelterOf(first) && shelterOf(second); }, 2.0)) << "each picks a burrow";
    EXPECT_NE(shelterOf(first), shelterOf(second)) << "not the same one";
    EXPECT_TRUE((shelterOf(first) == nearBurrow && shelterOf(second) == farBurrow)
                || (shelterOf(first) == farBurrow && shelterOf(second) == nearBurrow))
        << "the near burrow and the far one";
    seconds(0.5);
    ASSERT_NO_FATAL_FAILURE(keepStep("01_ThistlebopsRun", [](video::IImage* picture) {
        EXPECT_GT(aroundCreature(picture, "ForestThistlebopA", 10, purple), 0.3) << "a thistlebop where it runs";
    }));

    // Away from them they hide and doze.
    standAt(core::vector3df(0.0f, 0.0f, -12.0f));
    ASSERT_TRUE(stepUntil([&] { return carries(first, "#Vulnerable") && carries(second, "#Vulnerable"); }, 12.0))
        << "both doze off";
    ASSERT_NO_FATAL_FAILURE(netIt(first, kThistlebop));
    ASSERT_NO_FATAL_FAILURE(netIt(second, kThistlebop));
    EXPECT_EQ(saves()->getInventoryCount(kThistlebop), 2);
}

// The mossnib walks its loop, whose line lies on the ground. A sauce shot from the sling by a
// player well away from it lands as a lure beside the loop: the mossnib leaves its loop for the
// lure, stops there to eat it (the sauce drips from it, the bottle goes) and the net takes it.
TEST_P(IslandSlingGlTest, TheMossnibComesToASauceLureAndStopsToEatIt)
{
    auto* path = named<WaypointObject>("MossnibWay1");
    ASSERT_NE(path, nullptr);
    ASSERT_NE(creature("ForestMossnib"), nullptr);
    ASSERT_TRUE(stepUntil([path] { return path->getPathLine() && path->getPathLine()->built; }, 3.0))
        << "the path's line is built";
    const core::vector3df start = creature("ForestMossnib")->getAbsolutePosition();
    idle(2.0);
    const core::vector3df walked = creature("ForestMossnib")->getAbsolutePosition();
    EXPECT_GT(walked.getDistanceFrom(start), 1.5f) << "it walks";
    EXPECT_TRUE(walked.X > -13.0f && walked.X < -5.5f && walked.Z > -12.0f && walked.Z < -5.5f)
        << "on its loop, at " << walked.X << ", " << walked.Z;

    ASSERT_NO_FATAL_FAILURE(takeTheSauceAndTheSling());
    // From the player's start the loop lies to the south-west, its line's arrows on the ground.
    standAt(core::vector3df(-2.0f, 0.0f, -3.0f));
    face(core::vector3df(-9.25f, 0.0f, -8.75f));
    seconds(0.5);
    ASSERT_NO_FATAL_FAILURE(keepStep("02_MossnibPath", [](video::IImage* picture) {
        // Along each leg, round its middle, the line's magenta arrows show on one leg or more.
        double most = 0.0;
        for (int leg = 1; leg <= 4; ++leg) {
            const core::vector3df from = named(("MossnibWay" + std::to_string(leg)).c_str())->getAbsolutePosition();
            const core::vector3df to =
                named(("MossnibWay" + std::to_string(leg % 4 + 1)).c_str())->getAbsolutePosition();
            const core::vector3df middle = (from + to) * 0.5f - core::vector3df(0, 0.5f, 0);
            most = std::max(most, partAround(picture, middle, 30, [](video::SColor c) {
                return c.getRed() > 130 && c.getBlue() > 110 && c.getGreen() + 50 < c.getRed()
                       && c.getGreen() + 40 < c.getBlue();
            }));
        }
        EXPECT_GT(most, 0.1) << "the path's arrows on the ground";
    }));
    EXPECT_EQ(thrownLure(), nullptr) << "no lure lies out before a shot";

    // East of the loop, well away from the mossnib, the player aims the sling's path at a spot
    // 4.5 m off the loop's east leg and lets go.
    const core::vector3df spot(-2.0f, 0.0f, -8.75f);
    standAt(core::vector3df(12.5f, 0.0f, -8.75f));
    face(spot);
    idle(0.3);
    EXPECT_GT(creature("ForestMossnib")->getAbsolutePosition().getDistanceFrom(player()->getAbsolutePosition()), 10.0f);
    ASSERT_NO_FATAL_FAILURE(shootAt(spot, [this, spot] {
        auto* push = dynamic_cast<AddForceAction*>(named<TriggerEventObject>("SlingAim")->getAction());
        ASSERT_NE(push, nullptr);
        // The view goes up or down until the path's end lies on the spot (a path that meets
        // nothing has no end: the view goes up).
        core::vector3df aim = spot + core::vector3df(0.0f, 1.0f, 0.0f);
        int steady = 0;
        EXPECT_TRUE(stepUntil(
            [&] {
                lookAt(aim);
                const core::vector3df end = push->getPreviewEnd();
                const bool onSpot = push->getPreviewPoints().size() > 4
                                    && core::vector3df(end.X - spot.X, 0, end.Z - spot.Z).getLength() < 1.0f;
                steady = onSpot ? steady + 1 : 0;
                if (onSpot)
                    return steady >= 6;
                if (push->getPreviewPoints().size() <= 4) {
                    aim.Y += 0.2f;
                    return false;
                }
                const core::vector3df fromEye = spot - playerCamera()->getAbsolutePosition();
                const f32 along =
                    (end - playerCamera()->getAbsolutePosition()).dotProduct(core::vector3df(fromEye).normalize());
                aim.Y += (fromEye.getLength() - along) * 0.1f;
                return false;
            },
            3.0))
            << "the path ends on the spot, not at " << push->getPreviewEnd().X << ", " << push->getPreviewEnd().Z;
    }));
    ASSERT_TRUE(stepUntil([] { return thrownLure() != nullptr; }, 1.0)) << "the shot lands as a lure";
    const core::vector3df lure = thrownLure()->getAbsolutePosition();
    EXPECT_LT(core::vector3df(lure.X - spot.X, 0, lure.Z - spot.Z).getLength(), 1.5f)
        << "where the path ended, at " << lure.X << ", " << lure.Z;
    // Walking up to where it landed, the player sees the bottle lying in the grass.
    standAt(lure + core::vector3df(5.0f, -lure.Y, 1.0f));
    keepLookingAt(lure, 0.3);
    ASSERT_NO_FATAL_FAILURE(keepStep("03_LureLies", [lure](video::IImage* picture) {
        // Its crimson over the path's dirt.
        EXPECT_GT(partAround(picture, lure + core::vector3df(0.0f, 0.4f, 0.0f), 8,
                             [](video::SColor c) {
                                 return c.getRed() > 90 && c.getRed() > c.getGreen() + 50 && c.getBlue() > c.getGreen()
                                        && c.getBlue() + 10 < c.getRed();
                             }),
                  0.3)
            << "the bottle";
    }));
    // Walking its loop it comes within reach of the lure, and goes for it.
    EXPECT_TRUE(idleUntil([] { return creature("ForestMossnib")->getAbsolutePosition().X > -6.0f; }, 20.0))
        << "the mossnib heads for the lure, at " << creature("ForestMossnib")->getAbsolutePosition().X;
    // Its steady frames on the way, where the level's triggers ask after the lure, allocate
    // nothing.
    if (allocationCountingAvailable()) {
        const std::size_t before = countedAllocations();
        steps(10);
        EXPECT_EQ(countedAllocations() - before, 0u) << "ten frames of the walk to the lure";
    }
    EXPECT_TRUE(idleUntil([] { return creature("ForestMossnib")->getAbsolutePosition().X > -4.5f; }, 20.0))
        << "the mossnib leaves its loop, at " << creature("ForestMossnib")->getAbsolutePosition().X;
    ASSERT_TRUE(idleUntil([] { return carries("ForestMossnib", "#Ketchup & #Stunned"); }, 6.0))
        << "and comes to the lure to eat it";
    idle(0.3);
    const core::vector3df eating = creature("ForestMossnib")->getAbsolutePosition();
    EXPECT_LT(core::vector3df(eating.X - lure.X, 0, eating.Z - lure.Z).getLength(), 2.6f) << "at the lure";
    idle(2.2);
    EXPECT_LT(creature("ForestMossnib")->getAbsolutePosition().getDistanceFrom(eating), 0.3f) << "it keeps still";
    EXPECT_EQ(thrownLure(), nullptr) << "the lure is eaten";
    scene::ISceneNode* drips = named("SauceDrips");
    ASSERT_NE(drips, nullptr);
    EXPECT_TRUE(drips->isVisible()) << "its flavour effects show the sauce";
    // Seen with the view turned a little past it (the net's prompt at the crosshair would cover it).
    standAt(eating + core::vector3df(4.0f, -eating.Y, -3.0f));
    keepLookingAt(middleOf("ForestMossnib") + core::vector3df(1.5f, 0.5f, 2.0f), 0.3);
    ASSERT_NO_FATAL_FAILURE(keepStep("04_MossnibEats", [](video::IImage* picture) {
        EXPECT_GT(partAround(picture, named("SauceDrips")->getAbsolutePosition(), 12, reddish), 0.2)
            << "the red sauce on it";
    }));
    ASSERT_NO_FATAL_FAILURE(netIt("ForestMossnib", kMossnib));
}

// The glimmerwing runs from anyone within 8 m, out of the net's reach; a sauce from the sling at
// 17 m, its path shown while the sling is pulled, knocks it over, and the net takes it. A shot near it does nothing to the mossnib far off.
TEST_P(IslandSlingGlTest, OnlyTheSlingFromAfarKnocksTheGlimmerwingOverForTheNet)
{
    ASSERT_NE(creature("ForestGlimmerwing"), nullptr);
    ASSERT_NO_FATAL_FAILURE(takeTheSauceAndTheSling());
    const core::vector3df home = creature("ForestGlimmerwing")->getAbsolutePosition();
    standAt(home + core::vector3df(3.0f, -home.Y, -5.0f));
    ASSERT_TRUE(stepUntil([] { return carries("ForestGlimmerwing", "#Fleeing"); }, 3.0)) << "it runs from the player";
    seconds(2.0);
    EXPECT_FALSE(creature("ForestGlimmerwing")->isNetReachable()) << "out of the net's reach";

    // From 17 m off, once it has settled (the path's line shows for shots beyond 15 m).
    const core::vector3df settled = creature("ForestGlimmerwing")->getAbsolutePosition();
    standAt(settled + core::vector3df(10.0f, -settled.Y, -13.8f));
    ASSERT_TRUE(stepUntil([] { return !carries("ForestGlimmerwing", "#Fleeing"); }, 6.0)) << "it settles";
    face(middleOf("ForestGlimmerwing"));
    seconds(0.3);
    ASSERT_NO_FATAL_FAILURE(keepStep("05_GlimmerwingFromAfar", [](video::IImage* picture) {
        // Its blue among the green under the trees.
        EXPECT_GT(aroundCreature(picture, "ForestGlimmerwing", 10,
                                 [](video::SColor c) { return c.getBlue() > 90 && c.getBlue() > c.getRed() + 20; }),
                  0.2)
            << "the glimmerwing";
    }));
    // Pulled, the sling shows its shot's path: from the hand over the grass to where it lands,
    // short of the glimmerwing.
    auto* aim = named<TriggerEventObject>("SlingAim");
    ASSERT_NE(aim, nullptr);
    EXPECT_FALSE(aim->isVisible()) << "no path before the pull";
    ASSERT_NO_FATAL_FAILURE(shootAt(middleOf("ForestGlimmerwing"), [this, aim] {
        auto* push = dynamic_cast<AddForceAction*>(aim->getAction());
        ASSERT_NE(push, nullptr);
        EXPECT_TRUE(aim->isVisible()) << "the path shows while pulled";
        ASSERT_TRUE(stepUntil([push] { return push->getPreviewPoints().size() > 4; }, 1.0)) << "the path is sampled";
        const float reach = push->getPreviewEndDistance();
        EXPECT_GT(reach, 15.0f) << "it lands well ahead, at " << reach;
        EXPECT_LT(reach, 25.0f);
        EXPECT_TRUE(push->getShowTrajectoryLine()) << "a long shot's line is drawn";
        // A third of the way along, the line's white beam over the grass.
        const core::vector3df along = push->getPreviewPoints()[push->getPreviewPoints().size() / 3];
        keepStep("07_SlingPath", [along](video::IImage* picture) {
            EXPECT_GT(partAround(picture, along, 12,
                                 [](video::SColor c) { return c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200; }),
                      0.1)
                << "the path's line a third of the way along";
        });
    }));
    EXPECT_TRUE(stepUntil([aim] { return !aim->isVisible(); }, 1.0)) << "let go, the path goes";
    ASSERT_TRUE(stepUntil([] { return carries("ForestGlimmerwing", "#Stunned"); }, 2.0)) << "knocked over";
    EXPECT_FALSE(carries("ForestMossnib", "#Stunned")) << "the mossnib far off eats nothing";
    ASSERT_NO_FATAL_FAILURE(netIt("ForestGlimmerwing", kGlimmerwing));
    EXPECT_FALSE(carries("ForestGlimmerwing", "#Fleeing")) << "stunned, it ran no more";
}

// Three bottles shot from beyond the glimmerwing's 22 m leave the sling empty; from 17 m the
// empty sling is let go at it in vain: no bottle leaves, no lure lands and it stays on its feet.
TEST_P(IslandSlingGlTest, AnEmptySlingKnocksNothingOverAndLandsNoLure)
{
    ASSERT_NO_FATAL_FAILURE(takeTheSauceAndTheSling());
    const core::vector3df home = creature("ForestGlimmerwing")->getAbsolutePosition();
    standAt(home + core::vector3df(19.0f, -home.Y, -15.0f));
    face(middleOf("ForestGlimmerwing"));
    for (int shot = 0; shot < 3; ++shot)
        ASSERT_NO_FATAL_FAILURE(shootAt(middleOf("ForestGlimmerwing")));
    EXPECT_TRUE(stepUntil([] { return hud()->getLureCountShown() == 0; }, 1.0)) << "the HUD counts none left";
    idle(0.5);
    EXPECT_FALSE(carries("ForestGlimmerwing", "#Stunned")) << "shot from too far";
    ASSERT_NE(thrownLure(), nullptr) << "the last bottle lies where it landed";
    const core::vector3df lure = thrownLure()->getAbsolutePosition();

    // Aimed over it: the dozing bun in its pen, on the line to it, would put the net in the hands.
    standAt(home + core::vector3df(10.0f, -home.Y, -13.8f));
    face(middleOf("ForestGlimmerwing"));
    ASSERT_NO_FATAL_FAILURE(shootAt(middleOf("ForestGlimmerwing") + core::vector3df(0.0f, 5.0f, 0.0f)));
    EXPECT_FALSE(idleUntil([] { return carries("ForestGlimmerwing", "#Stunned"); }, 1.5)) << "nothing knocks it over";
    EXPECT_EQ(saves()->getInventoryCount(kSauce), 0);
    ASSERT_NE(thrownLure(), nullptr);
    EXPECT_LT(thrownLure()->getAbsolutePosition().getDistanceFrom(lure), 0.01f) << "no new lure lands";
}

// The bun trapped and netted as the island's walk does it shows in the HUD's bag (its sticker in
// a slot), the pack's snapshot and the caught count the creature pages show (the journal's pages
// themselves are read by ForestByKeysGlTest).
TEST_P(IslandCatchGlTest, TheNettedBunShowsInTheBagThePackAndTheCount)
{
    const s32 caughtBefore = levelInfoServices().countCapturedCreatures();
    EXPECT_FALSE(saves()->isCaptured(kBunlet));
    ASSERT_NO_FATAL_FAILURE(takeTheTrap());
    ASSERT_NO_FATAL_FAILURE(trapAndNetTheBun());
    steps(5);
    GUIImage* slot = nullptr;
    std::function<void(gui::IGUIElement*)> search = [&](gui::IGUIElement* at) {
        auto* image = std::string(at->getName()) == "InventorySlotImage" ? dynamic_cast<GUIImage*>(at) : nullptr;
        if (!slot && image && image->getTexturePath().find("Bunlet_128x128") != std::string::npos)
            slot = image;
        for (gui::IGUIElement* child : at->getChildren())
            search(child);
    };
    search(game.getDevice()->getGUIEnvironment()->getRootGUIElement());
    ASSERT_NE(slot, nullptr) << "a slot of the HUD's bag holds the Bunlet's sticker";
    EXPECT_TRUE(slot->isTrulyVisible());
    const core::recti where = slot->getAbsolutePosition();
    ASSERT_NO_FATAL_FAILURE(keepStep("00_BunInTheBag", [where](video::IImage* picture) {
        // The sticker's colours vary across the slot: a picture, not a blank circle.
        double sum = 0.0, squares = 0.0;
        int n = 0;
        for (s32 y = where.UpperLeftCorner.Y; y < where.LowerRightCorner.Y; ++y)
            for (s32 x = where.UpperLeftCorner.X; x < where.LowerRightCorner.X; ++x) {
                if (x < 0 || y < 0 || x >= static_cast<s32>(picture->getDimension().Width)
                    || y >= static_cast<s32>(picture->getDimension().Height))
                    continue;
                const double l = picture->getPixel(static_cast<u32>(x), static_cast<u32>(y)).getLuminance();
                sum += l, squares += l * l, ++n;
            }
        ASSERT_GT(n, 50) << "the slot lies on the window";
        const double mean = sum / n;
        EXPECT_GT(squares / n - mean * mean, 100.0) << "the sticker shows in the slot";
    }));
    io::IAttributes* snapshot = player()->getPackSnapshot();
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(snapshot->getAttributeAsInt(kBunlet), 1) << "the pack's snapshot holds it";
    EXPECT_TRUE(saves()->isCaptured(kBunlet));
    EXPECT_EQ(levelInfoServices().countCapturedCreatures(), caughtBefore + 1) << "the creature pages' count";
}

// The trap taken up by the path and set before the pelloquin, which sits where it is: opened, it
// shuts on it, and the net takes it from the trap.
TEST_P(IslandCatchGlTest, TheSnapTrapSetBeforeThePelloquinCatchesItForTheNet)
{
    ASSERT_NO_FATAL_FAILURE(takeTheTrap());
    ASSERT_NE(creature("ForestPelloquin"), nullptr);
    const core::vector3df pelloquin = creature("ForestPelloquin")->getAbsolutePosition();
    const core::vector3df spot(pelloquin.X, 0.05f, pelloquin.Z - 1.6f);
    placeTrapAt(spot);
    ASSERT_FALSE(testing::Test::HasFailure());
    EXPECT_FALSE(carries("ForestPelloquin", "#Stunned")) << "a shut trap holds nothing";
    lookAt(spot);
    click();
    ASSERT_TRUE(stepUntil([] { return carries("ForestPelloquin", "#Stunned"); }, 3.0)) << "the opened trap shuts on it";
    // Seen from aside, the view above it (the net's prompt at the crosshair would cover it).
    standAt(spot + core::vector3df(-4.0f, -spot.Y, -4.0f));
    keepLookingAt(middleOf("ForestPelloquin") + core::vector3df(0.0f, 2.5f, 0.0f));
    ASSERT_NO_FATAL_FAILURE(keepStep("06_PelloquinTrapped", [](video::IImage* picture) {
        EXPECT_GT(aroundCreature(picture, "ForestPelloquin", 8, yellow), 0.3) << "the pelloquin in the trap";
    }));
    ASSERT_NO_FATAL_FAILURE(netIt("ForestPelloquin", kPelloquin));
}

INSTANTIATE_TEST_SUITE_P(Languages, IslandCatchGlTest, testing::Values("English", "Russian"));
INSTANTIATE_TEST_SUITE_P(Languages, IslandSlingGlTest, testing::Values("English", "Russian"));

} // namespace
