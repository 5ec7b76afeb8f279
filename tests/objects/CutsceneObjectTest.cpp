#include "CutsceneFixture.h"

#include "core/attributes/AttributeSet.h"
#include "gui/GUIImage.h"
#include "objects/ObjectTypes.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneServices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace irr;
using cuttest::CutsceneTest;

TEST_F(CutsceneTest, StartTakesWhatTheSettingsAskAndTheEndGivesItBack)
{
    struct Case
    {
        bool disableControls;
        float duration;
        bool bars;  // shown while playing
        bool block; // gameplay input blocked while playing
    };
    const Case cases[] = {
        {true, 2.f, true, true},
        {false, 2.f, false, false}, // controls left alone: no bars, no block
        {true, 0.f, false, true},   // no length: no bars
    };
    for (const Case& c : cases) {
        CutsceneObject* cutscene = makeCutscene(c.duration);
        cutscene->setDisableControls(c.disableControls);
        cutscene->setMusicFadeVolume(0.25f);
        cutscene->start();
        EXPECT_TRUE(cutscene->isPlaying());
        EXPECT_EQ(barsWanted(), c.bars) << c.disableControls << " " << c.duration;
        EXPECT_EQ(gameplayBlocked(), c.block) << c.disableControls << " " << c.duration;
        EXPECT_FLOAT_EQ(m_sound->getMusicDuckTarget(), 0.25f);
        EXPECT_TRUE(m_cameras->isCutsceneActive());
        // A second start changes nothing: the block is taken once.
        cutscene->start();
        run(c.duration + 0.1f);
        EXPECT_FALSE(cutscene->isPlaying());
        EXPECT_FLOAT_EQ(cutscene->getElapsed(), -1.f);
        EXPECT_FALSE(barsWanted());
        EXPECT_FALSE(gameplayBlocked()) << c.disableControls << " " << c.duration;
        EXPECT_FLOAT_EQ(m_sound->getMusicDuckTarget(), 1.f);
        EXPECT_FALSE(m_cameras->isCutsceneActive());
        cutscene->remove();
    }
}

TEST_F(CutsceneTest, ChildrenRunFromTheStartAndStopKeepsEventsDueAfterTheEnd)
{
    CutsceneObject* cutscene = makeCutscene(10.f);
    TriggerEventObject* now = addEvent(cutscene, 0.f);
    TriggerEventObject* atTwo = addEvent(cutscene, 2.f);
    TriggerEventObject* atFive = addEvent(cutscene, 5.f);
    TriggerEventObject* atTwelve = addEvent(cutscene, 12.f);
    auto* branch = new ConditionalTrigger(cutscene, smgr());
    branch->drop();
    branch->setTimeSpan(4.f, 6.f);

    cutscene->start();
    EXPECT_EQ(recorder(now).executed, 1);
    EXPECT_TRUE(atTwo->hasPendingEvent());
    run(2.5f);
    EXPECT_EQ(recorder(atTwo).executed, 1);
    run(0.5f);

    cutscene->stop();
    // Due within the cutscene: dropped; due after it: kept, its timer at the full length.
    EXPECT_FALSE(atFive->hasPendingEvent());
    ASSERT_TRUE(atTwelve->hasPendingEvent());
    // Without a pending event the action is cancelled.
    EXPECT_EQ(recorder(now).cancelled, 1);
    EXPECT_EQ(recorder(atTwo).cancelled, 1);
    EXPECT_EQ(recorder(atFive).cancelled, 0);
    // The branch whose window opens inside the cutscene is stopped.
    EXPECT_FLOAT_EQ(branch->getTimer(), -1.f);
    EXPECT_FALSE(barsWanted());
    EXPECT_FLOAT_EQ(cutscene->getElapsed(), 10.f);
    frame();
    EXPECT_FALSE(cutscene->isPlaying());
    // The kept event runs two seconds later, as it would have after the full cutscene.
    run(1.8f);
    EXPECT_EQ(recorder(atTwelve).executed, 0);
    run(0.3f);
    EXPECT_EQ(recorder(atTwelve).executed, 1);
    EXPECT_EQ(recorder(atFive).executed, 0);
}

