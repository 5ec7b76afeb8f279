// The journal's Quests page on the null driver: which quests the list shows and in what
// order, the kind tabs, the quest page's texts, pictures and requirement rows, pins and the
// page's input. The quest file, the save, the pictures and the language strings are real.
#include "JournalFixture.h"

#include "common/LogLines.h"

#include "core/DeviceAccess.h"
#include "core/language/LanguageManager.h"
#include "gui/GUIButton.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"
#include "gui/GUIScrollList.h"
#include "gui/font/CGUITTFont.h"
#include "input/InputActionMap.h"
#include "levels/LevelList.h"
#include "scene/SceneServices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using irr::core::recti;

// Folder that the picture test puts in front of each expected file name, because the page reports
// the whole texture path and not just the file.
constexpr const char* kPics = "Content/Screens/Journal/QuestPics/";

using test::child;
using test::source;

// Gives the same false for a missing element and a hidden one, so lookups can be passed straight
// in. A test that must tell the two apart compares the pointer with nullptr instead.
bool shown(irr::gui::IGUIElement* element) { return element && element->isVisible(); }

// One quest of a quest file; extra holds further attributes, parts the requirement lines.
std::string quest(const char* name, const char* type, const char* group, const char* character = "Wembick",
                  const std::string& extra = "", const std::string& parts = "")
{
    // Title and description are derived from the name, so "Farm1" yields "Farm1 title" and "Farm1
    // text", which later checks spell out. Nothing is escaped: name, extra and parts must already
    // be valid XML, and extra brings its own quotes.
    return std::string("<Quest name=\"") + name + "\" type=\"" + type + "\" group=\"" + group + "\" character=\""
           + character + "\" title=\"" + name + " title\" description=\"" + name + " text\" " + extra + ">" + parts
           + "</Quest>\n";
}

// A part met by a save value, so its state is its own.
std::string part(const char* text)
{
    // All parts share the attribute "Flag" and differ only in their text. An empty text still
    // makes a part, which the teaser test uses for its blank row.
    return std::string("<QuestRequirement saveAttribute=\"Flag\" text=\"") + text + "\" />";
}

// ---- the selection, without a journal ----

struct Q
{
    const char* name;
    const char* type;
    const char* group;
    // One of the QS_ values; it decides whether the quest counts as open, finished or inactive.
    int state;
    // Both flags default to false, so most cases leave them out. They are filled by position: a
    // case ending in "false, true" is an untitled quest that does have a marker.
    bool noMarker = false;
    bool untitled = false;
};

// Builds real quests from the short case form, runs the selection on them and returns names. Names
// are copied into strings because the quests themselves are gone once this function returns.
std::vector<std::string> collect(const std::vector<Q>& list, const char* kind)
{
    std::vector<Quest> quests;
    for (const Q& q : list) {
        Quest quest;
        quest.name = q.name;
        quest.typeText = q.type;
        quest.group = q.group;
        quest.state = q.state;
        quest.noMarker = q.noMarker;
        quest.title = q.untitled ? L"" : L"title";
        quests.push_back(quest);
    }
    // Pointers are taken in a second pass, after the vector has stopped growing. Taken during the
    // first loop, they would dangle as soon as a push_back moved the quests.
    std::vector<const Quest*> in;
    for (const Quest& q : quests)
        in.push_back(&q);
    // The result starts with a leftover entry, so a selection that only appended would show an
    // extra name, or a null pointer in the case without quests.
    std::vector<const Quest*> out = {in.empty() ? nullptr : in[0]}; // emptied first
    JournalScreen::collectQuests(in, kind, out);
    std::vector<std::string> names;
    for (const Quest* q : out)
        names.push_back(q->name.c_str());
    return names;
}

