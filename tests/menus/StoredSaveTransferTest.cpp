// The save-slot screen's transfer between the local slots and a platform's stored copies: the
// waiting popups (at least 1 s, at most 30 s), the chooser, the notices, what an import accepts,
// and jobs that finish after their request or the screen was given up.
#include "SaveSlotFixture.h"
#include "StoredSavePlatform.h"

#include "core/jobs/JobQueue.h"
#include "core/jobs/WorkerPool.h"
#include "gui/InventoryDialogBox.h"

#include <IFileSystem.h>
#include <IGUIButton.h>
#include <gtest/gtest.h>

#include <chrono>

using namespace irr;

namespace {

// Drives the save-slot screen against an in-memory platform whose four stored slots can be filled,
// made to fail or blocked behind a gate. A transfer has two halves here: the job runs on the
// pool's worker thread, and the screen takes up its outcome during simulated ticks. So a test
// starts an action, waits for the job, then ticks before it looks at popups, choosers or notices.
// With the gate closed that order is reversed, and the screen can time out or disappear while its
// job is still held.
class StoredSaveTransferTest : public test::SaveSlotFixture
{
protected:
    void SetUp() override
    {
        // The pool is made before the base set-up and destroyed after the base tear-down, so it
        // outlives what the fixture builds on it.
        pool = std::make_unique<WorkerPool>();
        SaveSlotFixture::SetUp();
        // The level a stored save may name, where the game's content is looked up.
        folder.write("Mount/Content/Levels/Meadow.irr", "<irr_scene/>");
        ASSERT_TRUE(fileSystem()->addFileArchive((folder.file("Mount") + "/").c_str(), true, false, io::EFAT_FOLDER));
    }
    void TearDown() override
    {
        // The gate opens before the flush: a test that stopped early may have left it closed, and
        // a job held there could not finish.
        storedPlatform()->openGate();
        pool->flushAll();
        SaveSlotFixture::TearDown();
        pool.reset();
    }
    std::unique_ptr<Platform> makePlatform() override { return std::make_unique<test::StoredSavePlatform>(); }
    // The unchecked cast holds because makePlatform() above always creates this type.
    test::StoredSavePlatform* storedPlatform() { return static_cast<test::StoredSavePlatform*>(platform.get()); }

    // A save text as another copy of the game stores it.
    std::string saveText(const char* area, const char* path)
    {
        // A separate manager with its own folder builds the text, so the local slots under test
        // stay as they were. The flush happens while this manager still exists, before it goes out
        // of scope.
        SaveManager other(folder.file("other") + "/");
        other.init();
        AttributeSet* set = other.getCategory(SC_Save);
        setText(set, "GameLastSaveDate", "Friday 08:15");
        setText(set, "GameCurrentArea", area);
        setText(set, "AutoSavePath", path);
        std::string text;
        EXPECT_TRUE(other.serializeState(text));
        pool->flushAll();
        return text;
    }
    // The wait is bounded at five seconds of real time and its result is not looked at, so a stuck
    // job shows up in the expectations that follow. It covers the worker's half alone; the screen
    // still needs ticks afterwards.
    void waitForJobs() { pool->getQueue(JobQueueId::SaveSlots)->waitIdleFor(std::chrono::seconds(5)); }
    InventoryDialogBox* chooser() const { return dynamic_cast<InventoryDialogBox*>(m_screens->getActiveScreen()); }
    // The toggle prompt, the read and the chooser.
    InventoryDialogBox* openChooser(SaveSlotScreen* screen)
    {
        // The gate must be open here, since the chooser needs the finished read. The 1.5 s of
        // ticks outlast the popup's one-second minimum; the result is null if another screen is
        // active by then.
        screen->onAction(screen->getActionButton());
        waitForJobs();
        ticks(1.5f);
        return chooser();
    }
    void choose(DialogBox* box, int index)
    {
        // The cast is unchecked, so the box must be a NoticeDialogBox or derived from it. The
        // second of ticks lets the answer take effect, yet must stay short: callers expect the
        // upload popup to be still open after this.
        static_cast<NoticeDialogBox*>(box)->chooseIndex(index);
        ticks(1.0f);
    }
    int countChoosers() const
    {
        // Counts over the whole screen list, so a chooser lying under a notice is found too, which
        // chooser() would miss.
        int n = 0;
        for (GUIScreen* s : GUIScreen::getAllScreens())
            n += dynamic_cast<InventoryDialogBox*>(s) != nullptr;
        return n;
    }

