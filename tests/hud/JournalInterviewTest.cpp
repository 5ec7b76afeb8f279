// The interview page on the null driver: the questions an "Interview" jump hands over, the
// tape recorder, and the chosen question going back to the dialogue, through real subtitle
// lines, a real dialogue screen and a player holding the book and the recorder.
#include "JournalFixture.h"

#include "characters/CharacterObject.h"
#include "characters/CharacterProfileCache.h"
#include "characters/CharacterStates.h"
#include "common/LogLines.h"
#include "core/DeviceAccess.h"
#include "gameplay/PlayerObject.h"
#include "gui/GUIButton.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIScrollList.h"
#include "hud/dialogue/GUIDialogue.h"
#include "levels/LevelObjectRegistry.h"
#include "scene/SceneObjectFactory.h"
#include "sound/SoundObject.h"
#include "sound/SubtitleTable.h"
#include "sound/VoiceSpeaker.h"
#include "triggers/DialogueResponse.h"

#include <IAttributes.h>
#include <IFileSystem.h>
#include <ISceneManager.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using irr::s32;
using irr::video::SColor;

namespace {

constexpr const char* kCollection = "Content/Language/English/Subtitles/Quendle.xml";
constexpr const char* kProfile = "Content/Characters/InterviewRig.xml";
constexpr const char* kClips[] = {"Open",          "Opened",        "Close",       "WalkingDefault", "InterviewUp",
                                  "InterviewIdle", "InterviewDown", "PressRecord", "PressStop"};
constexpr const char* kSticker = "Content/Screens/Stickers/Blorvin/QuendleHappySticker.dds";

// The jump line 10 asks 11 (asked before: its answer 21 was played), 12 and the leaving
// question 13; 11 answers with 21, 12 with 22, 13 says goodbye with 23.
constexpr s32 kJump = 10;
constexpr s32 kLeaving = 13;

class JournalInterviewTest : public test::JournalTest
{
protected:
    void SetUp() override
    {
        JournalTest::SetUp();
        (new SceneObjectFactory(device()->getSceneManager()))->drop();
        setGameDevice(device());
        writeProfile(kProfile, kClips);
        subtitleTable().clear();
        dialogueChoiceEvent().addHandler(this, &JournalInterviewTest::onResponse);
        ScreenServices& services = m_screens->getServices();
        // The offscreen pass runs (its animators with it) as it does under a world camera.
        services.hasWorldCamera = [] { return true; };
        m_dialogue = new GUIDialogue(env(), root());
    }
    void TearDown() override
    {
        m_screens->clearAllStacks();
        m_screens->processDeferredDeletes();
        if (JournalScreen::instance)
            JournalScreen::instance->remove();
        dialogueChoiceEvent().removeHandler(this, &JournalInterviewTest::onResponse);
        m_dialogue->remove();
        m_dialogue->drop();
        removePlayer();
        device()->getSceneManager()->getRootSceneNode()->removeAll();
        subtitleTable().clear();
        interviewLineIds.clear();
        interviewCollection = "";
        JournalScreen::interviewInProgress = false;
        JournalScreen::currentQuestionId = -1;
        JournalTest::TearDown();
        setGameDevice(nullptr);
    }

    SubtitleEntry& addLine(s32 id, const wchar_t* option, std::vector<s32> nextIds, s32 indent = 0,
                           const wchar_t* character = L"Quendle")
    {
        auto entry = std::make_unique<SubtitleEntry>();
        entry->collection = kCollection;
        entry->id = id;
        entry->character = character;
        entry->text = L"Line text";
        entry->option0 = option ? option : L"";
        entry->colour = 0xff20a040;
        entry->duration = 1.0f;
        entry->nextIds = std::move(nextIds);
        entry->indent = indent;
        subtitleTable().getEntries().push_back(std::move(entry));
        return *subtitleTable().getEntries().back();
    }
    // The interview of the comment above, the jump line returned.
    SubtitleEntry& addInterview()
    {
        SubtitleEntry& jump = addLine(kJump, nullptr, {11, 12, kLeaving});
        jump.isJump = true;
        jump.style = "Interview";
        addLine(11, L"Where do you live?", {21});
        addLine(12, L"And your garden?", {22}, 2);
        addLine(kLeaving, L"Goodbye.", {23}, 1).allowBack = true;
        addLine(21, nullptr, {kJump});
        addLine(22, nullptr, {kJump});
        addLine(23, nullptr, {});
        m_saves->markDialogueLinePlayed(kCollection, 21, true);
        return jump;
    }

