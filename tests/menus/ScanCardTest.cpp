// The scope's scan card on real creatures and residents loaded from files, the level's save and
// the game's colour table: the remarks it lists, what a first scan records and announces, the
// page dots and remark cycling, the sticker rule, creature paths and user-made levels.
#include "BlorvinTestSupport.h"
#include "MenuTestRig.h"

#include "content/scene/DefinitionCache.h"
#include "content/texture/DdsImageLoader.h"
#include "core/attributes/AttributeSet.h"
#include "gameplay/PlayerObject.h"
#include "gameplay/PlayerServices.h"
#include "gui/GUIElementAnimator.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/ScreenManager.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "menus/MenuScreens.h"
#include "menus/ScopeScreen.h"
#include "sound/SoundManager.h"
#include "triggers/TriggerServices.h"

#include <IGUIEnvironment.h>
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The screen with its card elements: the HUD's own when it builds them, plain ones otherwise.
class CardProbe : public ScopeScreen
{
public:
    using ScopeScreen::ScopeScreen;

    // Call this once after construction and before a card is shown. It builds the screen's own
    // contents if the card name is still missing, then fills the handles that stayed empty, so the
    // tests can read the elements below without null checks.
    void ensureCardElements()
    {
        if (!m_cardName.get())
            buildContents();
        text(m_cardName);
        text(m_cardText);
        text(m_newScanLabel);
        text(m_journalPrompt);
        text(m_togglePrompt);
        image(m_infoBox);
        image(m_sticker);
        for (auto& dot : m_pageDots)
            image(dot);
        // Both rectangles are pinned after the build, so the expected positions do not depend on
        // what buildContents computed. The 100 by 100 sticker square is the base from which the
        // sticker test counts its enlargement.
        m_stickerRect = irr::core::recti(100, 100, 200, 200);
        m_cardTextRect = irr::core::recti(10, 20, 610, 160);
    }
    void setHasJournal(bool has) { m_hasJournal = has; }
    // Shown as a screen, without the scope's opening sequence.
    void showPlainly()
    {
        // The qualified call bypasses virtual dispatch, so the scope's own handling of visibility
        // does not run.
        if (!isVisible())
            GUIMenuScreen::setVisible(true);
    }

private:
    void text(GUIElementHandle<GUIFreeTypeText>& handle)
    {
        // An element the screen built itself is kept, so the test sees the real one wherever it
        // exists.
        if (handle.get())
            return;
        auto* element = new GUIFreeTypeText(L"", false, Environment, this, -1, irr::core::recti(0, 0, 300, 60));
        // The parent given to the constructor holds a reference of its own, so the creation
        // reference is dropped here. Without that the element would outlive the screen.
        element->drop();
        handle.reset(element);
    }
    void image(GUIElementHandle<GUIImage>& handle)
    {
        if (handle.get())
            return;
        auto* element = new GUIImage(Environment, this, -1, irr::core::recti(0, 0, 20, 20));
        element->drop();
        handle.reset(element);
    }
};