TEST_F(CutsceneTest, BranchTimersRiseAndTheCancelNoticeStopsWhatATriggerRuns)
{
    CutsceneObject* cutscene = makeCutscene(10.f);
    auto* branch = new ConditionalTrigger(cutscene, smgr());
    branch->drop();
    branch->setTimeSpan(2.f, 20.f);
    branch->setOnTriggerEvent(cuttest::kRecordingAction);
    TriggerEventObject* below = addEvent(branch, 3.f);

    // A stopped timer is not raised; a running one only upwards.
    branch->raiseTimeSpan(5.f);
    EXPECT_FLOAT_EQ(branch->getTimer(), -1.f);
    TriggerEventInfo event;
    branch->runEvent(event);
    branch->raiseTimeSpan(5.f);
    EXPECT_FLOAT_EQ(branch->getTimer(), 5.f);
    branch->raiseTimeSpan(4.f);
    EXPECT_FLOAT_EQ(branch->getTimer(), 5.f);

    below->runEvent(event);
    ASSERT_TRUE(below->hasPendingEvent());
    branch->notifyCancel();
    EXPECT_FALSE(below->hasPendingEvent());
    EXPECT_EQ(static_cast<cuttest::RecordingAction*>(branch->getAction())->cancelled, 1);
}

TEST_F(CutsceneTest, HoldingSkipForOverASecondSkipsExceptAtTheEnds)
{
    struct Case
    {
        float holdFrom;
        bool skips;
    };
    const Case cases[] = {{2.f, true}, {9.05f, false}, {0.f, true}};
    for (const Case& c : cases) {
        CutsceneObject* cutscene = makeCutscene(10.f);
        cutscene->setAllowSkipCutscene(true);
        cutscene->start();
        run(c.holdFrom);
        holdSkip(true);
        float skippedAt = -1.f;
        float t = c.holdFrom;
        while (cutscene->isPlaying() && t < 12.f) {
            frame();
            t += kFrame;
            if (cutscene->isSkipping() && skippedAt < 0.f)
                skippedAt = t;
            if (cutscene->isPlaying() && !cutscene->isEndTransitionStarted()) {
                EXPECT_FLOAT_EQ(prompt(), cutscene->getSkipHoldTime()) << t;
            }
        }
        holdSkip(false);
        frame();
        if (c.skips) {
            // Held over a second (and never in the first second) asks for the skip; the fade
            // runs a second, then the cutscene ends at once.
            const float earliest = std::max(c.holdFrom + 1.f, 1.f);
            EXPECT_GT(skippedAt, earliest) << c.holdFrom;
            EXPECT_LT(skippedAt, earliest + 0.3f) << c.holdFrom;
            EXPECT_NEAR(t, skippedAt + 1.05f, 0.11f) << c.holdFrom;
            // The skip's black fade, as intro and outro.
            EXPECT_EQ(transitions(), (std::vector<std::pair<int, bool>>{{1, true}, {1, false}}));
        } else {
            EXPECT_LT(skippedAt, 0.f) << c.holdFrom;
            EXPECT_NEAR(t, 10.f, 0.06f);
            EXPECT_TRUE(transitions().empty());
        }
        EXPECT_FALSE(cutscene->isPlaying());
        EXPECT_FLOAT_EQ(prompt(), 0.f);
        cutscene->remove();
        m_levels = std::make_unique<LevelManager>();
    }
}

TEST_F(CutsceneTest, RefusedSkipShowsItsMarkAndFadesBack)
{
    CutsceneObject* cutscene = makeCutscene(10.f);
    cutscene->start();
    run(0.5f);
    holdSkip(true);
    frame();
    // In the first second nothing shows.
    EXPECT_FLOAT_EQ(prompt(), 0.f);
    run(1.f);
    EXPECT_GT(prompt(), -1.f);
    EXPECT_LT(prompt(), -0.9f);
    // The prompt image shows the refusal.
    GUIImage* image = m_screens->getCutscene()->getSkipPrompt();
    EXPECT_TRUE(image->isVisible());
    EXPECT_EQ(m_screens->getCutscene()->promptFrame(), 10);
    holdSkip(false);
    run(0.5f);
    EXPECT_NEAR(prompt(), -0.5f, 0.06f);
    run(0.6f);
    EXPECT_FLOAT_EQ(prompt(), 0.f);
    EXPECT_FALSE(image->isVisible());
    EXPECT_TRUE(cutscene->isPlaying());
    EXPECT_FALSE(cutscene->isSkipping());
}

TEST_F(CutsceneTest, WithoutTheBarsSkipWaitsForALevelChange)
{
    CutsceneObject* cutscene = makeCutscene(10.f);
    cutscene->setAllowSkipCutscene(true);
    cutscene->setDisableControls(false);
    cutscene->start();
    run(2.f);
    holdSkip(true);
    run(2.f);
    EXPECT_FALSE(cutscene->isSkipping());
    EXPECT_FLOAT_EQ(cutscene->getSkipHoldTime(), 0.f);
    holdSkip(false);
    frame();
}

