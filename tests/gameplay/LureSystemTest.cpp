// A lure lying in front of the player, aimed at through the level's real picker over real
// Bullet: where the lure is, whether it is targeted, the crosshair it asks for within reach,
// the pick-up on "Lure Interact", and the pick-up sound its collect trigger plays.
#include "../objects/NodePickFixture.h"

#include "common/SoundEventCount.h"
#include "core/attributes/AttributeSet.h"
#include "gameplay/LureSystem.h"
#include "gameplay/PlayerObject.h"
#include "gameplay/PlayerServices.h"
#include "scene/ClassObject.h"
#include "scene/DataObject.h"
#include "scene/VariableObject.h"
#include "sound/SoundManager.h"
#include "triggers/TriggerObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CountingNew.h"

using namespace irr;
using core::vector3df;

namespace {

class LurePlayer : public PlayerObject
{
public:
    LurePlayer(scene::ISceneNode* parent, scene::ISceneManager* manager) : PlayerObject(parent, manager) {}
    using PlayerObject::m_cameraObject;
    using PlayerObject::m_pickupInProgress;
    using PlayerObject::m_tempObjectHeld;
};

struct Counter
{
    int runs = 0;
    void hit() { ++runs; }
};

class LureSystemTest : public objtest::NodePickFixture
{
protected:
    void SetUp() override
    {
        NodePickFixture::SetUp();
        m_pick = picker(false);
        // The player stays out of the scene's animation: the test runs its lure steps itself.
        m_stage = smgr()->addEmptySceneNode();
        m_stage->setVisible(false);
        m_player = new LurePlayer(m_stage, smgr());
        m_player->drop();
        m_eye = new SceneObject(smgr()->getRootSceneNode(), smgr(), -1);
        m_eye->drop();
        m_player->m_cameraObject.set(m_eye);
        m_cursors.reserve(64); // the recorder itself allocates nothing on a steady tick
        playerServices().requestCursor = [this](int kind) { m_cursors.push_back(kind); };
    }
    void TearDown() override
    {
        m_lure.reset();
        playerServices() = PlayerServices();
        NodePickFixture::TearDown();
    }

    // The lure's class: a box part half a unit wide at z in front of the camera, a collect
    // trigger 4 whose runs are counted, a "NoPickup" variable and a data object.
    void makeLure(float z)
    {
        m_class = new ClassObject(smgr()->getRootSceneNode(), smgr(), 600);
        m_class->drop();
        m_part = load(
            [&](io::IAttributes* a) {
                a->addEnum("PhysicsState", "Kinematic", physicsStateLiterals);
                a->addVector3d("BoxExtents", vector3df(0.5f));
                a->addVector3d("Position", vector3df(0, 0, z));
                a->addBool("IsPickable", true);
            },
            {}, m_class);
        addMeshNode(m_part, vector3df(0.25f));
        m_trigger = static_cast<TriggerObject*>(createTriggerObject(m_class, smgr()));
        m_trigger->drop();
        m_trigger->setID(4);
        m_trigger->fired.addHandler(&m_collects, &Counter::hit);
        auto* noPickup = static_cast<VariableObject*>(createVariableObject(m_class, smgr()));
        noPickup->drop();
        noPickup->setName("NoPickup");
        noPickup->setID(10);
        m_data = static_cast<DataObject*>(createDataObject(m_class, smgr()));
        m_data->drop();
        m_data->setID(9100);
        m_class->rebuildRegistry();
        m_class->getRegistry().collectObjects(m_class);
        m_lure = std::make_unique<LureSystem>(m_class);
    }

