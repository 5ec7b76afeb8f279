// The player's tick on real Bullet: the prefab linking, crouching under a beam, burning,
// sprinting, the roof and water probes, the rain screen, the shadow legs and the attributes a
// saved scene leaves out.
#include "../characters/AnimatedFigure.h"
#include "CountingNew.h"
#include "PlayerMovementSupport.h"

#include "core/attributes/AttributeSet.h"
#include "gui/LoadingOverlayInterface.h"
#include "gui/ScreenManager.h"

#include <IGUIElement.h>
#include <IGUIEnvironment.h>
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"
#include "platform/input/RawMice.h"
#include "platform/input/ScriptedControllers.h"
#include "render/EffectHandler.h"
#include "scene/AnimatedMeshSceneNode.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/VariableObject.h"
#include "triggers/ClassVariables.h"

#include <IBoneSceneNode.h>
#include <IFileSystem.h>
#include <IMeshCache.h>
#include <SAnimatedMesh.h>
#include <SMesh.h>
#include <SMeshBuffer.h>

#include <cstring>
#include <gtest/gtest.h>

using namespace irr;
using core::vector3df;
using playertest::TestPlayer;

namespace {

// Drives the player's tick one step at a time, calling updateCrouch, updateSprint, updateWater and
// the like directly, and runs the whole tick only where the order inside it matters. The fixture
// adds an input manager with scripted controllers and a level manager to the movement fixture, and
// both are up before a case makes its player. Input takes a fixed path: key() hands an event to
// the input manager, inputFrame() advances it, and only then does a player step see the change.
// Cases steer the player through the variables of its class and read the outcome back from those
// variables, its tags and its getters.
class PlayerTickTest : public playertest::PlayerFixture
{
protected:
    // The array only supplies a pointer of the right type: it is passed with a count of 0, so its
    // null entry is not a driver to be used.
    static constexpr const hid::RawMouseDriver* kNoRawMice[1] = {nullptr};

    void SetUp() override
    {
        // The base comes first because init() below needs its device. The input manager is
        // initialised and reset before it is published as the instance, so nothing can reach it
        // half set up.
        PlayerFixture::SetUp();
        runState().runtimeActive = true;
        hid::setRawMouseDrivers(kNoRawMice, 0);
        m_inputManager = std::make_unique<InputManager>();
        m_inputManager->init(device(), std::make_unique<hid::ScriptedControllers>());
        m_inputManager->reset();
        InputManager::setInstance(m_inputManager.get());
        m_levels = std::make_unique<LevelManager>();
        m_levels->init();
    }
    void TearDown() override
    {
        // The nodes go while the level and input managers still exist, so a destructor that asks
        // either of them still finds it. The instance pointer is cleared before the input manager
        // is destroyed, so it never points at a dead object, and the base, which owns the device,
        // is torn down last.
        smgr()->getRootSceneNode()->removeAll();
        m_levels.reset();
        InputManager::setInstance(nullptr);
        m_inputManager.reset();
        hid::setRawMouseDrivers(nullptr, 0);
        PlayerFixture::TearDown();
    }

    // The player in its class, with the class variables the tick reads, on flat ground.
    TestPlayer* standingPlayer()
    {
        flatGround();
        TestPlayer* p = player({0, 1.1f, 0});
        // The three variables take ids 60, 61 and 62. Creating them under the class node gives
        // that node a reference, so the drop() releases only the one from new.
        s32 id = 60;
        for (const char* name : {"IsCrouched", "IsSprinting", "IsInPrototypeLevel"}) {
            auto* variable = new VariableObject(m_class, smgr(), id++);
            variable->drop();
            variable->setName(name);
            m_class->getRegistry().getVariables().push_back(variable);
        }
        // The registry is rebuilt once all three are named and before steps() runs the player, so
        // its first steps can already find the variables by name.
        m_class->rebuildRegistry();
        p->setCrouchHeight(0.2f);
        steps(p, 20);
        return p;
    }
    float variable(const char* name) { return getVariableFloat(m_class, name); }

public: // the cases' functions reach these
    // This and the two helpers below are public because the stop functions in SprintingStops are
    // plain function pointers that get the fixture as a PlayerTickTest&. Protected members could
    // not be reached through that type from inside a derived test.
    void setVariable(const char* name, float value) { setVariableFloat(m_class, name, value); }

