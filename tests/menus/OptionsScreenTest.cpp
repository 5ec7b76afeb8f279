// The options menu and its audio and game pages on the null driver: which entries the menu
// offers in each mode, the pages it opens and what they leave behind (Config.xml written, the
// background level brought back in the front end), the reset of every setting, and the rows
// of the two pages with their stored values, good and bad.
#include "menus/OptionsScreen.h"

#include "MenuTestRig.h"
#include "camera/CameraManager.h"
#include "common/QuietDevice.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/SettingsFolder.h"
#include "core/language/LanguageManager.h"
#include "gameplay/PlayerColors.h"
#include "gui/DialogBox.h"
#include "gui/GUIFixture.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIMenuButton.h"
#include "gui/GUIOptionCycle.h"
#include "gui/GUIOptionSlider.h"
#include "levels/LevelEvent.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"
#include "levels/SaveFile.h"
#include "levels/SaveManager.h"
#include "menus/AudioOptionsScreen.h"
#include "menus/GameOptionsScreen.h"
#include "menus/MenuScreens.h"
#include "scene/SceneObjectFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using irr::s32;

namespace {

// Volume the mixer holds for the VCA, or -1 when the banks lack it. A missing VCA therefore cannot
// pass for a muted one where a test expects 0.
float vcaVolume(SoundManager& sound, const char* path)
{
    snd::VCA vca;
    float volume = -1.f;
    if (sound.getStudioSystem().getVCA(path, &vca) == snd::Result::Ok)
        vca.getVolume(&volume);
    return volume;
}

// Fixture with the real services the options pages write to: settings, languages, saves, levels
// and a silent mixer. Each setting that changes reports its key to changedKeys, which lets a test
// prove that building a page stored nothing.
class OptionsScreenTest : public test::GUITest
{
protected:
    void SetUp() override
    {
        GUITest::SetUp();
        (new SceneObjectFactory(smgr()))->drop();
        setGameDevice(device());
        setSettingsFolderOverride(tmp().file("Settings"));
        settings = std::make_unique<Settings>("Jan  1 2026");
        // Set before load(), so that a temporary device made while loading is the quiet one.
        settings->setTemporaryDeviceCreator(test::quietDevice);
        // Swallows what load() prints; the captured text is not looked at.
        testing::internal::CaptureStdout();
        settings->load(false);
        testing::internal::GetCapturedStdout();
        Settings::setInstance(settings.get());
        // Attached after load(), so the values read from defaults or file are not taken for
        // changes.
        settings->valueChanged.addHandler(this, &OptionsScreenTest::onSettingChanged);
        languages = std::make_unique<LanguageManager>();
        LanguageManager::setInstance(languages.get());
        saves = std::make_unique<SaveManager>(tmp().file("saves"));
        saves->init();
        levels = std::make_unique<LevelManager>();
        levels->init();
        levels->setSaveManager(saves.get());
        saves->setLevelManager(levels.get());
        menuServices().levels = levels.get();
        // The mixer loads its banks at once, so the VCAs can be looked up without waiting.
        mixer = test::makeSilentMixer();
        runState().developerOverlay = false;
        runState().updateOnFocusLost = false;
        // Replaces the manager GUITest made. The creators registered on it below are what
        // openMenu() and the menu's own entries use to make their screens.
        m_screens = std::make_unique<ScreenManager>(env());
        m_screens->init();
        registerMenuScreens(*m_screens);
        // Forgets whatever the rest of this setup changed, so each test starts from an empty
        // record.
        changedKeys.clear();
    }
    void TearDown() override
    {
        // Screens close and are deleted while the settings, levels, languages and mixer still
        // exist, because leaving an options page writes the settings file.
        m_screens->clearAllStacks();
        m_screens->processDeferredDeletes();
        m_screens.reset();
        mixer.reset();
        menuServices() = MenuServices();
        runState().developerOverlay = false;
        runState().updateOnFocusLost = false;
        levels.reset();
        saves.reset();
        // The global pointer is cleared before the object is freed, here and for the settings
        // below, so nothing can fetch a dangling instance in between.
        LanguageManager::setInstance(nullptr);
        languages.reset();
        Settings::setInstance(nullptr);
        settings.reset();
        clearPlayerColors();
        smgr()->clear();
        setSettingsFolderOverride("");
        setGameDevice(nullptr);
        GUITest::TearDown();
    }

