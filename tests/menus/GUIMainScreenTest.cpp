// The front end's root screen: the install warning, the build notes, the start prompt that
// opens the main menu only once the screen is shown and no fade covers it, the background
// level it asks for and the billboard that fades with it.
#include "menus/GUIMainScreen.h"

#include "common/TempDir.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/language/LanguageManager.h"
#include "gui/GUIFixture.h"
#include "gui/GUIFreeTypeText.h"
#include "levels/LevelEvent.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"
#include "levels/SaveManager.h"
#include "menus/MainMenuScreen.h"
#include "menus/MenuScreens.h"
#include "objects/BillboardObject.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneServices.h"

#include <IGUIStaticText.h>
#include <ISceneManager.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace irr;

namespace {

// Sets up a working front end around the GUI fixture: language files in a temporary folder, a save
// manager, a level manager and an object registry. Hooks in the service tables record sounds and
// vignette strength for the tests to read. They capture this fixture, so TearDown has to replace
// them before it goes.
class GUIMainScreenTest : public test::GUITest
{
protected:
    void SetUp() override
    {
        GUITest::SetUp();
        setGameDevice(device());
        // The files come first because the LanguageManager below is built from them. Only the
        // texts the tests compare are defined: literal 1019 for the prompt and $BuildNotes for the
        // notes.
        folder.write("Language/Languages.xml",
                     R"(<Languages><Language folderName="English" locale="English"/></Languages>)");
        folder.write("Language/English/StringLiterals.xml",
                     R"(<StringLiterals><StringLiteral id="1019" text="Press to start"/></StringLiterals>)");
        folder.write("Language/English/SubstituteLiterals.xml",
                     R"(<SubstituteLiterals><SubstituteLiteral id="$BuildNotes" text="Early build"/>)"
                     R"(</SubstituteLiterals>)");
        languages = std::make_unique<LanguageManager>(folder.file("Language/Languages.xml").c_str());
        // The instance is a raw pointer while the fixture keeps ownership, so TearDown must reset
        // it to null before the fixture is destroyed.
        LanguageManager::setInstance(languages.get());
        saves = std::make_unique<SaveManager>(folder.file("saves") + "/");
        saves->init();
        levels = std::make_unique<LevelManager>();
        levels->init();
        levels->setSaveManager(saves.get());
        menuServices().levels = levels.get();
        registerMenuScreens(*m_screens);
        m_screens->getServices().playSound = [this](int id) { sounds.push_back(id); };
        // Reads the member at call time, so a test changes the step simply by storing a new value
        // before the tick.
        m_screens->getServices().frameDelta = [this] { return frameDelta; };
        sceneServices().getLevelRegistry = [this] { return &registry; };
        menuServices().setVignetteStrength = [this](float strength) { vignette = strength; };
    }
    // Screens are closed while the menu services still point at the level manager, and the level
    // manager goes before the save manager it was given.
    void TearDown() override
    {
        // Emptied before the scene is cleared, so it does not go on listing nodes that are about
        // to be removed.
        registry.clear();
        sceneServices() = SceneServices();
        device()->getSceneManager()->clear();
        closeAll();
        menuServices() = MenuServices();
        // This flag is global: a test that stops at a failed ASSERT would otherwise hand demo mode
        // to the next one.
        demoModeEnabled = false;
        levels.reset();
        saves.reset();
        LanguageManager::setInstance(nullptr);
        setGameDevice(nullptr);
        GUITest::TearDown();
    }

