// Operations that steer a character from outside: teleports, the kinematic state, the hit
// records, the collision filter words, controller size, tags and talking.
#include "CharacterMoveSupport.h"

#include "core/attributes/AttributeSet.h"
#include "navigation/NavMeshObject.h"
#include "physics/PhysicsManager.h"
#include "scene/ClassObject.h"
#include "scene/SceneServices.h"
#include "platform/physics/PxRigidActor.h"
#include "platform/physics/PxShape.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

using namespace chartest;
using irr::core::vector3df;

namespace {

// Drives a character from outside rather than through a move: each test builds one with the
// fixture's character() helper, calls an operation directly and reads the result back from the
// character, its motor, its controller or the physics filter words. Where an operation depends on
// something else, such as the owning class, the run state or a stored member, that is set first
// and the operation is called afterwards. The navigation test also changes process-wide state (the
// working folder, a scene service hook and the run flag), and its local guard puts the folder and
// the hook back.
class CharacterControlTest : public CharacterMoveFixture
{};

TEST_F(CharacterControlTest, ATeleportMovesControllerAndNodeAndRefusesNonFinitePositions)
{
    TestCharacter* c = character({0, 3, 0});
    // Launched first, because the landed check after the teleport would prove nothing on a motor
    // that was never in the air.
    c->getMotor().launch();
    c->teleport({5, 4, -2});
    EXPECT_EQ(c->getControllerPosition(), vector3df(5, 4, -2));
    EXPECT_EQ(c->getAbsolutePosition(), vector3df(5, 4, -2));
    EXPECT_FALSE(c->getMotor().airborne) << "a teleport lands the motor";
    EXPECT_NEAR(c->getFootPosition().Y, 4.0f - c->getFootDistance(), 1e-4f);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each vector has one bad component, on a different axis, so a check that missed an axis would
    // let one of them through.
    for (const vector3df& bad : {vector3df(nan, 0, 0), vector3df(0, inf, 0), vector3df(0, 0, -inf)}) {
        // The refusal is reported on standard output. Capturing anew in each pass makes sure that
        // every bad vector produces its own message.
        testing::internal::CaptureStdout();
        c->teleport(bad);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(c->getControllerPosition(), vector3df(5, 4, -2));
        EXPECT_NE(log.find("not finite"), std::string::npos) << log;
    }
}

TEST_F(CharacterControlTest, TheHitRecordsKeepTheSurfaceNormalAndAFreeSideRecord)
{
    TestCharacter* c = character({0, 3, 0});
    PhysicsObject* floor = block({0, -5, 0}, {1, 1, 1});
    PhysicsObject* wall = block({5, -5, 0}, {1, 1, 1});
    // A slope 30 degrees from level. Its length is only nearly 1 (0.25 + 0.749956 = 0.999956
    // squared), hence the normalize.
    const vector3df slope = vector3df(0.5f, 0.866f, 0).normalize();
    // The first flag marks a hit underfoot and the second a pushed object; the three kinds of call
    // below differ in them.
    c->onControllerShapeHit(floor, true, false, slope, {0, 0, 0});
    EXPECT_EQ(c->getGroundNormal(), slope);
    EXPECT_EQ(c->getGroundObject(), floor);
    EXPECT_EQ(c->getStandingOnObject(), floor);
    EXPECT_EQ(c->getLastHitObject(), floor);
    // A pushed object underfoot is stood on but its normal is not taken.
    c->onControllerShapeHit(wall, true, true, {0, -1, 0}, {0, 0, 0});
    // The normal passed with the pushed object points down, so taking it by mistake would show
    // here at once.
    EXPECT_EQ(c->getGroundNormal(), slope);
    EXPECT_EQ(c->getStandingOnObject(), wall);

    // The side record starts free, keeps the first hit and drops later ones until freed.
    EXPECT_EQ(c->getSideHitRecord().Y, CharacterObject::NoSideHit);
    // The free marker sits in Y, so storing this normal, whose Y is 0, is also what marks the
    // record as taken.
    c->onControllerShapeHit(wall, false, false, {-1, 0, 0}, {4.5f, 3, 0});
    EXPECT_EQ(c->getSideHitRecord(), vector3df(-1, 0, 0));
    c->onControllerShapeHit(wall, false, false, {0, 0, 1}, {1, 3, 1});
    EXPECT_EQ(c->getSideHitRecord(), vector3df(-1, 0, 0));
    EXPECT_EQ(c->getLastHitObject(), wall);

    // The move word tells the hit report the hit mode.
    EXPECT_EQ(c->getHitMode(), 0u);
}

TEST_F(CharacterControlTest, CharactersCarryTheCharacterFilterWords)
{
    TestCharacter* c = character({0, 3, 0});
    c->applyCollisionFilter();
    const px::PxU32 word0 = m_physics->getActorFilterWord0(c->getActor());
    EXPECT_TRUE(word0 & FilterCategory::Character);
    EXPECT_FALSE(word0 & FilterCategory::Player);

    TestCharacter* p = character({5, 3, 0});
    // A plain member: setting it does not touch the actor. The filter words are read back from the
    // actor, so applyCollisionFilter has to run after the flag is set.
    p->m_playerControlled = true;
    p->applyCollisionFilter();
    EXPECT_TRUE(m_physics->getActorFilterWord0(p->getActor()) & FilterCategory::Player);
    EXPECT_TRUE(m_physics->getActorFilterWord1(p->getActor()) & FilterOption::PlayerMask);
}

TEST_F(CharacterControlTest, TheControllerHeightShrinksAndComesBack)
{
    TestCharacter* c = character({0, 3, 0});
    auto* capsule = static_cast<px::PxCapsuleController*>(c->getController());
    c->setControllerHeight(0.4f);
    EXPECT_TRUE(c->isControllerHeightReduced());
    EXPECT_FLOAT_EQ(capsule->getHeight(), 0.4f);
    for (px::PxShape* s : capsule->getActor()->shapes())
        EXPECT_EQ(s->userData, c->getPhysicsUserData()) << "the new shape carries the character too";
    // More than the full height is cut back to it: 5.0 becomes 1.0 and no longer counts as
    // reduced.
    c->setControllerHeight(5.0f);
    EXPECT_FALSE(c->isControllerHeightReduced());
    EXPECT_FLOAT_EQ(capsule->getHeight(), 1.0f);

    // A new size for a live controller: the foot marker follows the foot.
    c->m_controllerExtents = {2, 4, 2};
    // The extents are only stored until this call applies them. Radius is half the width, 2 / 2 =
    // 1, and the capsule's height is what remains between its round ends, 4 - 2 = 2.
    c->resizeController();
    EXPECT_FLOAT_EQ(capsule->getRadius(), 1.0f);
    EXPECT_FLOAT_EQ(capsule->getHeight(), 2.0f);
    // The marker is a child of the character, so its position is relative and the foot distance
    // appears negated.
    EXPECT_NEAR(c->getFootMarker()->getPosition().Y, -c->getFootDistance(), 1e-5f);
    // Half the total height of 4 is 2 (half the cylinder, 1, plus the radius, 1); the foot lies
    // another 0.1 below that.
    EXPECT_NEAR(c->getFootDistance(), 2.0f + 0.1f, 1e-4f);
}

TEST_F(CharacterControlTest, AHiddenClassOrOneWithoutCollisionTurnsTheControllerOff)
{
    auto* owner = new ClassObject(smgr()->getRootSceneNode(), smgr(), 40);
    // The root node holds its own reference to the new child, so giving up the creating reference
    // leaves the object alive.
    owner->drop();
    TestCharacter* c = character({0, 3, 0});
    c->setParent(owner);
    owner->rebuildRegistry();
    c->setCollidable(true);
    // A baseline: without collision on at this point, the refusals below could not be put down to
    // the class.
    ASSERT_TRUE(c->getControllerCollision());

    owner->setClassShown(false);
    // Asked for again after each change to the class, because the check is about what a request
    // yields under the class's present state.
    c->setCollidable(true);
    EXPECT_FALSE(c->getControllerCollision()) << "a hidden class keeps its character out of the way";
    owner->setClassShown(true);
    c->setCollidable(true);
    EXPECT_TRUE(c->getControllerCollision());

    // Stored directly, as a class read from a level holds it before it runs.
    owner->setClassCollision(false);
    // Switched off first, so the next line is a fresh request and not a repeat of one already
    // granted.
    c->setCollidable(false);
    c->setCollidable(true);
    EXPECT_FALSE(c->getControllerCollision()) << "the class forbids collision";
}

TEST_F(CharacterControlTest, TagsCanBeSuppressedAndTalkingNeverGoesNegative)
{
    TestCharacter* c = character({0, 3, 0});
    c->setTags("Alpha, Beta");
    c->setTagsSuppressed(true);
    EXPECT_FALSE(c->hasTag(TagRef("Alpha").get("Alpha")));
    // Setting tags while suppressed must not bring them back. The earlier check covers tags that
    // were already there, this one tags that arrive during suppression.
    c->setTags("Alpha, Beta");
    EXPECT_FALSE(c->hasTag(TagRef("Beta").get("Beta")));
    c->setTagsSuppressed(false);
    EXPECT_TRUE(c->hasTag(TagRef("Alpha").get("Alpha")));
    EXPECT_TRUE(c->hasTag(TagRef("Beta").get("Beta")));

    // The calls begin with a removal and later remove twice in a row. Held at zero, the count runs
    // 0, 1, 0, 0, 1; a plain sum would end at -1.
    c->addTalking(false);
    c->addTalking(true);
    c->addTalking(false);
    c->addTalking(false);
    c->addTalking(true);
    EXPECT_EQ(c->getHitMode(), 0u);
}

TEST_F(CharacterControlTest, TheNavigationAgentSeesTheControllerSizes)
{
    TestCharacter* capsule = character({0, 3, 0}, CCS_CAPSULE, {1, 3, 1});
    EXPECT_FLOAT_EQ(capsule->getRadius(), 0.5f);
    // For a capsule this is the part between the round ends, 3 - 2 * 0.5 = 2; for the box below it
    // is the whole height of 3.
    EXPECT_FLOAT_EQ(capsule->getControllerHeight(), 2.0f);
    // Irrlicht caches absolute positions, so the marker's is brought up to date by hand before it
    // is compared.
    capsule->getFootMarker()->updateAbsolutePosition();
    EXPECT_NEAR(capsule->getFootPosition().Y, capsule->getFootMarker()->getAbsolutePosition().Y, 1e-5f);
    TestCharacter* box = character({5, 3, 0}, CCS_BOX, {1, 3, 1});
    EXPECT_FLOAT_EQ(box->getControllerHeight(), 3.0f);
    TestCharacter* squat = character({10, 3, 0}, CCS_CAPSULE, {2, 1, 2});
    // A capsule no taller than wide is made just taller than wide.
    EXPECT_NEAR(squat->getControllerHeight(), 0.01f, 1e-5f);
}

} // namespace