    // A null key is recorded as empty text, as building a std::string from null is undefined.
    void onSettingChanged(const char* key, const SettingValue&) { changedKeys.push_back(key ? key : ""); }

    void ticks(int count = 2)
    {
        for (int i = 0; i < count; ++i)
            screenTick();
    }

    // The options menu as its opener makes it, over a plain screen that stands for the main
    // menu or the pause menu.
    OptionsScreen* openMenu(bool isFrontEnd)
    {
        GUIScreen* opener = makeScreen("opener");
        m_screens->pushScreen(opener, nullptr);
        GUIScreen* menu = m_screens->getCreators().createOptionsScreen(opener, isFrontEnd);
        m_screens->pushScreen(menu, nullptr);
        // The stack holds its own reference by now, so the one from the creator is given up. The
        // menu then lives as long as it stays on the stack.
        menu->drop();
        ticks(20); // the intro
        // Null when something other than the options menu is in front; callers assert on it before
        // going on.
        return dynamic_cast<OptionsScreen*>(m_screens->getActiveScreen());
    }

    static std::vector<s32> entryIds(const OptionsScreen* menu)
    {
        std::vector<s32> ids;
        for (s32 i = 0; i < menu->getOptionCount(); ++i)
            ids.push_back(menu->getOption(i)->getID());
        return ids;
    }

    // Presses the entry and lets the menu's outro push what it opens.
    template <typename Page>
    Page* openPage(OptionsScreen* menu, s32 entryId)
    {
        // gtest's ASSERT macros need a void function, so a missing entry is reported with EXPECT
        // and answered with null by hand.
        GUIMenuButton* entry = menu->findEntry(entryId);
        EXPECT_NE(entry, nullptr);
        if (!entry)
            return nullptr;
        entry->click();
        ticks();
        // Null also when the press opened another kind of screen or left the menu in front.
        return dynamic_cast<Page*>(m_screens->getActiveScreen());
    }

    // Null whenever the screen in front is not a notice, so it tells both that one has opened and
    // that it is on top.
    NoticeDialogBox* activeNotice() const { return dynamic_cast<NoticeDialogBox*>(m_screens->getActiveScreen()); }

    std::string configPath() const { return settings->getFilePath().c_str(); }