    // The cast yields null when no title screen opened or another type came back, which is why the
    // tests assert on the result.
    GUIMainScreen* openTitle() { return dynamic_cast<GUIMainScreen*>(m_screens->openTitleScreen()); }
    void closeAll()
    {
        m_screens->clearAllStacks();
        // Runs the postponed deletions now instead of in a later frame, so a test can open its
        // next title screen from a clean start.
        m_screens->processDeferredDeletes();
    }
    // One tick and one drawn frame (the post-render is where the billboard fades).
    void frame(float delta = 0.02f)
    {
        // Stored before the tick because the frameDelta service hands out this member.
        frameDelta = delta;
        screenTick(delta);
        env()->drawAll();
    }
    void frames(float seconds, float delta = 0.02f)
    {
        // The small slack absorbs rounding in the summed time: 0.4 s at 0.02 s gives 20 frames,
        // even if the sum lands just under 0.4.
        for (float t = 0.0f; t < seconds - 1e-4f; t += delta)
            frame(delta);
    }
    void pressConfirm()
    {
        key(KEY_RETURN, true);
        frame();
        // No frame follows the release, so the key counts as up only from the next frame the test
        // runs.
        key(KEY_RETURN, false);
    }
    void setFadeVisible(bool visible) { levels->getLoadingScreen()->setTransitionProgress(visible ? 1.0f : 0.0f); }
    // Looks at the event type only, not at the path, so any queued level load counts. A caller
    // must empty the queue beforehand to get a meaningful answer.
    bool queuedBackgroundLoad() const
    {
        for (size_t i = 0; i < levels->getQueuedLevelEventCount(); ++i)
            if (dynamic_cast<const LET_LoadLevel*>(levels->getQueuedLevelEvent(i)))
                return true;
        return false;
    }

    // Declared first and therefore destroyed last, after the managers that were given paths inside
    // it.
    test::TempDir folder;
    std::unique_ptr<LanguageManager> languages;
    std::unique_ptr<SaveManager> saves;
    std::unique_ptr<LevelManager> levels;
    ObjectRegistry registry;
    std::vector<int> sounds;
    float frameDelta = 0.02f;
    float vignette = 0.0f;
};

// Model 3 expects no box, while model 2 expects one whose advice depends on whether pixel shader 3
// was reported. The two services are set before the screen opens, and the box is inspected
// straight afterwards.
TEST_F(GUIMainScreenTest, InstallWarningFollowsTheShaderModelAndThePixelShaderReport)
{
    struct Case
    {
        int model;
        bool reported;
        const wchar_t* pair; // null: no box
    } cases[] = {
        {3, false, nullptr},
        {2, true,
         L"We detect that your video card SHOULD support this. \n\nYou likely do not have the latest graphics"},
        {2, false, L"We cannot detect that your video card supports this. \n\nAlternatively, you may not have"},
    };
    const std::wstring header = L"\nWarning: We've detected install issues. A Shader Model 3 video card is needed to "
                                L"run the game properly.\n\n";
    for (const Case& c : cases) {
        menuServices().shaderModel = [&c] { return c.model; };
        menuServices().pixelShader3Reported = [&c] { return c.reported; };
        GUIMainScreen* screen = openTitle();
        ASSERT_NE(screen, nullptr);
        gui::IGUIStaticText* box = screen->getInstallWarning();
        if (!c.pair) {
            EXPECT_EQ(box, nullptr) << c.model;
        } else {
            ASSERT_NE(box, nullptr) << c.reported;
            const std::wstring text = box->getText();
            // Searching backwards from position 0 can match only at 0, so this is a prefix test.
            // The remaining wording is left open except for the two checks below.
            EXPECT_EQ(text.rfind(header + c.pair, 0), 0u) << c.reported;
            EXPECT_EQ(text.find(L"DirectX"), std::wstring::npos);
            EXPECT_EQ(text.back(), L' ');
            // No font file in the content: the built-in font, chosen without asking for the file.
            EXPECT_EQ(box->getOverrideFont(), env()->getBuiltInFont());
            // On the 1280x720 screen this is (240, 520) to (1040, 720): 800 wide, 200 high,
            // centred on the bottom edge.
            EXPECT_EQ(box->getRelativePosition(), core::recti(1280 / 2 - 400, 720 - 200, 1280 / 2 + 400, 720));
        }
        closeAll();
    }
}

// Demo mode is switched before each opening. Both text elements exist in either mode, and in demo
// mode they are merely empty.
TEST_F(GUIMainScreenTest, BuildNotesShowAtTheBottomLeftOutsideDemoMode)
{
    for (bool demo : {false, true}) {
        demoModeEnabled = demo;
        GUIMainScreen* screen = openTitle();
        ASSERT_NE(screen, nullptr);
        GUIFreeTypeText* notes = screen->getBuildNotesText();
        GUIFreeTypeText* shadow = screen->getBuildNotesShadow();
        ASSERT_TRUE(notes && shadow);
        if (demo) {
            EXPECT_TRUE(notes->getSourceText().empty());
            EXPECT_TRUE(shadow->getSourceText().empty());
        } else {
            EXPECT_EQ(notes->getSourceText(), L"Early build");
            EXPECT_EQ(shadow->getSourceText(), L"Early build");
            const core::recti r = notes->getRelativePosition();
            EXPECT_EQ(r.UpperLeftCorner.X, screen->scaled(15));
            // The top is worked back from the bottom, so taller notes start higher up and their
            // lower edge stays at 720 minus scaled(60).
            EXPECT_EQ(r.UpperLeftCorner.Y, 720 - notes->getTextHeight() - screen->scaled(60))
                << "the notes end where the version line begins";
            EXPECT_EQ(r.getWidth(), screen->scaled(885)) << "the first layout must not stretch the notes";
            // The shadow's offset is one plain pixel upwards; unlike the margins it is not scaled.
            EXPECT_EQ(shadow->getRelativePosition().UpperLeftCorner.Y, r.UpperLeftCorner.Y - 1);
        }
        closeAll();
    }
}

TEST_F(GUIMainScreenTest, ConfirmOpensTheMenuOnlyWhenShownAndUncovered)
{
    // Shown, but a level fade covers it: the prompt stays hidden and a press does nothing.
    setFadeVisible(true);
    GUIMainScreen* screen = openTitle();
    ASSERT_NE(screen, nullptr);
    GUIFreeTypeText* prompt = screen->getPromptText();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->getID(), GUIMainScreen::kPromptElementId);
    EXPECT_EQ(prompt->getSourceText(), L"Press to start");
    // Twenty frames let the intro finish. The assertion that follows matters: without it, the
    // ignored press could be due to the intro instead of the fade.
    frames(0.4f);
    ASSERT_TRUE(screen->isShown());
    pressConfirm();
    EXPECT_FALSE(prompt->isVisible());
    EXPECT_EQ(MainMenuScreen::getInstance(), nullptr);
    closeAll();