namespace {

TEST_F(CharacterControlTest, AStandingCharacterCutsItsObstacleButNotInTheAir)
{
    // The mesh object writes below the working folder: a scratch one, whatever happens.
    struct Cwd
    {
        std::filesystem::path old = std::filesystem::current_path();
        ~Cwd()
        {
            // Runs on every way out, including the early return of a failed ASSERT, and before the
            // fixture is torn down, so neither the folder nor the hook reaches a later test.
            std::filesystem::current_path(old);
            sceneServices().getLevelFileName = nullptr;
        }
    } cwd;
    std::filesystem::current_path(tmp().path());
    sceneServices().getLevelFileName = [] { return irr::core::stringc("Levels/CharacterNav.irr"); };
    // The mesh is baked outside run mode from a floor that has no body.
    runState().runtimeActive = false;
    auto* floor = new PhysicsObject(smgr()->getRootSceneNode(), smgr(), 1);
    floor->drop();
    floor->setPosition({10, -0.5f, 10});
    floor->setBoundType(BT_BOX);
    // One thick and centred at -0.5, so the top lies at Y 0; the floor spans 0 to 20 in X and Z,
    // with the character in the middle.
    floor->setBoxExtents({20, 1, 20});
    floor->updateAbsolutePosition();
    // The mesh object names its source by number, so the ids must be rebuilt after the floor,
    // created with id 1, joins the scene.
    m_registry.rebuildIds(smgr()->getRootSceneNode());
    auto* nav = new NavMeshObject(smgr()->getRootSceneNode(), smgr(), 50);
    nav->drop();
    AttributeSet* set = createAttributeSet();
    set->addString("ObjectIDs", "1");
    set->addBool("BuildNavMesh", true);
    set->addBool("SaveExternal", false);
    nav->deserializeAttributes(set);
    set->drop();
    nav->OnAnimate(0);
    // An assertion, since the obstacle checks below mean nothing without a tile cache to hold
    // obstacles.
    ASSERT_NE(nav->getTileCache(), nullptr);
    runState().runtimeActive = true;

    TestCharacter* c = character({10, 1.1f, 10});
    c->m_navMesh.set(nav);
    c->getMotor().launch();
    // The same request is made in the air and after landing; only the motor's state differs, so it
    // alone decides whether the hole is cut.
    c->updateNavObstacle(true);
    EXPECT_FALSE(nav->hasObstacle(c)) << "no hole under a character in the air";
    c->getMotor().land();
    c->updateNavObstacle(true);
    EXPECT_TRUE(nav->hasObstacle(c));
    // Outside run mode even a removal is ignored and the hole stays. The same call takes it away
    // once the game runs again.
    runState().runtimeActive = false;
    c->updateNavObstacle(false);
    EXPECT_TRUE(nav->hasObstacle(c)) << "only while the game runs";
    runState().runtimeActive = true;
    c->updateNavObstacle(false);
    EXPECT_FALSE(nav->hasObstacle(c));
}

} // namespace