    // Only delivers the event. Callers follow it with inputFrame() before they update the player,
    // since the action state moves on in InputManager::update.
    void key(EKEY_CODE code, bool down)
    {
        SEvent event{};
        event.EventType = EET_KEY_INPUT_EVENT;
        event.KeyInput.Key = code;
        event.KeyInput.PressedDown = down;
        m_inputManager->OnEvent(event);
    }
    void inputFrame() { m_inputManager->update(kDt); }

protected:
    std::unique_ptr<InputManager> m_inputManager;
    std::unique_ptr<LevelManager> m_levels;
};

TEST_F(PlayerTickTest, TheSecondTickLinksAndEveryReadLinksAgain)
{
    TestPlayer* p = standingPlayer();
    p->m_testLevel = false;
    p->m_rumbleBlocked = true;
    setVariable("IsInPrototypeLevel", 1.0f);

    // Each updateCharacter() is one tick. The variable starts at 1 and the rumble blocked, so both
    // values changing on the second tick, and not on the first, shows when the linking ran.
    p->updateCharacter();
    EXPECT_FALSE(p->hasLinkedPrefab());
    EXPECT_EQ(variable("IsInPrototypeLevel"), 1.0f) << "nothing links on the first tick";
    EXPECT_TRUE(p->isRumbleBlocked());

    p->updateCharacter();
    EXPECT_TRUE(p->hasLinkedPrefab());
    EXPECT_EQ(variable("IsInPrototypeLevel"), 0.0f);
    EXPECT_FALSE(p->isRumbleBlocked()) << "the rumble is let through once the level is up";

    p->updateCharacter();
    // Setting the flag back to 1 makes a repeated linking visible, as it would write 0 again.
    setVariable("IsInPrototypeLevel", 1.0f);
    p->updateCharacter();
    EXPECT_EQ(variable("IsInPrototypeLevel"), 1.0f) << "linking runs once";

    // An empty attribute set is enough: it is the act of reading that asks for a new linking, not
    // a value in it. This time a single tick does it, without the wait of the first start.
    io::IAttributes* in = device()->getFileSystem()->createEmptyAttributes(driver());
    p->deserializeAttributes(in);
    in->drop();
    p->updateCharacter();
    EXPECT_EQ(variable("IsInPrototypeLevel"), 0.0f) << "a read player links again";

    // In a test level the flag stays.
    setVariable("IsInPrototypeLevel", 1.0f);
    // With m_testLevel set, the relinking that follows the read leaves the variable at 1, where
    // the same steps above turned it to 0.
    p->m_testLevel = true;
    in = device()->getFileSystem()->createEmptyAttributes(driver());
    p->deserializeAttributes(in);
    in->drop();
    p->updateCharacter();
    EXPECT_EQ(variable("IsInPrototypeLevel"), 1.0f);
}

TEST_F(PlayerTickTest, StandingUpNeedsRoomUnderABeam)
{
    const struct
    {
        const char* name;
        // Height of the beam's underside over the ground. The block is 0.5 thick and centred 0.25
        // higher, so 1.6 gives a beam from 1.6 to 2.1.
        float beamBottom; // 0: no beam
        bool staysCrouched;
    } cases[] = {
        {"open sky", 0.0f, false},
        {"a beam above the standing head", 2.4f, false},
        {"a beam below the standing head", 1.6f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearScene();
        TestPlayer* p = standingPlayer();
        EXPECT_FALSE(p->isCrouched());
        // 0.4 is the resting level of a standing player; crouching eases it up from there.
        EXPECT_FLOAT_EQ(p->getCrouchEffectLevel(), 0.4f);

        setVariable("IsCrouched", 1.0f);
        p->updateCrouch();
        ASSERT_TRUE(p->isCrouched());
        EXPECT_NE(std::strstr(p->getTags(), "Crouched"), nullptr);
        EXPECT_FLOAT_EQ(p->getSpeedMultiplier(), 1.0f);
        steps(p, 30);
        // The beam is added only after the player is down, so that it never overlaps the standing
        // body. That leaves the room overhead as the one thing that differs between the cases when
        // the player tries to rise.
        if (c.beamBottom > 0.0f)
            block({0, c.beamBottom + 0.25f, 0}, {4, 0.5f, 4});
        tick(1);
        // The level moves a part of the way on each update, so it takes repeated calls to come
        // near 1; one call would not pass the 0.95 check.
        for (int i = 0; i < 60; ++i)
            p->updateCrouch();
        EXPECT_GT(p->getCrouchEffectLevel(), 0.95f) << "the crouch level eases towards 1";

        setVariable("IsCrouched", 0.0f);
        // The variable is only a request. Under the low beam the player stays crouched and keeps
        // the "Crouched" tag although the variable already reads 0.
        p->updateCrouch();
        EXPECT_EQ(p->isCrouched(), c.staysCrouched);
        EXPECT_EQ(std::strstr(p->getTags(), "Crouched") != nullptr, c.staysCrouched);
    }
}

TEST_F(PlayerTickTest, ABurningPlayerStandsRunsAndLosesItsFireWhenTagsStopCounting)
{
    TestPlayer* p = standingPlayer();
    p->addTags("OnFire");
    // Adding the tag alone does not make the player burn; updateElementTags() turns the tags into
    // the state that isBurning() reports and that the crouch and sprint steps go by.
    p->updateElementTags();
    ASSERT_TRUE(p->isBurning());

    // Standing, it never crouches.
    setVariable("IsCrouched", 1.0f);
    p->updateCrouch();
    EXPECT_FALSE(p->isCrouched());

    // Crouched, it stands up.
    p->removeTags("OnFire");
    // The variable was not written again, so this crouch comes from the request made above: being
    // refused while burning did not clear it.
    p->updateElementTags();
    p->updateCrouch();
    ASSERT_TRUE(p->isCrouched());
    p->addTags("OnFire");
    p->updateElementTags();
    // The request is repeated so that the player rises because of the fire and not because the
    // crouch was withdrawn.
    setVariable("IsCrouched", 1.0f);
    p->updateCrouch();
    EXPECT_FALSE(p->isCrouched());

    // It runs without a key held.
    setVariable("IsCrouched", 0.0f);
    for (int i = 0; i < 3; ++i) {
        inputFrame();
        p->updateSprint();
    }
    EXPECT_TRUE(p->isSprinting());
    EXPECT_EQ(variable("IsSprinting"), 1.0f);
    EXPECT_NE(std::strstr(p->getTags(), "Sprinting"), nullptr);

    // While the level changes the tags stop counting: the tick has seen the fire, then it goes.
    m_inputManager->getContextQueries().isChangingLevel = [] { return true; };
    // Within this tick the state is taken from the tags before they are dropped, so isBurning() is
    // still true when "OnFire" is already gone. The burning ends one tick later, when the tags are
    // read again.
    p->updateCharacter();
    EXPECT_TRUE(p->isBurning());
    EXPECT_EQ(std::strstr(p->getTags(), "OnFire"), nullptr);
    m_inputManager->getContextQueries().isChangingLevel = nullptr;
    p->updateCharacter();
    EXPECT_FALSE(p->isBurning());
}

TEST_F(PlayerTickTest, SprintingStops)
{
    const struct
    {
        const char* name;
        // A plain function pointer, so the lambdas capture nothing and get the fixture and the
        // player as arguments.
        void (*stop)(PlayerTickTest&, TestPlayer*);
    } cases[] = {
        {"the keys let go", [](PlayerTickTest& t, TestPlayer*) { t.key(KEY_KEY_W, false); }},
        {"grappling", [](PlayerTickTest&, TestPlayer* p) { p->setGrappling(true); }},
        {"crouching", [](PlayerTickTest& t, TestPlayer*) { t.setVariable("IsCrouched", 1.0f); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearScene();
        TestPlayer* p = standingPlayer();
        key(KEY_KEY_W, true);
        key(KEY_LSHIFT, true);
        // Starting to run may take more than one frame, so up to three are allowed, and the loop
        // stops at the first that sprints.
        for (int i = 0; i < 3 && !p->isSprinting(); ++i) {
            inputFrame();
            p->updateSprint();
        }
        ASSERT_TRUE(p->isSprinting());
        ASSERT_FLOAT_EQ(p->getSpeedMultiplier(), p->getSprintMultiplier());
        // In the first case only W goes up and the shift key stays down, so shift alone must not
        // keep the sprint going. In the other two both keys are still held, and the new state has
        // to override them.
        c.stop(*this, p);
        inputFrame();
        p->updateSprint();
        EXPECT_FLOAT_EQ(p->getSpeedMultiplier(), 1.0f);
        EXPECT_EQ(variable("IsSprinting"), 0.0f);
        EXPECT_EQ(std::strstr(p->getTags(), "Sprinting"), nullptr);
        // The input manager outlives the case, so both keys are let go and a frame is run;
        // otherwise the next player would start with them held.
        key(KEY_KEY_W, false);
        key(KEY_LSHIFT, false);
        inputFrame();
    }
}

TEST_F(PlayerTickTest, TheRoofProbeReachesAThousandUnits)
{
    const struct
    {
        const char* name;
        // The block is 1 high and centred 0.5 above this distance, so its underside is exactly
        // this far from the eye: 999 puts the centre at 999.5. The values 999 and 1001 lie one
        // unit to either side of the limit.
        float roofAbove; // above the eye; 0: none
        const char* tags;
        bool sheltered;
    } cases[] = {
        {"a roof 999 up", 999.0f, "", true},
        {"no roof", 0.0f, "", false},
        {"a roof 1001 up", 1001.0f, "", false},
        {"a roof left out of shelter", 20.0f, "ExcludeShelter", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearScene();
        TestPlayer* p = standingPlayer();
        const vector3df eye = p->getEyePosition();
        if (c.roofAbove > 0.0f)
            block(eye + vector3df(0, c.roofAbove + 0.5f, 0), {10, 1, 10}, 0.0f, c.tags);
        tick(1);
        // The probe runs before the rain-screen step, and the shelter is read after both. Without
        // a hit the distance is -1, which cannot be mistaken for a roof touching the eye.
        p->probeRoof();
        p->updateRainScreen();
        EXPECT_EQ(p->isUnderShelter(), c.sheltered);
        if (c.sheltered)
            EXPECT_NEAR(p->getRoofDistance(), c.roofAbove, 0.05f);
        else
            EXPECT_EQ(p->getRoofDistance(), -1.0f);
    }
}

TEST_F(PlayerTickTest, RainFallsAfterSevenSecondsAndStopsWhereItCannotReach)
{
    // The limit is exclusive: exactly 7 seconds is not enough, and other weather does not count
    // however long it lasts.
    EXPECT_FALSE(PlayerObject::isRainingLongEnough(WEATHER_RAIN, 7.0f));
    EXPECT_TRUE(PlayerObject::isRainingLongEnough(WEATHER_RAIN, 7.01f));
    EXPECT_FALSE(PlayerObject::isRainingLongEnough(WEATHER_SNOW, 60.0f));
    EXPECT_FALSE(PlayerObject::isRainingLongEnough(WEATHER_CLEAR, 60.0f));

    // The level's weather turned to rain and its clock runs (a time manager is there).
    auto* timeManager = new ClassObject(smgr()->getRootSceneNode(), smgr(), 90);
    timeManager->drop();
    timeManager->setFileName(LevelInfo::kTimeManagerPath);
    auto* info = new LevelInfo(smgr()->getRootSceneNode(), smgr(), 91);
    info->drop();
    ASSERT_EQ(m_levels->getLevelInfo(), info);
    ASSERT_NE(info->findTimeManager(), nullptr);
    info->setWeather(WEATHER_RAIN);
    info->advanceClock(0.0f);
    info->advanceClock(6.9f);
    TestPlayer* p = standingPlayer();
    EXPECT_FALSE(p->isRainScreenWanted()) << "6.9 s of rain";
    // 6.9 + 0.2 makes 7.1 seconds, just past the limit.
    info->advanceClock(0.2f);
    EXPECT_TRUE(p->isRainScreenWanted());
    p->setJournalOpen(true);
    EXPECT_FALSE(p->isRainScreenWanted()) << "the journal is open";
    p->setJournalOpen(false);
    block(p->getEyePosition() + vector3df(0, 5.5f, 0), {10, 1, 10});
    tick(1);
    p->probeRoof();
    p->updateRainScreen();
    EXPECT_FALSE(p->isRainScreenWanted()) << "under a roof";

    // The overlay's transition: started once, ended by a second one without a fade in.
    LoadingScreen screen;
    // The result tells whether the call changed anything: true when it starts the overlay or
    // begins to end it, false when the overlay is already in the wanted state or on its way there.
    EXPECT_TRUE(PlayerObject::runRainTransition(screen, true));
    ASSERT_TRUE(screen.isOverlayTransitionActive(11));
    ASSERT_EQ(screen.getOverlays().size(), 1u);
    const LoadingTransition& rain = screen.getOverlays()[0];
    // The hold time is long enough to last until a second transition ends it, so the rain does not
    // stop by itself.
    EXPECT_EQ(rain.holdTime, 99999.0f);
    EXPECT_STREQ(rain.textureNames[0].c_str(), "Content/Screens/Backgrounds/Rain.dds");
    EXPECT_STREQ(rain.textureNames[3].c_str(), "Screen");
    EXPECT_FALSE(PlayerObject::runRainTransition(screen, true)) << "already running";
    EXPECT_TRUE(PlayerObject::runRainTransition(screen, false));
    test::FrameClock clock;
    clock.setFrameDelta(0.1f);
    screen.update();
    // While the drops fade out, the ticks that still want none ask for nothing more, and
    // allocate nothing.
    ASSERT_TRUE(screen.isOverlayTransitionActive(11));
    const std::size_t before = countedAllocations();
    EXPECT_FALSE(PlayerObject::runRainTransition(screen, false));
    EXPECT_EQ(countedAllocations() - before, 0u);
    // 30 updates of 0.1 s give the fade 3 seconds to finish. Only then does the overlay stop
    // counting as active, and asking again to end it is still a no-op.
    for (int i = 0; i < 30; ++i)
        screen.update();
    EXPECT_FALSE(screen.isOverlayTransitionActive(11));
    EXPECT_FALSE(PlayerObject::runRainTransition(screen, false));
}

// The screen manager's overlay of kind 1 is asked through its interface for the screen it keeps;
// any overlay of that kind will do, and one that keeps none gets no rain.
struct ScreenKeepingOverlay : irr::gui::IGUIElement, LoadingOverlayInterface
{
    ScreenKeepingOverlay(int kind, irr::gui::IGUIEnvironment* env, irr::gui::IGUIElement* parent, int id)
        : irr::gui::IGUIElement(irr::gui::EGUIET_ELEMENT, env, parent, id, irr::core::recti(0, 0, 0, 0)), kind(kind)
    {}
    int getOverlayKind() const override { return kind; }
    irr::gui::IGUIElement* getOverlayElement() override { return this; }
    LoadingScreen* getOwnScreen() const override { return screen; }
    int kind;
    // Not owned. It starts as null, which is the overlay that keeps no screen, until the test
    // points it at its own.
    LoadingScreen* screen = nullptr;
};

TEST_F(PlayerTickTest, TheRainFallsOnTheScreenTheOverlayKeeps)
{
    auto* timeManager = new ClassObject(smgr()->getRootSceneNode(), smgr(), 90);
    timeManager->drop();
    timeManager->setFileName(LevelInfo::kTimeManagerPath);
    auto* info = new LevelInfo(smgr()->getRootSceneNode(), smgr(), 91);
    info->drop();
    ASSERT_NE(info->findTimeManager(), nullptr);
    info->setWeather(WEATHER_RAIN);
    info->advanceClock(0.0f);
    info->advanceClock(6.9f);
    info->advanceClock(0.2f);
    TestPlayer* p = standingPlayer();
    ASSERT_TRUE(p->isRainScreenWanted());

    ScreenManager screens(device()->getGUIEnvironment());
    // Must be set before init(), which makes the overlays through this function.
    screens.getServices().createLoadingOverlay = [](int kind, irr::gui::IGUIEnvironment* e,
                                                    irr::gui::IGUIElement* parent, int id) -> LoadingOverlayInterface* {
        auto* overlay = new ScreenKeepingOverlay(kind, e, parent, id);
        // The parent took its own reference when the element was constructed, so the returned
        // pointer stays valid for as long as the parent keeps the overlay.
        overlay->drop();
        return overlay;
    };
    screens.init();
    // updateRainScreen() is given no manager, so the one made here has to be the current instance
    // for the player to reach this overlay.
    ASSERT_EQ(ScreenManager::getInstance(), &screens);
    auto* overlay = dynamic_cast<ScreenKeepingOverlay*>(screens.getLoadingOverlay(1));
    ASSERT_NE(overlay, nullptr);
    p->updateRainScreen(); // keeps no screen: nothing to rain on

    LoadingScreen screen;
    overlay->screen = &screen;
    p->updateRainScreen();
    EXPECT_TRUE(screen.isOverlayTransitionActive(11));
}

TEST_F(PlayerTickTest, TheOceanIsProbedFiftyUnitsUpARiverTen)
{
    // A flat water sheet 100 x 100 at the height, facing both ways.
    auto* mesh = new scene::SMesh();
    auto* buffer = new scene::SMeshBuffer();
    for (auto [x, z] : {std::pair{-50.f, -50.f}, {50.f, -50.f}, {50.f, 50.f}, {-50.f, 50.f}})
        buffer->Vertices.push_back(video::S3DVertex(x, 0, z, 0, 1, 0, 0xFFFFFFFF, 0, 0));
    for (u16 i : {0, 1, 2, 0, 2, 3, 2, 1, 0, 3, 2, 0})
        buffer->Indices.push_back(i);
    // The boxes are computed from the inside out, since the mesh merges its own from those of its
    // buffers. Each drop() follows the hand-over to the next holder, so in the end the mesh cache
    // alone keeps the sheet alive.
    buffer->recalculateBoundingBox();
    mesh->addMeshBuffer(buffer);
    buffer->drop();
    mesh->recalculateBoundingBox();
    auto* animated = new scene::SAnimatedMesh(mesh);
    mesh->drop();
    smgr()->getMeshCache()->addMesh("Content/Test/Water.obj", animated);
    animated->drop();

    const struct
    {
        MaterialOverride material;
        // Height of the sheet over the eye. Each material is tried one unit inside its reach and
        // one outside: 49 and 51 for the ocean's 50, 9 and 11 for the river's 10.
        float above;
        bool underwater;
    } cases[] = {
        {MO_OCEAN, 49.0f, true},
        {MO_OCEAN, 51.0f, false},
        {MO_RIVER, 9.0f, true},
        {MO_RIVER, 11.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.material == MO_OCEAN ? "ocean " : "river ") << c.above);
        clearScene();
        TestPlayer* p = standingPlayer();
        const vector3df eye = m_camera->getMainCameraNode()->getAbsolutePosition();
        auto* water = new PhysicsObject(smgr()->getRootSceneNode(), smgr(), -1);
        water->drop();
        water->setMeshFileName("Content/Test/Water.obj");
        water->setMaterialOverride(c.material);
        water->setPosition(eye + vector3df(0, c.above, 0));
        // setPosition() changes only the relative transform and no scene pass runs here, so the
        // absolute one is updated by hand, the parent before the children that build on it.
        water->updateAbsolutePosition();
        for (scene::ISceneNode* child : water->getChildren())
            child->updateAbsolutePosition();
        p->collectWaterSurfaces();
        ASSERT_EQ(p->getWaterSurfaces().size(), 1u);

        // The sheet is in place and already collected, yet without the "InWater" tag it is not
        // enough.
        p->updateWater();
        EXPECT_FALSE(p->isUnderwater()) << "only in water";
        p->addTags("InWater");
        p->updateWater();
        EXPECT_EQ(p->isUnderwater(), c.underwater);
        p->updateWater();
        EXPECT_EQ(p->isUnderwater(), c.underwater) << "the kept selector answers the same";

        // The eye is the camera looked through: the free camera, flown up out of the water
        // (or down into it), decides while it is on.
        m_camera->toggleFreeCamera();
        scene::ICameraSceneNode* free = m_camera->getActiveCameraNode();
        ASSERT_NE(free, m_camera->getMainCameraNode());
        // For a sheet 49 up, the free camera goes to 50, one unit above it. For one 51 up it stays
        // at the eye's height, where the surface is out of reach. Both must read as not
        // underwater.
        free->setPosition(eye + vector3df(0, c.underwater ? c.above + 1.0f : 0.0f, 0));
        free->updateAbsolutePosition();
        p->updateWater();
        EXPECT_FALSE(p->isUnderwater()) << "the free camera above the surface, the player's eye below";
        // Five units below the sheet is within reach for both materials, so each case must now
        // read as underwater, including those where the player's own eye does not.
        free->setPosition(eye + vector3df(0, c.above - 5.0f, 0));
        free->updateAbsolutePosition();
        p->updateWater();
        EXPECT_TRUE(p->isUnderwater()) << "the free camera under the surface";
        // One toggle led to the free camera, but it takes two more to return to the main one.
        m_camera->toggleFreeCamera();
        m_camera->toggleFreeCamera();
        ASSERT_EQ(m_camera->getActiveCameraNode(), m_camera->getMainCameraNode());

        // A surface removed later reads as gone.
        water->remove();
        // The surfaces are not collected again, so the player has to notice by itself that the one
        // it kept has left the scene.
        p->updateWater();
        EXPECT_FALSE(p->isUnderwater());
    }
}

TEST_F(PlayerTickTest, ShadowLegsCopyOnlyTheJointsBothMeshesHave)
{
    const struct
    {
        const char* name;
        std::initializer_list<u32> bodyJoints, legsJoints;
    } cases[] = {
        {"legs with fewer joints", {0, 1, 2, 3, 4}, {0, 1, 2}},
        {"legs with more joints", {0, 1, 2}, {0, 1, 2, 3, 4}},
    };
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearScene();
        TestPlayer* p = player({0, 1.1f, 0});
        // The counter gives each case its own mesh names, so the second does not get the first
        // one's meshes back from the cache.
        const std::string bodyName = "Body" + std::to_string(made), legsName = "Legs" + std::to_string(made++);
        scene::ISkinnedMesh* bodyMesh = chartest::cacheFigureMesh(smgr(), bodyName.c_str(), 0.0f, c.bodyJoints);
        scene::ISkinnedMesh* legsMesh = chartest::cacheFigureMesh(smgr(), legsName.c_str(), 5.0f, c.legsJoints);
        auto* body = new AnimatedMeshSceneNode(bodyMesh, p, smgr());
        body->setName("MeshNode");
        body->drop();
        auto* shadowLegs = static_cast<PhysicsObject*>(p->getShadowLegs());
        ASSERT_NE(shadowLegs, nullptr);
        // The legs' own mesh gives way to the test's.
        auto* legs = dynamic_cast<scene::IAnimatedMeshSceneNode*>(shadowLegs->getMeshNode());
        // Whether or not the legs came with a mesh node, `legs` ends up as a node that shows the
        // test's mesh.
        if (legs) {
            legs->setMesh(legsMesh);
        } else {
            legs = new AnimatedMeshSceneNode(legsMesh, shadowLegs, smgr());
            legs->setName("MeshNode");
            legs->drop();
        }
        // The body is posed at frame 40 and its joint nodes are filled from that pose before the
        // sync, so there is something definite to copy. Only relative positions are compared
        // below.
        body->setCurrentFrame(40.0f);
        body->setJointMode(scene::EJUOR_READ);
        body->animateJoints(false);

        p->syncArmsMeshes();
        EXPECT_FLOAT_EQ(legs->getFrameNr(), 40.0f);
        // Speed 0 keeps the legs from animating on their own; their frame comes from the body.
        EXPECT_EQ(legs->getAnimationSpeed(), 0.0f);
        // Five joints against three gives 3 in both cases, so joints 0 to 2 must match. The second
        // loop runs only when the legs have more, for joints 3 and 4, which must not pick up a
        // body joint's position.
        const u32 shared = std::min(body->getJointCount(), legs->getJointCount());
        for (u32 i = 0; i < shared; ++i)
            EXPECT_EQ(legs->getJointNode(i)->getPosition(), body->getJointNode(i)->getPosition()) << i;
        for (u32 i = shared; i < legs->getJointCount(); ++i)
            EXPECT_NE(legs->getJointNode(i)->getPosition(), body->getJointNode(0u)->getPosition()) << i;
    }
}

TEST_F(PlayerTickTest, ASavedSceneLeavesThePlayStateOutAndASaveKeepsIt)
{
    TestPlayer* p = player({0, 1.1f, 0});
    p->setJournalOpen(true);
    p->setSprintMultiplier(3.0f);
    for (bool save : {false, true}) {
        SCOPED_TRACE(save ? "a save of the running game" : "a saved scene");
        io::IAttributes* out = createAttributeSet(driver());
        io::SAttributeReadWriteOptions options{};
        // This flag is the only difference between the two passes. The names listed below are
        // written only with it, while "SprintMultiplier" is written either way.
        options.Flags = save ? EARWF_FULL_STATE : 0;
        p->serializeAttributes(out, &options);
        for (const char* name : {"IsJournalOpen", "IsUnderwater", "IsUnderShelter", "ToolSystemEnabled",
                                 "CameraShakeTimer", "StartedFromCamera", "TempObjectHeld", "MuteFoley"})
            EXPECT_EQ(out->existsAttribute(name), save) << name;
        EXPECT_TRUE(out->existsAttribute("SprintMultiplier"));
        out->drop();
    }
}

// A steady tick of a burning, running player in rain under a roof, over water.
TEST_F(PlayerTickTest, ASteadyTickAllocatesNothing)
{
    TestPlayer* p = standingPlayer();
    // Centred 30.5 up and 1 high, the roof has its underside 30 above the eye, well within the
    // probe's reach.
    block(p->getEyePosition() + vector3df(0, 30.5f, 0), {10, 1, 10});
    auto* water = new PhysicsObject(smgr()->getRootSceneNode(), smgr(), -1);
    water->drop();
    water->setMaterialOverride(MO_OCEAN);
    p->addTags("OnFire, InWater");
    key(KEY_KEY_W, true);
    auto frame = [&] {
        inputFrame();
        p->OnAnimate(0);
        tick(1);
    };
    // The warm-up lets one-time work such as linking and the growth of buffers happen before the
    // counting, and brings the player to the sprinting, sheltered state checked next.
    for (int i = 0; i < 30; ++i)
        frame();
    ASSERT_TRUE(p->isSprinting());
    ASSERT_TRUE(p->isUnderShelter());
    std::size_t allocations = 0;
    // Placed after the state checks, so those still run in a build that cannot count allocations.
    SKIP_WITHOUT_ALLOCATION_COUNTING();
    for (int i = 0; i < 60; ++i) {
        inputFrame();
        // Only OnAnimate() is measured; what the input update and the physics tick allocate stays
        // out of the sum.
        const std::size_t before = countedAllocations();
        p->OnAnimate(0);
        allocations += countedAllocations() - before;
        tick(1);
    }
    EXPECT_EQ(allocations, 0u);
}

} // namespace