    // A character of the level (in its character list, with its voice), as a level reads one.
    CharacterObject* makeCharacter(irr::scene::ISceneNode* parent, s32 id, const char* name)
    {
        irr::scene::ISceneManager* smgr = device()->getSceneManager();
        auto* character = new CharacterObject(parent ? parent : smgr->getRootSceneNode(), smgr, id);
        irr::io::IAttributes* attributes = device()->getFileSystem()->createEmptyAttributes();
        attributes->addString("Name", name);
        character->deserializeAttributes(attributes);
        attributes->drop();
        character->drop();
        character->setProfile(kProfile);
        return character;
    }
    // Player 0 with its arms and book holder (30), book (40) and, unless left out, tape
    // recorder (45).
    void makePlayer(bool withRecorder = true)
    {
        newPlayer();
        m_arms = makeCharacter(m_player, 30, "Arms");
        m_book = makeCharacter(m_player, 40, "Book");
        if (withRecorder)
            m_recorder = makeCharacter(m_player, 45, "Recorder");
        servePlayer();
        m_player->resolvePrefabObjects();
    }
    static SoundObject* voiceOf(CharacterObject* character)
    {
        return dynamic_cast<SoundObject*>(character->getVoiceSound());
    }
    const std::vector<SceneObject*>& characters() const
    {
        return m_levels->getObjectRegistry()->getKindList(LevelObjectRegistry::Characters);
    }

    // One tick and one offscreen pass.
    void step(float seconds = 0.05f)
    {
        screenTick(seconds);
        m_screens->render();
        m_screens->processDeferredDeletes();
    }
    // Ticks until the journal's intro is over (the book rests open); null when none opened.
    JournalScreen* tickUntilShown()
    {
        JournalScreen* journal = JournalScreen::instance;
        for (int i = 0; journal && i < 100 && !journal->isShown() && !journal->isClosing(); ++i)
            step();
        return journal;
    }
    // The fixture's wait, with the offscreen pass (the interview's animators) each tick.
    bool tickUntilGone(int ticks = 120)
    {
        for (int i = 0; i < ticks && JournalScreen::instance; ++i)
            step();
        return JournalScreen::instance == nullptr;
    }
    static GUIButton* row(JournalScreen* journal, s32 index)
    {
        return dynamic_cast<GUIButton*>(journal->interviewList->getItem(index));
    }
    static std::vector<s32> rowIds(JournalScreen* journal)
    {
        std::vector<s32> ids;
        for (s32 i = 0; i < journal->interviewList->getItemCount(); ++i)
            ids.push_back(journal->interviewList->getItem(i)->getID());
        return ids;
    }
    // The row of that line id, clicked as the pointer does.
    static void clickRow(JournalScreen* journal, s32 lineId)
    {
        for (s32 i = 0; i < journal->interviewList->getItemCount(); ++i)
            if (GUIButton* button = row(journal, i); button->getID() == lineId)
                button->click();
    }
    static const char* clip(CharacterObject* character) { return character->getCurrentAnimationName(); }

    void onResponse(const DialogueResponse& response) { m_responses.push_back(response.subtitleId); }