    // No fade, but the intro still runs: the prompt shows and a press is ignored.
    setFadeVisible(false);
    // closeAll() has ended the first screen, so both the screen and its prompt must be fetched
    // again.
    screen = openTitle();
    prompt = screen->getPromptText();
    pressConfirm();
    EXPECT_TRUE(screen->isOpening());
    EXPECT_TRUE(prompt->isVisible());
    EXPECT_EQ(MainMenuScreen::getInstance(), nullptr);
    EXPECT_TRUE(sounds.empty());

    // These frames also see the earlier key released, so the next confirm is a fresh press and not
    // a held key.
    frames(0.4f);
    ASSERT_TRUE(screen->isShown());
    pressConfirm();
    EXPECT_NE(MainMenuScreen::getInstance(), nullptr);
    EXPECT_FALSE(prompt->isVisible());
    // Comparing the whole list proves one sound for the accepted press and none for the ignored
    // ones.
    EXPECT_EQ(sounds, std::vector<int>{GUIMainScreen::kConfirmSoundId});
    frames(0.2f);
    EXPECT_FALSE(prompt->isVisible()) << "the menu keeps it hidden";
}

TEST_F(GUIMainScreenTest, AReturnToTheMainMenuNeverShowsThePrompt)
{
    setFadeVisible(false);
    // Goes to the menu directly, without a confirm; the title screen is then expected as the last
    // entry of stack 0.
    m_screens->openMainMenu(0);
    ASSERT_NE(MainMenuScreen::getInstance(), nullptr);
    auto* screen = dynamic_cast<GUIMainScreen*>(m_screens->getStack(0).back());
    ASSERT_NE(screen, nullptr);
    // Checked after each of the 30 frames, because a prompt that flashed up for a single frame
    // would escape a check at the end.
    for (int i = 0; i < 30; ++i) {
        frame();
        ASSERT_FALSE(screen->getPromptText()->isVisible()) << "frame " << i;
    }
}

