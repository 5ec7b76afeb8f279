// Set Camera and Run Transition on the cutscene world: the real camera manager, the real level
// manager's queue and the screen manager's kind-1 overlay.

#include "CutsceneFixture.h"

#include "levels/LoadingOverlay.h"
#include "levels/LoadingScreen.h"
#include "objects/PresentationActions.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneServices.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerTestLevel.h"

#include <gtest/gtest.h>

#include <limits>

using namespace cuttest;

namespace {

class PresentationActionsTest : public CutsceneTest
{
protected:
    void SetUp() override
    {
        CutsceneTest::SetUp();
        registerPresentationActions();
        m_owner = new SceneObject(smgr()->getRootSceneNode(), smgr());
        m_owner->drop();
    }
    void TearDown() override
    {
        sceneServices().getLevelRegistry = nullptr;
        runState().runtimeActive = false;
        CutsceneTest::TearDown();
    }
    // The level's registry, as the level manager keeps it, finds the cameras by id.
    void indexLevel()
    {
        m_registry.rebuildIds(nullptr, smgr()->getRootSceneNode());
        sceneServices().getLevelRegistry = [this] { return &m_registry; };
    }
    std::unique_ptr<Action> action(irr::s32 type, test::TextAttributes attributes)
    {
        return test::actionFromText(type, m_owner, attributes);
    }
    // The queued transitions' (intro, in length, out length).
    std::vector<std::tuple<bool, float, float>> queuedLengths() const
    {
        std::vector<std::tuple<bool, float, float>> list;
        for (size_t i = 0; i < m_levels->getQueuedLevelEventCount(); ++i)
            if (auto* t = dynamic_cast<const LET_Transition*>(m_levels->getQueuedLevelEvent(i)))
                list.emplace_back(t->getTransition().intro, t->getTransition().fadeInTime,
                                  t->getTransition().fadeOutTime);
        return list;
    }