    GUIDialogue* m_dialogue = nullptr;
    CharacterObject* m_arms = nullptr;
    CharacterObject* m_book = nullptr;
    CharacterObject* m_recorder = nullptr;
    std::vector<s32> m_responses;
};

using test::child;

// Without a player (no book, no recorder) the page is built all the same: missing and hidden
// lines are skipped, heard questions greyed, arrows drawn where the indent grows.
TEST_F(JournalInterviewTest, PageListsTheQuestionsWithoutAPlayer)
{
    writePictures({kSticker});
    addInterview();
    addLine(14, L"Hidden", {24}).hidden = true;
    addLine(15, L"Deeper", {25}, 2);
    addLine(16, L"Back up", {26}, 1);
    interviewLineIds = {11, 14, 99, 12, 15, 16, kLeaving};
    interviewCollection = kCollection;

    JournalScreen* journal = openJournal(JournalInterview);
    ASSERT_NE(journal, nullptr);
    ASSERT_NE(journal->interviewList, nullptr);
    EXPECT_STREQ(journal->interviewList->getName(), "ListButtonInterview");
    EXPECT_EQ(journal->interviewList->getRelativePosition(), irr::core::recti(1080, 240, 1920, 1040));
    EXPECT_EQ(rowIds(journal), (std::vector<s32>{11, 12, 15, 16, kLeaving})) << "missing 99 and hidden 14 skipped";
    EXPECT_EQ(journal->openQuestionCount, 4);
    EXPECT_EQ(journal->firstOpenQuestion, 1) << "11 was heard: 12 is the first open question";
    EXPECT_EQ(journal->interviewList->getCurrentIndex(), 1);
    EXPECT_EQ(journal->getFocusedElement(), row(journal, 1));

    struct Case
    {
        s32 index;
        bool arrow;
        s32 arrowLeft;
        s32 strokeLeft;
        SColor text;
    } cases[] = {
        {0, false, 0, 0, SColor(0xff998685)},   // indent 0, heard
        {1, true, -10, 60, SColor(0xff000000)}, // 0 -> 2: one arrow, moved 20 further
        {2, false, 0, 60, SColor(0xff000000)},  // 2 -> 2
        {3, false, 0, 40, SColor(0xff000000)},  // 2 -> 1: none
        {4, false, 0, 40, SColor(0xff000000)},  // 1 -> 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        GUIButton* button = row(journal, c.index);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->getRelativePosition().getSize(), irr::core::dimension2di(800, 45));
        auto* arrow = child(button, "Arrow");
        EXPECT_EQ(arrow != nullptr, c.arrow);
        if (arrow && c.arrow)
            EXPECT_EQ(arrow->getRelativePosition(), irr::core::recti(c.arrowLeft, -30, c.arrowLeft + 65, 35));
        auto* stroke = static_cast<GUIImage*>(child(button, "Stroke"));
        ASSERT_NE(stroke, nullptr);
        EXPECT_EQ(stroke->getRelativePosition().UpperLeftCorner.X, c.strokeLeft);
        EXPECT_EQ(stroke->getStateStyle(1).color, SColor(0xff20a040)) << "hovered in the line's colour";
        EXPECT_EQ(stroke->getStateStyle(2).color, SColor(0xff20a040));
        EXPECT_EQ(child(button, "Divider")->getRelativePosition(), irr::core::recti(-40, 45, 710, 55));
        auto* text = static_cast<GUIFreeTypeText*>(child(button, "Text"));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->getStateStyle(0).color, c.text);
        EXPECT_EQ(text->getStateStyle(2).color, SColor(0xffffffff));
        EXPECT_EQ(stroke->getRelativePosition().getWidth(), text->getTextWidth() + 30);
    }
    EXPECT_EQ(std::wstring(journal->interviewName->getText()), L"Quendle");
    EXPECT_EQ(journal->interviewHeaderTint->getColor(), SColor(0xff20a040));
    EXPECT_EQ(journal->interviewTitle->getSourceText(), L"$JournalHeaderInterview");
    EXPECT_EQ(journal->interviewSticker->getTexturePath(), kSticker);
    EXPECT_NE(journal->interviewSticker->getImage(), nullptr);
}

