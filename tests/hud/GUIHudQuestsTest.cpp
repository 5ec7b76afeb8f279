// The HUD's quest banner with the achievement popups, and the active quest panel, on the null
// driver with a language, quests and stickers written to a scratch content folder.
#include "hud/GUIHud.h"

#include "common/BmpImage.h"
#include "common/ProcessScope.h"
#include "common/TempDir.h"
#include "core/DeviceAccess.h"
#include "core/language/LanguageManager.h"
#include "gameplay/Quest.h"
#include "gameplay/QuestManager.h"
#include "gui/GUIFixture.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"
#include "gui/font/CGUITTFont.h"
#include "hud/HudServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using irr::core::recti;

// writeContent creates files at these paths and the panel tests compare the icon's path with them,
// so both sides must use the same constants.
constexpr const char* kTavroSticker = "Content/Screens/Stickers/Blorvin/TavroHappySticker_128x128.dds";
constexpr const char* kTalkingSticker = "Content/Screens/Stickers/Blorvin/TavroMouthOpen.xml";
constexpr const char* kOswySticker = "Content/Screens/Stickers/Blorvin/OswyHappySticker_128x128.dds";

// The HUD with the banner's per-tick and per-draw steps in reach. stepDraw stands for the draw's
// stepping of the two life tweens: the banner's always, the announcement's unless paused, at
// double speed while more than one announcement waits.
class QuestHud : public GUIHud
{
public:
    QuestHud(irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent, irr::s32 id)
        : GUIHud(environment, parent, id)
    {
        // The banner and the panel, when the HUD has not built its widgets itself.
        if (!getQuestHolder())
            buildQuestBanner();
        if (!getActiveQuestHolder())
            buildActiveQuestPanel();
    }
    using GUIHud::drawQuestPanelSlide;
    using GUIHud::hideEndedBanner;
    using GUIHud::m_questPanelTween;
    void stepDraw(float dt, bool paused = false)
    {
        m_bannerLifeTween.update(dt);
        // With two entries waiting, a step of 0.125 s counts as 0.25 s, so an announcement of 5 s
        // ends after 2.5 s. With one or none waiting it counts as it is.
        if (!paused)
            m_notificationLifeTween.update(m_notifications.size() > 1 ? 2.0f * dt : dt);
        // Runs after both tweens have moved, so a banner whose life ends in this step is hidden in
        // the same draw and not one frame later.
        hideEndedBanner();
    }
    // One game tick of the banner, then one draw.
    void frame(float dt, bool paused = false)
    {
        // The tick comes before the draw, so an announcement that starts here already receives
        // this frame's dt. The counts of frames in the tests below include that first step, and
        // frame(0.0f) starts an announcement without any time passing.
        updateQuestBanner();
        stepDraw(dt, paused);
    }
};

class HudQuestsTest : public test::GUITest
{
protected:
    // Content is written while the working directory is still the one the tests were started in.
    // The device, the font hook, the language and the quests are then set up in turn, and the HUD
    // is built last on top of them.
    void SetUp() override
    {
        GUITest::SetUp();
        writeContent();
        m_cwd = std::make_unique<test::ScopedWorkingDirectory>(m_tmp.path());
        setGameDevice(device());
        languageServices().trueTypeFont = [](const irr::io::path& file, irr::u32 size) -> irr::gui::IGUIFont* {
            return CGUITTFont::getFont(file, size, 0);
        };
        m_languages = std::make_unique<LanguageManager>();
        LanguageManager::setInstance(m_languages.get());
        m_quests = std::make_unique<QuestManager>(nullptr, nullptr);
        hudServices().getQuestManager = [this] { return m_quests.get(); };
        // The hooks capture the fixture and read its members at each call, so a test can raise or
        // lower m_menuCovering at any moment without installing the hook again.
        hudServices().isMenuCoveringGame = [this] { return m_menuCovering; };
        // Sounds are recorded by number in the order they are asked for, which lets the tests
        // check both which one was played and how many.
        m_screens->getServices().playSound = [this](int id) { m_sounds.push_back(id); };
        m_hud = new QuestHud(env(), root(), 0);
        m_hud->drop();
    }
    void TearDown() override
    {
        // The HUD leaves the tree while its services still answer. The hooks that capture this
        // fixture are dropped next, before the quest manager they return is destroyed.
        m_hud->remove();
        hudServices() = HudServices();
        m_quests.reset();
        LanguageManager::setInstance(nullptr);
        m_languages.reset();
        languageServices() = LanguageServices();
        // The cached fonts go while the game device is still set and before the base fixture takes
        // its own parts down.
        CGUITTFont::destroyFontCaches();
        setGameDevice(nullptr);
        m_cwd.reset();
        GUITest::TearDown();
    }

