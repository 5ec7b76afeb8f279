// The forest clearing's trail played through the whole game on OpenGL, by keys and buttons as a
// player presses them: the snap trap lying by the path goes into the hands ("Tool Interact"); a
// trap lying before the bun's hollow, opened by the left button, shuts on the bun and holds it
// still, and the net ("Interact") takes the trapped bun into the pack; the scope ("Scope UI",
// "Fire Scope") scans the plum, which the clearing does not know yet; the gate in the east ends
// the level with the camp to follow. Every wait is bounded by game time.
#include "FirstPersonGame.h"
#include "gameplay/MunchkitsObject.h"
#include "gameplay/PlayerObject.h"
#include "gameplay/ToolSystem.h"
#include "levels/LevelManager.h"
#include "levels/SaveManager.h"
#include "menus/ScopeScreen.h"
#include "objects/NodePickObject.h"
#include "physics/PhysicsObject.h"
#include "scene/ClassObject.h"
#include "scene/VariableObject.h"
#include "triggers/ClassVariables.h"
#include "triggers/Expression.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace irr;

constexpr const char* kForest = "Content/Levels/Forest_Inner.irr";
constexpr const char* kCamp = "Content/Levels/Camp.irr";
constexpr const char* kTrapDefinition = "Content/Definitions/Tools/SnapTrap.xml";
constexpr const char* kBunDefinition = "Content/Definitions/Bugs/Bunlet.xml";
constexpr const char* kPlumDefinition = "Content/Definitions/Bugs/Plum.xml";
constexpr const char* kHandNet = "Content/Definitions/Tools/HandNet.xml";
constexpr float kFeetToCentre = 1.65f;
// Where the walk stands (feet on the ground): before the bun's hollow, where the trap lies open
// on the ground before its mouth, before the plum, in the gate's zone.
const core::vector3df kBeforeHollow(-8.0f, 0.0f, -3.0f);
const core::vector3df kTrapSpot(-8.0f, 0.05f, 1.2f);
const core::vector3df kBeforePlum(2.0f, 0.0f, -3.0f);
const core::vector3df kExitGate(13.0f, 0.0f, -2.0f);

class IslandForestGlTest : public test::FirstPersonGameTest
{
protected:
    IslandForestGlTest() { m_level = kForest; }

    static SaveManager* saves() { return game.getSaveManager(); }
    static ClassObject* trap() { return named<ClassObject>("ForestTrap"); }
    static PhysicsObject* trapBase() { return named<PhysicsObject>("TrapBase"); }
    static float trapVariable(const char* name) { return getVariableFloat(trap(), name); }
    static ClassObject* bunClass() { return named<ClassObject>("ForestBunlet"); }
    static MunchkitsObject* bun() { return asMunchkits(bunClass() ? bunClass()->findChildById(1, 0) : nullptr); }
    static ClassObject* plum() { return named<ClassObject>("ForestPlum"); }
    static ScopeScreen* scope() { return ScopeScreen::getInstance(); }
    static bool bunCarries(const char* tags) { return bun() && matchesTagExpression(tags, bun()); }

    static void standAt(const core::vector3df& feet) { player()->teleport(feet + core::vector3df(0, kFeetToCentre, 0)); }
    void tapKey(EKEY_CODE key, int held = 3)
    {
        postKey(key, true);
        steps(held);
        postKey(key, false);
        steps(2);
    }
    void click(int held = 3)
    {
        const core::position2di centre(m_width / 2, m_height / 2);
        postMouse(EMIE_LMOUSE_PRESSED_DOWN, centre);
        steps(held);
        postMouse(EMIE_LMOUSE_LEFT_UP, centre);
        steps(2);
    }
    // "Tool Interact" on the trap lying by the start: it flies into the hands.
    void takeUpTrap()
    {
        ASSERT_TRUE(aimAt(trapBase()->getAbsolutePosition(), trap())) << "the trap is under the crosshair";
        tapKey(KEY_KEY_E);
        ASSERT_TRUE(stepUntil([] { return trapVariable("TrapHeld") != 0.0f; }, 2.0)) << "the trap reaches the hands";
    }
    // The held trap laid by the left button on the ground spot, as a player does it: the
    // player looks ahead and down until the placement preview shows, steps until the preview
    // lies on the spot, and clicks. Returns where the preview stood at the click.
    core::vector3df placeTrapAt(const core::vector3df& spot)
    {
        const core::vector3df ahead(0.0f, 0.0f, 2.5f);
        core::vector3df feet = spot - ahead;
        core::vector3df shown;
        for (int attempt = 0; attempt < 4; ++attempt) {
            standAt(feet);
            const bool placing = stepUntil(
                [feet, ahead] {
                    lookAt(feet + ahead);
                    return player()->isPlacing() && player()->isPlacementValid();
                },
                3.0);
            EXPECT_TRUE(placing) << "the placement preview shows";
            if (!placing)
                return shown;
            shown = player()->getPlacementPreview()->getAbsolutePosition();
            const core::vector3df off(shown.X - spot.X, 0.0f, shown.Z - spot.Z);
            if (off.getLength() < 0.2f)
                break;
            feet -= off;
        }
        click();
        EXPECT_TRUE(stepUntil([] { return trapVariable("TrapHeld") == 0.0f; }, 2.0)) << "the trap leaves the hands";
        return shown;
    }
    // Keeps the view on the point until the picker has an object of the class under the crosshair.
    bool aimAt(const core::vector3df& point, SceneObject* owner)
    {
        return stepUntil(
            [point, owner] {
                lookAt(point);
                NodePickObject* picker = NodePickObject::current();
                SceneObject* hovered = picker ? picker->getHoveredObject() : nullptr;
                return hovered && (hovered == owner || hovered->getEnclosingClass() == owner);
            },
            3.0);
    }
};