    std::unique_ptr<WorkerPool> pool;
};

TEST_F(StoredSaveTransferTest, TheReadShowsAtLeastOneSecondThenOffersTheStoredSaves)
{
    // One filled slot among empty ones shows that the option index is the stored slot number.
    storedPlatform()->setStored(2, saveText("Lakeside", "Content/Levels/Meadow.irr"));
    SaveSlotScreen* screen = open(SaveSlotScreen::Load);
    ASSERT_TRUE(screen->hasStoredSaves());
    ASSERT_NE(screen->getActionButton(), nullptr);
    EXPECT_TRUE(screen->getActionButton()->isEnabled());

    screen->onAction(screen->getActionButton());
    GUIScreen* popup = screen->getDownloadPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->isPauseForbidden()) << "back does nothing on the popup";
    screen->onAction(screen->getActionButton());
    EXPECT_EQ(screen->getDownloadPopup(), popup) << "one read at a time";
    waitForJobs();
    // One read for each stored slot; had the second press started another job, there would be
    // eight.
    EXPECT_EQ(storedPlatform()->reads(), 4);
    // The job is already done, so only the minimum time keeps the popup up: 0.6 s is short of it,
    // and 0.6 + 0.9 = 1.5 s is past it.
    ticks(0.6f);
    EXPECT_EQ(screen->getDownloadPopup(), popup) << "the popup stays a second";
    ticks(0.9f);
    EXPECT_EQ(screen->getDownloadPopup(), nullptr);

    InventoryDialogBox* box = chooser();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->getOptions().size(), 4u);
    EXPECT_EQ(box->getOptions()[2].text, core::stringw(L"Lakeside  -  Friday 08:15"));
    EXPECT_NE(box->getOptions()[0].text, box->getOptions()[2].text) << "an empty stored slot reads 426";
}

TEST_F(StoredSaveTransferTest, FailuresAndTimeoutsEndInANoticeAndALateResultIsDropped)
{
    enum Kind
    {
        Read,
        Write
    };
    struct Case
    {
        const char* name;
        Kind kind;
        bool fail;    // the platform answers false
        bool timeout; // the platform answers only after 30 s
        s32 notice;
        bool oversized = false; // a stored text above 4 MiB
    } cases[] = {
        {"read fails", Read, true, false, 1052},       {"read times out", Read, false, true, 1054},
        {"write fails", Write, true, false, 1052},     {"write times out", Write, false, true, 1052},
        {"write succeeds", Write, false, false, 1051}, {"read too large", Read, false, false, 1052, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fillSlot(0);
        storedPlatform()->setFailReads(c.kind == Read && c.fail);
        storedPlatform()->setFailWrites(c.kind == Write && c.fail);
        // One byte over the limit is the smallest text to be refused. The platform's read itself
        // succeeds, so the notice comes from the size and not from a failed read. The other cases
        // empty the slot again.
        storedPlatform()->setStored(3, c.oversized ? std::string(SaveSlotScreen::kMaxStoredSaveBytes + 1, 'A') : "");
        SaveSlotScreen* screen = open(SaveSlotScreen::Load);
        if (c.kind == Write) {
            InventoryDialogBox* box = openChooser(screen);
            ASSERT_NE(box, nullptr);
            // The gate closes after the chooser is open, because the chooser's own reads have to
            // pass through it first. In the read case below it closes before the action, to hold
            // the read itself.
            if (c.timeout)
                storedPlatform()->closeGate();
            choose(box, 1); // slot 0 holds a save: it goes to stored slot 1, empty
            ASSERT_NE(screen->getUploadPopup(), nullptr);
        } else {
            if (c.timeout)
                storedPlatform()->closeGate();
            screen->onAction(nullptr);
            ASSERT_NE(screen->getDownloadPopup(), nullptr);
        }
        // With the gate closed the job cannot end, and waiting would just use up the five real
        // seconds.
        if (!c.timeout)
            waitForJobs();
        // 29 s stays below the limit and the further 1.5 s crosses it, so the popup is seen on
        // both sides of 30 s.
        ticks(c.timeout ? 29.0f : 1.5f);
        if (c.timeout) {
            EXPECT_TRUE(screen->getDownloadPopup() || screen->getUploadPopup()) << "still waiting before 30 s";
            ticks(1.5f);
        }
        EXPECT_EQ(screen->getDownloadPopup(), nullptr);
        EXPECT_EQ(screen->getUploadPopup(), nullptr);
        NoticeDialogBox* notice = activeNotice();
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->getID(), c.notice);
        EXPECT_EQ(notice->getOptions().size(), 1u);
        if (c.timeout) {
            // The job ends now; its result changes nothing and opens nothing.
            storedPlatform()->openGate();
            waitForJobs();
            // Compared with a count taken before the ticks, as the screen could act on the late
            // result only while ticking.
            const int choosers = countChoosers();
            ticks(2.0f);
            EXPECT_EQ(activeNotice(), notice);
            EXPECT_EQ(countChoosers(), choosers);
        }
        if (c.kind == Write && !c.fail && !c.timeout)
            EXPECT_FALSE(storedPlatform()->stored(1).empty());
        // The loop walks a copy, since popping a screen changes the list it would be iterating.
        for (GUIScreen* s : std::vector<GUIScreen*>(GUIScreen::getAllScreens()))
            if (dynamic_cast<DialogBox*>(s))
                m_screens->popScreen(s, true);
        m_screens->popScreen(screen, true);
        // A write, even one released after its timeout, leaves a save in stored slot 1. It is
        // emptied so that the next write case gets its upload popup at once instead of the
        // question about replacing.
        storedPlatform()->setStored(1, "");
    }
}