    void writeFile(const std::string& path, const std::string& bytes)
    {
        // The parent folders are created on demand, so callers may write files in any order.
        std::filesystem::create_directories(std::filesystem::path(m_tmp.file(path)).parent_path());
        m_tmp.write(path, bytes);
    }
    void writeContent()
    {
        const std::string font = "Content/Fonts/DejaVuSans.ttf";
        std::filesystem::create_directories(m_tmp.file("Content/Fonts"));
        // Reads from the current directory, so writeContent must be called before m_cwd is set.
        std::filesystem::copy_file(std::filesystem::current_path() / font, m_tmp.file(font));
        std::string fonts;
        for (const char* key : {"MenuSmall", "MenuMedium", "CharacterMedium", "CharacterLarge", "Objective"})
            fonts += std::string(" font") + key + "=\"" + font + "\" fontSize" + key + "=\"30\"";
        writeFile("Content/Language/Languages.xml",
                  "<?xml version=\"1.0\"?>\n<Languages>\n<Language folderName=\"English\" displayName=\"English\" "
                  "glyphBased=\"0\""
                      + fonts + "/>\n</Languages>\n");
        // The tests meet 97 as the heading of an achievement, 504 as the row that sends the player
        // back, and 1101 and 1104 as the lines for a new and a completed quest.
        writeFile("Content/Language/English/StringLiterals.xml",
                  "<?xml version=\"1.0\"?>\n<StringLiterals>\n"
                  "<StringLiteral id=\"97\" text=\"Achievement\"/>\n"
                  "<StringLiteral id=\"504\" text=\"Go back to $Name\"/>\n"
                  "<StringLiteral id=\"1101\" text=\"New quest\"/>\n"
                  "<StringLiteral id=\"1104\" text=\"Quest complete\"/>\n</StringLiterals>\n");
        // $Oswy is there to be replaced in the return row. $Title is there so that an achievement
        // name which was wrongly substituted would turn into RESOLVED and be noticed.
        writeFile("Content/Language/English/SubstituteLiterals.xml",
                  "<?xml version=\"1.0\"?>\n<SubstituteLiterals>\n"
                  "<SubstituteLiteral id=\"$Title\" text=\"RESOLVED\"/>\n"
                  "<SubstituteLiteral id=\"$Oswy\" text=\"Oswy\"/>\n</SubstituteLiterals>\n");
        // The same small image serves for each sticker, because the tests compare the chosen path
        // and not the pixels.
        for (const char* sticker : {kTavroSticker, kOswySticker, "Content/Screens/Stickers/Blorvin/Tavro.dds"})
            writeFile(sticker, test::bmpImage());
        // Only Tavro gets a talking flip-book. Oswy has none, which is what the test of the
        // talking character needs for its fallback to the happy sticker.
        writeFile(kTalkingSticker, "<?xml version=\"1.0\"?>\n<SpriteAnimation file=\"Content/Screens/Stickers/"
                                   "Blorvin/Tavro.dds\">\n<Sprite x=\"0\" y=\"0\" width=\"1\" height=\"1\" "
                                   "overallWidth=\"1\" overallHeight=\"1\" frameCount=\"1\" fps=\"1\" />\n"
                                   "</SpriteAnimation>\n");
        writeFile("Content/Screens/HUD/QuestBG.dds", test::bmpImage());
    }
    void loadQuests(const std::string& body)
    {
        m_quests->loadFromBytes("<?xml version=\"1.0\"?>\n<Quests>\n" + body + "</Quests>\n", "Quests.xml");
    }
    Quest& quest(const char* name)
    {
        // The name must belong to a quest loaded earlier in the test. EXPECT is used because
        // GoogleTest's ASSERT macros cannot stand in a function that returns a value.
        Quest* q = m_quests->findQuestByName(name);
        EXPECT_NE(q, nullptr) << name;
        return *q;
    }
    // The quest's news as the quest list sends it.
    void announce(const char* name, int state)
    {
        Quest& q = quest(name);
        // The state is set first because the HUD receives just the quest and reads the new state
        // from it.
        q.state = state;
        m_hud->showQuestStateChange(q);
    }
    std::vector<std::string> queuedKinds() const
    {
        std::vector<std::string> kinds;
        // Entries read like "QuestComplete:Q1", in queue order. An announcement that is already
        // running has left the queue and does not appear here.
        for (const HudNotification& n : m_hud->getNotificationQueue())
            kinds.push_back(n.kind + ":" + n.questName);
        return kinds;
    }
    std::wstring bannerLine(int line) const
    {
        GUIFreeTypeText* text = line == 1 ? m_hud->getQuestText() : m_hud->getQuestText2();
        // This is the text before substitution, so a key such as $Oswy is still seen as written.
        // The element's getText gives the resolved form.
        return text->getSourceText();
    }