// The first case reads from the newest quest back: b2 is open and brings the finished b1 of its
// group, then a2 brings a1, and c1, whose group has nothing open, comes last. An open quest takes
// only finished quests listed before it; later ones fall to the closing part.
TEST(JournalQuestSelection, OpenQuestsLeadTheirGroupsThenTheRestCompleted)
{
    using N = std::vector<std::string>;
    struct Case
    {
        const char* what;
        std::vector<Q> quests;
        const char* kind;
        // Names in exact display order; the comparison covers the order as well as the membership.
        N expected;
    } cases[] = {
        {"two groups, newest open first, each with its finished quests",
         {{"a1", "Main", "A", QS_Completed},
          {"b1", "Main", "B", QS_Completed},
          {"a2", "Main", "A", QS_Active},
          {"b2", "Main", "B", QS_Available},
          {"c1", "Main", "C", QS_Completed}},
         "Main",
         N{"b2", "b1", "a2", "a1", "c1"}},
        {"an empty group takes finished quests of every kind",
         {{"s1", "Side", "", QS_Completed}, {"m1", "Main", "", QS_Completed}, {"m2", "Main", "", QS_ConditionMet}},
         "Main",
         N{"m2", "m1", "s1"}},
        {"the other kind lists its own finished quest only",
         {{"s1", "Side", "", QS_Completed}, {"m1", "Main", "", QS_Completed}, {"m2", "Main", "", QS_Active}},
         "Side",
         N{"s1"}},
        {"finished quests after the open one are not its followers",
         {{"m1", "Main", "A", QS_Active}, {"m2", "Main", "A", QS_Completed}},
         "Main",
         N{"m1", "m2"}},
        {"inactive quests never show and bring no group",
         {{"m1", "Main", "A", QS_Completed}, {"m2", "Main", "A", QS_Inactive}, {"x", "Side", "A", QS_Completed}},
         "Main",
         N{"m1"}},
        {"no marker and no title are left out, followers too",
         {{"m1", "Main", "A", QS_Completed, true},
          {"m2", "Main", "A", QS_Completed, false, true},
          {"m3", "Main", "A", QS_Active, true},
          {"m4", "Main", "A", QS_Active}},
         "Main",
         N{"m4"}},
        {"type must match exactly", {{"m1", "main", "", QS_Active}}, "Main", N{}},
        {"no quests", {}, "Main", N{}},
    };
    for (const Case& c : cases) {
        // Adds the case's description to a failure, since all cases share one assertion line.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(collect(c.quests, c.kind), c.expected);
    }
}

// The pinned quest picks the opening kind only while it is active or has its condition met. A Side
// quest that is completed or merely available falls back to "Main", and so does having no pinned
// quest.
TEST(JournalQuestSelection, FirstKindFollowsARunningPinnedQuest)
{
    struct Case
    {
        int type;
        int state;
        const char* expected;
    } cases[] = {
        {QT_Side, QS_Active, "Side"},    {QT_Interview, QS_ConditionMet, "Interview"},
        {QT_Side, QS_Completed, "Main"}, {QT_Side, QS_Available, "Main"},
        {QT_Main, QS_Active, "Main"},    {QT_Interview, QS_Inactive, "Main"},
    };
    for (const Case& c : cases) {
        Quest pinned;
        // Only the numeric type is set here, while the selection cases above set only typeText.
        // The two functions read different fields of the same quest.
        pinned.questType = c.type;
        pinned.state = c.state;
        EXPECT_STREQ(JournalScreen::firstQuestKind(&pinned), c.expected) << c.type << " " << c.state;
    }
    EXPECT_STREQ(JournalScreen::firstQuestKind(nullptr), "Main");
}

// ---- the page on an open journal ----

class JournalQuestTest : public test::JournalTest
{
protected:
    // The language files are written before startLanguages so that they are there to be read, and
    // the pictures before any test opens the journal.
    void SetUp() override
    {
        JournalTest::SetUp();
        // Literal 504 ends the requirement rows of a quest that is ready to hand in, 1201 is the
        // teaser of an interview and 1202 that of the other kinds.
        writeFile("Content/Language/English/StringLiterals.xml",
                  "<?xml version=\"1.0\"?>\n<StringLiterals>\n"
                  "<StringLiteral id=\"401\" text=\"Pin\"/>\n"
                  "<StringLiteral id=\"504\" text=\"Go back to $Name\"/>\n"
                  "<StringLiteral id=\"1201\" text=\"wants a word\"/>\n"
                  "<StringLiteral id=\"1202\" text=\"needs a hand\"/>\n</StringLiterals>\n");
        // The key is "$QuestGroup" followed by the group name. Only Farm gets an entry, so every
        // other group exercises the header title built from the giver.
        writeFile("Content/Language/English/SubstituteLiterals.xml",
                  "<?xml version=\"1.0\"?>\n<SubstituteLiterals>\n"
                  "<SubstituteLiteral id=\"$QuestGroupFarm\" text=\"The farm\"/>\n</SubstituteLiterals>\n");
        startLanguages();
        // From here on played sounds are recorded in m_sounds, which the input tests compare as a
        // whole list.
        captureSounds();
        writePictures({"Content/Screens/HUD/QuestRequirementBox.dds",
                       "Content/Screens/HUD/QuestRequirementBoxChecked.dds", "Content/Screens/Journal/Important.dds",
                       "Content/Screens/Journal/QuestPin.dds",
                       "Content/Screens/Stickers/Blorvin/WembickHappySticker_128x128.dds",
                       "Content/Screens/Stickers/Tools/JournalSticker_128x128.dds"});
    }
    void TearDown() override
    {
        // The hook lives in the shared scene services and not in this fixture, so a test that sets
        // it would otherwise turn later tests into user level runs.
        sceneServices().isUserLevel = nullptr;
        JournalTest::TearDown();
    }