TEST_F(CutsceneTest, EndLevelEventLeavesTheBarsUp)
{
    CutsceneObject* cutscene = makeCutscene(1.f);
    addEvent(cutscene, 5.f, AT_END_LEVEL);
    EXPECT_TRUE(cutscene->hasEndLevelEvent());
    cutscene->start();
    run(1.1f);
    EXPECT_FALSE(cutscene->isPlaying());
    EXPECT_TRUE(barsWanted());
}

TEST_F(CutsceneTest, StartTransitionPlaysOnceEndTransitionEveryRun)
{
    CutsceneObject* cutscene = makeCutscene(3.f);
    cutscene->setStartTransitionType(4);
    cutscene->setEndTransitionType(2);
    cutscene->start();
    using List = std::vector<std::pair<int, bool>>;
    EXPECT_EQ(transitions(), (List{{4, true}, {4, false}}));
    run(1.9f);
    EXPECT_FALSE(cutscene->isEndTransitionStarted());
    run(0.2f);
    // One second before the end.
    EXPECT_EQ(transitions(), (List{{4, true}, {4, false}, {2, true}, {2, false}}));
    run(1.f);
    ASSERT_FALSE(cutscene->isPlaying());

    m_levels = std::make_unique<LevelManager>();
    cutscene->start();
    EXPECT_TRUE(transitions().empty());
    run(3.1f);
    EXPECT_EQ(transitions(), (List{{2, true}, {2, false}}));
}

TEST_F(CutsceneTest, CamerasSwitchAtTheStartAndReturnAtTheEnd)
{
    frame();
    CameraObject* before = makeCamera("Before", 11);
    CameraObject* shot = makeCamera("Shot", 12);
    // The level's registry, as the level manager keeps it, finds the cameras by id.
    ObjectRegistry level;
    level.rebuildIds(nullptr, smgr()->getRootSceneNode());
    sceneServices().getLevelRegistry = [&level] { return &level; };
    m_cameras->setCamera(CameraTransition{before});
    frame();
    ASSERT_EQ(m_cameras->getCurrentCameraObject(), before);

    CutsceneObject* cutscene = makeCutscene(1.f);
    cutscene->setCameraId(ObjectReference("12"));
    cutscene->setReturnToPreviousCam(true);
    cutscene->start();
    frame();
    EXPECT_EQ(m_cameras->getCurrentCameraObject(), shot);
    run(1.1f);
    EXPECT_EQ(m_cameras->getCurrentCameraObject(), before);

    // An end camera that names nothing switches nothing.
    cutscene->setReturnToPreviousCam(false);
    cutscene->setEndCameraId(ObjectReference("99"));
    cutscene->start();
    run(1.1f);
    EXPECT_EQ(m_cameras->getCurrentCameraObject(), shot);
    sceneServices().getLevelRegistry = nullptr;
}

TEST_F(CutsceneTest, DeveloperKeyAbortsOnlyWithTheDeveloperOverlay)
{
    for (bool developer : {false, true}) {
        runState().developerOverlay = developer;
        CutsceneObject* cutscene = makeCutscene(10.f);
        TriggerEventObject* later = addEvent(cutscene, 5.f);
        cutscene->start();
        run(1.f);
        key(KEY_KEY_P, true);
        frame();
        key(KEY_KEY_P, false);
        frame();
        EXPECT_EQ(cutscene->isPlaying(), !developer);
        EXPECT_EQ(later->hasPendingEvent(), !developer);
        EXPECT_EQ(gameplayBlocked(), !developer);
        cutscene->remove();
        frame();
        EXPECT_FALSE(gameplayBlocked());
    }
}

TEST_F(CutsceneTest, DestroyedWhilePlayingGivesBackWhatStartTook)
{
    CutsceneObject* cutscene = makeCutscene(10.f);
    cutscene->setMusicFadeVolume(0.3f);
    cutscene->start();
    run(1.f);
    ASSERT_TRUE(gameplayBlocked());
    ASSERT_TRUE(barsWanted());
    cutscene->remove();
    EXPECT_FALSE(gameplayBlocked());
    EXPECT_FALSE(barsWanted());
    EXPECT_FLOAT_EQ(m_sound->getMusicDuckTarget(), 1.f);
    EXPECT_FALSE(m_cameras->isCutsceneActive());
    EXPECT_FALSE(m_screens->isCutscenePlaying());
}