TEST_F(GUIMainScreenTest, BillboardFadesInWithinAFifthOfASecondAndOutUnderAnotherScreen)
{
    scene::ISceneManager* smgr = device()->getSceneManager();
    auto* billboard = new BillboardObject(smgr->getRootSceneNode(), smgr, GUIMainScreen::kBillboardId);
    // Gives up the creator's reference; the root node, as parent, keeps the billboard alive until
    // remove().
    billboard->drop();
    // A node created by hand is not in the registry yet, so the ids are rebuilt before the screen
    // opens and needs the billboard.
    registry.rebuildIds(smgr->getRootSceneNode(), smgr->getRootSceneNode());
    // Captures the pointer by reference, so after the billboard is replaced below the same lambda
    // reads the new node.
    auto alpha = [&] { return billboard->getVertices()[0].Color.getAlpha(); };

    GUIMainScreen* screen = openTitle();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(alpha(), 0u);
    // Five frames of 0.02 s are half of the fifth of a second, so alpha must lie strictly between
    // its ends; five more complete it.
    frames(0.1f);
    EXPECT_GT(alpha(), 0u);
    EXPECT_LT(alpha(), 255u);
    frames(0.1f);
    EXPECT_EQ(alpha(), 255u);
    for (int corner = 0; corner < 4; ++corner)
        EXPECT_EQ(billboard->getVertices()[corner].Color, video::SColor(255, 255, 255, 255));
    EXPECT_EQ(billboard->getMaterial(0).DiffuseColor.getAlpha(), 255u);
    EXPECT_FLOAT_EQ(vignette, GUIMainScreen::kVignetteStrength) << "set as the screen draws";

    // Another screen in front (not the menu): the billboard fades back out.
    GUIScreen* other = makeScreen("Other");
    m_screens->pushScreen(other, nullptr);
    frames(0.2f);
    EXPECT_EQ(alpha(), 0u);
    EXPECT_EQ(billboard->getMaterial(0).DiffuseColor.getAlpha(), 0u);
    m_screens->popScreen(other, true);

    // The menu in front keeps it lit; once the menu leaves, it goes as fast as the next screen
    // comes in, however quick that is.
    GUIScreen* menu = m_screens->openMainMenuScreen(0);
    ASSERT_NE(menu, nullptr);
    frames(0.3f);
    EXPECT_EQ(alpha(), 255u);
    menu->startOutro(1.0f);
    GUIScreen* next = makeScreen("Next");
    // The menu's outro lasts 1 s but this intro only 0.02 s. Three frames must darken the
    // billboard fully, whereas a steady 0.2 s fade would be only 30% done by then.
    next->setIntroDuration(0.02f);
    m_screens->pushScreen(next, nullptr);
    frames(0.06f);
    ASSERT_TRUE(next->isShown());
    EXPECT_EQ(alpha(), 0u);

    // A level loaded meanwhile brings its own billboard, which takes the fade at once.
    billboard->remove();
    billboard = new BillboardObject(smgr->getRootSceneNode(), smgr, GUIMainScreen::kBillboardId);
    billboard->drop();
    registry.rebuildIds(smgr->getRootSceneNode(), smgr->getRootSceneNode());
    // The new node must start lit, or the zero expected after the next frame would prove nothing.
    ASSERT_NE(alpha(), 0u);
    // Fired by hand in place of a real load; a single frame then has to bring the new billboard to
    // the current fade.
    levels->afterLoad.fire();
    frame();
    EXPECT_EQ(alpha(), 0u);
}

TEST_F(GUIMainScreenTest, TheBackgroundLevelIsQueuedOnlyWhenAnotherLevelIsLoaded)
{
    struct Case
    {
        const char* current;
        bool queued;
    } cases[] = {
        {"Content/Levels/Demo.irr", true},
        {"Content/Levels/MAINSCREEN_background.irr", false}, // the name in another case
    };
    for (const Case& c : cases) {
        // Drops any load left by the previous case, since queuedBackgroundLoad() would count it.
        levels->deleteLevelEvents();
        ASSERT_TRUE(levels->setInitialLevelPath(c.current));
        GUIMainScreen* screen = openTitle();
        ASSERT_NE(screen, nullptr);
        // Holds in both cases: the content is shown at once, even with the background load still
        // waiting in the queue.
        EXPECT_TRUE(screen->isContentShown());
        EXPECT_EQ(queuedBackgroundLoad(), c.queued) << c.current;
        closeAll();
    }
}

} // namespace