    std::unique_ptr<Settings> settings;
    std::unique_ptr<LanguageManager> languages;
    std::unique_ptr<SaveManager> saves;
    std::unique_ptr<LevelManager> levels;
    std::unique_ptr<SoundManager> mixer;
    // Keys in the order they changed, with repeats, since the last clear().
    std::vector<std::string> changedKeys;
};

TEST_F(OptionsScreenTest, TheEntriesFollowTheModeAndTheDeveloperOverlay)
{
    using O = OptionsScreen;
    // Offered in each case, in this order; the two optional entries follow.
    const std::vector<s32> pages = {O::kGameId, O::kDisplayId, O::kAdvancedId, O::kControlsId, O::kAudioId};
    struct Case
    {
        // The first row of flags is the situation, the second the optional entries expected from
        // it.
        bool frontEnd, developer, overlay;
        bool debug, reset;
    };
    // Debug needs developer mode and the overlay together, while Reset follows the front end
    // alone. With all three set the menu has 5 + 2 = 7 entries; in game with developer and overlay
    // it has 6, ending in Debug.
    const Case cases[] = {
        {false, false, false, false, false}, {false, false, true, false, false}, {false, true, false, false, false},
        {false, true, true, true, false},    {true, false, false, false, true},  {true, false, true, false, true},
        {true, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "front end " << c.frontEnd << ", developer " << c.developer << ", overlay "
                                        << c.overlay);
        // The lambda refers to this round's case and is replaced in the next round, before another
        // menu is made.
        m_screens->getServices().developerMode = [&c] { return c.developer; };
        runState().developerOverlay = c.overlay;
        OptionsScreen* menu = openMenu(c.frontEnd);
        ASSERT_NE(menu, nullptr);
        std::vector<s32> expected = pages;
        if (c.debug)
            expected.push_back(O::kDebugId);
        if (c.reset)
            expected.push_back(O::kResetId);
        EXPECT_EQ(entryIds(menu), expected);
        EXPECT_EQ(menu->getLetsGameRun(), c.frontEnd);
        // Removes the menu together with its opener, so that menus from earlier rounds do not pile
        // up.
        m_screens->clearAllStacks();
        m_screens->processDeferredDeletes();
    }
}

TEST_F(OptionsScreenTest, APageOpensInTheMenusModeAndLeavingItWritesTheSettings)
{
    for (bool frontEnd : {true, false}) {
        SCOPED_TRACE(frontEnd ? "front end" : "in game");
        OptionsScreen* menu = openMenu(frontEnd);
        ASSERT_NE(menu, nullptr);
        // Kept from the menu itself, to recognise the screen that should be in front once the menu
        // is left.
        GUIScreen* opener = menu->getRelatedScreen();
        auto* page = openPage<AudioOptionsScreen>(menu, OptionsScreen::kAudioId);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->isFrontEnd(), frontEnd);
        EXPECT_EQ(page->getLetsGameRun(), frontEnd);
        const std::vector<GUIScreen*>& stack = m_screens->getStack(0);
        // Guards the index size() - 2 on the next line, which would wrap around on a stack of one.
        ASSERT_GE(stack.size(), 2u);
        EXPECT_EQ(stack[stack.size() - 2], menu) << "the menu waits under its page";
        // Not cleared between rounds, so the second round also shows that leaving the page and the
        // menu in the first one changed no value, even though the file was written.
        EXPECT_TRUE(changedKeys.empty()) << "building a page writes nothing";

        // Nothing changed, and the file is written all the same.
        std::filesystem::remove(configPath());
        page->back(nullptr);
        ticks(30);
        EXPECT_TRUE(std::filesystem::exists(configPath()));
        EXPECT_EQ(m_screens->getActiveScreen(), menu);

        menu->back(nullptr);
        ticks(30);
        EXPECT_EQ(m_screens->getActiveScreen(), opener) << "the menu is popped";
        m_screens->clearAllStacks();
        m_screens->processDeferredDeletes();
    }
}

TEST_F(OptionsScreenTest, ClosingInTheFrontEndBringsTheBackgroundLevelBack)
{
    // Letter case does not matter but length does: the second pair differs by one trailing
    // character and must not match.
    EXPECT_TRUE(OptionsScreen::isSameLevelPath("Content/Levels/MainScreen_Background.irr",
                                               "content/LEVELS/mainscreen_background.IRR"));
    EXPECT_FALSE(OptionsScreen::isSameLevelPath("Content/Levels/MainScreen_Background.irr",
                                                "Content/Levels/MainScreen_Background.irr2"));
    struct Case
    {
        const char* loaded;
        bool frontEnd;
        bool switches;
    };
    // Only a front-end menu over some other level queues a load. The second case already has the
    // background level, spelt in other case, and the third is in game.
    const Case cases[] = {{"Content/Levels/Demo.irr", true, true},
                          {"Content/Levels/MAINSCREEN_background.irr", true, false},
                          {"Content/Levels/Demo.irr", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.loaded << (c.frontEnd ? " front end" : " in game"));
        // The first round leaves a load in the queue; kept there, it would make the two cases that
        // expect none fail.
        levels->deleteLevelEvents();
        ASSERT_TRUE(levels->setInitialLevelPath(c.loaded));
        OptionsScreen* menu = openMenu(c.frontEnd);
        ASSERT_NE(menu, nullptr);
        menu->back(nullptr);
        ticks();
        EXPECT_EQ(levels->hasQueuedLevelEvent(LevelEventType::LoadLevel), c.switches);
        if (c.switches)
            EXPECT_STREQ(levels->getLoadingScreen()->getTargetLevelPath().c_str(), OptionsScreen::kBackgroundLevel);
        m_screens->clearAllStacks();
        m_screens->processDeferredDeletes();
    }
}