TEST_F(CutsceneTest, BadNumbersAndPathsKeepTheOldValue)
{
    CutsceneObject* cutscene = makeCutscene(4.f);
    cutscene->setName("Intro");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    cutscene->setCutsceneDuration(nan);
    cutscene->setCamTransitionSpeed(std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ(cutscene->getCutsceneDuration(), 4.f);
    EXPECT_FLOAT_EQ(cutscene->getCamTransitionSpeed(), 0.f);
    EXPECT_TRUE(logged("Intro")) << (m_log.empty() ? "" : m_log.back());
    EXPECT_TRUE(logged("CutsceneDuration"));
    EXPECT_TRUE(logged("CamTransitionSpeed"));

    cutscene->setEndTransitionTexturePath("../../etc/passwd");
    EXPECT_STREQ(cutscene->getEndTransitionTexturePath(), CutsceneObject::DefaultTransitionTexture);
    EXPECT_TRUE(logged("EndTransitionTexturePath"));
    cutscene->setEndTransitionTexturePath("Content/Screens/Wipe.dds");
    EXPECT_STREQ(cutscene->getEndTransitionTexturePath(), "Content/Screens/Wipe.dds");
}

TEST_F(CutsceneTest, AttributesWriteWithoutDefaultsAndCloneCopiesThemAll)
{
    CutsceneObject* cutscene = makeCutscene(6.f);
    {
        AttributeSet out;
        cutscene->serializeAttributes(&out);
        EXPECT_TRUE(out.existsAttribute("CutsceneDuration"));
        for (const char* name : {"AllowSkipCutscene", "DisableControls", "StartTransitionType", "MusicFadeVolume",
                                 "StartTransitionTexturePath", "TransitionBlackBarsIn"})
            EXPECT_FALSE(out.existsAttribute(name)) << name;
    }
    cutscene->setAllowSkipCutscene(true);
    cutscene->setEndCamTransitionSpeed(2.5f);
    cutscene->setCrossfadeCameraOut(true);
    cutscene->setReturnToPreviousCam(true);
    cutscene->setEndCameraId(ObjectReference("7"));
    cutscene->setPauseActiveConversations(true);
    cutscene->setInterruptActiveConversations(true);
    cutscene->setEndTransitionType(5);
    cutscene->setDisableControls(false);
    {
        AttributeSet out;
        cutscene->serializeAttributes(&out);
        // Settings that the others make moot are left out.
        for (const char* name : {"CrossfadeCameraOut", "EndCameraID", "InterruptActiveConversations"})
            EXPECT_FALSE(out.existsAttribute(name)) << name;
        EXPECT_STREQ(out.getAttributeAsEnumeration("EndTransitionType"), "DirectionalWipe");
        EXPECT_FALSE(out.getAttributeAsBool("DisableControls"));

        auto* read = makeCutscene(1.f);
        read->deserializeAttributes(&out);
        EXPECT_FLOAT_EQ(read->getCutsceneDuration(), 6.f);
        EXPECT_TRUE(read->getAllowSkipCutscene());
        EXPECT_EQ(read->getEndTransitionType(), 5);
        EXPECT_FALSE(read->getDisableControls());
    }

    auto* copy = static_cast<CutsceneObject*>(cutscene->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, cutscene);
    EXPECT_FLOAT_EQ(copy->getCutsceneDuration(), 6.f);
    EXPECT_TRUE(copy->getAllowSkipCutscene());
    EXPECT_FLOAT_EQ(copy->getEndCamTransitionSpeed(), 2.5f);
    EXPECT_TRUE(copy->getCrossfadeCameraOut());
    EXPECT_STREQ(copy->getEndCameraId().getText(), "7");
    EXPECT_TRUE(copy->getInterruptActiveConversations());
    EXPECT_EQ(copy->getEndTransitionType(), 5);
    EXPECT_FALSE(copy->getDisableControls());
    EXPECT_FALSE(copy->isPlaying());
}

TEST_F(CutsceneTest, FactoryMakesCutscenesByType)
{
    registerCutsceneType();
    scene::ISceneNode* node = smgr()->addSceneNode("CutsceneObject", smgr()->getRootSceneNode());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(static_cast<s32>(node->getType()), SOT_CUTSCENE);
    EXPECT_NE(dynamic_cast<CutsceneObject*>(node), nullptr);
    const core::aabbox3df& box = node->getBoundingBox();
    EXPECT_FLOAT_EQ(box.MinEdge.X, -1.f);
    EXPECT_FLOAT_EQ(box.MaxEdge.Z, 1.f);
}

} // namespace
