// The scope's targeting on real bodies: which candidate the centre box and the distance pick,
// the line of sight past walls and hidden classes, the focus and its point, and the lock-on
// with its look offset, pull-away and hold.
#include "BlorvinTestSupport.h"
#include "MenuTestRig.h"
#include "PhysicsBodyFixture.h"

#include "camera/CameraObject.h"
#include "common/FrameClock.h"
#include "common/SoundEventCount.h"
#include "core/SettingsFolder.h"
#include "gui/GUIElementFactory.h"
#include "gui/GUIFreeTypeText.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "input/devices/MouseDevice.h"
#include "levels/LevelManager.h"
#include "levels/SaveManager.h"
#include "menus/MenuScreens.h"
#include "menus/ScopeQueries.h"
#include "menus/ScopeScreen.h"
#include "platform/input/RawMice.h"
#include "platform/input/ScriptedControllers.h"
#include "render/RenderEnvironment.h"
#include "scene/ClassObject.h"
#include "scene/SceneServices.h"
#include "scene/VariableObject.h"

#include <ICameraSceneNode.h>
#include <ICursorControl.h>
#include <IGUIEnvironment.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

using namespace irr;

namespace {

constexpr const hid::RawMouseDriver* kNoRawMice[1] = {nullptr};
constexpr const char* kCreaturePath = "Content/Definitions/Munchkits/ScopeBlip.xml";

// The screen with the fields its other parts fill (camera, lock variable, card) set by hand.
class TargetingScope : public ScopeScreen
{
public:
    using ScopeScreen::ScopeScreen;
    void useCamera(SceneObject* camera) { m_camera.set(camera); }
    void useLockVariable(SceneObject* variable) { m_lockVariable.set(variable); }
    void useScopeClass(SceneObject* scope) { m_scopeClass.set(scope); }
    void showCardOf(SceneObject* target) { m_cardTarget.set(target); }
    void setHoldTimer(float seconds) { m_holdTimer = seconds; }
    void setLastAimed(SceneObject* object) { m_lastAimed.set(object); }
    const auto& scored() const { return m_scored; }
    // The focus name label, made here when the HUD has not made one.
    GUIFreeTypeText* nameLabel()
    {
        if (!m_focusNameLabel.get()) {
            auto* label = new GUIFreeTypeText(L"", false, Environment, this, -1, irr::core::recti(0, 0, 500, 100));
            label->drop();
            m_focusNameLabel.reset(label);
        }
        return m_focusNameLabel.get();
    }
};

class ScopeTargetingTest : public phystest::PhysicsBodyFixture
{
protected:
    void SetUp() override
    {
        PhysicsBodyFixture::SetUp();
        setSettingsFolderOverride(tmp().file("Settings"));
        hid::setRawMouseDrivers(kNoRawMice, 0);
        m_controllers = new hid::ScriptedControllers();
        m_input = std::make_unique<InputManager>();
        m_input->getContextQueries().isWindowFocused = [] { return true; };
        m_input->init(device(), std::unique_ptr<hid::ScriptedControllers>(m_controllers));
        m_input->reset();
        // The scope, once on, holds the pointer for looking through it.
        m_input->getMouse()->requestCursor(true);
        InputManager::setInstance(m_input.get());

        m_definition = fileSystem()->createEmptyAttributes(driver());
        m_definition->addString("Path", kCreaturePath);
        m_definition->addString("FirstName", "Blip");
        m_definition->addString("CharacterHeadBone", "HeadJnt");
        sceneServices().getDefinitionAttributes = [this](const c8*) { return m_definition; };

        m_cameraObject = new CameraObject(smgr()->getRootSceneNode(), smgr());
        m_cameraObject->drop();
        m_view = smgr()->addCameraSceneNode(nullptr, core::vector3df(0, 0, 0), core::vector3df(0, 0, 100));
        smgr()->setActiveCamera(m_view);
        m_view->updateAbsolutePosition();
        m_view->render();
        m_screenSize = driver()->getScreenSize();

        (new GUIElementFactory(gui(), true))->drop();
        m_scope = new TargetingScope(gui(), gui()->getRootGUIElement());
        m_scope->drop();
        m_scope->IGUIElement::setVisible(true);
        m_scope->useCamera(m_cameraObject);
    }
    void TearDown() override
    {
        removeScope();
        renderEnvironment() = RenderEnvironment();
        smgr()->getRootSceneNode()->removeAll();
        sceneServices().getDefinitionAttributes = nullptr;
        m_definition->drop();
        InputManager::setInstance(nullptr);
        m_input.reset();
        hid::setRawMouseDrivers(nullptr, 0);
        setSettingsFolderOverride("");
        PhysicsBodyFixture::TearDown();
    }