// Fixture that puts menu input, screens, a silent mixer and achievement hooks round one CardProbe.
// The tests load a creature, call showScanCard and the single update steps by hand, and then read
// the screen, the save and the recorded hooks.
class ScanCardTest : public test::ResidentLevelTest
{
protected:
    void SetUp() override
    {
        // The base goes first, because device(), smgr() and m_levels belong to it and are used on
        // the following lines.
        ResidentLevelTest::SetUp();
        m_input = test::makeMenuInput(device());
        registerDdsImageLoader(smgr()->getVideoDriver());
        m_screens = test::makeMenuScreens(env());
        // A raw pointer into the base fixture. TearDown resets the services before the base goes,
        // so the pointer does not outlive the level manager.
        menuServices().levels = m_levels.get();
        m_sound = test::makeSilentMixer();
        // Events of their own, so that each card sound can be counted.
        m_sound->loadSoundConfigText("<Sounds><Sound id=\"250\" eventName=\"UI/CaptureKnown\" />"
                                     "<Sound id=\"254\" eventName=\"UI/CaptureFresh\" /></Sounds>",
                                     "ScanCardSounds.xml");
        // The list ends with a null pointer in place of a count. It is static because the hook
        // below hands out the array long after SetUp has returned. Each id carries its own index,
        // so a test that expects A13 also checks that entry 13 was chosen.
        static const char* const kIds[] = {"A0",  "A1",  "A2",  "A3",  "A4",  "A5",  "A6",   "A7",  "A8",
                                           "A9",  "A10", "A11", "A12", "A13", "A14", "A15",  "A16", "A17",
                                           "A18", "A19", "A20", "A21", "A22", "A23", nullptr};
        triggerServices().getAchievementIds = [] { return kIds; };
        // The lambda captures this, so it has to be cleared in TearDown before the fixture is
        // destroyed.
        triggerServices().unlockAchievement = [this](const char* id) { m_unlocked.emplace_back(id); };

        m_screen = new CardProbe(env(), env()->getRootGUIElement());
        m_screen->drop(); // the GUI tree holds it
        // The elements must exist before the screen is shown and before the first card writes into
        // them.
        m_screen->ensureCardElements();
        m_screen->showPlainly();
    }
    void TearDown() override
    {
        // The GUI tree held the reference that SetUp left, so m_screen must not be used after
        // this. The screen goes before the screens, the mixer and the input that it was made with.
        m_screen->remove();
        test::dropMenuScreens(m_screens);
        m_sound.reset();
        triggerServices().getAchievementIds = nullptr;
        triggerServices().unlockAchievement = nullptr;
        test::dropMenuInput(m_input);
        // Assigning fresh services forgets the levels pointer while the level manager still
        // exists.
        menuServices() = MenuServices();
        ResidentLevelTest::TearDown();
    }

    irr::gui::IGUIEnvironment* env() const { return device()->getGUIEnvironment(); }

    // Builds the two keys of remark n: remark(3, "Nobody7", "Plain.") gives FlavorSpeaker3 and
    // FlavorText3. The number is part of the key, so a number left out by the caller becomes a gap
    // in the definition.
    static std::string remark(int n, const std::string& speaker, const std::string& text)
    {
        return stringKey(("FlavorSpeaker" + std::to_string(n)).c_str(), speaker)
               + stringKey(("FlavorText" + std::to_string(n)).c_str(), text);
    }
    // The path under which the save knows a speaker. Setting its scanned mark is what lets that
    // speaker's remarks onto a card.
    static std::string residentDefinition(const std::string& speaker)
    {
        return "Content/Definitions/Blorvins/" + speaker + ".xml";
    }
    MunchkitsObject* loadBug(const std::string& file, const std::string& keys)
    {
        test::CreatureClassSpec spec;
        spec.definitionKeys = stringKey("FirstName", "Glimmerbug") + stringKey("Info1", "Lives under leaves.") + keys;
        return loadCreatureLevel(writeCreatureClass(file, spec));
    }
    // Marks the action as triggered and runs one input update, which makes the press visible to
    // the next screen step. The press lasts until the following input update, so a test that needs
    // it gone has to update the input once more.
    void press(const char* action)
    {
        InputActionMap* map = m_input->getActionMap(0, 0);
        map->markActionTriggered(map->findOrAddAction(action));
        m_input->update(1.0f / 30.0f);
    }
    int instancesOf(const char* event) const { return test::eventInstances(*m_sound, event); }
    // Keeps the element's own order, so a comparison checks the order of the animators as well as
    // their names.
    static std::vector<std::string> animatorNames(GUIImage* element)
    {
        std::vector<std::string> names;
        for (irr::u32 i = 0; i < element->getAnimatorCount(); ++i)
            names.push_back(element->getAnimator(i)->getName());
        return names;
    }