TEST_F(StoredSaveTransferTest, ExportAsksBeforeReplacingAStoredSave)
{
    fillSlot(0);
    const std::string old = saveText("Old", "Content/Levels/Meadow.irr");
    storedPlatform()->setStored(3, old);
    // The active slot 0 holds a save, which makes the choice an export; the import test focuses an
    // empty slot instead.
    saves->activateSlot(0);
    SaveSlotScreen* screen = open(SaveSlotScreen::Load);
    InventoryDialogBox* box = openChooser(screen);
    ASSERT_NE(box, nullptr);
    choose(box, 3);
    NoticeDialogBox* question = activeNotice();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->getID(), 1050);
    // Nothing may be uploading while the question is open; option 0 then confirms it.
    EXPECT_EQ(screen->getUploadPopup(), nullptr);
    choose(question, 0);
    ASSERT_NE(screen->getUploadPopup(), nullptr);
    waitForJobs();
    ticks(1.5f);
    ASSERT_NE(activeNotice(), nullptr);
    EXPECT_EQ(activeNotice()->getID(), 1051);
    const std::string written = storedPlatform()->stored(3);
    EXPECT_NE(written, old);
    SaveSlot record;
    // Decoding the stored text shows that it is a whole, loadable save, not merely different from
    // the old one.
    ASSERT_TRUE(saves->loadFromBuffer(record, written.c_str()));
    SaveSlotSummary summary;
    SaveManager::getSlotSummary(record, summary);
    EXPECT_EQ(summary.areaName, core::stringw(L"Meadow")) << "local slot 0 was written";
    EXPECT_EQ(saves->getActiveSlot(), 0);
}

TEST_F(StoredSaveTransferTest, ImportTakesOnlyASaveNamingALevelOfTheGame)
{
    // Each refused text breaks one rule: it does not decode, it names a level that is not there,
    // or its path climbs out with "../" although the rest of it matches the existing level.
    struct Case
    {
        const char* name;
        std::string text;
        bool imported;
    } cases[] = {
        {"undecodable", "!!!!not a save", false},
        {"missing level", saveText("Gone", "Content/Levels/Missing.irr"), false},
        {"outside the content", saveText("Out", "../Content/Levels/Meadow.irr"), false},
        {"good", saveText("Lakeside", "Content/Levels/Meadow.irr"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Slot 1 has to be empty again for each case, or choosing would export it rather than
        // import into it.
        saves->resetAllSlots();
        fillSlot(0);
        saves->activateSlot(0);
        storedPlatform()->setStored(0, c.text);
        SaveSlotScreen* screen = open(SaveSlotScreen::Load);
        screen->setFocusedElement(screen->getSlotButton(1)); // empty: an import
        InventoryDialogBox* box = openChooser(screen);
        ASSERT_NE(box, nullptr);
        // No wait for a job follows: the import has to be finished within the ticks of choose().
        choose(box, 0);
        SaveSlotSummary summary;
        saves->getSlotSummary(1, summary);
        if (c.imported) {
            EXPECT_EQ(summary.areaName, core::stringw(L"Lakeside"));
            EXPECT_EQ(saves->getActiveSlot(), 1);
            EXPECT_EQ(activeNotice(), nullptr);
        } else {
            EXPECT_FALSE(summary.holdsSave()) << "the slot is untouched";
            ASSERT_NE(activeNotice(), nullptr);
            EXPECT_EQ(activeNotice()->getID(), 1052);
            m_screens->popScreen(activeNotice(), true);
        }
        m_screens->popScreen(screen, true);
    }
}

// The job holds only its request: the screen may be gone when it runs (a ThreadSanitizer
// build shows any touch of the screen from the worker).
TEST_F(StoredSaveTransferTest, AJobEndingAfterTheScreenWentChangesNothing)
{
    storedPlatform()->setStored(0, saveText("Lakeside", "Content/Levels/Meadow.irr"));
    SaveSlotScreen* screen = open(SaveSlotScreen::Load);
    // Closed before the action, so the job is held at its first read while the popup and the
    // screen are removed.
    storedPlatform()->closeGate();
    screen->onAction(nullptr);
    ASSERT_NE(screen->getDownloadPopup(), nullptr);
    m_screens->popScreen(screen->getDownloadPopup(), true);
    m_screens->popScreen(screen, true);
    // The ticks let the popped screen really go; the check after them makes sure of it before the
    // job may continue.
    ticks(0.1f);
    ASSERT_EQ(SaveSlotScreen::getInstance(), nullptr);
    storedPlatform()->openGate();
    waitForJobs();
    pool->flushAll();
    ticks(1.5f);
    // Four reads prove that the job ran on without its screen; otherwise the checks below would
    // pass merely because nothing had happened.
    EXPECT_EQ(storedPlatform()->reads(), 4);
    EXPECT_EQ(countChoosers(), 0);
    SaveSlotSummary summary;
    saves->getSlotSummary(0, summary);
    EXPECT_FALSE(summary.holdsSave());
}

} // namespace