TEST_F(JournalInterviewTest, AllQuestionsHeardFocusesTheFirstAndStaysOpen)
{
    makePlayer();
    addInterview();
    m_saves->markDialogueLinePlayed(kCollection, 22, true);
    m_saves->markDialogueLinePlayed(kCollection, 23, true);
    interviewLineIds = {11, 12, kLeaving};
    interviewCollection = kCollection;
    JournalScreen* journal = openJournal(JournalInterview);
    ASSERT_NE(journal, nullptr);
    EXPECT_EQ(journal->openQuestionCount, 0);
    EXPECT_EQ(journal->firstOpenQuestion, 0);
    EXPECT_EQ(journal->getFocusedElement(), row(journal, 0));
    ASSERT_EQ(tickUntilShown(), journal);
    for (int i = 0; i < 5; ++i)
        step();
    EXPECT_FALSE(journal->isClosing()) << "questions heard before can be asked again";
}

// Nothing listed (every line missing or hidden), or no book to show the questions on (no
// player at all): the journal says so and closes after its intro, handing nothing back.
TEST_F(JournalInterviewTest, NothingToAskClosesAfterTheIntro)
{
    struct Case
    {
        const char* name;
        bool withPlayer;
        std::vector<s32> lines;
        const char* logged;
    } cases[] = {
        {"no book", false, {12, kLeaving}, "no book"},
        {"missing and hidden lines", true, {11, 98, 99}, "no question to ask"},
    };
    addInterview();
    subtitleTable().getEntries()[1]->hidden = true; // 11
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.withPlayer)
            makePlayer();
        interviewLineIds = c.lines;
        interviewCollection = kCollection;
        test::CaughtLog log(device());
        JournalScreen* journal = openJournal(JournalInterview);
        ASSERT_NE(journal, nullptr);
        EXPECT_EQ(journal->interviewList->getItemCount() == 0, c.withPlayer);
        EXPECT_TRUE(tickUntilGone());
        EXPECT_TRUE(log.contains(c.logged)) << log.text();
        EXPECT_TRUE(m_responses.empty());
        EXPECT_FALSE(JournalScreen::interviewInProgress);
    }
}

TEST_F(JournalInterviewTest, StickerTakesPlainSpeakerNamesOnlyAndLogsARefusalOnce)
{
    addLine(11, L"Who?", {21}, 0, L"../Quendle");
    interviewLineIds = {11};
    interviewCollection = kCollection;
    test::CaughtLog log(device());
    for (int opening = 0; opening < 2; ++opening) {
        JournalScreen* journal = openJournal(JournalInterview);
        ASSERT_NE(journal, nullptr);
        EXPECT_EQ(journal->interviewSticker->getImage(), nullptr);
        EXPECT_TRUE(journal->interviewSticker->getTexturePath().empty());
        m_screens->clearAllStacks();
        m_screens->processDeferredDeletes();
    }
    EXPECT_EQ(std::count_if(log.lines().begin(), log.lines().end(),
                            [](const std::string& line) { return line.find("../Quendle") != std::string::npos; }),
              1);
}