    SceneObject* m_owner = nullptr;
    ObjectRegistry m_registry;
    TriggerEventInfo m_event;
};

TEST_F(PresentationActionsTest, SetCameraSwitchesOrStacksAndReturns)
{
    frame();
    CameraObject* fixed = makeCamera("Fixed", 21);
    indexLevel();
    auto set = action(AT_SET_CAMERA, {{"CameraID", "21"}, {"CamTransitionSpeed", "2"}});
    set->execute(m_event);
    frame();
    EXPECT_EQ(m_cameras->getCurrentCameraObject(), fixed);
    EXPECT_EQ(static_cast<SetCameraAction&>(*set).getCachedCamera(), fixed);

    // Undoable: the camera goes on the stack when fired and comes off when reverted.
    m_cameras->setCamera(CameraTransition{});
    frame();
    set->setUndoOnRevert(true);
    set->execute(m_event);
    frame();
    EXPECT_EQ(m_cameras->getStack(), std::vector<CameraObject*>{fixed});
    set->reverse(m_event);
    frame();
    EXPECT_TRUE(m_cameras->getStack().empty());
}

TEST_F(PresentationActionsTest, SetCameraForgetsAGoneCameraAndAMissingOne)
{
    m_cameras->setCamera(CameraTransition{});
    frame();
    CameraObject* const defaultView = m_cameras->getCurrentCameraObject();
    CameraObject* fixed = makeCamera("Fixed", 21);
    indexLevel();
    auto set = action(AT_SET_CAMERA, {{"CameraID", "21"}});
    auto& camera = static_cast<SetCameraAction&>(*set);
    set->execute(m_event);
    // The cached camera is held by handle: once it has gone the action asks for the default view.
    fixed->remove();
    m_registry.rebuildIds(nullptr, smgr()->getRootSceneNode());
    EXPECT_EQ(camera.getCachedCamera(), nullptr);
    set->execute(m_event);
    frame();
    EXPECT_EQ(m_cameras->getCurrentCameraObject(), defaultView);

    // In the running game a reference that finds nothing becomes "0" and is not asked again.
    runState().runtimeActive = true;
    auto missing = action(AT_SET_CAMERA, {{"CameraID", "77"}});
    missing->execute(m_event);
    EXPECT_STREQ(static_cast<SetCameraAction&>(*missing).getCameraReference().getText(), "0");
}

TEST_F(PresentationActionsTest, RunTransitionQueuesAnIntroThenAnOutro)
{
    auto run = action(AT_RUN_TRANSITION,
                      {{"TransitionType", "CircleWipe"}, {"TransitionInLength", "0.5"}, {"TransitionOutLength", "2"}});
    run->execute(m_event);
    using Lengths = std::vector<std::tuple<bool, float, float>>;
    EXPECT_EQ(queuedLengths(), (Lengths{{true, 0.5f, 2.f}, {false, 2.f, 2.f}}));
    EXPECT_EQ(transitions(), (std::vector<std::pair<int, bool>>{{3, true}, {3, false}}));
}

TEST_F(PresentationActionsTest, CameraTransitionRunsOnTheGameOverlay)
{
    m_screens->getServices().createLoadingOverlay = [](int kind, irr::gui::IGUIEnvironment* environment,
                                                       irr::gui::IGUIElement* parent,
                                                       int id) -> LoadingOverlayInterface* {
        auto* overlay = new LoadingOverlay(kind, environment, parent, id);
        overlay->drop();
        return overlay;
    };
    m_screens->createScreens();
    auto* overlay = static_cast<LoadingOverlay*>(m_screens->getLoadingOverlay(1));
    ASSERT_NE(overlay, nullptr);
    auto run = action(AT_RUN_TRANSITION, {{"TransitionType", "CameraWet"}, {"CameraTransition", "true"}});
    run->execute(m_event);
    EXPECT_EQ(m_levels->getQueuedLevelEventCount(), 0u);
    const std::vector<LoadingTransition>& running = overlay->getOwnScreen()->getOverlays();
    ASSERT_EQ(running.size(), 1u);
    EXPECT_EQ(running[0].type, 11);
    EXPECT_EQ(running[0].overlay, 1);
}

TEST_F(PresentationActionsTest, RunTransitionReadsAndWritesItsAttributes)
{
    // The older single speed gives both lengths; lengths named after it win.
    auto legacy = action(AT_RUN_TRANSITION, {{"TransitionSpeed", "4"}, {"TransitionOutLength", "3"}});
    auto& old = static_cast<RunTransitionAction&>(*legacy);
    EXPECT_FLOAT_EQ(old.getInLength(), 0.25f);
    EXPECT_FLOAT_EQ(old.getOutLength(), 3.f);
    EXPECT_EQ(old.getTexturePath(0), "Content/Models/Editor/Black.dds");

    // Non-finite lengths and paths outside the content folders are refused; the defaults stand.
    test::AttributeSetPtr in(createAttributeSet());
    in->addFloat("TransitionInLength", std::numeric_limits<float>::quiet_NaN());
    in->addFloat("HoldLength", std::numeric_limits<float>::infinity());
    in->addString("TransitionTexturePath", "../../etc/passwd");
    in->addString("TransitionTexturePath2", "/tmp/x.dds");
    std::unique_ptr<Action> bad(createAction(AT_RUN_TRANSITION, m_owner));
    bad->deserializeAttributes(in.get(), nullptr);
    auto& refused = static_cast<RunTransitionAction&>(*bad);
    EXPECT_FLOAT_EQ(refused.getInLength(), 1.f);
    EXPECT_FLOAT_EQ(refused.getHoldLength(), 0.f);
    EXPECT_EQ(refused.getTexturePath(0), "Content/Models/Editor/Black.dds");
    EXPECT_TRUE(refused.getTexturePath(1).empty());

    // A gap ends the written texture list: path 3 after an empty path 2 is not saved.
    auto gap = action(AT_RUN_TRANSITION, {{"TransitionTexturePath2", ""}, {"TransitionTexturePath3", "Content/a.dds"}});
    test::AttributeSetPtr out(createAttributeSet());
    gap->serializeAttributes(out.get(), nullptr);
    EXPECT_TRUE(out->existsAttribute("TransitionTexturePath"));
    EXPECT_FALSE(out->existsAttribute("TransitionTexturePath2"));
    EXPECT_FALSE(out->existsAttribute("TransitionTexturePath3"));

    // A clone carries the attributes over.
    std::unique_ptr<Action> copy(legacy->clone(m_owner));
    EXPECT_FLOAT_EQ(static_cast<RunTransitionAction&>(*copy).getOutLength(), 3.f);
}

} // namespace