    std::unique_ptr<InputManager> m_input;
    std::unique_ptr<ScreenManager> m_screens;
    std::unique_ptr<SoundManager> m_sound;
    // Not owned: the GUI tree holds the reference and TearDown removes the screen from it.
    CardProbe* m_screen = nullptr;
    // Requested ids in the order of the calls, repeats included, so that tests can count requests
    // and not just find them.
    std::vector<std::string> m_unlocked;
};

TEST(ScanCardColour, FloatsBecomeArgbChannelByChannel)
{
    struct Case
    {
        float r, g, b, a;
        irr::u32 argb;
    };
    const Case cases[] = {
        {0.5f, 0.0f, 1.0f, 1.0f, 0xFF8000FFu},
        // Out of range channels clamp on their own instead of spilling into their neighbours.
        {1.2f, -0.1f, 0.5f, 1.0f, 0xFFFF0080u},
        {0.0f, 0.0f, 0.0f, 0.0f, 0x00000000u},
        {0.2f, 0.4f, 0.6f, 0.5f, 0x80336699u},
        {0.0f, 0.0f, 0.0f, 7.0f, 0xFF000000u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScopeScreen::colourFromFloats(c.r, c.g, c.b, c.a), c.argb) << c.r << " " << c.g << " " << c.b;
}

// A speaker's name becomes part of a definition path, so names with separators, dots, colons or
// blanks are refused, as are the empty string and null. The accepted names show that underscore,
// hyphen and digits may be used.
TEST(ScanCardSpeaker, OnlyPlainNamesAreSpeakers)
{
    for (const char* name : {"Wembick", "Old_Pollard-2"})
        EXPECT_TRUE(ScopeScreen::isPlainSpeakerName(name)) << name;
    for (const char* name : {"", "../Wembick", "Blorvins/Wembick", "We mbick", "C:Wembick", "Wembick.xml"})
        EXPECT_FALSE(ScopeScreen::isPlainSpeakerName(name)) << name;
    EXPECT_FALSE(ScopeScreen::isPlainSpeakerName(nullptr));
}

// The remarks are numbered 1 to 5 and 7, and each meets one rule: a scanned speaker with a colour,
// an unscanned one, a scanned one without a colour, a name that is a path, another scanned one,
// and one behind the gap. The description and remarks 1, 3 and 5 remain, which makes four lines.
TEST_F(ScanCardTest, RemarksOfScannedSpeakersUpToTheFirstGap)
{
    m_saves->setScanned(residentDefinition("Wembick").c_str(), true);
    m_saves->setScanned(residentDefinition("Pollard").c_str(), true);
    m_saves->setScanned(residentDefinition("Nobody7").c_str(), true);
    MunchkitsObject* bug =
        loadBug("ScanRemarks", remark(1, "Wembick", "Shiny!") + remark(2, "Quillo", "Unheard.")
                                   + remark(3, "Nobody7", "Plain.") + remark(4, "../Pollard", "Bad.")
                                   + remark(5, "Pollard", "Crunchy.") + remark(7, "Pollard", "Late."));
    ASSERT_NE(bug, nullptr);
    m_screen->showScanCard(bug);

    const std::vector<ScopeFlavourLine>& lines = m_screen->getLines();
    // An assertion that stops the test, because indices up to 3 are read below.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text, L"Lives under leaves.");
    EXPECT_EQ(lines[0].colour, 0u);
    // The speaker's name is used twice, behind $Emoji and behind $, and the remark follows in
    // quotes. The text is compared in this source form, before any key in it is replaced.
    EXPECT_EQ(lines[1].text, L"$EmojiWembick $Wembick - \"Shiny!\"");
    // The unscanned Quillo is skipped, the later scanned speakers still speak.
    EXPECT_EQ(lines[2].text, L"$EmojiNobody7 $Nobody7 - \"Plain.\"");
    EXPECT_EQ(lines[3].text, L"$EmojiPollard $Pollard - \"Crunchy.\"");
    // Remark 6 is empty: remark 7 is never read.
    // Colours from the colour table; a speaker it does not name gets 0 (the default tint).
    Definition* colours = m_levels->getDefinitionCache()->get(ScopeScreen::kColorsDefinition);
    // Proves that the table really names the speaker. Without it, lines[1] would be compared with
    // the colour of a missing attribute.
    ASSERT_TRUE(colours && colours->attributes && colours->attributes->existsAttribute("Wembick"));
    const irr::video::SColorf wembick = colours->attributes->getAttributeAsColorf("Wembick");
    EXPECT_EQ(lines[1].colour, ScopeScreen::colourFromFloats(wembick.r, wembick.g, wembick.b, wembick.a));
    EXPECT_EQ(lines[2].colour, 0u);
    // The refused name is reported and skipped, but it does not end the list as the gap does:
    // remark 5 still follows.
    EXPECT_TRUE(logHas("\"../Pollard\" is not a plain name"));

    EXPECT_EQ(m_screen->getCardTarget(), bug);
    // The card writes the name in capitals, while the definition holds "Glimmerbug".
    EXPECT_EQ(m_screen->getCardName()->getSourceText(), L"GLIMMERBUG");
    EXPECT_EQ(m_screen->getCardText()->getSourceText(), L"Lives under leaves.");
    // The mask removes the constant's own alpha, so that 0xEB alone decides how opaque the box is.
    EXPECT_EQ(m_screen->getInfoBox()->getColor().color, 0xEB000000u | (ScopeScreen::kDarkBlue & 0xFFFFFFu));
    EXPECT_FLOAT_EQ(m_screen->getHoldTimer(), 0.5f);
    ASSERT_NE(m_screen->getLikesPanel(), nullptr);
    EXPECT_EQ(m_screen->getLikesPanel()->getRelativePosition().UpperLeftCorner.X,
              m_screen->getRelativePosition().getWidth());

    // A new card replaces the likes panel; closing forgets the target and its lines.
    const GUIElementHandle<GUIImage> firstPanel(m_screen->getLikesPanel());
    m_screen->showScanCard(bug);
    // The handle turns null when its element is destroyed, which proves that the old panel is gone
    // and not just hidden. Comparing raw pointers could mislead if the new panel got the same
    // address.
    EXPECT_EQ(firstPanel.get(), nullptr);
    EXPECT_NE(m_screen->getLikesPanel(), nullptr);
    // Null is a valid argument and means that the card closes.
    m_screen->showScanCard(nullptr);
    EXPECT_EQ(m_screen->getCardTarget(), nullptr);
    EXPECT_TRUE(m_screen->getLines().empty());
}

TEST_F(ScanCardTest, FirstScanRecordsAnnouncesAndQueuesTheSaveOnce)
{
    MunchkitsObject* bug = loadBug("ScanFirst", "");
    ASSERT_NE(bug, nullptr);
    const std::string path = bug->getDefinitionPath().c_str();
    // These two must be false at the start, or the checks after the card would pass without the
    // card having done anything.
    ASSERT_FALSE(m_saves->isScanned(path.c_str()));
    ASSERT_FALSE(m_levels->isSaveQueued());
    // Each sound slot keeps an instance of its own: count what the card adds.
    const int fresh = instancesOf("event:/UI/CaptureFresh");
    const int known = instancesOf("event:/UI/CaptureKnown");

    m_screen->showScanCard(bug);
    EXPECT_TRUE(m_saves->isScanned(path.c_str()));
    EXPECT_TRUE(m_saves->hasNewInfo(path.c_str()));
    EXPECT_TRUE(m_screen->isScanSavePending());
    EXPECT_TRUE(m_levels->isSaveQueued());
    // A first scan plays two sounds, the fresh one and the one that each showing of this card
    // plays, so both counts rise by one.
    EXPECT_EQ(instancesOf("event:/UI/CaptureFresh"), fresh + 1);
    EXPECT_EQ(instancesOf("event:/UI/CaptureKnown"), known + 1);
    GUIFreeTypeText* label = m_screen->getNewScanLabel();
    EXPECT_TRUE(label->isVisible());
    // No frame has run since the card opened, so this is the starting state: the label is visible
    // at scale 0 with its animators already attached.
    EXPECT_FLOAT_EQ(label->getTextScale(), 0.0f);
    EXPECT_EQ(animatorNames(label), (std::vector<std::string>{"onScaleIn", "onFadeOut", "onBugCry"}));

    // The second scan of the definition records nothing and only plays the card sound.
    m_screen->showScanCard(nullptr);
    // Closing first makes this a new opening. The scanned mark stays in the save, so the label is
    // hidden, the fresh count stays at one more and the known count reaches two more.
    m_screen->showScanCard(bug);
    EXPECT_FALSE(label->isVisible());
    EXPECT_EQ(instancesOf("event:/UI/CaptureFresh"), fresh + 1);
    EXPECT_EQ(instancesOf("event:/UI/CaptureKnown"), known + 2);
    EXPECT_TRUE(m_unlocked.empty());
}

// Uses the ScanGolem class because its card asks for A13 in an ordinary level, as the next test
// shows. An empty m_unlocked therefore proves the user level rule, which a creature without an
// achievement could not.
TEST_F(ScanCardTest, UserMadeLevelRecordsSavesAndUnlocksNothing)
{
    MunchkitsObject* bug = loadBug("ScanGolem", "");
    ASSERT_NE(bug, nullptr);
    // Switched after loading and before the card opens. The assertion confirms that the level now
    // counts as user made.
    m_levels->setLaunchMode(LevelManager::kUserLevelLaunchMode);
    ASSERT_TRUE(m_levels->isUserLevel());

    m_screen->showScanCard(bug);
    EXPECT_FALSE(m_saves->isScanned(bug->getDefinitionPath().c_str()));
    EXPECT_FALSE(m_screen->isScanSavePending());
    EXPECT_FALSE(m_levels->isSaveQueued());
    EXPECT_FALSE(m_screen->getNewScanLabel()->isVisible());
    EXPECT_TRUE(m_unlocked.empty());
    // The card itself still shows.
    EXPECT_EQ(m_screen->getCardName()->getSourceText(), L"GLIMMERBUG");
}

// Unlike the scan record, these requests are not tied to the first scan: two openings give A13
// twice. The screen does not filter repeats.
TEST_F(ScanCardTest, GolemAndCheeseCardsAskForTheirAchievementsEveryOpening)
{
    MunchkitsObject* golem = loadBug("ScanGolem", "");
    ASSERT_NE(golem, nullptr);
    m_screen->showScanCard(golem);
    m_screen->showScanCard(golem);
    EXPECT_EQ(m_unlocked, (std::vector<std::string>{"A13", "A13"}));

    // The golem's two entries must go, or the comparison with a single A23 below would fail.
    m_unlocked.clear();
    test::ResidentClassSpec spec;
    spec.definitionKeys = stringKey("FirstName", "Tavro") + stringKey("Category", "Blorvin");
    // The tag is passed with the resident's attributes, apart from the definition keys above.
    spec.residentAttributes = "<string name=\"Tags\" value=\"Cheese\" />";
    BlorvinObject* resident = loadResidentLevel(writeResidentClass("ScanCheese", spec));
    ASSERT_NE(resident, nullptr);
    m_screen->showScanCard(resident);
    EXPECT_EQ(m_unlocked, (std::vector<std::string>{"A23"}));
}

TEST_F(ScanCardTest, StickerFollowsThePathRuleAndGrowsForResidents)
{
    struct Case
    {
        const char* name;
        const char* sticker;
        const char* category;
        const char* shown;
        irr::core::recti rect;
    };
    // For the Blorvin category the base square grows to 130 by 130: left 100 - 7 = 93, top 100 -
    // 15 = 85, right 200 + 23 = 223, bottom 200 + 15 = 215. The last case comes after it and
    // expects the base square again, so the enlargement must not carry over from card to card. Its
    // path leaves the content folder, so the sticker stays without a texture.
    const Case cases[] = {
        {"ScanStickerA", "Content/Textures/Stickers/BentoCrown.dds", "Munchkits",
         "Content/Textures/Stickers/BentoCrown.dds", irr::core::recti(100, 100, 200, 200)},
        {"ScanStickerB", "Content/Textures/Stickers/PelloquinMystery.dds", "Blorvin",
         "Content/Textures/Stickers/PelloquinMystery.dds", irr::core::recti(93, 85, 223, 215)},
        {"ScanStickerC", "../../etc/passwd.dds", "Munchkits", "", irr::core::recti(100, 100, 200, 200)},
    };
    for (const Case& c : cases) {
        MunchkitsObject* bug = loadBug(c.name, stringKey("StickerPath", c.sticker) + stringKey("Category", c.category));
        ASSERT_NE(bug, nullptr) << c.name;
        // Cleared after loading, so that a loading message that names the definition cannot
        // satisfy the log check below.
        m_log.clear();
        m_screen->showScanCard(bug);
        EXPECT_EQ(m_screen->getSticker()->getTexturePath(), c.shown) << c.name;
        EXPECT_EQ(m_screen->getSticker()->getRelativePosition(), c.rect) << c.name;
        // An empty expected path marks the refused sticker, the case for which a warning is
        // required.
        if (!*c.shown)
            EXPECT_TRUE(logHas(bug->getDefinitionPath().c_str())) << "the warning names the definition";
    }
}

// Six remarks and the description make seven lines, more than there are page dots, so the test
// covers lines with a dot and lines without one.
TEST_F(ScanCardTest, PageDotsAndRemarkCycling)
{
    std::string remarks;
    for (int n = 1; n <= 6; ++n) {
        const std::string speaker = "Speaker" + std::to_string(n);
        // Without the scanned mark the remark would be skipped, and the card would not reach its
        // seven lines.
        m_saves->setScanned(residentDefinition(speaker).c_str(), true);
        remarks += remark(n, speaker, "Remark " + std::to_string(n));
    }
    MunchkitsObject* bug = loadBug("ScanDots", remarks);
    ASSERT_NE(bug, nullptr);
    m_screen->showScanCard(bug);
    ASSERT_EQ(m_screen->getLines().size(), 7u);
    m_screen->updateFlavourToggle();
    for (int i = 0; i < ScopeScreen::kPageDots; ++i) {
        EXPECT_TRUE(m_screen->getPageDot(i)->isVisible()) << i;
        // The dot of the current line is opaque, and the others stay visible at half alpha.
        EXPECT_EQ(m_screen->getPageDot(i)->getColor().getAlpha(), i == 0 ? 255u : 128u) << i;
    }
    EXPECT_TRUE(m_screen->getSticker()->isVisible());
    EXPECT_TRUE(m_screen->getTogglePrompt()->isVisible());

    // One step needs both calls: press feeds the input, and updateFlavourToggle reads it and moves
    // on one line.
    press("Scope Toggle");
    m_screen->updateFlavourToggle();
    EXPECT_EQ(m_screen->getLineIndex(), 1u);
    EXPECT_EQ(m_screen->getCardText()->getSourceText(), L"$EmojiSpeaker1 $Speaker1 - \"Remark 1\"");
    EXPECT_EQ(m_screen->getPageDot(1)->getColor().getAlpha(), 255u);
    EXPECT_EQ(m_screen->getPageDot(0)->getColor().getAlpha(), 128u);
    // The sticker belongs to the description and gives way while a remark is shown.
    EXPECT_FALSE(m_screen->getSticker()->isVisible());

    // Past the last line the card comes back to the description; line 5 and 6 have no dot.
    for (int i = 0; i < 6; ++i) {
        press("Scope Toggle");
        m_screen->updateFlavourToggle();
    }
    EXPECT_EQ(m_screen->getLineIndex(), 0u);
    EXPECT_EQ(m_screen->getCardText()->getSourceText(), L"Lives under leaves.");
    EXPECT_TRUE(m_screen->getSticker()->isVisible());

    // A card of the description alone shows no dots and no toggle prompt.
    MunchkitsObject* plain = loadBug("ScanPlain", "");
    ASSERT_NE(plain, nullptr);
    m_screen->showScanCard(plain);
    m_screen->updateFlavourToggle();
    for (int i = 0; i < ScopeScreen::kPageDots; ++i)
        EXPECT_FALSE(m_screen->getPageDot(i)->isVisible()) << i;
    EXPECT_FALSE(m_screen->getTogglePrompt()->isVisible());
}

TEST_F(ScanCardTest, OpeningHidesOtherCreaturePathsAndClosingShowsItsOwn)
{
    test::CreatureClassSpec spec;
    spec.definitionKeys = stringKey("FirstName", "Pathling");
    // One class file is placed twice, so the two creatures share a definition while each keeps its
    // own path visibility.
    const std::string file = writeCreatureClass("ScanPaths", spec);
    loadLevel("<node type=\"LevelInfo\"><attributes><string name=\"Name\" value=\"Info\" /></attributes></node>\n"
              + classInstance("PathA", 100, file) + classInstance("PathB", 101, file));
    tick();
    // Both instances contain a node called Bug, so each is looked up beneath its own instance. A
    // search from the root would return the same node both times.
    MunchkitsObject* a = asMunchkits(smgr()->getSceneNodeFromName("Bug", smgr()->getSceneNodeFromName("PathA")));
    MunchkitsObject* b = asMunchkits(smgr()->getSceneNodeFromName("Bug", smgr()->getSceneNodeFromName("PathB")));
    ASSERT_TRUE(a && b);
    // Opposite starting states make each change visible. Opening a's card takes b from shown to
    // hidden, and closing it takes a from hidden to shown. Closing does not bring b's path back.
    a->setPathVisible(false);
    b->setPathVisible(true);

    m_screen->showScanCard(a);
    EXPECT_FALSE(b->isPathVisible());
    EXPECT_FALSE(a->isPathVisible());
    m_screen->showScanCard(nullptr);
    EXPECT_TRUE(a->isPathVisible());
    EXPECT_FALSE(b->isPathVisible());
}

// The prompt needs two things at once, the journal and a definition that has a tab. The definition
// file's name carries the process id, so that test runs at the same time do not share a file.
TEST_F(ScanCardTest, JournalPromptNeedsTheJournalAndAnEntry)
{
    // A creature definition in the creatures' folder has a journal tab; one elsewhere has none.
    const std::string entry = writeCreatureDefinition("ScanJournal_p" + std::to_string(static_cast<long>(getpid())),
                                                      stringKey("FirstName", "Pagefly"));
    test::CreatureClassSpec withEntry;
    withEntry.children = dataObject(entry);
    MunchkitsObject* listed = loadCreatureLevel(writeCreatureClass("ScanJournal", withEntry));
    ASSERT_NE(listed, nullptr);
    // The prompt depends on this path, so the test first makes sure that the creature took the
    // definition written above.
    ASSERT_EQ(listed->getDefinitionPath(), entry.c_str());
    // Loading the next level could remove this creature. The handle would then turn null, while
    // the raw pointer would give no sign.
    const SceneObjectHandle listedHandle(listed);
    MunchkitsObject* unlisted = loadBug("ScanNoEntry", "");
    ASSERT_NE(unlisted, nullptr);
    ASSERT_EQ(listedHandle.get(), listed) << "the earlier level stays";

    struct Case
    {
        bool hasJournal;
        MunchkitsObject* target;
        bool prompt;
    };
    const Case cases[] = {{true, listed, true}, {false, listed, false}, {true, unlisted, false}};
    for (const Case& c : cases) {
        // The flag is set before the card opens, because showing the card already decides whether
        // the prompt is visible.
        m_screen->setHasJournal(c.hasJournal);
        m_screen->showScanCard(c.target);
        EXPECT_EQ(m_screen->getJournalPrompt()->isVisible(), c.prompt) << c.hasJournal << " " << c.prompt;
    }

    // Without a card the link hides the prompt.
    m_screen->setHasJournal(true);
    m_screen->showScanCard(listed);
    ASSERT_TRUE(m_screen->getJournalPrompt()->isVisible());
    m_screen->showScanCard(nullptr);
    // The prompt is checked after this step, since it is the link update that hides it once no
    // card is left.
    m_screen->updateJournalLink();
    EXPECT_FALSE(m_screen->getJournalPrompt()->isVisible());
}

TEST_F(ScanCardTest, ScopeSecondaryAsksThePlayerForTheCardsEntry)
{
    irr::scene::ISceneNode* node = createPlayerObject(smgr()->getRootSceneNode(), smgr());
    node->drop(); // the scene holds it
    PlayerObject* player = getPlayerObject();
    ASSERT_NE(player, nullptr);
    // A fixed answer for whatever path is asked, so that the result hangs on the journal flag and
    // the press alone.
    playerServices().journalTabForDefinitionPath = [](const char*) { return 2; };
    MunchkitsObject* bug = loadBug("ScanLink", "");
    ASSERT_NE(bug, nullptr);
    m_screen->showScanCard(bug);

    // Without the journal the button does nothing.
    m_screen->setHasJournal(false);
    // The card and its entry are in place, so the missing journal is the one reason for the
    // request to stay empty.
    press("Scope Secondary");
    m_screen->updateJournalLink();
    EXPECT_STREQ(player->getJournalPageRequest().c_str(), "");

    m_input->update(1.0f / 30.0f); // the press is over
    // The journal arrives without a new press. The input update above is needed, or the earlier
    // press would still count here and make the request.
    m_screen->setHasJournal(true);
    m_screen->updateJournalLink();
    EXPECT_STREQ(player->getJournalPageRequest().c_str(), "") << "only a press asks";
    press("Scope Secondary");
    m_screen->updateJournalLink();
    // The request holds the definition path of the card, not the tab number that the hook
    // returned.
    EXPECT_STREQ(player->getJournalPageRequest().c_str(), bug->getDefinitionPath().c_str());
    node->remove();
}

TEST_F(ScanCardTest, TargetWithoutDefinitionShowsNothing)
{
    test::CreatureClassSpec spec; // no definition at all
    MunchkitsObject* bug = loadCreatureLevel(writeCreatureClass("ScanBare", spec));
    ASSERT_NE(bug, nullptr);
    // Confirms the precondition: the creature loads, but there is no definition to read a card
    // from.
    ASSERT_EQ(bug->getDefinitionAttributes(), nullptr);
    m_saves->setScanned(residentDefinition("Wembick").c_str(), true);
    MunchkitsObject* described = loadBug("ScanDescribed", remark(1, "Wembick", "Hello."));
    ASSERT_NE(described, nullptr);
    m_screen->showScanCard(described);
    // The description and one remark are listed first, so that there is something for the next
    // target to clear.
    ASSERT_EQ(m_screen->getLines().size(), 2u);

    // The earlier card's lines go: toggling can never bring them back for this target.
    const int known = instancesOf("event:/UI/CaptureKnown");
    m_screen->showScanCard(bug);
    // The target is taken over even though it has nothing to show, and no card sound is played for
    // it.
    EXPECT_EQ(m_screen->getCardTarget(), bug);
    EXPECT_TRUE(m_screen->getLines().empty());
    EXPECT_EQ(instancesOf("event:/UI/CaptureKnown"), known);
}

} // namespace
