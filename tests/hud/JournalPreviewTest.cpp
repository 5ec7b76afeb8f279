// The journal's preview stage on the null driver: which model the stage shows and how, the
// threaded load and its stale completions, the page geometry, the world lighting blend, the
// journal's own lights and the release of the stage.
#include "JournalFixture.h"

#include "CountingNew.h"

#include "animators/AnimatorUtils.h"
#include "animators/AttributeAnimator.h"
#include "camera/CameraManager.h"
#include "characters/CharacterObject.h"
#include "common/FrameClock.h"
#include "common/LogLines.h"
#include "content/mesh/BinaryMeshLoader.h"
#include "content/mesh/BinaryMeshWriter.h"
#include "content/mesh/ContentJobDecoder.h"
#include "core/DeviceAccess.h"
#include "core/jobs/WorkerPool.h"
#include "core/util/ScreenUtils.h"
#include "gui/GUIImage.h"
#include "hud/journal/JournalPreview.h"
#include "levels/LevelInfo.h"
#include "levels/SaveFile.h"
#include "objects/LightObject.h"
#include "render/EffectHandler.h"

#include <IAnimatedMesh.h>
#include <ICameraSceneNode.h>
#include <IMeshCache.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <gtest/gtest.h>

#include <memory>

using namespace irr;

namespace {

constexpr const char* kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
constexpr const char* kBugPath = "Content/Definitions/Bugs/Strawberry.xml";
constexpr const char* kCaughtPath = "Content/Definitions/Bugs/Caught.xml";
constexpr const char* kBlackPath = "Content/Models/Editor/Black.dds";
// Looked up on the model to tell whether the idle turn is running; it has to match the ID the
// journal gives that animator.
constexpr s32 kIdleRotationId = 620;
// The value does not fit a signed 32-bit integer, so the cast is explicit and the ID comes out
// negative, -559038737.
constexpr s32 kLightGlideId = static_cast<s32>(0xDEADBEEFu);

// A journal whose screen transition a test can place.
class StageJournal : public JournalScreen
{
public:
    using JournalScreen::JournalScreen;
    // Writes the state and both progress values directly, so a test can stand at any point of
    // opening or closing without running frames.
    void setTransition(s32 state, f32 intro, f32 outro)
    {
        m_transitionState = state;
        m_intro.value = intro;
        m_outro.value = outro;
    }
};

// Fixture for the preview stage on the null driver. SetUp makes the screen manager create
// StageJournal objects and writes two creature definitions; the tests then call the journal's
// steps by hand and look at its nodes, flags and lights. The worker pool and effect handler are
// built just for the tests that ask for them, through startPool and useEffects, while m_clock
// supplies the time that fades advance by.
class JournalPreviewTest : public test::JournalTest
{
protected:
    void SetUp() override
    {
        JournalTest::SetUp();
        // Journals opened through the screen manager are thereby StageJournal objects, which the
        // static_cast in openWithStage and in several tests depends on.
        m_screens->getServices().createJournal = [](gui::IGUIEnvironment* environment,
                                                    int mode) -> JournalScreenInterface* {
            return new StageJournal(environment, mode);
        };
        // The game device is global, so the earlier one is kept and put back in TearDown.
        m_previousDevice = getGameDevice();
        setGameDevice(device());
        writeFile("Content/Models/Bug.obj", kTriangle);
        writeFile("Content/Models/BugCaught.obj", kTriangle);
        writePictures({kBlackPath});
        // Scale 2 and offset 0, 1, 0 are checked later as a model scale of 1.6 and a mesh position
        // of 0, -1, 0.
        writeFile(kBugPath, test::journalDefinition(
                                test::journalAttribute("string", "InventoryMeshPath", "Content/Models/Bug.obj")
                                + test::journalAttribute("float", "InventoryMeshScale", "2")
                                + test::journalAttribute("vector3d", "InventoryMeshOffset", "0, 1, 0")));
        // Carries a plain and a captured mesh with different scales, 3 and 0, so a test can tell
        // from the resulting scale which set of attributes was used.
        writeFile(kCaughtPath,
                  test::journalDefinition(
                      test::journalAttribute("string", "InventoryMeshPath", "Content/Models/Bug.obj")
                      + test::journalAttribute("float", "InventoryMeshScale", "3")
                      + test::journalAttribute("string", "InventoryCapturedMeshPath", "Content/Models/BugCaught.obj")
                      + test::journalAttribute("string", "InventoryCapturedMeshAnim", "Wriggle")
                      + test::journalAttribute("float", "InventoryCapturedMeshScale", "0")));
        ASSERT_NE(m_saves->getCategory(SC_Inventory), nullptr);
    }
    void TearDown() override
    {
        // A test that stopped at a failed ASSERT may leave its journal open. Its lights and stage
        // are released here while the scene manager still exists.
        if (JournalScreen* journal = JournalScreen::instance) {
            journal->releaseJournalLights();
            journal->releasePreviewStage();
        }
        smgr()->drawAll(); // empties the scene manager's deletion queue
        // The service's lambda returns m_effects.get(), so it is removed before the handler is
        // destroyed.
        hudServices().getEffectHandler = nullptr;
        m_effects.reset();
        // The pool holds a raw pointer to the decoder, so the pool goes first.
        m_pool.reset();
        m_decoder.reset();
        JournalTest::TearDown();
        // The switch is global and startPool turns it on; left on, it would change how later tests
        // load their meshes.
        setBinaryMeshCacheEnabled(false);
        setGameDevice(m_previousDevice);
    }