    void removeScope()
    {
        if (m_scope)
            m_scope->remove();
        m_scope = nullptr;
    }
    gui::IGUIEnvironment* gui() const { return device()->getGUIEnvironment(); }

    // A scannable body (a creature's definition) or, without one, a plain pickable one.
    PhysicsObject* creature(const core::vector3df& at, bool scannable = true, scene::ISceneNode* parent = nullptr)
    {
        return load(
            [&](io::IAttributes* a) {
                a->addEnum("PhysicsState", "Dynamic", physicsStateLiterals);
                a->addVector3d("BoxExtents", core::vector3df(0.5f));
                a->addVector3d("Position", at);
                a->addBool("IsPickable", true);
                if (scannable)
                    a->addString("DefinitionPath", kCreaturePath);
            },
            {}, parent);
    }
    PhysicsObject* wall(const core::vector3df& at, const core::vector3df& halfExtents)
    {
        return load([&](io::IAttributes* a) {
            a->addEnum("PhysicsState", "Static", physicsStateLiterals);
            a->addVector3d("BoxExtents", halfExtents);
            a->addVector3d("Position", at);
        });
    }

    // One target choice with the candidates made so far.
    void choose()
    {
        m_clock.setFrameDelta(1.0f / 30.0f);
        m_scope->refreshCandidates();
        m_scope->updateTargeting();
    }
    // Whether the line-of-sight query answers at all (it sees a body straight ahead).
    bool lineOfSightWorks()
    {
        PhysicsObject* probe = creature(core::vector3df(0, 40, 60));
        ScopeHit hit;
        const bool works =
            castScopeRay(ScopeDynamic, core::vector3df(0, 40, 0), core::vector3df(0, 40, 100), hit, false) == probe;
        probe->remove();
        return works;
    }
    void keyRight(bool down)
    {
        test::sendKey(*m_input, KEY_RIGHT, down);
        m_input->update(1.0f / 30.0f);
    }
    // The mouse moved a few pixels in the last tick: a look well below the strong threshold.
    void lightLook(bool on)
    {
        const core::position2di middle(static_cast<s32>(m_screenSize.Width) / 2,
                                       static_cast<s32>(m_screenSize.Height) / 2);
        device()->getCursorControl()->setPosition(middle);
        m_input->update(1.0f / 30.0f);
        m_input->endFrame();
        device()->getCursorControl()->setPosition(middle + core::position2di(on ? 3 : 0, 0));
        m_input->update(1.0f / 30.0f);
    }
    core::vector2df look(bool ignoreBlocking)
    {
        core::vector2df out;
        m_input->getActionMap(0, 0)->getLookInput(out, ignoreBlocking);
        return out;
    }
    VariableObject* lockVariable()
    {
        auto* variable = new VariableObject(smgr()->getRootSceneNode(), smgr());
        variable->drop();
        m_scope->useLockVariable(variable);
        return variable;
    }