TEST_F(OptionsScreenTest, TheResetOfAllSettingsRunsOnlyOnConfirmation)
{
    // Any value other than the default of 100 will do, so that a reset shows and a decline can be
    // told from it.
    settings->setInt("Audio_VolumeMusic", 12);
    OptionsScreen* menu = openMenu(true);
    ASSERT_NE(menu, nullptr);

    // The back input picks the decline.
    menu->findEntry(OptionsScreen::kResetId)->click();
    ticks();
    ASSERT_NE(activeNotice(), nullptr);
    EXPECT_EQ(activeNotice()->getID(), OptionsScreen::kResetBody);
    // Answers the notice without choosing an index; the stored 12 below has to survive it.
    activeNotice()->back(nullptr);
    ticks(60);
    EXPECT_EQ(m_screens->getActiveScreen(), menu);
    EXPECT_EQ(settings->getInt("Audio_VolumeMusic"), 12);

    menu->findEntry(OptionsScreen::kResetId)->click();
    ticks();
    ASSERT_NE(activeNotice(), nullptr);
    // Index 0 is the confirming choice.
    activeNotice()->chooseIndex(0);
    ticks(60);
    EXPECT_EQ(m_screens->getActiveScreen(), menu);
    EXPECT_EQ(settings->getInt("Audio_VolumeMusic"), 100);
}

TEST_F(OptionsScreenTest, TheAudioSlidersStoreAndSetTheMixerAtOnce)
{
    settings->setInt("Audio_VolumeMaster", 100);
    // Above the slider's range on purpose, to see what is shown and what stays stored.
    settings->setInt("Audio_VolumeMusic", 150);
    settings->setBool("Audio_MuteOnFocusLost", true);
    // The three writes above were recorded too and must not count against the page.
    changedKeys.clear();
    OptionsScreen* menu = openMenu(false);
    auto* page = openPage<AudioOptionsScreen>(menu, OptionsScreen::kAudioId);
    ASSERT_NE(page, nullptr);
    // The rows are fetched by position below: 0 is the master volume, 3 the music and 4 the mute
    // switch.
    ASSERT_EQ(page->getRowCount(), 5);
    auto* master = dynamic_cast<GUIOptionSlider*>(page->getRow(0));
    auto* music = dynamic_cast<GUIOptionSlider*>(page->getRow(3));
    auto* mute = dynamic_cast<GUIOptionCycle*>(page->getRow(4));
    ASSERT_TRUE(master && music && mute);
    EXPECT_EQ(music->getValue(), 100) << "shown clamped";
    EXPECT_EQ(mute->getValue(), 1);
    // The music slider shows 100 while 150 stays stored: clamping is for display and is not
    // written back.
    EXPECT_TRUE(changedKeys.empty());

    // Each press moves the slider by 1, so 100 presses bring it from 100 to 0.
    for (int step = 0; step < 100; ++step)
        master->onMenuCode(MenuLeft);
    EXPECT_EQ(settings->getInt("Audio_VolumeMaster"), 0);
    EXPECT_FLOAT_EQ(vcaVolume(*mixer, "vca:/Master"), 0.0f) << "without waiting for the page to close";

    // The slider already stands at its upper end, so this press moves nothing and stores nothing.
    music->onMenuCode(MenuRight);
    EXPECT_EQ(settings->getInt("Audio_VolumeMusic"), 150) << "kept until the slider moves";
    // Steps down from the 100 on show, not from the stored 150, which gives 99. The mixer gets a
    // hundredth of that, 0.99.
    music->onMenuCode(MenuLeft);
    EXPECT_EQ(settings->getInt("Audio_VolumeMusic"), 99);
    EXPECT_FLOAT_EQ(vcaVolume(*mixer, "vca:/music"), 0.99f);

    mute->step(true);
    EXPECT_FALSE(settings->getBool("Audio_MuteOnFocusLost"));
}