    scene::ISceneManager* smgr() const { return device()->getSceneManager(); }

    // A journal with its stage (construction builds it; the guard keeps a second one away).
    StageJournal* openWithStage(int mode = JournalBrowse)
    {
        // A null result from openJournal is passed on, so callers assert on what they get back.
        auto* journal = static_cast<StageJournal*>(openJournal(mode));
        if (journal && !journal->stageRoot.get())
            journal->buildPreviewStage();
        return journal;
    }
    CharacterObject* preview(JournalScreen* journal) { return journal->getPreviewCharacter(); }

    // The worker pool with the content pipeline's decoder, and a binary cache beside the mesh.
    void startPool()
    {
        // Loads BugCaught.obj, encodes it into a .objcache file beside it, then forgets the loaded
        // mesh. Bug.obj gets no such file. Call it before opening a journal whose loads are meant
        // to go through the pool.
        setBinaryMeshCacheEnabled(true);
        m_pool = std::make_unique<WorkerPool>();
        m_decoder = std::make_unique<ContentJobDecoder>(smgr());
        m_pool->setContentDecoder(m_decoder.get());
        scene::IAnimatedMesh* mesh = smgr()->getMesh("Content/Models/BugCaught.obj");
        ASSERT_NE(mesh, nullptr);
        BinaryMeshWriter writer(smgr());
        std::string bytes;
        // An ASSERT in this helper returns from the helper alone; the calling test carries on with
        // the failure recorded.
        ASSERT_TRUE(writer.encodeMesh(mesh, "Content/Models/BugCaught.objcache", bytes));
        writeFile("Content/Models/BugCaught.objcache", bytes);
        // With the mesh still in the scene manager's cache a later request would find it ready and
        // there would be no load to wait for.
        smgr()->getMeshCache()->removeMesh(mesh);
    }

    void useEffects()
    {
        m_effects = std::make_unique<EffectHandler>(device(), core::dimension2du(320, 240));
        hudServices().getEffectHandler = [this] { return m_effects.get(); };
    }
    // In these tests type 0 is a point light, 2 is the sun, and 1 is a light the journal does not
    // count as a point light. The scene root keeps the node after the drop, so the returned
    // pointer is borrowed and ends when the root's children are removed.
    light* addLight(s32 type, const core::vector3df& at)
    {
        auto* made = new light(smgr()->getRootSceneNode(), smgr(), -1);
        made->setLightType(type);
        made->setPosition(at);
        // Nothing draws the scene between making the light and reading it, so its absolute
        // position and light data are refreshed by hand.
        made->updateAbsolutePosition();
        made->updateLight();
        made->drop();
        return made;
    }
    // A book with a mesh, for the pipeline's light choice.
    PhysicsObject* makeBook(JournalScreen* journal)
    {
        // After the drop the scene root keeps the book alive; tests reset journal->book before
        // that node goes away.
        auto* book = new PhysicsObject(smgr()->getRootSceneNode(), smgr(), -1);
        book->setMeshFileName("Content/Models/Bug.obj");
        book->updateAbsolutePosition();
        journal->book.set(book);
        book->drop();
        return book;
    }