    // The quest file from its quests, each in the state given in the same order.
    void load(const std::string& quests, std::initializer_list<int> states)
    {
        // Wraps the quest lines in a complete file, loads it, then overwrites states by position.
        // Call it before openJournal, because the list is built from these states. A shorter state
        // list leaves the remaining quests as loaded; a longer one would index past the last
        // quest.
        loadQuests("<?xml version=\"1.0\"?>\n<Quests>\n" + quests + "</Quests>\n");
        int i = 0;
        for (int state : states)
            m_quests->getQuestAt(i++)->state = state;
    }
    // Callers dereference the result at once, so the name has to be in the file loaded last.
    Quest* named(const char* name) { return m_quests->findQuestByName(name); }

    // Null until a test has opened its journal. The row helpers below test it in their loop
    // condition and then return nothing instead of crashing.
    GUIScrollList* list() { return m_journal ? m_journal->questList : nullptr; }
    // The tabs are children of the "TypeHolder" element and are named after their kind.
    irr::gui::IGUIElement* tab(const char* kind) { return child(child(list(), "TypeHolder"), kind); }
    // Row names, with "#" before header rows.
    std::vector<std::string> rows()
    {
        // questRows runs parallel to the list items, so one index serves both. A negative questId
        // marks a header row, which bears the name of its group's first quest; without the "#" the
        // pair "#Farm2", "Farm2" would look like a duplicate.
        std::vector<std::string> names;
        for (irr::s32 i = 0; list() && i < list()->getItemCount(); ++i)
            names.push_back(std::string(m_journal->questRows[static_cast<size_t>(i)].questId < 0 ? "#" : "")
                            + list()->getItem(i)->getName());
        return names;
    }
    // The quest row (not the header) of a quest.
    GUIButton* row(const char* name)
    {
        // The name alone is not enough, since the header above may have the same one and comes
        // first. Gives null when the quest has no row in the kind shown.
        for (irr::s32 i = 0; list() && i < list()->getItemCount(); ++i)
            if (m_journal->questRows[static_cast<size_t>(i)].questId >= 0
                && std::strcmp(list()->getItem(i)->getName(), name) == 0)
                return dynamic_cast<GUIButton*>(list()->getItem(i));
        return nullptr;
    }
    irr::gui::IGUIElement* header(const char* name)
    {
        // The mirror of row(): same name match, but only among the rows with a negative questId.
        for (irr::s32 i = 0; list() && i < list()->getItemCount(); ++i)
            if (m_journal->questRows[static_cast<size_t>(i)].questId < 0
                && std::strcmp(list()->getItem(i)->getName(), name) == 0)
                return list()->getItem(i);
        return nullptr;
    }
    JournalScreen::QuestPage& page() { return m_journal->questPage; }
    std::string picture() { return page().picture->getTexturePath(); }
    // One press takes two map updates. The first takes in the marked action so that the page can
    // read it, the second moves the map on, so the press does not linger into the next call.
    void press(irr::s32 action)
    {
        map().markActionTriggered(action);
        map().update();
        m_journal->updateQuestInput();
        map().update();
    }
    // Walks the rows in list order, headers included, so a mark wrongly placed on a header would
    // show up as an additional entry. Within one row the pin is listed before the prompt.
    std::vector<std::string> pins()
    {
        std::vector<std::string> names;
        for (irr::s32 i = 0; list() && i < list()->getItemCount(); ++i) {
            if (shown(child(list()->getItem(i), "Pin")))
                names.push_back(std::string("pin:") + list()->getItem(i)->getName());
            if (shown(child(list()->getItem(i), "PinInstruct")))
                names.push_back(std::string("prompt:") + list()->getItem(i)->getName());
        }
        return names;
    }

    // Borrowed from openJournal and never deleted here; each test sets it itself, after loading
    // its quests.
    JournalScreen* m_journal = nullptr;
};