TEST_F(IslandForestGlTest, TheTrapIsTakenUpThePlumScannedAndTheGateLeadsToTheCamp)
{
    ASSERT_NE(trap(), nullptr);
    ASSERT_NE(trapBase(), nullptr);
    ASSERT_NE(plum(), nullptr);
    ASSERT_NE(named("ExitToCamp"), nullptr);
    EXPECT_FALSE(saves()->isScanned(kPlumDefinition)) << "the plum is news to the scope";
    EXPECT_LT(trap()->getAbsolutePosition().getDistanceFrom(player()->getAbsolutePosition()), 6.0f)
        << "the trap lies by the start";

    // Step 1: "Tool Interact" aimed at the trap takes it into the hands.
    takeUpTrap();
    if (HasFatalFailure())
        return;
    EXPECT_EQ(saves()->getInventoryCount(kTrapDefinition), 1);
    EXPECT_EQ(player()->getSelectedTool(), trap()) << "the tool manager keeps it selected";

    // Step 3: the scope, raised by its key, takes the plum as its focus; fired, it scans it.
    standAt(kBeforePlum);
    steps(5);
    tapKey(KEY_KEY_R);
    ASSERT_TRUE(stepUntil([] { return scope() && scope()->isScopeActive(); }, 4.0)) << "the scope comes on";
    seconds(0.5);
    auto* volume = dynamic_cast<PhysicsObject*>(plum()->findChildById(2, 0));
    ASSERT_NE(volume, nullptr) << "the plum's volume for the scope";
    ASSERT_TRUE(stepUntil(
        [volume] {
            lookAt(volume->getTransformedBoundingBox().getCenter());
            return scope() && scope()->getScanFocus()
                   && std::string(scope()->getScanFocus()->getDefinitionPath().c_str()) == kPlumDefinition;
        },
        5.0))
        << "the plum becomes the scan focus";
    tapKey(KEY_KEY_B);
    ASSERT_TRUE(stepUntil([] { return saves()->isScanned(kPlumDefinition); }, 2.0)) << "the fire key scans the plum";
    tapKey(KEY_BACK);
    seconds(0.5);
    tapKey(KEY_KEY_R);
    ASSERT_TRUE(stepUntil([] { return scope() == nullptr; }, 5.0)) << "the scope is put away";

    // Step 4: the gate's zone ends the level; the camp is where the save resumes.
    standAt(kExitGate);
    ASSERT_TRUE(stepUntil([] { return std::string(saves()->getAutoSavePath().c_str()) == kCamp; }, 3.0))
        << "the gate names the camp";
    if (std::filesystem::exists(kCamp)) {
        EXPECT_TRUE(stepUntil([] { return game.getLevelManager()->getLevelPath() == kCamp; }, 30.0))
            << "the camp loads";
    } else {
        EXPECT_TRUE(stepUntil([] { return game.getLevelManager()->getLevelPath() != kForest; }, 30.0))
            << "without the camp the game goes back to the main menu";
    }
}