    // Fades move on by the frame delta set here, not by real time, so a loop of 0.1 steps covers
    // an exact span.
    test::FrameClock m_clock;
    IrrlichtDevice* m_previousDevice = nullptr;
    std::unique_ptr<WorkerPool> m_pool;
    std::unique_ptr<ContentJobDecoder> m_decoder;
    std::unique_ptr<EffectHandler> m_effects;
};

// What the save knows decides whether the stage shows a model; the page decides whether it is
// visible; an unknown creature stands as a black silhouette that does not turn.
TEST_F(JournalPreviewTest, SaveKnowledgeDecidesShowingAndSilhouette)
{
    struct Case
    {
        const char* name;
        // What the save is told before the journal opens. Sensing or capturing alone gives a
        // silhouette; scanning is what reveals the creature.
        bool sensed, scanned, captured;
        bool shown, silhouette;
    } cases[] = {
        {"unknown", false, false, false, false, false},
        {"sensed", true, false, false, true, true},
        {"captured", false, false, true, true, true},
        {"scanned", false, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a definition of its own, such as Content/Definitions/Bugs/sensed.xml, so
        // knowledge saved in one round cannot leak into the next.
        const std::string key = std::string("Content/Definitions/Bugs/") + c.name + ".xml";
        writeFile(key, test::journalDefinition(
                           test::journalAttribute("string", "InventoryMeshPath", "Content/Models/Bug.obj")));
        if (c.sensed)
            m_saves->setSensed(key.c_str());
        if (c.scanned)
            m_saves->setScanned(key.c_str(), true);
        if (c.captured)
            m_saves->setCaptured(key.c_str());
        StageJournal* journal = openWithStage();
        ASSERT_NE(journal, nullptr);
        CharacterObject* model = preview(journal);
        ASSERT_NE(model, nullptr);
        journal->loadPreview(key.c_str());
        EXPECT_EQ((journal->previewFlags & JournalScreen::PreviewShown) != 0, c.shown);
        EXPECT_EQ(model->isVisible(), c.shown);

        // With another tab open and no turn pending the model hides, although PreviewShown itself
        // is not cleared: the next step brings the model back without a new load.
        journal->currentTab = JournalTab::Inventory;
        journal->pendingTab = -1;
        journal->updatePreviewVisibility();
        EXPECT_FALSE(model->isVisible()) << "not on the Pedia page";
        // The tab being turned to is enough. The current tab is still Inventory, yet the model
        // must already be visible while the page comes in.
        journal->pendingTab = JournalTab::Pedia;
        journal->updatePreviewVisibility();
        EXPECT_EQ(model->isVisible(), c.shown) << "turning to the Pedia page";

        if (c.shown) {
            scene::ISceneNode* meshNode = model->getMeshNode();
            ASSERT_NE(meshNode, nullptr);
            video::ITexture* black = device()->getVideoDriver()->getTexture(kBlackPath);
            ASSERT_NE(black, nullptr);
            // The diffuse colour is the same in both looks; the difference lies in texture 0,
            // which is the black picture exactly when a silhouette is expected. Each material is
            // checked, since one left alone would show part of the creature.
            for (u32 i = 0; i < meshNode->getMaterialCount(); ++i) {
                EXPECT_EQ(meshNode->getMaterial(i).DiffuseColor, video::SColor(0xff323232));
                EXPECT_EQ(meshNode->getMaterial(i).getTexture(0) == black && black, c.silhouette);
            }
            EXPECT_EQ(isAnimatorEnabledById(model, kIdleRotationId), !c.silhouette) << "only a scanned one spins";
            EXPECT_EQ((journal->previewFlags & JournalScreen::PreviewScanned) != 0, !c.silhouette);
        }
        // Closes the journal for the next round. If an instance outlives the deferred deletes, its
        // stage is released and it is removed by hand, so that the next opening starts afresh.
        m_screens->clearAllStacks();
        m_screens->processDeferredDeletes();
        if (JournalScreen::instance) {
            JournalScreen::instance->releasePreviewStage();
            JournalScreen::instance->remove();
        }
    }
}

// The captured form of a creature is the one shown whatever the save says about the catch;
// a zero scale counts as one; an offset moves the mesh the other way.
TEST_F(JournalPreviewTest, ModelChoiceScaleAndOffset)
{
    m_saves->setScanned(kCaughtPath, true);
    m_saves->setScanned(kBugPath, true);
    StageJournal* journal = openWithStage();
    ASSERT_NE(journal, nullptr);
    CharacterObject* model = preview(journal);

    // The save has this creature as scanned but not as captured, and still the captured mesh is
    // chosen.
    journal->loadPreview(kCaughtPath);
    EXPECT_STREQ(model->getMeshFileName(), "Content/Models/BugCaught.obj");
    // The captured scale of 0 counts as 1 and is multiplied by 0.8. Had the plain mesh's scale of
    // 3 been taken, the result would be 2.4.
    EXPECT_EQ(model->getScale(), core::vector3df(0.8f, 0.8f, 0.8f));
    EXPECT_EQ(model->getRotation(), core::vector3df(-10.f, 0.f, 0.f));
    EXPECT_EQ(journal->previewPivot.get()->getPosition(), core::vector3df(0.f, -0.5f, 7.f));

    journal->loadPreview(kBugPath);
    EXPECT_STREQ(model->getMeshFileName(), "Content/Models/Bug.obj");
    // The defined scale of 2 times the same 0.8 gives 1.6.
    EXPECT_EQ(model->getScale(), core::vector3df(1.6f, 1.6f, 1.6f));
    ASSERT_NE(model->getMeshNode(), nullptr);
    // The offset is applied to the mesh node inside the model and with its sign turned, so 0, 1, 0
    // lowers the mesh by one.
    EXPECT_EQ(model->getMeshNode()->getPosition(), core::vector3df(0.f, -1.f, 0.f));

    // A mesh path outside the content folder is refused: the stage shows nothing, and the
    // refusal is logged once however often the card is shown.
    const char* bad = "Content/Definitions/Bugs/Bad.xml";
    // The path climbs out of the content folder through its leading dots, which is what gets it
    // refused.
    writeFile(bad, test::journalDefinition(test::journalAttribute("string", "InventoryMeshPath", "../Outside.obj")));
    m_saves->setScanned(bad, true);
    std::size_t refusals = 0;
    {
        test::CaughtLog log(device());
        journal->loadPreview(bad);
        EXPECT_EQ(model->getMeshNode(), nullptr);
        // Another creature is shown in between, so the second request for the bad one is a real
        // change of model and would log again if refusals were not remembered.
        journal->loadPreview(kBugPath);
        journal->loadPreview(bad);
        // Counts the lines that name the attribute; two showings of the bad card must add up to
        // one.
        for (const std::string& line : log.lines())
            refusals += line.find("InventoryMeshPath") != std::string::npos ? 1 : 0;
        EXPECT_EQ(refusals, 1u) << log.text();
    }
    EXPECT_EQ(model->getMeshNode(), nullptr);
}

// With a mesh cache the model loads on a job, except while a page waits to be opened; a load
// that completes for an earlier journal, or after a newer request, is dropped.
TEST_F(JournalPreviewTest, ThreadedLoadsAndStaleCompletions)
{
    // The pool and the cache file must be in place before the journal asks for its first model.
    startPool();
    m_saves->setScanned(kCaughtPath, true);
    m_saves->setScanned(kBugPath, true);

    JournalScreen::openDefinitionPath = kCaughtPath;
    StageJournal* first = openWithStage();
    ASSERT_NE(first, nullptr);
    // Set again after the opening, so that the direct call below takes the path that does not
    // wait: the mesh name is right with no flush of the pool in between.
    JournalScreen::openDefinitionPath = kCaughtPath; // still waiting to be opened
    first->loadPreview(kCaughtPath);
    EXPECT_STREQ(preview(first)->getMeshFileName(), "Content/Models/BugCaught.obj") << "loaded at once";
    EXPECT_EQ(preview(first)->getAlphaOverride(), 1.f) << "no fade for a model shown at once";
    // Forgets the mesh just loaded; otherwise the next request would be met from memory and would
    // neither wait nor fade.
    smgr()->getMeshCache()->removeMesh(smgr()->getMeshCache()->getMeshByName("Content/Models/BugCaught.obj"));
    JournalScreen::openDefinitionPath = "";

    first->loadPreview(kCaughtPath);
    EXPECT_STREQ(preview(first)->getMeshFileName(), "") << "waits for its job";
    // Runs the queued load to its end and delivers it, so the result can be checked on the very
    // next line.
    m_pool->flushAll();
    EXPECT_STREQ(preview(first)->getMeshFileName(), "Content/Models/BugCaught.obj");
    // It had to be loaded: it fades in from nothing over a quarter second.
    EXPECT_EQ(preview(first)->getAlphaOverride(), 0.f);
    // Three steps of 0.1 make 0.3 seconds, just past the quarter second of the fade, so the alpha
    // must have stopped at exactly 1.
    for (int i = 0; i < 3; ++i) {
        m_clock.setFrameDelta(0.1f);
        preview(first)->OnAnimate(100 * (i + 1));
    }
    EXPECT_EQ(preview(first)->getAlphaOverride(), 1.f);

    // A request still loading when the journal goes, then a new journal.
    smgr()->getMeshCache()->removeMesh(smgr()->getMeshCache()->getMeshByName("Content/Models/BugCaught.obj"));
    // This load is left unfinished while its stage is released and the journal replaced. The flush
    // further down then completes it with the second journal in place, which must ignore it.
    first->loadPreview(kCaughtPath);
    first->releasePreviewStage();
    m_screens->clearAllStacks();
    m_screens->processDeferredDeletes();
    if (JournalScreen::instance)
        JournalScreen::instance->remove();
    StageJournal* second = openWithStage();
    ASSERT_NE(second, nullptr);
    second->loadPreview(kBugPath);
    m_pool->flushAll();
    EXPECT_STREQ(preview(second)->getMeshFileName(), "Content/Models/Bug.obj") << "the old journal's load is dropped";

    // Within one journal only the latest request lands.
    PreviewModelRequest older, newer;
    // Both requests name the same creature and the same generation, so the sequence number alone
    // decides which of them may land.
    older.meshPath = newer.meshPath = "Content/Models/BugCaught.obj";
    older.definitionPath = newer.definitionPath = kCaughtPath;
    older.generation = newer.generation = second->previewGeneration;
    // If the counter stood at n, the older request gets n + 1 and the newer n + 2, which is also
    // where the counter stays. The older no longer matches it and is turned away.
    older.sequence = ++second->previewSequence;
    newer.sequence = ++second->previewSequence;
    // Completions are called directly here, without a job. The result tells whether the model was
    // applied, and a refused one must leave the present model in place.
    EXPECT_FALSE(JournalScreen::completePreviewRequest(&older));
    EXPECT_STREQ(preview(second)->getMeshFileName(), "Content/Models/Bug.obj");
    EXPECT_TRUE(JournalScreen::completePreviewRequest(&newer));
    EXPECT_STREQ(preview(second)->getMeshFileName(), "Content/Models/BugCaught.obj");
}

// Which tab's page is drawn on the layer being drawn, while turning either way or not.
TEST_F(JournalPreviewTest, PreviewTabShownByLayerAndTurn)
{
    StageJournal* journal = static_cast<StageJournal*>(openJournal());
    ASSERT_NE(journal, nullptr);
    // The two tabs stay fixed through the cases. Turning left puts the current tab on layer 1 and
    // the pending one on layer 2; turning right swaps them; with no turn the current tab is shown
    // on either layer and the pending one is not.
    journal->currentTab = JournalTab::Pedia;
    journal->pendingTab = JournalTab::Inventory;
    struct Case
    {
        bool left, right;
        int layer, tab;
        bool shown;
    } cases[] = {
        {true, false, 1, JournalTab::Pedia, true},       {true, false, 2, JournalTab::Pedia, false},
        {true, false, 2, JournalTab::Inventory, true},   {true, false, 1, JournalTab::Inventory, false},
        {false, true, 2, JournalTab::Pedia, true},       {false, true, 1, JournalTab::Pedia, false},
        {false, true, 1, JournalTab::Inventory, true},   {false, true, 2, JournalTab::Inventory, false},
        {false, false, 1, JournalTab::Pedia, true},      {false, false, 2, JournalTab::Pedia, true},
        {false, false, 1, JournalTab::Inventory, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "left " << c.left << " right " << c.right << " layer " << c.layer << " tab "
                                        << c.tab);
        journal->turningLeft = c.left;
        journal->turningRight = c.right;
        m_screens->setCurrentLayer(c.layer);
        EXPECT_EQ(journal->isPreviewTabShown(c.tab), c.shown);
    }
    // The current layer belongs to the screen manager and outlives the loop, so it is set back to
    // 0.
    m_screens->setCurrentLayer(0);
}

TEST_F(JournalPreviewTest, PageRectMapsThroughTheBookPageOnScreen)
{
    JournalScreen* journal = openJournal();
    ASSERT_NE(journal, nullptr);
    // On screen the page covers 960 by 540, half of its 1920 by 1080 in each direction.
    journal->pageTopLeftOnScreen = core::position2di(100, 50);
    journal->pageBottomRightOnScreen = core::position2di(1060, 590);
    const core::dimension2di page(1920, 1080), window(1280, 720);
    struct Case
    {
        // A point is scaled into the page on screen, then by page size over window size, here 1.5.
        // For the left edge that is 100 * 1.5 = 150, for the right edge (100 + 1920 / 2) * 1.5 =
        // 1590. In the second case x = 961 gives 580.5 * 1.5 = 870.75, so a rectangle one pixel
        // wide can end up with no width.
        core::recti in;
        core::recti out;
    } cases[] = {
        {{0, 0, 1920, 1080}, {150, 75, 1590, 885}},
        // 870.75 and 480.75 truncate toward zero.
        {{960, 540, 961, 541}, {870, 480, 870, 480}},
    };
    for (const Case& c : cases) {
        core::recti out;
        journal->mapPageRect(c.in, out, page, window, 1.f);
        EXPECT_EQ(out, c.out);
    }
    core::recti scaled;
    // The last argument shrinks the mapped rectangle about its own centre, so the centre stays at
    // 870, 480, halfway between 150 and 1590 and between 75 and 885.
    journal->mapPageRect({0, 0, 1920, 1080}, scaled, page, window, 0.5f);
    EXPECT_EQ(scaled, scaleRectAboutCenter(core::recti(150, 75, 1590, 885), 0.5f, 1.f));
    EXPECT_EQ(scaled.getCenter(), core::position2di(870, 480));
}

// The world's own-lighting colours blend from the level's to the journal's fixed ones as the
// book opens, and back as it closes; the tab strip drops in with the opening.
TEST_F(JournalPreviewTest, BookLightingBlendsWithTheTransition)
{
    auto* info = new LevelInfo(smgr()->getRootSceneNode(), smgr(), LevelInfo::kLevelInfoId);
    // The level manager gets the info as a plain pointer here; it is told to forget it at the end,
    // before the scene is taken down.
    m_levels->setLevelInfo(info);
    info->drop();
    info->setAmbientColorTop(video::SColorf(0.5f, 0.4f, 0.3f, 1.f));
    info->getAttribute("ShadowColor").set(video::SColorf(0.2f, 0.2f, 0.2f, 1.f));
    // The fog is given a strong green that appears nowhere else, so any blending of it would show.
    info->getAttribute("FogColor").set(video::SColorf(0.1f, 0.9f, 0.1f, 1.f));
    StageJournal* journal = static_cast<StageJournal*>(openJournal());
    ASSERT_NE(journal, nullptr);

    struct Case
    {
        const char* name;
        // The level's lower ambient colour for this case. When it is zero throughout, as in the
        // first case, the upper colour stands in for it, hence the expected 0.5, 0.4, 0.3.
        video::SColorf bottom;
        s32 state;
        // The journal's share of the blend comes from these two: none at intro 0, whole at intro 1
        // and outro 0, half at outro 0.5. Halfway, the upper red is (0.5 + 0.3) / 2 = 0.4 and the
        // shadow (0.2 + 1) / 2 = 0.6.
        f32 intro, outro;
        video::SColorf top, expectBottom, shadow;
    } cases[] = {
        {"opening starts at the level's",
         {0.f, 0.f, 0.f, 0.f},
         GUIScreen::Opening,
         0.f,
         0.f,
         {0.5f, 0.4f, 0.3f, 1.f},
         {0.5f, 0.4f, 0.3f, 1.f},
         {0.2f, 0.2f, 0.2f, 1.f}},
        {"shown is the journal's",
         {0.6f, 0.6f, 0.6f, 1.f},
         GUIScreen::Shown,
         1.f,
         0.f,
         {0.3f, 0.2f, 0.2f, 1.f},
         {0.1f, 0.1f, 0.15f, 1.f},
         {1.f, 1.f, 1.f, 1.f}},
        {"half closed is half way",
         {0.6f, 0.6f, 0.6f, 1.f},
         GUIScreen::Closing,
         1.f,
         0.5f,
         {0.4f, 0.3f, 0.25f, 1.f},
         {0.35f, 0.35f, 0.375f, 1.f},
         {0.6f, 0.6f, 0.6f, 1.f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        info->getAttribute("AmbientColorBottom").set(c.bottom);
        journal->setTransition(c.state, c.intro, c.outro);
        journal->updateBookLighting();
        // The blended colours are read from here and not from the attributes. The level's own
        // upper colour is set once before the loop and the last case still blends from it, so the
        // blend must not write over it.
        const EffectiveEnvironment& look = info->getEffectiveEnvironment();
        auto expectColour = [](const video::SColorf& got, const video::SColorf& want) {
            EXPECT_NEAR(got.r, want.r, 1e-5f);
            EXPECT_NEAR(got.g, want.g, 1e-5f);
            EXPECT_NEAR(got.b, want.b, 1e-5f);
            EXPECT_NEAR(got.a, want.a, 1e-5f);
        };
        expectColour(look.ambientTop, c.top);
        expectColour(look.ambientBottom, c.expectBottom);
        expectColour(look.shadowColour, c.shadow);
        expectColour(look.fogColour, video::SColorf(0.1f, 0.9f, 0.1f, 1.f));
    }
    m_levels->setLevelInfo(nullptr);
}

// The light position stays ten units behind the camera; the light follows it at once only
// when no glide is running.
TEST_F(JournalPreviewTest, StageLightFollowsTheCamera)
{
    CameraManager cameras(0);
    // The main camera node is there to be asked for after this call.
    cameras.onLevelLoading();
    scene::ICameraSceneNode* camera = cameras.getMainCameraNode();
    ASSERT_NE(camera, nullptr);
    camera->setPosition({10.f, 2.f, 0.f});
    camera->updateAbsolutePosition();
    // The camera looks along positive Z, so ten units behind it means Z = -10 with X and Y
    // unchanged.
    camera->setTarget({10.f, 2.f, 5.f});

    JournalScreen* journal = openJournal();
    ASSERT_NE(journal, nullptr);
    light* follower = addLight(0, {0.f, 0.f, 0.f});
    journal->journalLight = follower;
    journal->updateStageLight();
    // The position is kept in a static member and is worked out whether or not a light follows it.
    EXPECT_EQ(JournalScreen::stageLightPosition.vector3, core::vector3df(10.f, 2.f, -10.f));
    EXPECT_EQ(follower->getAbsolutePosition(), core::vector3df(10.f, 2.f, -10.f));

    AttributeAnimator* glide = animateAttributeVector(follower, 1.f, "AbsolutePosition", {0.f, 0.f, 0.f});
    ASSERT_NE(glide, nullptr);
    // The journal recognises a running glide by this ID; without it the light would be moved at
    // once, as above.
    glide->setID(kLightGlideId);
    camera->setPosition({0.f, 0.f, 0.f});
    camera->updateAbsolutePosition();
    camera->setTarget({0.f, 0.f, 5.f});
    journal->updateStageLight();
    EXPECT_EQ(JournalScreen::stageLightPosition.vector3, core::vector3df(0.f, 0.f, -10.f));
    EXPECT_EQ(follower->getAbsolutePosition(), core::vector3df(10.f, 2.f, -10.f)) << "the glide moves it";
    // Cleared before the scene's nodes are removed, because the light is one of them.
    journal->journalLight = nullptr;
    cameras.onLevelUnloading();
    smgr()->getRootSceneNode()->removeAll(); // the manager's camera nodes go with it
}

// The journal copies the sun and the book's lights, four at most; the first point light
// follows the camera, or a new light when there is none; interview fades take half as long.
TEST_F(JournalPreviewTest, JournalLightsCopyTheSceneAndFade)
{
    useEffects();
    struct Case
    {
        const char* name;
        int mode;
        int pointLights;
        // Five point lights: the sun and three of them, which reaches the limit of four. No point
        // light: the sun, the type 1 light and a new one make three. Interview: the sun and its
        // single point light make two.
        std::size_t lights;
        bool newLight;
        bool doneAfterHalfSecond;
    } cases[] = {
        {"five point lights", JournalBrowse, 5, 4, false, false},
        {"no point light", JournalBrowse, 0, 3, true, false},
        {"interview", JournalInterview, 1, 2, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears out the lights of the round before, so that the counts come from this case alone.
        smgr()->getRootSceneNode()->removeAll();
        core::array<scene::ISceneNode*> frame;
        frame.push_back(addLight(2, {0.f, 50.f, 0.f}));
        for (int i = 0; i < c.pointLights; ++i)
            frame.push_back(addLight(0, {static_cast<f32>(i), 1.f, 0.f}));
        if (c.pointLights == 0)
            frame.push_back(addLight(1, {0.f, 1.f, 0.f}));
        // Hands the handler this list of nodes as the frame; the journal later finds the scene's
        // lights through the handler, so this must come before buildJournalLights.
        m_effects->OnPreRender(frame);

        StageJournal* journal = openWithStage(c.mode);
        ASSERT_NE(journal, nullptr);
        // The book has to be in place before the lights are built, since building them also gives
        // the book its own lighting.
        PhysicsObject* book = makeBook(journal);
        journal->buildJournalLights();
        ASSERT_EQ(journal->journalLights.size(), c.lights);
        ASSERT_NE(journal->journalLight, nullptr);
        EXPECT_EQ(journal->journalLights[0]->getAbsolutePosition(), core::vector3df(0.f, 50.f, 0.f));
        // An empty source entry marks a light that was made new and copies nothing in the scene;
        // when there is one it comes last, and it is the light that follows the camera.
        const bool made = journal->sourceLights.back().get() == nullptr;
        EXPECT_EQ(made && journal->journalLight == journal->journalLights.back(), c.newLight);
        EXPECT_NE(findNodeAnimatorById(journal->journalLight, kLightGlideId), nullptr);
        EXPECT_TRUE(book->hasOwnLighting());
        EXPECT_EQ(book->getOwnLights()[0], journal->journalLights[0]);
        EXPECT_EQ(preview(journal)->getOwnLights().size(), c.lights);
        // The copies stay hidden as scene nodes; the book and the preview hold them as their own
        // lights instead.
        for (scene::ISceneNode* lightNode : journal->journalLights)
            EXPECT_FALSE(lightNode->isVisible());

        // Half a second in five steps: long enough for the interview's fade, not for the one when
        // browsing.
        for (int i = 0; i < 5; ++i) {
            m_clock.setFrameDelta(0.1f);
            journal->updateBookLighting();
        }
        auto* follower = static_cast<light*>(journal->journalLight);
        EXPECT_EQ(follower->getRadius() == 50.f, c.doneAfterHalfSecond);
        // Another second, 1.5 in total, after which the following light must stand at exactly 50
        // in each case.
        for (int i = 0; i < 10; ++i) {
            m_clock.setFrameDelta(0.1f);
            journal->updateBookLighting();
        }
        EXPECT_EQ(follower->getRadius(), 50.f);
        auto* sun = static_cast<light*>(journal->journalLights[0]);
        EXPECT_EQ(sun->getRadius(), 0.f);

        // Has to take the lights away from the book as well as empty the list, so it is called
        // while journal->book is still set.
        journal->releaseJournalLights();
        EXPECT_TRUE(journal->journalLights.empty());
        EXPECT_FALSE(book->hasOwnLighting());
        journal->book.reset();
        m_screens->clearAllStacks();
        m_screens->processDeferredDeletes();
        if (JournalScreen::instance) {
            JournalScreen::instance->releasePreviewStage();
            JournalScreen::instance->remove();
        }
        smgr()->drawAll();
    }
}

// A drag that starts on the photograph turns the model and stops its idle turn; one that
// starts elsewhere on the page leaves it alone.
TEST_F(JournalPreviewTest, DragOnThePhotographTurnsTheModel)
{
    struct Case
    {
        const char* name;
        // Given relative to the journal's corner; the photograph covers 1000, 100 to 1800, 600.
        // Its upper left corner itself counts as inside.
        core::position2di press;
        bool turns;
    } cases[] = {
        {"inside", {1400, 300}, true},
        {"on the edge", {1000, 100}, true},
        {"outside", {900, 300}, false},
    };
    m_saves->setScanned(kBugPath, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StageJournal* journal = openWithStage();
        ASSERT_NE(journal, nullptr);
        journal->loadPreview(kBugPath);
        auto* photo = new GUIImage(env(), journal, -1, core::recti(1000, 100, 1800, 600));
        // The journal, as parent, keeps the image after the drop, so photo is a borrowed pointer
        // and pediaBackgroundTarget is cleared before the journal goes.
        photo->drop();
        journal->pediaBackgroundTarget = photo;
        const core::recti area = photo->getAbsolutePosition();
        const core::position2di origin = journal->getAbsolutePosition().UpperLeftCorner;
        // The press positions are measured from the journal's origin, so this makes sure the
        // photograph really lies where they assume.
        ASSERT_EQ(area.UpperLeftCorner, origin + core::position2di(1000, 100));
        CharacterObject* model = preview(journal);
        ASSERT_TRUE(isAnimatorEnabledById(model, kIdleRotationId));

        // Gives the cursor a settled starting point, from which the drag below is measured.
        moveCursor(500, 300);
        tick();
        // Two cursors are at work: the offscreen one decides whether the press hits the
        // photograph, while the window cursor, going from 500, 300 to 520, 310, supplies the
        // length of the drag.
        m_screens->setOffscreenCursor(origin + c.press);
        mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, 0.f, 1);
        moveCursor(520, 310);
        beginTick();
        // Called by hand inside the tick, so it sees the button held and the cursor already moved.
        journal->updatePediaInput();
        endTick();
        // Lets go of the button, so the next case begins with a new press and not with a drag
        // still held.
        mouseEvent(EMIE_LMOUSE_LEFT_UP, 0.f, 0);
        tick();

        const core::vector3df turned = journal->previewPivot.get()->getRotation();
        if (c.turns) {
            EXPECT_FALSE(isAnimatorEnabledById(model, kIdleRotationId));
            // Half the drag: 10 pixels down tip it 5 degrees, the drag right turns it left.
            EXPECT_FLOAT_EQ(turned.X, -5.f);
            EXPECT_LT(turned.Y, 0.f);
            EXPECT_FLOAT_EQ(turned.Z, 0.f);
        } else {
            // A press outside must leave both the idle turn and the pivot alone, although the
            // cursor moved just as far.
            EXPECT_TRUE(isAnimatorEnabledById(model, kIdleRotationId));
            EXPECT_EQ(turned, core::vector3df(0.f, 0.f, 0.f));
        }
        journal->pediaBackgroundTarget = nullptr;
        journal->releasePreviewStage();
        m_screens->clearAllStacks();
        m_screens->processDeferredDeletes();
        if (JournalScreen::instance)
            JournalScreen::instance->remove();
    }
}

// Once the lights have faded, a tick of the book's per-tick steps allocates nothing.
TEST_F(JournalPreviewTest, SteadyTickAllocatesNothing)
{
    useEffects();
    CameraManager cameras(0);
    cameras.onLevelLoading();
    auto* info = new LevelInfo(smgr()->getRootSceneNode(), smgr(), LevelInfo::kLevelInfoId);
    m_levels->setLevelInfo(info);
    info->drop();
    core::array<scene::ISceneNode*> frame;
    frame.push_back(addLight(2, {0.f, 50.f, 0.f}));
    frame.push_back(addLight(0, {0.f, 1.f, 0.f}));
    m_effects->OnPreRender(frame);
    m_saves->setScanned(kBugPath, true);
    StageJournal* journal = openWithStage();
    ASSERT_NE(journal, nullptr);
    makeBook(journal);
    journal->buildJournalLights();
    journal->loadPreview(kBugPath);
    auto* photo = new GUIImage(env(), journal, -1, core::recti(1000, 100, 1800, 600));
    photo->drop();
    journal->pediaBackgroundTarget = photo;
    journal->currentTab = JournalTab::Pedia;
    // Places the journal at fully shown, so the lighting blend has reached its end and does not
    // change between steps.
    journal->setTransition(GUIScreen::Shown, 1.f, 0.f);
    // One tick with the journal's five per-tick steps between beginTick and endTick, used both for
    // warming up and for the measured tick.
    auto step = [&] {
        m_clock.setFrameDelta(0.1f);
        beginTick();
        journal->updateStageLight();
        journal->updateBookLighting();
        journal->updatePediaInput();
        journal->updatePreviewVisibility();
        journal->updateMapButtonColours();
        endTick();
    };
    // 25 steps of 0.1 make 2.5 seconds, well past the light fades, and let buffers that grow on
    // first use reach their size.
    for (int i = 0; i < 25; ++i)
        step();
    // Placed after the warm-up, so those ticks are still run where allocations cannot be counted.
    SKIP_WITHOUT_ALLOCATION_COUNTING();
    // The count is taken right before the step, with nothing in between, so any difference belongs
    // to the step.
    const std::size_t before = countedAllocations();
    step();
    EXPECT_EQ(countedAllocations(), before);

    journal->pediaBackgroundTarget = nullptr;
    // The lights are released while the book is still set, and the level info is forgotten before
    // its node is removed with the rest of the scene.
    journal->releaseJournalLights();
    journal->book.reset();
    m_levels->setLevelInfo(nullptr);
    cameras.onLevelUnloading();
    smgr()->getRootSceneNode()->removeAll();
}

// Release takes the whole stage out of the scene, so openings leave nothing behind.
TEST_F(JournalPreviewTest, ReleaseDeletesTheStage)
{
    StageJournal* journal = openWithStage();
    ASSERT_NE(journal, nullptr);
    scene::ISceneNode* sceneRoot = smgr()->getRootSceneNode();
    // Counted with the stage already in the scene, so the number must fall once it has been
    // released.
    const u32 before = sceneRoot->getChildren().getSize();
    ASSERT_NE(journal->stageRoot.get(), nullptr);
    ASSERT_NE(journal->previewCamera.get(), nullptr);
    journal->releasePreviewStage();
    // Released nodes wait in the scene manager's deletion queue; drawing empties it, and the
    // children are counted after that.
    smgr()->drawAll();
    // The journal's references must read as null afterwards, so that later calls can tell that the
    // stage is gone.
    EXPECT_EQ(journal->stageRoot.get(), nullptr);
    EXPECT_EQ(journal->previewPivot.get(), nullptr);
    EXPECT_EQ(journal->previewObject.get(), nullptr);
    EXPECT_EQ(journal->previewCamera.get(), nullptr);
    EXPECT_LT(sceneRoot->getChildren().getSize(), before);
    // The lower count alone could come from some other node, so the stage is also looked for by
    // name.
    for (scene::ISceneNode* child : sceneRoot->getChildren())
        EXPECT_STRNE(child->getName(), "JournalStage");
    journal->renderPediaPreview(); // nothing left to draw: no crash
    // Asking for a model without a stage must simply return as well; reaching the end of the test
    // is the check.
    journal->loadPreview(kBugPath);
}

} // namespace