// The whole loop: the dialogue's "Interview" jump opens the journal, Record is pressed on the
// first opening only, a chosen question goes back to the dialogue (its answer starts) once
// the journal has gone, and the leaving question closes it after 0.6 s and ends the interview.
TEST_F(JournalInterviewTest, InterviewRunsThroughTheRecorderAndBack)
{
    CharacterObject* resident = makeCharacter(nullptr, -1, "Quendle");
    makePlayer();
    SubtitleEntry& jump = addInterview();
    ASSERT_EQ(characters().front(), resident);

    m_dialogue->followJump(jump);
    JournalScreen* journal = JournalScreen::instance;
    ASSERT_NE(journal, nullptr);
    EXPECT_EQ(journal->mode, JournalInterview);
    EXPECT_EQ(rowIds(journal), (std::vector<s32>{11, 12, kLeaving}));
    EXPECT_TRUE(JournalScreen::interviewInProgress);
    EXPECT_TRUE(journal->recordPending);
    EXPECT_TRUE(m_recorder->isVisible());
    ASSERT_EQ(tickUntilShown(), journal);
    step();
    EXPECT_TRUE(journal->recordPending) << "Record waits for the arms' idle";
    m_player->setArmsAnimation(CS_WALKING, "InterviewIdle");
    step();
    EXPECT_FALSE(journal->recordPending);
    EXPECT_STREQ(clip(m_recorder), "PressRecord");
    EXPECT_STREQ(clip(m_arms), "PressRecord");

    clickRow(journal, 12);
    EXPECT_EQ(JournalScreen::currentQuestionId, 12);
    EXPECT_TRUE(journal->isClosing()) << "an asked question closes the journal at once";
    for (s32 i = 0; i < journal->interviewList->getItemCount(); ++i)
        EXPECT_FALSE(row(journal, i)->isEnabled());
    EXPECT_STREQ(m_recorder->getName(), "TapeRecorder");
    EXPECT_STREQ(voiceOf(m_recorder)->getVoiceoverTrack(), "TapeRecorder");
    EXPECT_EQ(characters().front(), m_recorder) << "the recorder is found first by name";
    EXPECT_TRUE(m_responses.empty()) << "nothing goes back before the outro ends";
    ASSERT_TRUE(tickUntilGone());
    EXPECT_EQ(m_responses, std::vector<s32>{12});
    EXPECT_EQ(voiceOf(resident)->getSubtitleId(), 22) << "the dialogue plays the answer";
    EXPECT_TRUE(m_saves->isDialogueLinePlayed(kCollection, 12));
    EXPECT_TRUE(JournalScreen::interviewInProgress);

    // The recorder speaks the next lines as the resident: its voice finds it by the track's
    // name and renames it after each line's character.
    ASSERT_EQ(voiceOf(m_recorder)->findSpeaker(), dynamic_cast<VoiceSpeaker*>(m_recorder));
    voiceOf(m_recorder)->queueSubtitles(kCollection, {21});
    voiceOf(m_recorder)->playQueuedSubtitles();
    EXPECT_STREQ(m_recorder->getName(), "Quendle");
    m_recorder->setName("TapeRecorder");

    // The answer ends in the next "Interview" jump: the journal comes back without Record.
    m_dialogue->followJump(jump);
    journal = JournalScreen::instance;
    ASSERT_NE(journal, nullptr);
    EXPECT_FALSE(journal->recordPending);
    EXPECT_EQ(JournalScreen::currentQuestionId, -1) << "no choice yet in this opening";
    ASSERT_EQ(tickUntilShown(), journal);
    m_recorder->setStateAnimation(CS_WALKING, "InterviewIdle", true);
    m_player->setArmsAnimation(CS_WALKING, "InterviewIdle");
    step();
    EXPECT_STREQ(clip(m_recorder), "InterviewIdle") << "no second Record in one interview";

    clickRow(journal, kLeaving);
    EXPECT_STREQ(clip(m_recorder), "PressStop");
    EXPECT_STREQ(clip(m_arms), "PressStop");
    EXPECT_FALSE(row(journal, 0)->isEnabled()) << "the rows go dead with the leaving question too";
    clickRow(journal, 11);
    EXPECT_EQ(JournalScreen::currentQuestionId, kLeaving) << "a second choice replaces nothing";
    for (int i = 0; i < 10; ++i)
        step(0.05f);
    EXPECT_FALSE(journal->isClosing()) << "still within the 0.6 s";
    for (int i = 0; i < 4 && !journal->isClosing(); ++i)
        step(0.05f);
    EXPECT_TRUE(journal->isClosing());
    ASSERT_TRUE(tickUntilGone());
    EXPECT_EQ(m_responses, (std::vector<s32>{12, kLeaving}));
    EXPECT_EQ(voiceOf(resident)->getSubtitleId(), 23) << "the goodbye plays";
    EXPECT_FALSE(JournalScreen::interviewInProgress) << "the leaving question ends the interview";
}