TEST_F(JournalQuestTest, ListGroupsRowsUnderTheirGiverWithMarks)
{
    // Mill1 is the newest open Main quest and leads. Farm2 follows with the finished Farm1 beneath
    // it, and Odd1 closes the list as its group has nothing open. Chat1 is an interview, so it
    // only gives its tab a reason to show.
    load(quest("Farm1", "Main", "Farm") + quest("Farm2", "Main", "Farm") + quest("Mill1", "Main", "Mill", "Pollard")
             + quest("Chat1", "Interview", "Chat") + quest("Odd1", "Main", "Odd", "../Up"),
         {QS_Completed, QS_Active, QS_Available, QS_Completed, QS_Completed});
    // Set before opening, because the marks are made when the rows are built.
    m_saves->setNewInfo("Farm2", true);
    m_journal = openJournal();
    ASSERT_NE(m_journal, nullptr);

    EXPECT_EQ(m_journal->currentQuestKind, "Main");
    EXPECT_EQ(rows(), (std::vector<std::string>{"#Mill1", "Mill1", "#Farm2", "Farm2", "Farm1", "#Odd1", "Odd1"}));
    EXPECT_TRUE(shown(tab("Main")));
    EXPECT_TRUE(shown(tab("Interview")));
    EXPECT_FALSE(shown(tab("Side"))) << "a kind without quests hides its tab";
    // Counted by hand because a lookup by name yields a single element. Two visible tabs come with
    // two prompts; the test with a single kind expects none.
    int prompts = 0;
    for (irr::gui::IGUIElement* c : child(list(), "TypeHolder")->getChildren())
        prompts += std::strcmp(c->getName(), "MoveLeft") == 0 ? 1 : 0;
    EXPECT_EQ(prompts, 2);

    // Header rows: not focusable, titled by the group's text or the giver, with the giver's sticker.
    irr::gui::IGUIElement* farm = header("Farm2");
    ASSERT_NE(farm, nullptr);
    EXPECT_FALSE(farm->isEnabled());
    EXPECT_EQ(source(child(farm, "QuestTitle")), L"The farm");
    // Mill has no group text, so the title is put together from the giver's name and the general
    // header literal.
    EXPECT_EQ(source(child(header("Mill1"), "QuestTitle")), L"$Pollard $JournalHeaderQuests");
    EXPECT_EQ(dynamic_cast<GUIImage*>(child(farm, "Blorv"))->getTexturePath(),
              "Content/Screens/Stickers/Blorvin/WembickHappySticker_128x128.dds");
    EXPECT_EQ(dynamic_cast<GUIImage*>(child(header("Odd1"), "Blorv"))->getTexturePath(), "")
        << "a giver that is no plain name gives no sticker";
    // A group led by a running quest gets the blue that its quest row also has, while a group with
    // only finished quests gets dark grey.
    EXPECT_EQ(dynamic_cast<GUIImage*>(child(farm, "HeaderTitleBackground"))->getColor(),
              irr::video::SColor(0xFF5A64B4));
    EXPECT_EQ(dynamic_cast<GUIImage*>(child(header("Odd1"), "HeaderTitleBackground"))->getColor(),
              irr::video::SColor(0xFF3C3C3C));
    EXPECT_TRUE(shown(child(farm, "Unread"))) << "the header carries its opening quest's mark";

    // Quest rows: ids, teaser titles, struck-through finished ones, marks only on running ones.
    EXPECT_EQ(child(row("Farm2"), "QuestTitle")->getID(), 14000 + named("Farm2")->id);
    EXPECT_EQ(source(child(row("Mill1"), "QuestTitle")), L"???");
    EXPECT_EQ(source(child(row("Farm2"), "QuestTitle")), L"Farm2 title");
    EXPECT_EQ(row("Farm1")->getColor(), irr::video::SColor(0xFFBEB8AE));
    EXPECT_EQ(row("Farm2")->getColor(), irr::video::SColor(0xFF5A64B4));
    // Compared with nullptr on purpose: a finished row has no pin element at all, while a running
    // row has one even when it is hidden.
    EXPECT_EQ(child(row("Farm1"), "Pin"), nullptr);
    EXPECT_NE(child(row("Farm2"), "Pin"), nullptr);

    // The other kind: its tab coloured, an available interview keeps its title.
    named("Chat1")->state = QS_Available;
    m_journal->showQuestKind("Interview");
    EXPECT_EQ(rows(), (std::vector<std::string>{"#Chat1", "Chat1"}));
    EXPECT_EQ(source(child(row("Chat1"), "QuestTitle")), L"Chat1 title");
    EXPECT_EQ(dynamic_cast<GUIImage*>(child(header("Chat1"), "Blorv"))->getTexturePath(),
              "Content/Screens/Stickers/Tools/JournalSticker_128x128.dds");
    EXPECT_EQ(dynamic_cast<GUIImage*>(tab("Interview"))->getColor(), irr::video::SColor(0xFF323296));
    EXPECT_EQ(dynamic_cast<GUIImage*>(tab("Main"))->getColor(), irr::video::SColor(0xFF808080));
}

TEST_F(JournalQuestTest, OneKindMakesNoPromptsAndTurnsNowhere)
{
    load(quest("Farm1", "Main", "Farm"), {QS_Active});
    m_journal = openJournal();
    ASSERT_NE(m_journal, nullptr);
    EXPECT_EQ(child(child(list(), "TypeHolder"), "MoveLeft"), nullptr);
    press(InputActionMap::MENU_RIGHT);
    press(InputActionMap::MENU_LEFT);
    // The turn sound plays for both presses although there is no other kind to go to.
    EXPECT_EQ(m_sounds, (std::vector<int>{5, 5}));
    EXPECT_EQ(m_journal->currentQuestKind, "Main");
}