TEST_F(IslandForestGlTest, AnOpenedTrapShutsOnTheBunAndTheNetTakesItIntoThePack)
{
    ASSERT_NE(bun(), nullptr) << "the hollow's class makes a creature";
    EXPECT_EQ(saves()->getInventoryCount(kHandNet), 1) << "the clearing puts the net into the pack";
    EXPECT_EQ(saves()->getInventoryCount(kBunDefinition), 0);
    // The bun runs from the player into the back of its hollow and stays there.
    ASSERT_TRUE(stepUntil([] { return bunCarries("#Fleeing"); }, 3.0)) << "the bun runs from the player";
    seconds(2.0);
    const core::vector3df hidden = bun()->getAbsolutePosition();
    EXPECT_GT(hidden.Z, 3.5f) << "at the back of the hollow";
    EXPECT_LT(std::abs(hidden.X + 8.0f), 0.6f) << "between its hedges";

    // The trap, taken up by the start, is placed by the left button before the hollow's
    // mouth; it lands switched on and closed: a shut trap holds nothing.
    standAt(kBeforeHollow);
    steps(5);
    takeUpTrap();
    if (HasFatalFailure())
        return;
    placeTrapAt(kTrapSpot);
    if (HasFailure())
        return;
    EXPECT_EQ(trapVariable("TrapActive"), 1.0f) << "placed, it is switched on";
    standAt(kBeforeHollow);
    seconds(1.0);
    EXPECT_FALSE(bunCarries("#Stunned"));
    EXPECT_TRUE(bunCarries("#Fleeing"));

    // The left button opens it: its jaws shut on the bun, which is stunned and keeps still.
    lookAt(kTrapSpot);
    click();
    ASSERT_TRUE(stepUntil([] { return bunCarries("#Stunned"); }, 3.0))
        << "opened, the trap shuts on the bun "
        << trapBase()->getAbsolutePosition().getDistanceFrom(bun()->getAbsolutePosition()) << " away";
    EXPECT_EQ(trapVariable("IsTrapOpen"), 0.0f) << "its jaws shut";
    VariableObject* caught = findVariableObject(trap(), "CaughtBugs");
    ASSERT_NE(caught, nullptr);
    EXPECT_EQ(caught->getObjectList(), std::vector<SceneObject*>{bun()}) << "it names what it holds";
    EXPECT_FALSE(bunCarries("#Fleeing"));
    const core::vector3df caughtAt = bun()->getAbsolutePosition();
    seconds(1.5);
    EXPECT_LT(bun()->getAbsolutePosition().getDistanceFrom(caughtAt), 0.3f) << "the trapped bun keeps still";
    EXPECT_FALSE(bunCarries("#Fleeing")) << "and runs no more";

    // The net takes the trapped bun into the pack.
    const core::vector3df middle = caughtAt + core::vector3df(0, 0.6f, 0);
    ASSERT_TRUE(aimAt(middle, bunClass())) << "the bun is under the crosshair";
    ASSERT_TRUE(stepUntil(
        [middle] {
            lookAt(middle);
            return bun()->isNetReachable();
        },
        2.0))
        << "the stunned bun is within the net's reach";
    tapKey(KEY_KEY_E);
    ASSERT_TRUE(stepUntil([] { return saves()->getInventoryCount(kBunDefinition) == 1; }, 2.0)) << "in the pack";
    EXPECT_TRUE(stepUntil([] { return bun()->isCaptured(); }, 2.0));
}

TEST_F(IslandForestGlTest, ATrapPlacedByTheLeftButtonStaysWholeOnTheGroundAndOpens)
{
    takeUpTrap();
    if (HasFatalFailure())
        return;
    const core::vector3df spot = placeTrapAt(core::vector3df(-3.0f, 0.0f, -4.5f));
    if (HasFailure())
        return;
    // Its parts land where the player aimed and lie there, whole, for three seconds and more.
    seconds(0.5);
    const core::vector3df landed = trapBase()->getAbsolutePosition();
    EXPECT_LT(core::vector3df(landed.X - spot.X, 0, landed.Z - spot.Z).getLength(), 0.8f)
        << "at " << landed.X << ", " << landed.Y << ", " << landed.Z;
    EXPECT_NEAR(landed.Y, 0.05f, 0.1f) << "on the ground";
    for (int second = 0; second < 3; ++second) {
        seconds(1.0);
        for (const char* part : {"TrapBase", "TrapJawNear", "TrapJawFar"})
            EXPECT_LT(named<PhysicsObject>(part)->getAbsolutePosition().getDistanceFrom(landed), 0.6f)
                << part << " after " << second + 1 << " s";
        EXPECT_EQ(trapVariable("IsTrapBroken"), 0.0f) << "whole after " << second + 1 << " s";
    }
    EXPECT_EQ(trapVariable("TrapHeld"), 0.0f);
    EXPECT_FALSE(findToolSystem(trap())->isHeld());
    EXPECT_TRUE(trapBase()->isVisible());
    EXPECT_EQ(trapVariable("TrapActive"), 1.0f) << "switched on";

    // A second left click aimed at it opens it.
    lookAt(trapBase()->getAbsolutePosition());
    click();
    EXPECT_TRUE(stepUntil([] { return trapVariable("IsTrapOpen") == 1.0f; }, 2.0)) << "it opens";
}

} // namespace