    test::FrameClock m_clock;
    hid::ScriptedControllers* m_controllers = nullptr; // the input manager owns it
    std::unique_ptr<InputManager> m_input;
    io::IAttributes* m_definition = nullptr;
    CameraObject* m_cameraObject = nullptr;
    scene::ICameraSceneNode* m_view = nullptr;
    core::dimension2du m_screenSize;
    TargetingScope* m_scope = nullptr;
};

TEST_F(ScopeTargetingTest, CandidatesAreThePickableObjectsWithADefinitionAndGoWhenDestroyed)
{
    PhysicsObject* scannable = creature(core::vector3df(0, 0, 30));
    creature(core::vector3df(2, 0, 30), false);
    wall(core::vector3df(0, -5, 30), core::vector3df(10, 1, 10));
    m_scope->refreshCandidates();
    EXPECT_EQ(m_scope->getCandidateCount(), 1u);

    // Destroyed between frames: the next choice passes over it without a crash.
    choose();
    EXPECT_TRUE(m_scope->isInView(scannable));
    scannable->remove();
    m_scope->updateTargeting();
    EXPECT_EQ(m_scope->getInViewCount(), 0u);
    EXPECT_EQ(m_scope->getScanFocus(), nullptr);
}

TEST_F(ScopeTargetingTest, OnlyPointsInsideTheCentreBoxScoreAndTheNearerWins)
{
    // Seen from the origin along +Z at distance 30: the box is 0.3 of the screen height each
    // way up and down, 16/9 of that sideways, in screen pixels.
    const float h = static_cast<float>(m_screenSize.Height);
    const float tanHalf = std::tan(m_view->getFOV() / 2.0f);
    const float pixelsPerUnit = (h / 2.0f) / (30.0f * tanHalf);
    const float box = 0.3f * h / pixelsPerUnit; // world units at distance 30
    const struct
    {
        core::vector3df at;
        bool scores;
    } cases[] = {
        {{0, 0, 30}, true},
        {{0, box * 0.9f, 30}, true},
        {{0, box * 1.1f, 30}, false},
        {{box * 16.0f / 9.0f * 0.9f, 0, 30}, true},
        {{box * 16.0f / 9.0f * 1.1f, 0, 30}, false},
    };
    for (const auto& c : cases) {
        PhysicsObject* candidate = creature(c.at);
        choose();
        EXPECT_TRUE(m_scope->isInView(candidate)) << c.at.X << "," << c.at.Y;
        EXPECT_EQ(m_scope->scored().size(), c.scores ? 1u : 0u) << c.at.X << "," << c.at.Y;
        if (!c.scores)
            EXPECT_EQ(m_scope->getScanFocus(), nullptr);
        candidate->remove();
    }
    // However close, a candidate off the box is never focused.
    PhysicsObject* close = creature(core::vector3df(0, -1.0f, 1.5f));
    choose();
    EXPECT_TRUE(m_scope->scored().empty());
    EXPECT_EQ(m_scope->getScanFocus(), nullptr);
    close->remove();

    // Two on the same screen spot: the nearer one scores lower.
    PhysicsObject* far = creature(core::vector3df(0, 0, 60));
    PhysicsObject* nearer = creature(core::vector3df(0, 0, 20));
    choose();
    ASSERT_EQ(m_scope->scored().size(), 2u);
    EXPECT_EQ(m_scope->scored()[0].first, nearer);
    EXPECT_EQ(m_scope->scored()[1].first, far);
    EXPECT_NEAR(m_scope->scored()[0].second, 20.0f, 0.5f);
}

TEST_F(ScopeTargetingTest, TheFocusIsTheBestCandidateInSightAndTheOthersAreHighlighted)
{
    if (!lineOfSightWorks())
        GTEST_SKIP() << "the line-of-sight query answers nothing here";
    // The best-placed candidate stands behind a wall; the next one is seen.
    PhysicsObject* hidden = creature(core::vector3df(0, 0, 40));
    wall(core::vector3df(0, 0, 30), core::vector3df(3, 3, 0.5f));
    PhysicsObject* seen = creature(core::vector3df(6, 0, 40));
    choose();
    ASSERT_EQ(m_scope->scored().size(), 2u);
    EXPECT_EQ(m_scope->scored()[0].first, hidden);
    EXPECT_EQ(m_scope->getScanFocus(), seen);
    EXPECT_EQ(m_scope->getFocusPoint(), seen);
    EXPECT_EQ(seen->getOutlineColor().color, ScopeScreen::kFocusOutlineOn);
    EXPECT_FALSE(seen->getIsHighlighted());
    EXPECT_TRUE(hidden->getIsHighlighted());
    EXPECT_EQ(hidden->getHighlightColorSetting().color, 0x10101010u);
    EXPECT_EQ(hidden->getOutlineColor().getAlpha(), 0u);
    // The range finder measures to the focus point; the shown distance eases towards it.
    const float range = seen->getAbsolutePosition().getLength();
    EXPECT_NEAR(renderEnvironment().dofFocalSize, range * 0.5f, 1e-3f);
    EXPECT_NEAR(m_scope->getRangeCurrent(), 1.0f / 30.0f, 1e-5f);
    EXPECT_EQ(renderEnvironment().dofStrength, 0.0f);

    // A nearer candidate on the same spot takes over; the old focus loses its outline.
    PhysicsObject* nearer = creature(core::vector3df(3, 0, 20));
    choose();
    EXPECT_EQ(m_scope->getScanFocus(), nearer);
    EXPECT_EQ(seen->getOutlineColor().color, ScopeScreen::kFocusOutlineOff);
    EXPECT_TRUE(seen->getIsHighlighted());

    // Nothing in sight: the focus goes; clearing the highlights takes the tint off all.
    nearer->remove();
    seen->setVisible(false);
    choose();
    EXPECT_EQ(m_scope->getScanFocus(), nullptr);
    m_scope->clearHighlights();
    EXPECT_FALSE(hidden->getIsHighlighted());
    EXPECT_EQ(hidden->getHighlightColorSetting().color, 0u);
}

TEST_F(ScopeTargetingTest, ACandidateOfAHiddenClassIsNeverFocused)
{
    if (!lineOfSightWorks())
        GTEST_SKIP() << "the line-of-sight query answers nothing here";
    auto* group = new ClassObject(smgr()->getRootSceneNode(), smgr());
    group->drop();
    PhysicsObject* inClass = creature(core::vector3df(0, 0, 30), true, group);
    PhysicsObject* other = creature(core::vector3df(5, 0, 30));
    group->setVisible(false);
    choose();
    EXPECT_NE(m_scope->getScanFocus(), inClass);
    EXPECT_EQ(m_scope->getScanFocus(), other);
}

TEST_F(ScopeTargetingTest, FocusNeedsADefinitionAndLocksOntoAScopeFocusNode)
{
    PhysicsObject* target = creature(core::vector3df(0, 0, 30));
    scene::ISceneNode* marker = smgr()->addEmptySceneNode(target);
    marker->setName("ScopeFocus");
    m_scope->setScanFocus(target);
    EXPECT_EQ(m_scope->getScanFocus(), target);
    EXPECT_EQ(m_scope->getFocusPoint(), marker);
    EXPECT_EQ(target->getOutlineColor().color, ScopeScreen::kFocusOutlineOn);

    // An object without a definition clears the focus instead of taking it.
    m_scope->setScanFocus(creature(core::vector3df(0, 0, 20), false));
    EXPECT_EQ(m_scope->getScanFocus(), nullptr);
    EXPECT_EQ(m_scope->getFocusPoint(), nullptr);
    EXPECT_EQ(target->getOutlineColor().getAlpha(), 0u);

    // The focus point goes with its owner.
    m_scope->setScanFocus(target);
    target->remove();
    EXPECT_EQ(m_scope->getScanFocus(), nullptr);
    EXPECT_EQ(m_scope->getFocusPoint(), nullptr);
}

TEST_F(ScopeTargetingTest, TheNameLabelHidesUnscannedNamesAndLookingAwayFromACardDropsTheFocus)
{
    GUIFreeTypeText* label = m_scope->nameLabel();
    PhysicsObject* target = creature(core::vector3df(0, 0, 30));
    m_scope->setScanFocus(target);
    EXPECT_STREQ(label->getText(), L"???");

    // With a card shown and nothing under the crosshair, a look leaves the focus behind.
    m_scope->showCardOf(target);
    lightLook(true);
    m_clock.setFrameDelta(0.1f);
    m_scope->updateAim();
    EXPECT_EQ(m_scope->getScanFocus(), nullptr);
    EXPECT_STREQ(label->getText(), L"");

    // While the camera is pulled towards the focus, the aim does not move it.
    m_scope->setScanFocus(target);
    m_scope->showCardOf(target);
    m_scope->setLookOffset(core::vector2df(5, 0));
    m_scope->updateAim();
    EXPECT_EQ(m_scope->getScanFocus(), target);
}

TEST_F(ScopeTargetingTest, ALightLookHoldsTheLockAndPullsUntilTheFocusLeavesTheCentre)
{
    VariableObject* lock = lockVariable();
    const float w = static_cast<float>(m_screenSize.Width);
    const float tanHalf = std::tan(m_view->getFOV() / 2.0f);
    const float unitsPerPixel = 30.0f * tanHalf / (static_cast<float>(m_screenSize.Height) / 2.0f);
    PhysicsObject* target = creature(core::vector3df(0.05f * w * unitsPerPixel, 0, 30));
    m_scope->setScanFocus(target);
    m_scope->showCardOf(target);
    m_scope->setLastAimed(target);

    lightLook(true);
    ASSERT_NE(look(true), core::vector2df());
    ASSERT_LT(look(true).getLengthSQ(), 1.5f);
    m_scope->updateLock();
    EXPECT_EQ(m_cameraObject->getOverrideTargetNode(), target);
    EXPECT_EQ(lock->getValue(), 1.0f);
    // Within 0.1 of the width off centre the camera is pulled towards the focus.
    EXPECT_NEAR(m_scope->getLookOffset().X, 0.05f * w, 2.0f);
    EXPECT_EQ(m_cameraObject->getLookPull(), m_scope->getLookOffset());

    // Beyond it the pull lets go (the pop-out), the lock holds.
    target->setPosition(core::vector3df(0.15f * w * unitsPerPixel, 0, 30));
    target->updateAbsolutePosition();
    m_scope->updateLock();
    EXPECT_EQ(m_scope->getLookOffset(), core::vector2df());
    EXPECT_EQ(m_cameraObject->getLookPull(), core::vector2df());
    EXPECT_EQ(m_cameraObject->getOverrideTargetNode(), target);

    // Without a card the override goes.
    m_scope->showCardOf(nullptr);
    lightLook(false);
    m_scope->updateLock();
    EXPECT_EQ(m_cameraObject->getOverrideTargetNode(), nullptr);
    EXPECT_EQ(lock->getValue(), 0.0f);
}

TEST_F(ScopeTargetingTest, AStrongLookKeepsTheOverrideOnlyWhileTheCardHolds)
{
    VariableObject* lock = lockVariable();
    PhysicsObject* target = creature(core::vector3df(0, 0, 30));
    m_scope->setScanFocus(target);
    m_scope->showCardOf(target);
    m_scope->setLastAimed(target);
    m_scope->updateLock();
    ASSERT_EQ(m_cameraObject->getOverrideTargetNode(), target);

    keyRight(true);
    ASSERT_GE(look(true).getLengthSQ(), 1.5f);
    m_scope->setHoldTimer(0.5f);
    m_clock.setFrameDelta(0.2f);
    m_scope->updateLock();
    EXPECT_EQ(m_cameraObject->getOverrideTargetNode(), target); // just opened: held
    EXPECT_EQ(lock->getValue(), 0.0f);
    EXPECT_EQ(m_scope->getLastAimed(), nullptr);
    m_scope->updateLock();
    m_scope->updateLock();
    EXPECT_EQ(m_cameraObject->getOverrideTargetNode(), nullptr);
    keyRight(false);
}

// The mixer without a device, on a bank holding the two lock sounds.
class ScopeLockSoundTest : public ScopeTargetingTest
{
protected:
    void SetUp() override
    {
        ScopeTargetingTest::SetUp();
        std::ifstream in("Content/Sound/Demo.bank", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const std::string demo = text.str();
        const std::size_t from = demo.find("<Sample id=\"click\"");
        const std::size_t to = demo.find("</Sample>", from);
        ASSERT_NE(to, std::string::npos);
        tmp().write("Banks/Demo.bank", "<SoundBank version=\"1\" name=\"Scope\">\n" + demo.substr(from, to + 9 - from)
                                           + "\n<Event path=\"" + event(ScopeScreen::kPullAwaySound)
                                           + "\"><Sound sample=\"click\" loop=\"1\"/></Event>\n<Event path=\""
                                           + event(ScopeScreen::kPopOutSound)
                                           + "\"><Sound sample=\"click\"/></Event>\n</SoundBank>\n");
        m_sound = test::makeSilentMixer(tmp().file("Banks/"));
        ASSERT_TRUE(m_sound->areBanksLoaded());
    }
    void TearDown() override
    {
        removeScope();
        m_sound.reset();
        ScopeTargetingTest::TearDown();
    }
    static std::string event(const char* name) { return std::string("event:/") + name; }
    int live(const char* name) { return test::liveInstancesOf(*m_sound, event(name).c_str()); }

    std::unique_ptr<SoundManager> m_sound;
};

TEST_F(ScopeLockSoundTest, PullingAwayRunsItsSoundAndLettingGoPopsOut)
{
    m_scope->setLookOffset(core::vector2df(12, 0));
    EXPECT_EQ(live(ScopeScreen::kPullAwaySound), 1);
    m_scope->setLookOffset(core::vector2df(20, 4)); // still pulling: the one sound goes on
    EXPECT_EQ(live(ScopeScreen::kPullAwaySound), 1);
    EXPECT_EQ(live(ScopeScreen::kPopOutSound), 0);
    m_scope->setLookOffset(core::vector2df());
    EXPECT_EQ(live(ScopeScreen::kPullAwaySound), 0);
    EXPECT_EQ(live(ScopeScreen::kPopOutSound), 1);

    // A hidden screen lets go silently.
    m_scope->setLookOffset(core::vector2df(12, 0));
    m_scope->IGUIElement::setVisible(false);
    m_scope->setLookOffset(core::vector2df());
    EXPECT_EQ(live(ScopeScreen::kPullAwaySound), 0);
    EXPECT_EQ(live(ScopeScreen::kPopOutSound), 1);

    // With the camera gone (a level going) the pull still stops.
    m_scope->IGUIElement::setVisible(true);
    m_scope->setLookOffset(core::vector2df(12, 0));
    m_scope->useCamera(nullptr);
    m_scope->setLookOffset(core::vector2df());
    EXPECT_EQ(live(ScopeScreen::kPullAwaySound), 0);
    EXPECT_EQ(live(ScopeScreen::kPopOutSound), 1);
}

// A resident counts first at its upper focus: seen with its head at the centre, its score is
// the distance to the head alone, although its feet lie inside the box too.
class ScopeResidentTest : public test::ResidentLevelTest
{};

TEST_F(ScopeResidentTest, AResidentIsScoredAtItsUpperFocusFirst)
{
    test::ResidentClassSpec spec;
    spec.definitionKeys = stringKey("FirstName", "Tavro");
    spec.residentAttributes = "<bool name=\"IsPickable\" value=\"true\" />";
    BlorvinObject* resident = loadResidentLevel(writeResidentClass("ScopeResident", spec));
    ASSERT_NE(resident, nullptr);
    ASSERT_NE(resident->getDefinitionAttributes(), nullptr);
    tick();
    const core::vector3df head = resident->getUpperFocusPosition();
    const core::vector3df feet = resident->getControllerPosition();
    ASSERT_GT(head.Y - feet.Y, 0.5f);

    test::FrameClock clock;
    clock.setFrameDelta(1.0f / 30.0f);
    auto* cameraObject = new CameraObject(smgr()->getRootSceneNode(), smgr());
    cameraObject->drop();
    // Far enough that the feet lie well inside the box below the head.
    const float distance = 40.0f;
    scene::ICameraSceneNode* view =
        smgr()->addCameraSceneNode(nullptr, head - core::vector3df(0, 0, distance), head + core::vector3df(0, 0, 1));
    smgr()->setActiveCamera(view);
    view->updateAbsolutePosition();
    view->render();

    (new GUIElementFactory(device()->getGUIEnvironment(), true))->drop();
    auto* scope = new TargetingScope(device()->getGUIEnvironment(), device()->getGUIEnvironment()->getRootGUIElement());
    scope->drop();
    scope->IGUIElement::setVisible(true);
    scope->useCamera(cameraObject);
    scope->refreshCandidates();
    scope->updateTargeting();
    ASSERT_EQ(scope->scored().size(), 1u);
    EXPECT_EQ(scope->scored()[0].first, resident);
    EXPECT_NEAR(scope->scored()[0].second, distance, 0.5f);

    // Its name shows once its definition is scanned in the save.
    menuServices().levels = m_levels.get();
    GUIFreeTypeText* label = scope->nameLabel();
    scope->setScanFocus(resident);
    EXPECT_STREQ(label->getText(), L"???");
    scope->setScanFocus(nullptr);
    const irr::core::stringc path = resident->getDefinitionAttributes()->getAttributeAsString("Path");
    m_levels->getSaveManager()->setScanned(path.c_str(), true);
    scope->setScanFocus(resident);
    EXPECT_STREQ(label->getText(), L"Tavro");
    menuServices() = MenuServices();
    scope->remove();
}

} // namespace