TEST_F(JournalQuestTest, KindsTurnBothWaysSkippingHiddenTabs)
{
    load(quest("Main1", "Main", "A") + quest("Side1", "Side", "B"), {QS_Active, QS_Active});
    m_journal = openJournal();
    ASSERT_NE(m_journal, nullptr);
    // Right goes from Main past the hidden Interview to Side, right again wraps to Main, and left
    // from Main wraps back to Side. Each of the three turns plays its sound.
    press(InputActionMap::MENU_RIGHT);
    EXPECT_EQ(m_journal->currentQuestKind, "Side") << "Interview has no quests";
    EXPECT_EQ(rows(), (std::vector<std::string>{"#Side1", "Side1"}));
    press(InputActionMap::MENU_RIGHT);
    EXPECT_EQ(m_journal->currentQuestKind, "Main");
    press(InputActionMap::MENU_LEFT);
    EXPECT_EQ(m_journal->currentQuestKind, "Side");
    EXPECT_EQ(m_sounds, (std::vector<int>{5, 5, 5}));
}

TEST_F(JournalQuestTest, ListOpensAtTheRunningPinnedQuestsKind)
{
    // Both passes use the same quests and the same pin; only the state of the pinned Side quest
    // differs, so it alone accounts for the different opening kind.
    for (int state : {QS_Active, QS_Completed}) {
        SCOPED_TRACE(state);
        load(quest("Main1", "Main", "A") + quest("Side1", "Side", "B"), {QS_Active, state});
        m_saves->setPinnedQuest("Side1");
        m_journal = openJournal();
        ASSERT_NE(m_journal, nullptr);
        EXPECT_EQ(m_journal->currentQuestKind, state == QS_Active ? "Side" : "Main");
        // The next pass loads new quests and opens another journal, so this one has to be gone
        // first. Clearing the stacks may only schedule the deletion, hence the deferred deletes,
        // and an instance still alive after that is removed directly.
        m_screens->clearAllStacks();
        m_screens->processDeferredDeletes();
        if (JournalScreen::instance)
            JournalScreen::instance->remove();
    }
}

// The pinned quest's row takes the focus, not its group's header row of the same name.
TEST_F(JournalQuestTest, PinnedQuestOfALaterGroupIsShownAtOpening)
{
    // Second is the newer open quest, so the rows are Second's header and row, then First's header
    // and row. Without the pin the page would open on Second.
    load(quest("First", "Main", "A") + quest("Second", "Main", "B"), {QS_Active, QS_Active});
    m_saves->setPinnedQuest("First");
    m_journal = openJournal();
    ASSERT_NE(m_journal, nullptr);
    EXPECT_EQ(m_journal->shownQuestName, "First");
}

TEST_F(JournalQuestTest, PinsOnlyRunningQuestsOnceWithItsSound)
{
    // Listed newest open first, the rows run Run, Met, Done, which is the order pins() reports.
    load(quest("Done", "Main", "A") + quest("Met", "Main", "B") + quest("Run", "Main", "C"),
         {QS_Completed, QS_ConditionMet, QS_Active});
    m_journal = openJournal();
    ASSERT_NE(m_journal, nullptr);

    // Shown directly by id, without moving the focus, so that the toggle acts on a completed
    // quest.
    m_journal->showQuest(named("Done")->id);
    press(InputActionMap::MENU_TOGGLE);
    EXPECT_EQ(m_saves->getPinnedQuest(), "") << "a completed quest cannot be pinned";
    EXPECT_TRUE(m_sounds.empty());

    // Moving the focus is enough to change the page. The prompt then appears on the focused row
    // alone, as Met can be pinned and is not yet.
    list()->setFocusedItem(list()->indexOfItem(row("Met")));
    EXPECT_EQ(m_journal->shownQuestName, "Met");
    EXPECT_EQ(pins(), (std::vector<std::string>{"prompt:Met"}));
    press(InputActionMap::MENU_TOGGLE);
    press(InputActionMap::MENU_TOGGLE);
    EXPECT_EQ(m_saves->getPinnedQuest(), "Met");
    EXPECT_EQ(m_sounds, (std::vector<int>{7})) << "pinning the pinned quest again does nothing";
    // Pinning leaves the writing to the moment the journal closes.
    EXPECT_TRUE(m_journal->saveOnClose);
    EXPECT_EQ(pins(), (std::vector<std::string>{"pin:Met"})) << "the pin sits on the quest row, not its header";

    list()->setFocusedItem(list()->indexOfItem(row("Run")));
    // The prompt follows the focus while the pin stays with the pinned quest, so both marks show
    // at once on different rows.
    EXPECT_EQ(pins(), (std::vector<std::string>{"prompt:Run", "pin:Met"}));
    press(InputActionMap::MENU_TOGGLE);
    EXPECT_EQ(m_saves->getPinnedQuest(), "Run");
    // The save holds a single pinned name, so pinning Run takes the pin away from Met.
    EXPECT_EQ(pins(), (std::vector<std::string>{"pin:Run"}));

    // A pinned quest that has finished shows no pin.
    named("Run")->state = QS_Completed;
    // The state was changed behind the journal's back, so the marks have to be refreshed by hand.
    // Run is still pinned and focused, yet it shows neither pin nor prompt.
    m_journal->refreshPinMarks();
    EXPECT_EQ(pins(), (std::vector<std::string>{}));
}

