// Letting a pack creature go from the journal on the null driver: the confirmation box's
// question and options, and what each answer does to the card, the pack and the save.
#include "JournalFixture.h"

#include "content/scene/DefinitionCache.h"
#include "gui/DialogBox.h"
#include "gui/DiscardConfirmation.h"
#include "gui/GUIButton.h"
#include "gui/GUIImage.h"
#include "gui/GUIScrollList.h"
#include "scene/SceneServices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr const char* kList = "Content/Definitions/Munchkits.xml";
// The path serves as the creature's key throughout: in the pack count, as the name of its card and
// as the path the box remembers.
constexpr const char* kAnt = "Content/Definitions/Bugs/Green_Ant.xml";

// A global, because the save event is given a plain function that has nowhere else to keep its
// count.
int g_saves = 0;
void countSave() { ++g_saves; }

using test::child;

class JournalDiscardTest : public test::JournalTest
{
protected:
    void SetUp() override
    {
        JournalTest::SetUp();
        // The sticker needs a picture on disk, because the definition below points to this path.
        writePictures({"Content/Screens/Stickers/Ant.dds"});
        writeFile(kAnt, test::journalDefinition(
                            test::journalAttribute("string", "StickerPath", "Content/Screens/Stickers/Ant.dds")
                            + test::journalAttribute("string", "FirstName", "Greeny")));
        // The list names its own path and then the ant as its one entry, which lets the journal
        // find the creature.
        writeFile(kList, test::journalDefinition(test::journalAttribute("string", "Path", kList)
                                                 + test::journalAttribute("string", "Entry1", kAnt)));
        g_saves = 0;
        m_saves->beforeSave.addHandler(Callback<>(&countSave));
    }
    void TearDown() override
    {
        // The scene services outlive the test, so the lambda is taken out before the base fixture
        // shuts down.
        sceneServices().isUserLevel = nullptr;
        JournalTest::TearDown();
    }
    // Null when the active screen is something other than a notice box, so a box that failed to
    // open shows up as null.
    NoticeDialogBox* activeBox() { return dynamic_cast<NoticeDialogBox*>(m_screens->getActiveScreen()); }
};

TEST_F(JournalDiscardTest, TheBoxAsksAboutTheCreatureWhenItHasOne)
{
    Definition* ant = m_levels->getDefinitionCache()->get(kAnt);
    ASSERT_NE(ant, nullptr);
    struct Case
    {
        const Definition* definition;
        const wchar_t* body;
        // The name in the first body is the FirstName written in SetUp. Without a definition the
        // question names nobody and the path is empty, not null.
        const char* path;
    } cases[] = {{ant, L" $EmojiGreenAnt Greeny?", kAnt}, {nullptr, L" ", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        NoticeDialogBox* box = openDiscardConfirmation(c.definition);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(activeBox(), box) << "pushed on the screen manager";
        EXPECT_EQ(box->getBody(), c.body);
        EXPECT_STREQ(getDiscardDefinitionPath(box), c.path);
        ASSERT_EQ(box->getOptions().size(), 2u);
        EXPECT_EQ(box->getOptions()[0].highlightColor, irr::video::SColor(0xff79cc64));
        EXPECT_FALSE(box->getOptions()[0].isBackOption);
        EXPECT_EQ(box->getOptions()[1].highlightColor, irr::video::SColor(0xffdf5151));
        // Backing out therefore means no, so a creature is not let go by leaving the box.
        EXPECT_TRUE(box->getOptions()[1].isBackOption);
        m_screens->clearAllStacks();
        // Clearing the stacks only queues the box for deletion; this finishes the job before the
        // next pass opens its own.
        m_screens->processDeferredDeletes();
    }
}

TEST_F(JournalDiscardTest, OnlyYesLetsTheFocusedCreatureGoAndTheSaveWaitsForTheClose)
{
    for (bool userLevel : {false, true}) {
        SCOPED_TRACE(userLevel ? "user-made level" : "game level");
        sceneServices().isUserLevel = [userLevel] { return userLevel; };
        g_saves = 0;
        // Two of the kind give two cards in the list, which the focus checks further down rely on.
        m_saves->setInventoryCount(kAnt, 2);
        JournalScreen* journal = openJournal();
        ASSERT_NE(journal, nullptr);
        GUIScrollList* list = journal->inventoryList;
        auto* first = dynamic_cast<GUIButton*>(list->getItem(0));
        ASSERT_TRUE(first && std::strcmp(first->getName(), kAnt) == 0);
        auto choose = [&](irr::s32 option) {
            journal->confirmDiscard(nullptr);
            NoticeDialogBox* box = activeBox();
            ASSERT_NE(box, nullptr);
            EXPECT_STREQ(getDiscardDefinitionPath(box), kAnt) << "the shown creature";
            // Fires the choice as a press would. The option belongs to the box, so the box is
            // popped only after the handlers have run.
            box->optionChosenEvent.fire(&box->getOptions()[static_cast<size_t>(option)], box);
            m_screens->popScreen(box, true);
            m_screens->processDeferredDeletes();
        };

        // The second option is no: card, count and save flag must stay as they were.
        choose(1);
        EXPECT_TRUE(first->isEnabled());
        EXPECT_EQ(m_saves->getInventoryCount(kAnt), 2);
        EXPECT_FALSE(journal->saveOnClose);

        choose(0);
        if (userLevel) {
            // A level the player made keeps the pack as it is.
            EXPECT_TRUE(first->isEnabled());
            EXPECT_EQ(m_saves->getInventoryCount(kAnt), 2);
            EXPECT_FALSE(journal->saveOnClose);
            // Closes the journal here, as the checks below concern a pack that did change.
            m_screens->clearAllStacks();
            m_screens->processDeferredDeletes();
            continue;
        }
        EXPECT_FALSE(first->isEnabled()) << "the card goes at once";
        EXPECT_EQ(dynamic_cast<GUIImage*>(child(first, "Sticker"))->getColor().getAlpha(), 50u);
        // The count falls from 2 to 1 at once in memory, while writing the save is left to
        // saveOnClose.
        EXPECT_EQ(m_saves->getInventoryCount(kAnt), 1);
        EXPECT_TRUE(journal->saveOnClose);
        // The focus moved on to the other card of the kind; once it is gone too, the focused
        // card is disabled and a further yes lets nothing go.
        EXPECT_EQ(list->getCurrentIndex(), 1);
        // Calls the step behind the yes directly, without a box: the second card goes and the
        // count falls from 1 to 0.
        journal->discardFocusedCreature();
        EXPECT_FALSE(list->getItem(1)->isEnabled());
        EXPECT_EQ(m_saves->getInventoryCount(kAnt), 0);
        // Raised to 5 so that a wrong removal would show as 4; at 0 it could go unnoticed.
        m_saves->setInventoryCount(kAnt, 5);
        journal->discardFocusedCreature();
        EXPECT_EQ(m_saves->getInventoryCount(kAnt), 5);
        EXPECT_EQ(g_saves, 0) << "nothing is written while the journal is up";

        journal->closeRequested = true;
        // Closing takes a number of ticks. The loop ends as soon as the instance is gone, and the
        // limit of 200 keeps a journal that never closes from hanging the test.
        for (int i = 0; i < 200 && JournalScreen::instance; ++i) {
            screenTick();
            m_screens->processDeferredDeletes();
        }
        ASSERT_EQ(JournalScreen::instance, nullptr);
        // Two creatures were let go, yet closing saves just once.
        EXPECT_EQ(g_saves, userLevel ? 0 : 1);
    }
}

} // namespace