    test::TempDir m_tmp;
    std::unique_ptr<test::ScopedWorkingDirectory> m_cwd;
    std::unique_ptr<LanguageManager> m_languages;
    std::unique_ptr<QuestManager> m_quests;
    // Owned by the GUI tree once SetUp has dropped its reference, so it must not be deleted here.
    QuestHud* m_hud = nullptr;
    std::vector<int> m_sounds;
    bool m_menuCovering = false;
};

// Q1 is the quest whose news is followed, Q0 occupies the banner and Q2 stands in the queue ahead
// of it. Hidden carries noMarker and must not be announced.
const char* const kThreeQuests =
    "<Quest name=\"Q0\" title=\"First\" character=\"Tavro\"><QuestRequirement text=\"a\" /></Quest>\n"
    "<Quest name=\"Q1\" title=\"Second\" character=\"Oswy\"><QuestRequirement text=\"b\" /></Quest>\n"
    "<Quest name=\"Q2\" title=\"Third\"><QuestRequirement text=\"c\" /></Quest>\n"
    "<Quest name=\"Hidden\" title=\"No\" noMarker=\"1\" />\n";

TEST_F(HudQuestsTest, BannerQueueKeepsOrDropsEarlierNewsOfACompletedQuest)
{
    loadQuests(kThreeQuests);
    struct Case
    {
        const char* what;
        bool showing; // Q0's announcement runs first
        // Pairs of quest name and new state, sent one after another with no frame between them.
        std::vector<std::pair<const char*, int>> news;
        std::vector<std::string> queued;
    };
    // A completion removes the quest's own waiting start, unless that start is the one entry
    // waiting behind a running announcement. In the third case Q2 is ahead, so Q1's start is
    // removed and Q2 followed by Q1's completion remain.
    const std::vector<Case> cases = {
        {"active and completed in one tick, nothing shown",
         false,
         {{"Q1", QS_Active}, {"Q1", QS_Completed}},
         {"QuestComplete:Q1"}},
        {"active waits alone behind a running announcement",
         true,
         {{"Q1", QS_Active}, {"Q1", QS_Completed}},
         {"QuestActive:Q1", "QuestComplete:Q1"}},
        {"active waits behind another entry",
         true,
         {{"Q2", QS_Active}, {"Q1", QS_Active}, {"Q1", QS_Completed}},
         {"QuestActive:Q2", "QuestComplete:Q1"}},
        {"states 0, 1 and a marker-less quest queue nothing",
         false,
         {{"Q1", QS_Inactive}, {"Q1", QS_Available}, {"Hidden", QS_Active}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fullest case leaves one announcement running and two waiting. At 5 s each at most
        // that is 15 s, so 30 frames of one second are enough to empty the banner.
        for (int i = 0; i < 30; ++i)
            m_hud->frame(1.0f); // earlier cases run out
        ASSERT_TRUE(m_hud->getNotificationQueue().empty());
        if (c.showing) {
            announce("Q0", QS_Active);
            // One short frame takes Q0 out of the queue and leaves it running, so the entries
            // checked below come from the case's own news.
            m_hud->frame(0.1f);
            ASSERT_TRUE(m_hud->getNotificationQueue().empty());
        }
        for (const auto& [name, state] : c.news)
            announce(name, state);
        EXPECT_EQ(queuedKinds(), c.queued);
        // A single Completed shows the quest title over string 1104.
        if (!c.showing && !c.queued.empty()) {
            // Clears what earlier cases played, so that the list can be compared with the single
            // sound of this announcement.
            m_sounds.clear();
            m_hud->frame(0.1f);
            EXPECT_EQ(bannerLine(1), L"Second");
            EXPECT_EQ(bannerLine(2), L"Quest complete");
            EXPECT_EQ(m_sounds, std::vector<int>{32});
            EXPECT_TRUE(m_hud->getQuestHolder()->isVisible());
        }
    }
}

TEST_F(HudQuestsTest, ConditionMetSoundsOnlyAndACoveringMenuNeverAnnounces)
{
    loadQuests(kThreeQuests);
    announce("Q1", QS_ConditionMet);
    // A met condition is told by sound alone and puts nothing in the queue.
    EXPECT_EQ(m_sounds, std::vector<int>{31});
    EXPECT_TRUE(m_hud->getNotificationQueue().empty());

    m_menuCovering = true;
    announce("Q2", QS_Active);
    announce("Q2", QS_ConditionMet);
    // Lowered before the frames run, so news that was merely held back would now get its chance to
    // start. It has to be dropped at the moment it arrives.
    m_menuCovering = false;
    for (int i = 0; i < 10; ++i)
        m_hud->frame(1.0f);
    EXPECT_FALSE(m_hud->getQuestHolder()->isVisible());
    EXPECT_EQ(m_sounds, std::vector<int>{31});

    // A hidden UI plays no sound but still announces.
    m_screens->getServices().playSound = nullptr;
    // The hook is now an empty std::function, and calling one throws std::bad_function_call. The
    // HUD therefore has to test it before playing, and the announcement must go on without it.
    announce("Q0", QS_Active);
    m_hud->frame(0.1f);
    EXPECT_EQ(bannerLine(1), L"New quest");
    EXPECT_EQ(bannerLine(2), L"First");
}

TEST_F(HudQuestsTest, AnnouncementsFollowEachOtherAndPauseHoldsThem)
{
    // Three at once: the next starts after 2.5 s while two wait, the banner stays up between.
    for (int i = 0; i < 3; ++i)
        m_hud->showAchievementPopup(L"Gold");
    // Starts the first of the three with no time used, so the frames counted below begin at
    // exactly zero.
    m_hud->frame(0.0f);
    EXPECT_EQ(m_sounds, std::vector<int>{30});
    EXPECT_EQ(bannerLine(1), L"Achievement");
    EXPECT_EQ(bannerLine(2), L"Gold");
    ASSERT_EQ(m_hud->getNotificationQueue().size(), 2u);
    // An eighth of a second is exact in binary, so the sums carry no rounding error and each
    // change falls on a predictable frame.
    const float dt = 0.125f;
    for (int i = 0; i < 20; ++i)
        m_hud->frame(dt);
    // After 20 frames at double speed the announcement has counted 20 x 0.25 = 5 s. It ended in
    // the last draw, and the next one can start no earlier than the following tick.
    EXPECT_EQ(m_hud->getNotificationQueue().size(), 2u);
    m_hud->frame(dt); // 2.5 s have passed
    EXPECT_EQ(m_hud->getNotificationQueue().size(), 1u);
    EXPECT_TRUE(m_hud->getQuestHolder()->isVisible());
    // The second announcement began in this frame with one entry left waiting, so it runs at
    // normal speed and has already used 0.125 s.
    EXPECT_EQ(m_sounds.size(), 2u);

    // Paused: no time passes for the announcement and nothing new starts.
    for (int i = 0; i < 100; ++i)
        m_hud->frame(dt, true);
    // The 100 frames come to 12.5 s, more than a whole announcement. The entry is still waiting
    // because stepDraw leaves the notification tween alone while paused, though the banner's own
    // tween keeps running.
    EXPECT_EQ(m_hud->getNotificationQueue().size(), 1u);
    // Alone, the last one waits a whole 5 s; its banner hides after 4 s.
    for (int i = 0; i < 39; ++i)
        m_hud->frame(dt);
    // The 0.125 s used before the pause and these 39 frames make exactly 5 s, so the last entry is
    // still queued and leaves on the next tick.
    EXPECT_EQ(m_hud->getNotificationQueue().size(), 1u);
    m_hud->frame(dt);
    EXPECT_TRUE(m_hud->getNotificationQueue().empty());
    EXPECT_EQ(m_sounds.size(), 3u);
    for (int i = 0; i < 30; ++i)
        m_hud->frame(dt);
    // The third announcement has had 31 steps, or 3.875 s. The next frame brings it to 4 s and
    // hides the banner.
    EXPECT_TRUE(m_hud->getQuestHolder()->isVisible());
    m_hud->frame(dt);
    EXPECT_FALSE(m_hud->getQuestHolder()->isVisible());
}

TEST_F(HudQuestsTest, AchievementNameShowsAsPlainText)
{
    // The name holds both a substitution key and a colour code. Neither may be interpreted, so the
    // shown text must match it letter for letter and no colour runs may be made.
    m_hud->showAchievementPopup(L"Cash $Title /c[red]red/c");
    m_hud->frame(0.0f);
    GUIFreeTypeText* text = m_hud->getQuestText2();
    EXPECT_EQ(std::wstring(text->getText()), L"Cash $Title /c[red]red/c");
    EXPECT_TRUE(text->getColourRuns().empty());
    EXPECT_EQ(bannerLine(1), L"Achievement");
}

TEST_F(HudQuestsTest, BannerIsSizedByItsPictureBelowTheCentre)
{
    const recti holder = m_hud->getQuestHolder()->getRelativePosition();
    EXPECT_EQ(holder.getWidth(), m_hud->scaled(700));
    EXPECT_EQ(holder.getHeight(), m_hud->scaled(180));
    // 720 is the height of the screen, so the banner's top edge lies a scaled 60 below the middle.
    EXPECT_EQ(holder.UpperLeftCorner.Y, 720 / 2 + m_hud->scaled(60));
    EXPECT_EQ(m_hud->getQuestText2()->getRelativePosition().UpperLeftCorner.Y, m_hud->scaled(45));
    EXPECT_STREQ(m_hud->getPromptLine()->getName(), "NextLevelText");
    EXPECT_STREQ(m_hud->getDisplayText()->getName(), "NextLevelText");
    // Two separate elements carry the same name, so a search by name could not tell them apart and
    // the accessors are needed.
    EXPECT_NE(m_hud->getPromptLine(), m_hud->getDisplayText());
}

// ---- the active quest panel ----

const char* const kPanelQuests =
    "<Quest name=\"Pin\" title=\"Pinned quest\" character=\"MayorOfTown\" returnTo=\"Oswy\">\n"
    "<QuestRequirement text=\"Short one\" />\n<QuestRequirement text=\"x\" />\n"
    "<QuestRequirement text=\"Short three\" />\n"
    "<QuestRequirement text=\"LONG\" />\n</Quest>\n"
    "<Quest name=\"Other\" title=\"Other quest\" character=\"Oswy\"><QuestRequirement text=\"Elsewhere\" /></Quest>\n"
    "<Quest name=\"Empty\" title=\"Bare\" character=\"Nobody\" />\n";

TEST_F(HudQuestsTest, QuestRowsCheckBoxesAndTheReturnRow)
{
    loadQuests(kPanelQuests);
    Quest& pin = quest("Pin");
    // With its condition met, the quest gets one more row after its four parts. It is made from
    // string 504, with $Name replaced by the returnTo name as a key, which gives "Go back to
    // $Oswy".
    pin.state = QS_ConditionMet;
    m_hud->buildQuestRequirements(&pin, 0);
    m_hud->layoutQuestWidgets();

    EXPECT_TRUE(m_hud->getActiveQuestHolder()->isVisible());
    EXPECT_EQ(m_hud->getActiveQuestTitle()->getSourceText(), L"Pinned quest");
    struct Row
    {
        int row;
        const wchar_t* text;
        bool box;
    };
    // The part whose text is "x" keeps its row but shows no check box. Row 5 lies past the return
    // row and must be empty with its box hidden.
    for (const Row& r : {Row{0, L"Short one", true}, Row{1, L"x", false}, Row{2, L"Short three", true},
                         Row{3, L"LONG", true}, Row{4, L"Go back to $Oswy", true}, Row{5, L"", false}}) {
        SCOPED_TRACE(r.row);
        EXPECT_EQ(m_hud->getActiveQuestTask(r.row)->getSourceText(), r.text);
        EXPECT_EQ(m_hud->getActiveQuestCheck(r.row)->isVisible(), r.box);
    }
    // The return row's name is a key resolved when shown.
    EXPECT_EQ(std::wstring(m_hud->getActiveQuestTask(4)->getText()), L"Go back to Oswy");
    // Rows stack below each other.
    EXPECT_GT(m_hud->getActiveQuestTask(2)->getRelativePosition().UpperLeftCorner.Y,
              m_hud->getActiveQuestTask(0)->getRelativePosition().UpperLeftCorner.Y);

    // Active: no return row.
    pin.state = QS_Active;
    // The same widgets are filled again, so the build also has to clear the return row left by the
    // previous one.
    m_hud->buildQuestRequirements(&pin, 0);
    EXPECT_EQ(m_hud->getActiveQuestTask(4)->getSourceText(), L"");
    EXPECT_FALSE(m_hud->getActiveQuestCheck(4)->isVisible());

    // No quest: the panel hides and empties.
    m_hud->refreshQuestWidgets();
    EXPECT_FALSE(m_hud->getActiveQuestHolder()->isVisible());
    EXPECT_EQ(m_hud->getActiveQuestTask(0)->getSourceText(), L"");
}

TEST_F(HudQuestsTest, OnlyTheFirstThreeRowsWidenThePanel)
{
    loadQuests(kPanelQuests);
    Quest& pin = quest("Pin");
    pin.state = QS_Active;
    m_hud->buildQuestRequirements(&pin, 0);
    // The background's right edge with four short rows is the measure for both comparisons below.
    const irr::s32 narrow = m_hud->getActiveQuestBackground()->getRelativePosition().LowerRightCorner.X;

    const std::wstring longText(60, L'W');
    // Sixty wide letters go into the fourth row, index 3, which must not count towards the panel's
    // width.
    pin.parts[3].text = longText.c_str();
    m_hud->buildQuestRequirements(&pin, 0);
    EXPECT_EQ(m_hud->getActiveQuestBackground()->getRelativePosition().LowerRightCorner.X, narrow);

    // The fourth row is put back first, so any growth after the next build can come from the first
    // row alone.
    pin.parts[3].text = L"LONG";
    pin.parts[0].text = longText.c_str();
    m_hud->buildQuestRequirements(&pin, 0);
    EXPECT_GT(m_hud->getActiveQuestBackground()->getRelativePosition().LowerRightCorner.X, narrow);
}

TEST_F(HudQuestsTest, LaterIndexesKeepThePinnedQuestAndStickersFollowTheCharacter)
{
    loadQuests(kPanelQuests);
    Quest& pin = quest("Pin");
    pin.state = QS_Active;
    m_hud->buildQuestRequirements(&pin, 0);
    // Index 1 arrives after the pinned quest at index 0 and must leave the title, the rows and the
    // icon as they are.
    m_hud->buildQuestRequirements(&quest("Other"), 1);
    EXPECT_EQ(m_hud->getActiveQuestTitle()->getSourceText(), L"Pinned quest");
    EXPECT_EQ(m_hud->getActiveQuestTask(0)->getSourceText(), L"Short one");
    // "Mayor" picks Tavro's sticker.
    EXPECT_EQ(m_hud->getActiveQuestIcon()->getTexturePath(), kTavroSticker);

    // Given index 0, the same quest does take over the panel, and its character Oswy changes the
    // sticker.
    m_hud->buildQuestRequirements(&quest("Other"), 0);
    EXPECT_EQ(m_hud->getActiveQuestIcon()->getTexturePath(), kOswySticker);
    // No match keeps the picture; a quest without parts shows its title alone.
    m_hud->buildQuestRequirements(&quest("Empty"), 0);
    EXPECT_EQ(m_hud->getActiveQuestIcon()->getTexturePath(), kOswySticker);
    EXPECT_EQ(m_hud->getActiveQuestTitle()->getSourceText(), L"Bare");
    EXPECT_FALSE(m_hud->getActiveQuestCheck(0)->isVisible());
}

TEST_F(HudQuestsTest, TheLatestRowMakesTheCharacterTalkWhenItsFlipBookIsAllowed)
{
    // A creature part with enough held is the quest's latest progress.
    const std::string part =
        "<QuestRequirement text=\"Figs\" requires=\"Content/Definitions/Bugs/Fig.xml\" count=\"1\" />";
    // The three quests share this part and differ in the character's name, so any difference in
    // the icon comes from that name.
    loadQuests("<Quest name=\"Talk\" title=\"T\" character=\"Tavro\">" + part
               + "</Quest>\n"
                 "<Quest name=\"Away\" title=\"A\" character=\"../Tavro\">"
               + part
               + "</Quest>\n"
                 "<Quest name=\"Mute\" title=\"M\" character=\"Oswy\">"
               + part + "</Quest>\n");
    for (const char* name : {"Talk", "Away", "Mute"}) {
        quest(name).state = QS_Active;
        // The part asks for a count of 1, so a progress of 1 meets it and makes its row the latest
        // one.
        quest(name).parts[0].progress = 1;
    }
    m_hud->buildQuestRequirements(&quest("Talk"), 0);
    // The character's name is part of the flip-book's file name, so "Tavro" leads to
    // TavroMouthOpen.xml in the sticker folder.
    EXPECT_EQ(m_hud->getActiveQuestIcon()->getTextureAnimationPath(), kTalkingSticker);

    // A name that leaves the sticker folder is refused; the happy sticker is chosen instead,
    // and it replaces the earlier flip-book.
    m_hud->buildQuestRequirements(&quest("Away"), 0);
    // "../Tavro" still contains the name Tavro, so the happy sticker can be matched although the
    // name is refused as part of a path. The old animation must be gone too, not just covered.
    EXPECT_EQ(m_hud->getActiveQuestIcon()->getTextureAnimation(), nullptr);
    EXPECT_EQ(m_hud->getActiveQuestIcon()->getTexturePath(), kTavroSticker);
    // No flip-book file: the happy sticker.
    m_hud->buildQuestRequirements(&quest("Mute"), 0);
    EXPECT_EQ(m_hud->getActiveQuestIcon()->getTexturePath(), kOswySticker);
}

TEST_F(HudQuestsTest, PanelSlidesInFromTheLeft)
{
    // An idle slide keeps the panel 700 to the left; the anchor keeps its size.
    m_hud->layoutQuestWidgets();
    const recti before = m_hud->getActiveQuestAnchor()->getRelativePosition();
    // The anchor is moved to X 0 with its size kept, so the positions checked below come from the
    // slide and not from the layout.
    m_hud->getActiveQuestAnchor()->setRelativePosition(recti(0, 0, before.getWidth(), before.getHeight()));
    QuestHud* probe = m_hud;
    // The tween's fields are set directly, not stepped, so the slide can be looked at exactly at
    // its start, at its end and at a chosen point between.
    probe->m_questPanelTween.duration = 0.4f;
    probe->m_questPanelTween.elapsed = 0.0f;
    probe->drawQuestPanelSlide(true);
    EXPECT_EQ(m_hud->getActiveQuestAnchor()->getRelativePosition().UpperLeftCorner.X, m_hud->scaled(-700));
    // At the full duration the offset must be exactly 0, or the panel would come to rest beside
    // its place.
    probe->m_questPanelTween.elapsed = 0.4f;
    probe->drawQuestPanelSlide(true);
    EXPECT_EQ(m_hud->getActiveQuestAnchor()->getRelativePosition().UpperLeftCorner.X, 0);
    // Past the middle it overshoots to the right of its place.
    probe->m_questPanelTween.elapsed = 0.3f;
    probe->drawQuestPanelSlide(true);
    EXPECT_GT(m_hud->getActiveQuestAnchor()->getRelativePosition().UpperLeftCorner.X, 0);
    EXPECT_EQ(m_hud->getActiveQuestAnchor()->getRelativePosition().getWidth(), before.getWidth());
}

} // namespace