TEST_F(JournalQuestTest, UserMadeLevelKeepsPinsAndUnreadMarksInItsSave)
{
    // Makes the game believe a user made level is running; it must be in place before the journal
    // opens, because opening already shows the first quest.
    sceneServices().isUserLevel = [] { return true; };
    load(quest("Run", "Main", "C"), {QS_Active});
    m_saves->setNewInfo("Run", true);
    m_journal = openJournal();
    ASSERT_NE(m_journal, nullptr);
    EXPECT_EQ(m_journal->shownQuestName, "Run");
    // Showing the quest leaves no mark on its row, but the save still holds the new info and
    // nothing is queued for writing.
    EXPECT_FALSE(shown(child(row("Run"), "Unread")));
    EXPECT_TRUE(m_saves->hasNewInfo("Run"));
    // Called directly instead of through a key press, so the refusal is shown to come from pinning
    // itself and not from the input handling.
    m_journal->pinShownQuest();
    EXPECT_EQ(m_saves->getPinnedQuest(), "");
    EXPECT_FALSE(m_journal->saveOnClose);
    EXPECT_TRUE(m_sounds.empty());
    EXPECT_FALSE(m_levels->isSaveQueued());
}

TEST_F(JournalQuestTest, FocusingARowShowsItsQuestAndClearsItsUnreadMark)
{
    load(quest("Old", "Main", "A") + quest("New", "Main", "B", "Wembick", "location=\"North field\""),
         {QS_Active, QS_Active});
    m_saves->setNewInfo("Old", true);
    m_journal = openJournal();
    ASSERT_NE(m_journal, nullptr);
    EXPECT_EQ(m_journal->shownQuestName, "New") << "the first row is focused at the build";
    EXPECT_EQ(source(page().location), L"North field");
    // Opening showed New, which had no new info to clear, so there was no reason to save.
    EXPECT_FALSE(m_levels->isSaveQueued());

    list()->setFocusedItem(list()->indexOfItem(row("Old")));
    EXPECT_EQ(m_journal->shownQuestName, "Old");
    EXPECT_EQ(source(page().headerTitle), L"Old title");
    // The page puts three spaces in front of the description as an indent.
    EXPECT_EQ(source(page().description), L"   Old text");
    EXPECT_EQ(source(page().location), L"") << "no location in the quest file";
    EXPECT_FALSE(shown(child(row("Old"), "Unread")));
    EXPECT_FALSE(m_saves->hasNewInfo("Old"));
    // Clearing the mark changed the save, so a write is queued at once, unlike pinning, which
    // waits for the close.
    EXPECT_TRUE(m_levels->isSaveQueued());
    EXPECT_TRUE(shown(child(header("Old"), "Unread"))) << "the header's mark stays";
}

// The quest file names a level as its file is named; the player reads the level's title.
TEST_F(JournalQuestTest, LocationShowsTheLevelsTitle)
{
    writeFile("Content/Config/Levels.xml",
              "<?xml version=\"1.0\"?>\n<Levels>\n"
              "<Level path=\"Content/Levels/Forest_Inner.irr\" title=\"The Forest Clearing\" />\n"
              "<Level path=\"Content/Levels/Camp.irr\" title=\"The Camp\" />\n</Levels>\n");
    // Has to come before the journal opens, since the page looks up titles as soon as it shows a
    // quest.
    loadLevelList();
    // "Forest Inner" finds Forest_Inner.irr with the underscore read as a space and the extension
    // left out, Camp is found by its full path, and "North field" matches no level and is shown as
    // written.
    load(quest("ByName", "Main", "A", "Wembick", "location=\"Forest Inner\"")
             + quest("ByPath", "Main", "B", "Wembick", "location=\"Content/Levels/Camp.irr\"")
             + quest("Elsewhere", "Main", "C", "Wembick", "location=\"North field\""),
         {QS_Active, QS_Active, QS_Active});
    m_journal = openJournal();
    ASSERT_NE(m_journal, nullptr);
    const std::pair<const char*, const wchar_t*> cases[] = {
        {"ByName", L"The Forest Clearing"}, {"ByPath", L"The Camp"}, {"Elsewhere", L"North field"}};
    for (const auto& [name, shownTitle] : cases) {
        list()->setFocusedItem(list()->indexOfItem(row(name)));
        ASSERT_EQ(m_journal->shownQuestName, name);
        EXPECT_EQ(source(page().location), shownTitle) << name;
    }
    // Loads from a file that does not exist, so the titles of this test do not carry over into
    // later ones.
    loadLevelList("Content/Config/NoSuchList.xml");
}

