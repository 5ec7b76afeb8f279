// What a character's update after physics picks up that an earlier step left pending: a
// navigation mesh read after it, targets to gather again, the path its ParentWaypointID names
// (by ids, or by a name whose meaning may change).
#include "CharacterTargetsSupport.h"

#include "characters/CharacterBehaviorObject.h"
#include "navigation/NavMeshObject.h"
#include "scene/VariableObject.h"

#include <gtest/gtest.h>

using namespace irr;
using core::vector3df;

namespace {

class CharacterPendingWorkTest : public chartest::TargetsFixture
{
protected:
    CharacterObject* bugWith(const char* attribute, const char* value, const vector3df& at = {0, 0, 0})
    {
        return addWalker("Bug", at, [&](io::IAttributes* a) {
            a->addEnum("PathBehavior", "Loop", pathBehaviorLiterals);
            a->addString(attribute, value);
        });
    }
    static WaypointObject* pathOf(WaypointObject* w) { return w ? dynamic_cast<WaypointObject*>(w->getParent()) : nullptr; }
};

TEST_F(CharacterPendingWorkTest, APathNamedByIdsIsJoinedOnceItExists)
{
    // Read before its path, as a level may list them.
    CharacterObject* bug = bugWith("ParentWaypointID", "100");
    registerIds();
    bug->updateCharacter();
    EXPECT_EQ(bug->getCurrentWaypoint(), nullptr);
    const std::vector<WaypointObject*> p = path(100, {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
    registerIds();
    bug->updateCharacter();
    EXPECT_EQ(bug->getFollowedPathWaypoint(), p[0]);
    EXPECT_EQ(bug->getCurrentWaypoint(), p[0]);
    EXPECT_EQ(bug->getNextWaypoint(), p[1]);
    // Once on it, later updates leave the cursor where the walk put it.
    bug->reachWaypoint();
    bug->updateCharacter();
    EXPECT_EQ(bug->getCurrentWaypoint(), p[1]);
}

TEST_F(CharacterPendingWorkTest, APathNamedByAVariableFollowsTheVariable)
{
    WaypointObject* east = nullptr;
    WaypointObject* west = nullptr;
    const std::vector<WaypointObject*> e = path(100, {{0, 0, 0}, {10, 0, 0}}, &east);
    const std::vector<WaypointObject*> w = path(200, {{0, 0, 30}, {10, 0, 30}}, &west);
    auto* route = new VariableObject(smgr()->getRootSceneNode(), smgr(), 300);
    route->drop();
    route->setName("Route");
    route->setVariableType(VT_OBJECT_ID);
    route->setObjectValue(east);
    route->OnAnimate(0); // joins the level's variables
    // Away from both paths, so that no update arrives anywhere by itself.
    CharacterObject* bug = bugWith("ParentWaypointID", "Route", {5, 0, 15});
    registerIds();
    bug->updateCharacter();
    ASSERT_NE(bug->getCurrentWaypoint(), nullptr);
    EXPECT_EQ(pathOf(bug->getCurrentWaypoint()), east);
    // On that path the cursor is the walk's: an arrival is not undone by the next update.
    bug->reachWaypoint();
    WaypointObject* walkedTo = bug->getCurrentWaypoint();
    bug->updateCharacter();
    EXPECT_EQ(bug->getCurrentWaypoint(), walkedTo);

    route->setObjectValue(west);
    bug->updateCharacter();
    ASSERT_NE(bug->getCurrentWaypoint(), nullptr);
    EXPECT_EQ(pathOf(bug->getCurrentWaypoint()), west) << "sent to the path the name means now";
}

TEST_F(CharacterPendingWorkTest, ANavigationMeshReadAfterTheCharacterIsFound)
{
    const std::string missing = "Could not find SceneNode ID: 900";
    CharacterObject* bug = nullptr;
    {
        chartest::EchoedLines log;
        bug = bugWith("NavMeshID", "900");
        EXPECT_EQ(log.take().find(missing), std::string::npos) << "the file may bring it later";
    }
    registerIds();
    EXPECT_EQ(bug->getNavMesh(), nullptr);
    {
        chartest::EchoedLines log;
        bug->updateCharacter();
        bug->updateCharacter();
        EXPECT_EQ(chartest::EchoedLines::count(log.take(), missing), 1) << "still missing after the read: said once";
    }
    auto* nav = new NavMeshObject(smgr()->getRootSceneNode(), smgr(), 900);
    nav->drop();
    registerIds();
    bug->updateCharacter();
    EXPECT_EQ(bug->getNavMesh(), nav);
}

TEST_F(CharacterPendingWorkTest, TargetsAreGatheredAgainEveryUpdateWhileThereAreSelectors)
{
    CharacterObject* bug = addCharacter("Bug");
    CharacterBehaviorObject* idle = addBehavior(bug, "Idle");
    registerIds();
    bug->setBehavior(idle);
    bug->targetSelectors() = {selector("#Food", 20.0f)};
    bug->refreshTargets();
    EXPECT_TRUE(bug->getCurrentTargets().empty());
    SceneObject* food = addTagged("Food", {3, 0, 0});
    registerIds();
    bug->updateCharacter();
    ASSERT_EQ(bug->getCurrentTargets().size(), 1u);
    EXPECT_EQ(bug->getCurrentTargets()[0].get(), food);
    // A running behaviour hears of the change before physics, which settles the changed flag;
    // the next updates still look again, so a target that runs out of range is lost.
    bug->onPrePhysicsTick();
    ASSERT_EQ(bug->getRunningBehavior(), idle);
    ASSERT_FALSE(bug->getTargetsChanged());
    food->setPosition({40, 0, 0});
    food->updateAbsolutePosition();
    bug->updateCharacter();
    EXPECT_TRUE(bug->getCurrentTargets().empty()) << "out of range";
    // An emptied list is gathered once more, to nothing.
    food->setPosition({3, 0, 0});
    food->updateAbsolutePosition();
    bug->updateCharacter();
    ASSERT_EQ(bug->getCurrentTargets().size(), 1u);
    bug->setTargets(nullptr);
    bug->updateCharacter();
    EXPECT_TRUE(bug->getCurrentTargets().empty());
}

} // namespace