// A journal that goes without a choice (the UI's journal state cleared, a video-mode change)
// hands nothing back, not even the question of the opening before, and ends the interview;
// the dialogue is left waiting for nothing.
TEST_F(JournalInterviewTest, ClosedWithoutAChoiceHandsNothingBack)
{
    struct Case
    {
        const char* name;
        bool videoModeChange;
    } cases[] = {{"journal state cleared", false}, {"video-mode change", true}};
    makeCharacter(nullptr, -1, "Quendle");
    makePlayer();
    SubtitleEntry& jump = addInterview();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_responses.clear();
        m_dialogue->followJump(jump);
        ASSERT_EQ(tickUntilShown(), JournalScreen::instance);
        clickRow(JournalScreen::instance, 11);
        ASSERT_TRUE(tickUntilGone());
        ASSERT_EQ(m_responses, std::vector<s32>{11});

        m_dialogue->followJump(jump);
        JournalScreen* journal = tickUntilShown();
        ASSERT_NE(journal, nullptr);
        if (c.videoModeChange) {
            hudServices().isVideoModeChangePending = [] { return true; };
            journal->close();
            hudServices().isVideoModeChangePending = nullptr;
        } else {
            m_screens->setUIState(ScreenManager::JournalOpen, false);
        }
        ASSERT_TRUE(tickUntilGone());
        EXPECT_EQ(m_responses, std::vector<s32>{11}) << "question 11 is not asked again";
        EXPECT_FALSE(JournalScreen::interviewInProgress);
        EXPECT_FALSE(m_dialogue->isBusy());
        EXPECT_FALSE(m_dialogue->areControlsBlocked());
    }
}

// The level's character list puts one member first and keeps the others' order.
TEST_F(JournalInterviewTest, CharacterListMovesAMemberToTheFront)
{
    CharacterObject* a = makeCharacter(nullptr, -1, "A");
    CharacterObject* b = makeCharacter(nullptr, -1, "B");
    CharacterObject* c = makeCharacter(nullptr, -1, "C");
    LevelObjectRegistry* registry = m_levels->getObjectRegistry();
    EXPECT_TRUE(registry->moveToFront(c, LevelObjectRegistry::Characters));
    EXPECT_EQ(characters(), (std::vector<SceneObject*>{c, a, b}));
    EXPECT_TRUE(registry->moveToFront(c, LevelObjectRegistry::Characters));
    EXPECT_EQ(characters(), (std::vector<SceneObject*>{c, a, b}));
    registry->removeFromTypeLists(b, 0);
    EXPECT_FALSE(registry->moveToFront(b, LevelObjectRegistry::Characters)) << "no member";
    EXPECT_EQ(characters(), (std::vector<SceneObject*>{c, a}));
}

// Without a recorder the questions still go back; a level unload ends the interview.
TEST_F(JournalInterviewTest, WorksWithoutARecorderAndEndsOnUnload)
{
    CharacterObject* resident = makeCharacter(nullptr, -1, "Quendle");
    makePlayer(false);
    SubtitleEntry& jump = addInterview();
    m_dialogue->followJump(jump);
    JournalScreen* journal = tickUntilShown();
    ASSERT_NE(journal, nullptr);
    m_player->setArmsAnimation(CS_WALKING, "InterviewIdle");
    step();
    EXPECT_FALSE(journal->recordPending);
    EXPECT_STREQ(clip(m_arms), "PressRecord");
    clickRow(journal, 11);
    ASSERT_TRUE(tickUntilGone());
    EXPECT_EQ(voiceOf(resident)->getSubtitleId(), 21);

    m_dialogue->followJump(jump);
    journal = tickUntilShown();
    ASSERT_NE(journal, nullptr);
    journal->onLevelUnload();
    EXPECT_FALSE(JournalScreen::interviewInProgress);
    EXPECT_EQ(m_responses, std::vector<s32>{11}) << "an unload hands nothing back";
}

} // namespace