TEST_F(JournalQuestTest, AvailableQuestsShowTeasers)
{
    struct Case
    {
        const char* name;
        const char* type;
        const wchar_t* title;
        const wchar_t* teaser;
    } cases[] = {
        {"Help", "Main", L"???", L"$Wembick needs a hand"},
        {"Errand", "Side", L"???", L"$Wembick needs a hand"},
        {"Talk", "Interview", L"Talk title", L"$Wembick wants a word"},
    };
    std::string file;
    for (const Case& c : cases)
        file += quest(c.name, c.type, c.name, "Wembick", "", part("Bring one") + part(""));
    load(file, {QS_Available, QS_Available, QS_Available});
    m_journal = openJournal();
    ASSERT_NE(m_journal, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_journal->showQuest(named(c.name)->id);
        EXPECT_EQ(source(page().headerTitle), c.title);
        EXPECT_EQ(source(page().description), c.teaser);
        EXPECT_EQ(source(page().requirements[0]), L"???");
        EXPECT_EQ(source(page().requirements[1]), L"") << "an empty row stays empty";
        EXPECT_TRUE(shown(page().boxes[0]));
        EXPECT_FALSE(shown(page().boxes[1]));
    }
}

TEST_F(JournalQuestTest, RequirementRowsStackAndEndWithTheWayBack)
{
    std::string six;
    for (const char* text : {"one", "two", "three", "four", "five", "six"})
        six += part(text);
    std::string five;
    for (const char* text : {"one", "two", "three", "four", "five"})
        five += part(text);
    // Six has seven parts for six rows, so neither the seventh part nor the way back fits. Five
    // leaves exactly one row free, which the way back fills. Early has the same parts as Five but
    // is still active.
    load(quest("Six", "Main", "A", "Wembick", "returnTo=\"Pollard\"", six + part("seven"))
             + quest("Five", "Main", "B", "Wembick", "returnTo=\"Pollard\"", five)
             + quest("Early", "Main", "C", "Wembick", "returnTo=\"Pollard\"", five),
         {QS_ConditionMet, QS_ConditionMet, QS_Active});
    // Only the second part is met, so in the loop below only the box at index 1 may be checked;
    // the way back's own box stays unchecked.
    named("Five")->parts[1].state = QS_ConditionMet;
    m_journal = openJournal();
    ASSERT_NE(m_journal, nullptr);

    m_journal->showQuest(named("Six")->id);
    EXPECT_EQ(source(page().requirements[5]), L"six") << "only six rows; no way back after six parts";

    m_journal->showQuest(named("Five")->id);
    EXPECT_EQ(source(page().requirements[0]), L"one");
    EXPECT_EQ(source(page().requirements[5]), L"Go back to $Pollard");
    for (int i = 0; i < JournalScreen::kQuestPageRows; ++i) {
        SCOPED_TRACE(i);
        const recti text = page().requirements[i]->getRelativePosition();
        // Each text starts where the one above ends, measured by the real text height, so wrapped
        // lines push the following rows down. The first row has none above it and is checked by
        // its fixed Y of 550 after the loop.
        if (i > 0) {
            const recti above = page().requirements[i - 1]->getRelativePosition();
            EXPECT_EQ(text.UpperLeftCorner.Y, above.UpperLeftCorner.Y + page().requirements[i - 1]->getTextHeight());
            EXPECT_EQ(text.getHeight(), page().requirements[i]->getTextHeight());
        }
        EXPECT_GT(page().requirements[i]->getTextHeight(), 0);
        // The box is 50 by 50, level with the text's top and 10 to its left: a text at X 700, Y
        // 550 has its box from 640, 550 to 690, 600.
        EXPECT_EQ(page().boxes[i]->getRelativePosition(),
                  recti(text.UpperLeftCorner.X - 60, text.UpperLeftCorner.Y, text.UpperLeftCorner.X - 10,
                        text.UpperLeftCorner.Y + 50));
        EXPECT_TRUE(shown(page().boxes[i]));
        EXPECT_EQ(page().boxes[i]->getTexturePath(), i == 1 ? "Content/Screens/HUD/QuestRequirementBoxChecked.dds"
                                                            : "Content/Screens/HUD/QuestRequirementBox.dds");
    }
    EXPECT_EQ(page().requirements[0]->getRelativePosition().UpperLeftCorner.Y, 550);

    m_journal->showQuest(named("Early")->id);
    EXPECT_EQ(source(page().requirements[5]), L"") << "the way back shows once the quest is met";
    EXPECT_FALSE(shown(page().boxes[5]));
}

TEST_F(JournalQuestTest, UnknownQuestKeepsThePageAndStillRefreshesPins)
{
    load(quest("Run", "Main", "A") + quest("Met", "Main", "B"), {QS_Active, QS_ConditionMet});
    m_journal = openJournal();
    ASSERT_NE(m_journal, nullptr);
    m_journal->showQuest(named("Run")->id);
    // Written straight into the save, so the list does not know of it until something refreshes
    // the marks.
    m_saves->setPinnedQuest("Met");
    // 999 belongs to no quest, and negative ids are what header rows carry. Both calls must leave
    // the page on Run and still update the pins.
    m_journal->showQuest(999);
    m_journal->showQuest(-1);
    EXPECT_EQ(m_journal->shownQuestName, "Run");
    EXPECT_EQ(source(page().headerTitle), L"Run title");
    EXPECT_TRUE(shown(child(row("Met"), "Pin")));
}