TEST_F(OptionsScreenTest, TheGamePageOffersItsRowsByMode)
{
    // The language row checked below needs a choice of languages to offer.
    ASSERT_GT(languages->getLanguageCount(), 1u);
    // Built directly, with no menu behind it and without being pushed on a stack, so the test
    // holds the creating reference and has to release it.
    auto* front = new GameOptionsScreen(nullptr, env(), true);
    EXPECT_EQ(front->getRowCount(), 5);
    EXPECT_NE(front->getLanguageRow(), nullptr);
    EXPECT_EQ(front->getColourRow(), nullptr);
    EXPECT_NE(dynamic_cast<GUIMenuButton*>(front->getRow(4)), nullptr) << "the erase button last";
    // remove() takes the page out of the GUI tree, which gives up the parent's reference, and
    // drop() releases the test's own. Both are needed for the page to be freed.
    front->remove();
    front->drop();

    auto* inGame = new GameOptionsScreen(nullptr, env(), false);
    // In game the colour row sits at index 2, and there is no language row.
    EXPECT_EQ(inGame->getRowCount(), 4);
    EXPECT_EQ(inGame->getLanguageRow(), nullptr);
    EXPECT_EQ(inGame->getColourRow(), inGame->getRow(2));
    inGame->remove();
    inGame->drop();
    EXPECT_TRUE(changedKeys.empty()) << "building a page writes nothing: " << testing::PrintToString(changedKeys);
}

TEST_F(OptionsScreenTest, TheCameraShakeStepsThroughItsLevels)
{
    // Lives on the test's stack and is lent to the page by reference, so the page has to be gone
    // before the test returns.
    CameraManager camera(0);
    menuServices().playerCamera = [&camera] { return &camera; };
    // One above the highest level on offer, so no choice matches it.
    settings->setInt("Game_CameraShake", 4);
    auto* page = new GameOptionsScreen(nullptr, env(), false);
    auto* shake = dynamic_cast<GUIOptionCycle*>(page->getRow(1));
    ASSERT_NE(shake, nullptr);
    EXPECT_EQ(shake->getIndex(), 0) << "a stored level without a choice";
    EXPECT_EQ(settings->getInt("Game_CameraShake"), 4);
    std::vector<int> stored;
    // Each step is checked on its own: it stores the next lower level, from 3 down to 0, and hands
    // the same level to the camera at once, with the page still open.
    for (int i = 0; i < 4; ++i) {
        shake->step(true);
        stored.push_back(settings->getInt("Game_CameraShake"));
        EXPECT_EQ(camera.getCameraShakeLevel(), stored.back());
    }
    EXPECT_EQ(stored, std::vector<int>({3, 2, 1, 0}));
    page->remove();
    page->drop();
}

TEST_F(OptionsScreenTest, StoredValuesOutsideTheChoicesLeaveTheFirstAndStay)
{
    loadPlayerColors(levels->getDefinitionCache());
    // The step at the end goes from colour 0 to colour 1, so at least two must be loaded.
    ASSERT_GT(getPlayerColorCount(), 1);
    SaveAttributeName colour("PlayerColorIndex");
    // Three values that match no choice on the pages: a colour index, a language name and a
    // dialogue text setting.
    saves->setIntAttribute(SC_Save, colour, 99);
    settings->setString("Game_Language", L"Klingon");
    settings->setInt("Game_DialogueText", 7);
    changedKeys.clear();

    auto* front = new GameOptionsScreen(nullptr, env(), true);
    EXPECT_EQ(front->getLanguageRow()->getValue(), 0);
    // The language manager itself puts its first folder in place of an unknown name as soon as
    // a text is looked up; the page writes nothing.
    changedKeys.erase(std::remove(changedKeys.begin(), changedKeys.end(), "Game_Language"), changedKeys.end());
    EXPECT_TRUE(changedKeys.empty()) << "nothing rewritten while building: " << testing::PrintToString(changedKeys);
    EXPECT_EQ(settings->getInt("Game_DialogueText"), 7);
    front->remove();
    front->drop();

    auto* inGame = new GameOptionsScreen(nullptr, env(), false);
    // The row falls back to index 0 while the save keeps its 99, and the value text stays plain
    // white rather than taking a player colour.
    EXPECT_EQ(inGame->getColourRow()->getIndex(), 0);
    EXPECT_EQ(inGame->getColourRow()->getValueText()->getGlyphColour(), irr::video::SColor(0xFFFFFFFF)) << "untinted";
    EXPECT_EQ(saves->getIntAttribute(SC_Save, colour), 99);
    EXPECT_EQ(dynamic_cast<GUIOptionCycle*>(inGame->getRow(0))->getIndex(), 0);
    // Moving the row is what finally replaces the stored value: from index 0 it goes to 1, so 99
    // becomes 1 and the text takes that colour.
    inGame->getColourRow()->step(true);
    EXPECT_EQ(saves->getIntAttribute(SC_Save, colour), 1) << "written once moved";
    EXPECT_EQ(inGame->getColourRow()->getValueText()->getGlyphColour(), getPlayerColor(1));
    inGame->remove();
    inGame->drop();
}