    // One frame of aiming, then the lure's steps as the player's tick and the class run them.
    void aimAndInteract(bool press)
    {
        frame(false);
        m_cursors.clear();
        if (press)
            m_input->getActionMap(0, 0)->markActionTriggered(lureAction());
        m_input->update(0.016f);
        LureSystem::updateAll();
        m_lure->update(0);
        m_input->update(0.016f);
    }
    // The eye stands on the aim line at that distance in front of the grab point.
    void eyeAt(float distance)
    {
        const vector3df grab = m_lure->getGrabPoint();
        m_eye->setPosition(vector3df(grab.X, grab.Y, grab.Z - distance));
        m_eye->updateAbsolutePosition();
    }
    s32 lureAction() { return m_input->getActionMap(0, 0)->findAction("Lure Interact"); }

public: // the cases' set-up functions reach these
    NodePickObject* m_pick = nullptr;
    scene::ISceneNode* m_stage = nullptr;
    LurePlayer* m_player = nullptr;
    SceneObject* m_eye = nullptr;
    ClassObject* m_class = nullptr;
    PhysicsObject* m_part = nullptr;
    TriggerObject* m_trigger = nullptr;
    DataObject* m_data = nullptr;
    std::unique_ptr<LureSystem> m_lure;
    Counter m_collects;
    std::vector<int> m_cursors;
};

TEST_F(LureSystemTest, TheAimedLureShowsThePickupCrosshairOnlyWithinReach)
{
    makeLure(12.0f);
    ASSERT_GE(lureAction(), 0);
    EXPECT_EQ(m_lure->getPartCount(), 1);
    aimAndInteract(false);
    ASSERT_TRUE(m_lure->isTargeted());
    EXPECT_NEAR(m_lure->getGrabPoint().Z, 11.75f, 0.05f) << "on the near face";
    EXPECT_NEAR(m_lure->getCenter().Z, 12.0f, 0.001f);
    EXPECT_NEAR(m_lure->getCenter().Y, 0.0f, 0.001f);

    struct Case
    {
        float distance;
        int cursor;
    };
    for (const Case& c : {Case{15.9f, 6}, Case{16.0f, 1}, Case{3.0f, 6}}) {
        SCOPED_TRACE(c.distance);
        eyeAt(c.distance);
        aimAndInteract(false);
        EXPECT_EQ(m_cursors, std::vector<int>{c.cursor});
    }
    EXPECT_EQ(m_collects.runs, 0) << "aiming alone takes nothing";

    // The lure's steps of a steady tick allocate nothing.
    m_cursors.clear();
    const std::size_t before = countedAllocations();
    for (int i = 0; i < 30; ++i) {
        LureSystem::updateAll();
        m_lure->update(0);
    }
    EXPECT_EQ(countedAllocations() - before, 0u);
}

TEST_F(LureSystemTest, NothingIsAskedWhileThePlayerIsBusyOrTheLureNotAimedAt)
{
    makeLure(12.0f);
    aimAndInteract(false);
    eyeAt(5.0f);
    struct Case
    {
        const char* what;
        void (*set)(LureSystemTest&);
        std::vector<int> cursors;
    };
    const Case cases[] = {
        {"free", [](LureSystemTest&) {}, {6}},
        {"holding a temporary object", [](LureSystemTest& t) { t.m_player->m_tempObjectHeld = true; }, {}},
        {"a pickup in progress", [](LureSystemTest& t) { t.m_player->m_pickupInProgress = true; }, {}},
        {"the class hidden", [](LureSystemTest& t) { t.m_class->setVisible(false); }, {}},
        {"NoPickup set", [](LureSystemTest& t) { t.m_class->findVariable("NoPickup")->setValue(1.0f); }, {1}},
        {"the part carries \"Held\"", [](LureSystemTest& t) { t.m_part->setTags("Held"); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_player->m_tempObjectHeld = false;
        m_player->m_pickupInProgress = false;
        m_class->setVisible(true);
        m_class->findVariable("NoPickup")->setValue(0.0f);
        m_part->setTags("");
        c.set(*this);
        aimAndInteract(false);
        EXPECT_EQ(m_cursors, c.cursors);
    }
    // A held part is never targeted at all.
    m_part->setTags("Held");
    aimAndInteract(false);
    EXPECT_FALSE(m_lure->isTargeted());
}

TEST_F(LureSystemTest, APressTakesTheLureOnceWhileItsCollisionIsOn)
{
    makeLure(12.0f);
    aimAndInteract(false);
    eyeAt(5.0f);
    aimAndInteract(true);
    EXPECT_EQ(m_collects.runs, 1);
    EXPECT_TRUE(m_cursors.empty()) << "the held action asks for no crosshair";

    // Taken: the class collision is off, and a second press does nothing.
    m_class->setClassCollision(false);
    aimAndInteract(true);
    EXPECT_EQ(m_collects.runs, 1);

    m_class->findVariable("NoPickup")->setValue(1.0f);
    m_class->setClassCollision(true);
    aimAndInteract(true);
    EXPECT_EQ(m_collects.runs, 1) << "NoPickup";
}

TEST_F(LureSystemTest, WithoutAPickerNothingIsTargeted)
{
    makeLure(12.0f);
    aimAndInteract(false);
    ASSERT_TRUE(m_lure->isTargeted());
    m_pick->remove();
    LureSystem::updateAll();
    EXPECT_FALSE(m_lure->isTargeted());
}

TEST_F(LureSystemTest, TheCollectTriggerPlaysThePickupSoundUntilTheSystemGoes)
{
    SoundManager sound(0);
    sound.setOutputType(snd::OutputType::NoSoundManual);
    sound.setLoadBanksAtOnce(true);
    sound.setBankFolder("Content/Sound/");
    sound.initAudio();
    ASSERT_TRUE(sound.areBanksLoaded());

    makeLure(12.0f);
    m_data->getDefinitionCopy()->addString("SoundToolPickup", "event:/UI/Click");
    ASSERT_EQ(m_trigger->fired.getHandlerCount(), 2u);
    const int before = test::liveInstancesOf(sound, "event:/UI/Click");
    m_lure->runPickupTrigger();
    EXPECT_EQ(m_collects.runs, 1);
    EXPECT_EQ(test::liveInstancesOf(sound, "event:/UI/Click"), before + 1);

    // The handler leaves with its system: the trigger fires on without it.
    m_lure.reset();
    EXPECT_EQ(m_trigger->fired.getHandlerCount(), 1u);
    m_trigger->runTrigger();
    EXPECT_EQ(m_collects.runs, 2);
    EXPECT_EQ(test::liveInstancesOf(sound, "event:/UI/Click"), before + 1);
}

TEST_F(LureSystemTest, DestroyedPartsAndTheListFollowTheSystems)
{
    makeLure(12.0f);
    auto* collected = static_cast<TriggerObject*>(createTriggerObject(m_class, smgr()));
    collected->drop();
    collected->setID(45);
    m_class->rebuildRegistry();
    Counter ends;
    collected->fired.addHandler(&ends, &Counter::hit);
    m_lure->onCollected();
    EXPECT_EQ(ends.runs, 1) << "the end of a pick-up";
    EXPECT_EQ(m_collects.runs, 0);

    // The slot is found by the lure's definition, whatever the class file is called.
    m_class->setFileName("Content/Levels/Tools/Sauce_Honey.irr");
    EXPECT_EQ(m_lure->getLurePath(), "Content/Definitions/Tools/Sauce_Honey.xml") << "an old class path, upgraded";
    m_data->setDefinitionPath("Content/Definitions/Tools/Sauce_Ketchup.xml");
    EXPECT_EQ(m_lure->getLurePath(), "Content/Definitions/Tools/Sauce_Ketchup.xml");

    EXPECT_EQ(findLureSystem(m_class), m_lure.get());
    EXPECT_FALSE(m_lure->hasDestroyedObject());
    m_part->setTags("Destroyed");
    EXPECT_TRUE(m_lure->hasDestroyedObject());
    LureSystem* gone = m_lure.get();
    m_lure.reset();
    EXPECT_EQ(findLureSystem(m_class), nullptr);
    for (LureSystem* lure : getAllLureSystems())
        EXPECT_NE(lure, gone);
}

} // namespace