TEST_F(JournalQuestTest, PictureComesFromTheQuestItsGiverOrItsFile)
{
    // Quest.dds is present next to Quest1.dds so that dropping both digits of "Quest12" would find
    // the wrong file and fail the case.
    writePictures(
        {"Content/Screens/Journal/QuestPics/Own.dds", "Content/Screens/Journal/QuestPics/Quest1.dds",
         "Content/Screens/Journal/QuestPics/Quest.dds", "Content/Screens/Journal/QuestPics/WembickSideQuestDone.dds",
         "Content/Screens/Journal/QuestPics/Sq_x0_y0_w500_h500.dds",
         "Content/Screens/Journal/QuestPics/Wide_x10_y0_w800_h400.dds", "Content/Screens/Journal/QuestPics/Plain.dds"});
    const recti frame(30, 600, 930, 1050);
    // Size comes from the w and h in the file name, with the lower right corner held at 960, 1080:
    // 960 - 800 = 160 and 1080 - 400 = 680. The square picture gives 460 and 580 in the same way.
    const recti wide(160, 680, 960, 1080);
    const recti square(460, 580, 960, 1080);
    // The cases run on one page and depend on their order. The last four expect the rectangle left
    // by the wide picture, so a case inserted before them that moves the picture changes what they
    // should expect.
    struct Case
    {
        const char* what;
        const char* name;
        const char* type;
        const char* picture;
        const char* expected; // file under QuestPics, or "" for none
        recti rect;
        irr::u32 colour;
    } cases[] = {
        {"its own file", "Own", "Main", "Sq_x0_y0_w500_h500.dds", "Own.dds", frame, 0xFF19194B},
        {"the last digit decides", "Quest12", "Main", "", "Quest1.dds", frame, 0xFF19194B},
        {"a square picture", "Pic2", "Main", "Sq_x0_y0_w500_h500.dds", "Sq_x0_y0_w500_h500.dds", square, 0xFFFFFFFF},
        {"the giver's side picture", "Errand", "Side", "", "WembickSideQuestDone.dds", frame, 0xFF19194B},
        {"a wide picture", "Pic3", "Main", "Wide_x10_y0_w800_h400.dds", "Wide_x10_y0_w800_h400.dds", wide, 0xFFFFFFFF},
        {"a picture without placement keeps the frame", "Pic4", "Main", "Plain.dds", "Plain.dds", wide, 0xFFFFFFFF},
        {"none", "Bare", "Main", "", "", wide, 0xFFFFFFFF},
        {"a picture outside the folder", "Pic5", "Main", "../Own.dds", "", wide, 0xFFFFFFFF},
        {"a name outside the folder", "../Own", "Main", "", "", wide, 0xFFFFFFFF},
    };
    std::string file;
    // The picture attribute is always written, even when empty, and each quest has its own group.
    for (const Case& c : cases)
        file += quest(c.name, c.type, c.name, "Wembick", std::string("picture=\"") + c.picture + "\"");
    loadQuests("<?xml version=\"1.0\"?>\n<Quests>\n" + file + "</Quests>\n");
    m_journal = openJournal();
    ASSERT_NE(m_journal, nullptr);
    // Started after the journal has opened, so only messages from the showQuest calls below are
    // counted.
    test::CaughtLog log(device());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_journal->showQuest(named(c.name)->id);
        // No picture means an empty path, not the bare folder name.
        EXPECT_EQ(picture(), *c.expected ? std::string(kPics) + c.expected : std::string());
        EXPECT_EQ(page().picture->getRelativePosition(), c.rect);
        EXPECT_EQ(page().picture->getColor(), irr::video::SColor(c.colour));
        // The dark blue doubles as the sign of a framed picture: pictures found through the
        // quest's name or its giver are tinted, drawn as a forced quad and given the custom
        // material, while those named by the file are plain white.
        EXPECT_EQ(page().picture->isForceQuad(), c.colour == 0xFF19194B);
        EXPECT_EQ(page().picture->hasCustomMaterial(), c.colour == 0xFF19194B);
        if (page().picture->hasCustomMaterial())
            EXPECT_EQ(page().picture->getCustomMaterialParameter(), 4.0f);
    }
    // Pic5 was already refused once in the loop. Showing it again must not log the same name a
    // second time.
    m_journal->showQuest(named("Pic5")->id);
    int refusals = 0;
    for (const std::string& line : log.lines())
        refusals += line.find("\"../Own.dds\"") != std::string::npos ? 1 : 0;
    EXPECT_EQ(refusals, 1) << "a refused name is logged once\n" << log.text();
}

} // namespace