TEST_F(OptionsScreenTest, ChangingTheLanguageStoresItsFolderAndReloads)
{
    settings->setString("Game_Language", L"English");
    OptionsScreen* menu = openMenu(true);
    auto* page = openPage<GameOptionsScreen>(menu, OptionsScreen::kGameId);
    ASSERT_NE(page, nullptr);
    const s32 russian = static_cast<s32>(languages->getLanguageIndex(L"Russian"));
    // The line below sets the row to russian - 1, which has to be a valid index.
    ASSERT_GT(russian, 0);
    // Puts the row one place short, so that a single step lands on Russian the way a player's
    // press would. With Russian at index 1, the row is set to 0 and steps to 1.
    page->getLanguageRow()->setIndex(russian - 1);
    page->getLanguageRow()->step(true);
    EXPECT_EQ(settings->getStringW("Game_Language"), languages->getLanguage(russian).folderName);
    // The texts reloaded: the page was built again in the new language.
    ASSERT_NE(page->getLanguageRow(), nullptr);
    // The row is asked for again after the step, because the rebuilt page has new rows and an
    // older pointer would be stale.
    EXPECT_EQ(page->getLanguageRow()->getValue(), russian);
    EXPECT_STREQ(page->getTitleText()->getText(), L"Игра");
}

TEST_F(OptionsScreenTest, ErasingTheSavesRunsOncePerPageAndAlwaysTells)
{
    // A slot other than 0, so that the move to slot 0 shows that the erase took place.
    saves->activateSlot(2);
    SaveAttributeName colour("PlayerColorIndex");
    OptionsScreen* menu = openMenu(true);
    auto* page = openPage<GameOptionsScreen>(menu, OptionsScreen::kGameId);
    ASSERT_NE(page, nullptr);
    // The erase button is the last row of the front-end page.
    auto* erase = dynamic_cast<GUIMenuButton*>(page->getRow(page->getRowCount() - 1));
    ASSERT_NE(erase, nullptr);

    // Declined: nothing erased.
    saves->setIntAttribute(SC_Save, colour, 3);
    erase->click();
    ASSERT_NE(activeNotice(), nullptr);
    EXPECT_EQ(activeNotice()->getID(), GameOptionsScreen::kEraseBody);
    activeNotice()->back(nullptr);
    ticks(60);
    EXPECT_EQ(m_screens->getActiveScreen(), page);
    EXPECT_EQ(saves->getActiveSlot(), 2);
    EXPECT_EQ(saves->getIntAttribute(SC_Save, colour), 3);

    // The page stays open for both rounds. The first confirmation erases, so the mark reads 0 and
    // is then set to 5; the second leaves that 5 alone, yet still shows the closing notice.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        erase->click();
        ASSERT_NE(activeNotice(), nullptr);
        // Confirms. The notice that follows has a different ID, which is how the test tells it
        // from the question.
        activeNotice()->chooseIndex(0);
        ticks(60);
        ASSERT_NE(activeNotice(), nullptr) << "the notice shows every time";
        EXPECT_EQ(activeNotice()->getID(), GameOptionsScreen::kErasedNotice);
        EXPECT_EQ(saves->getActiveSlot(), 0);
        EXPECT_EQ(saves->getIntAttribute(SC_Save, colour), round == 0 ? 0 : 5);
        activeNotice()->chooseIndex(0);
        ticks(60);
        EXPECT_EQ(m_screens->getActiveScreen(), page);
        // A second erase would wipe this.
        saves->setIntAttribute(SC_Save, colour, 5);
    }
    EXPECT_EQ(saves->getIntAttribute(SC_Save, colour), 5) << "erased once only";
}

} // namespace
