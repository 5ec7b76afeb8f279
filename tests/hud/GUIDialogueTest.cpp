/*
 * Drives the dialogue screen through whole conversations on simulated ticks and checks what it
 * shows, when lines end and what it gives back afterwards. Tests put entries into the global
 * subtitle table, start them by id, advance time and inspect the panel, the current line and the
 * count of gameplay blocks. Voices, triggers and plain objects in a small level registry stand for
 * what a line can reach when it ends. Because the table and the service hooks are global, they are
 * reset between tests, and loops over cases clear the table before adding new lines.
 */
#include "hud/dialogue/GUIDialogue.h"
#include "content/scene/DefinitionCache.h"
#include "core/DeviceAccess.h"
#include "gameplay/BlorvinObject.h"
#include "gui/DialogBox.h"
#include "gui/GUIFixture.h"
#include "gui/GUIFreeTypeText.h"
#include "hud/HudServices.h"
#include "input/devices/TouchDevice.h"
#include "levels/LevelManager.h"
#include "levels/SaveManager.h"
#include "platform/input/ControllerTypes.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneServices.h"
#include "sound/SoundObject.h"
#include "sound/SubtitleTable.h"
#include "triggers/Condition.h"
#include "triggers/TriggerObject.h"

#include <ISceneManager.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace test {
namespace {

// Used both as the level's subtitle path and as the default collection of added lines, so those
// lines belong to the current level.
constexpr const char* kCollection = "Content/Language/English/Subtitles/Ana.xml";

// Counts a trigger's firings and does what the test asks on each.
struct FireCounter
{
    int count = 0;
    // May be empty, in which case a firing is only counted. It runs inside the trigger's firing,
    // which lets a test call back into the dialogue while a line is still ending.
    std::function<void()> then;
    void hit()
    {
        ++count;
        if (then)
            then();
    }
};

// The dialogue with a choice box handed to it as its choice lines open one.
class ChoiceBoxDialogue : public GUIDialogue
{
public:
    using GUIDialogue::GUIDialogue;
    // Puts the box straight into the inherited member, so the closing paths can be tested without
    // playing a line that has choices.
    void holdChoiceBox(DialogBox* box) { m_choiceBox = box; }
};

class DialogueTest : public GUITest
{
protected:
    void SetUp() override
    {
        GUITest::SetUp();
        subtitleServices().getLevelSubtitlePath = [] { return irr::core::stringc(kCollection); };
        // The test's own block: the dialogue's blocks are counted above it (see dialogueBlocks).
        map().setGameplayActionsBlocked(false);
        m_dialogue = new GUIDialogue(env(), root());
    }
    void TearDown() override
    {
        // The dialogue goes first, while the scene nodes, services and table entries it may refer
        // to still exist.
        destroyDialogue();
        smgr()->getRootSceneNode()->removeAll();
        // Hooks set by tests capture the fixture or local variables, so they are replaced by
        // defaults before those are gone.
        sceneServices() = SceneServices();
        subtitleServices() = SubtitleServices();
        subtitleTable().clear();
        GUITest::TearDown();
    }

    // Releases the parent's reference and then the creator's. Clearing the pointer lets a test
    // destroy the dialogue itself and the tear-down call this again without a second release.
    void destroyDialogue()
    {
        if (!m_dialogue)
            return;
        m_dialogue->remove();
        m_dialogue->drop();
        m_dialogue = nullptr;
    }

    // A line of Ana's that every speaker may play, 3 seconds long and blocking.
    SubtitleEntry& addLine(irr::s32 id, const wchar_t* text = L"Hello there", const char* collection = kCollection)
    {
        // The table holds entries by pointer, so the returned reference stays valid as more lines
        // are added, until the table is cleared.
        auto entry = std::make_unique<SubtitleEntry>();
        entry->id = id;
        entry->text = text;
        entry->character = L"Ana";
        entry->collection = collection;
        entry->freeLine = true;
        entry->duration = 3.f;
        entry->nextDialogueDelay = 0.3f;
        // Grey is the colour that lets the speaker's own colour be looked up; another colour is
        // kept as it is.
        entry->colour = SubtitleEntry::kGrey;
        subtitleTable().getEntries().push_back(std::move(entry));
        return *subtitleTable().getEntries().back();
    }

    void run(float seconds, float step = 0.1f)
    {
        // Rounded, not cut off, because a quotient such as 3.1 / 0.1 can land just below 31 in
        // floating point and lose a tick.
        const int ticks = static_cast<int>(std::lround(seconds / step));
        for (int i = 0; i < ticks; ++i)
            screenTick(step);
    }
    // One tick of 0.1 s with a confirm press: the key (0), a left click (1) or a touch (2).
    void pressConfirm(int kind)
    {
        if (kind == 0)
            key(irr::KEY_RETURN, true);
        else if (kind == 1)
            mouseEvent(irr::EMIE_LMOUSE_PRESSED_DOWN, 0.f, irr::EMBSM_LEFT);
        else
            finger(hid::TOUCH_DOWN);
        // The press is held through exactly one timed tick. The release is handled in ticks of
        // zero length, so a press costs 0.1 s of line time in total.
        screenTick(0.1f);
        if (kind == 0)
            key(irr::KEY_RETURN, false);
        else if (kind == 1)
            mouseEvent(irr::EMIE_LMOUSE_LEFT_UP);
        else
            finger(hid::TOUCH_UP);
        tick(0.f);
        // A lifted finger stays the active touch for two more frames.
        tick(0.f);
        tick(0.f);
    }

    // A finger on the touch screen (down, or lifted), read at the next tick; each new finger
    // has an id of its own.
    void finger(irr::u32 flags)
    {
        // Only a new contact takes a new id; the lift reuses the current one, so both events
        // belong to the same finger.
        if (flags & hid::TOUCH_DOWN)
            ++m_fingerId;
        hid::TouchEvent event;
        event.id = m_fingerId;
        event.x = 600;
        event.y = 300;
        event.flags = flags;
        m_controllers->queueTouch(event);
    }

    // How many gameplay blocks of player 0 the dialogue holds: 0 when it has given back all it
    // took, -1 when it gave back one it never took (the test's own block is not counted).
    int dialogueBlocks()
    {
        // Blocks nest, and here true takes one away while false adds one. They are peeled off
        // until JUMP is free, counted and put back. With the test's block and one of the
        // dialogue's, two are released and the result is 1; with none left at all the result is
        // -1. The limit of 10 keeps a block that never clears from looping forever.
        int released = 0;
        while (!map().isActionUnblocked(InputActionMap::JUMP) && released < 10) {
            map().setGameplayActionsBlocked(true);
            ++released;
        }
        // The same number is put back, so measuring does not change what is measured.
        for (int i = 0; i < released; ++i)
            map().setGameplayActionsBlocked(false);
        return released - 1;
    }

    bool panelVisible() const { return m_dialogue->getSubtitlePanel()->isVisible(); }

    // A voice, a trigger and a plain object of the level, found by id through the registry.
    SoundObject* makeVoiceLevel(FireCounter& fired)
    {
        // The parent node keeps each object alive after its drop, so the returned voice is
        // borrowed. The ids matter to the callers: 10 is the voice, 20 the trigger and 30 an
        // object that is no trigger.
        irr::scene::ISceneNode* rootNode = smgr()->getRootSceneNode();
        auto* voice = new SoundObject(rootNode, smgr(), 10);
        voice->drop();
        auto* trigger = new TriggerObject(rootNode, smgr(), 20);
        trigger->drop();
        trigger->setTriggerCondition(CT_MANUAL_ACTIVATION_ONLY);
        // The trigger keeps a pointer to the caller's counter, which therefore has to outlive any
        // firing.
        trigger->fired.addHandler(&fired, &FireCounter::hit);
        auto* plain = new SceneObject(rootNode, smgr(), 30);
        plain->drop();
        sceneServices().getLevelRegistry = [this] { return &m_level; };
        // Ids are indexed once, after all three objects hang under the root, so that looking up 20
        // or 30 finds them.
        m_level.rebuildIds(nullptr, rootNode);
        return voice;
    }

    GUIDialogue* m_dialogue = nullptr;
    ObjectRegistry m_level;
    // Starts at 0 and is raised before use, so the first finger has id 1.
    int m_fingerId = 0;
};

TEST_F(DialogueTest, OneInstanceFromConstructionToDestruction)
{
    EXPECT_EQ(GUIDialogue::instance, m_dialogue);
    EXPECT_EQ(static_cast<irr::s32>(m_dialogue->getType()), 1017);
    EXPECT_FALSE(m_dialogue->isBusy());
    // The static pointer clears only if the two references released here were the last ones.
    destroyDialogue();
    EXPECT_EQ(GUIDialogue::instance, nullptr);
}

TEST_F(DialogueTest, StartsTheFirstVisibleLineAndSplitsItIntoRows)
{
    // This hidden line has the same id and comes first in the table, so the lookup has to pass
    // over it to reach the shown one.
    addLine(5, L"hidden", "Content/Language/English/Subtitles/Other.xml").hidden = true;
    // The carriage return and the blank line vanish and the fourth row has no place, leaving One,
    // Two and Three.
    SubtitleEntry& shown = addLine(5, L"One\r\n\nTwo\nThree\nFour");
    shown.enableControls = true;

    m_dialogue->startLine(5, nullptr, true);
    EXPECT_EQ(m_dialogue->getCurrentLineId(), 5);
    EXPECT_STREQ(m_dialogue->getCurrentCollection(), kCollection);
    EXPECT_TRUE(m_dialogue->isLineActive(kCollection, 5));
    EXPECT_TRUE(panelVisible());
    EXPECT_FALSE(m_dialogue->getSubtitleText()->isVisible());
    const wchar_t* rows[3] = {L"One", L"Two", L"Three"};
    for (irr::u32 i = 0; i < 3; ++i) {
        EXPECT_TRUE(m_dialogue->getRowText(i)->isVisible());
        EXPECT_EQ(std::wstring(m_dialogue->getRowText(i)->getText()), rows[i]) << i;
        // A line that leaves the controls free draws its rows outlined, without the highlight.
        EXPECT_EQ(m_dialogue->getRowText(i)->getBackgroundColor().getAlpha(), 0u);
    }
    EXPECT_FALSE(m_dialogue->areControlsBlocked());

    // An id without a playable line hides the panel and starts nothing.
    m_dialogue->startLine(77, nullptr, true);
    EXPECT_FALSE(panelVisible());
    EXPECT_EQ(m_dialogue->getCurrentLineId(), 5);
}

TEST_F(DialogueTest, ALineHidesTheLinesItNamesInItsOwnCollection)
{
    const char* other = "Content/Language/English/Subtitles/Other.xml";
    // The entry of the other collection is added before the two of Ana's, so a search by id alone
    // would hide the wrong one.
    SubtitleEntry& elsewhere = addLine(2, L"elsewhere", other);
    SubtitleEntry& first = addLine(2, L"first of two");
    SubtitleEntry& second = addLine(2, L"second of two");
    // Id 0 matches no entry here, and the 2 after it must still be handled.
    addLine(1).hideBeforeShow = {0, 2};
    m_dialogue->startLine(1, nullptr, true);
    EXPECT_TRUE(first.hidden);
    EXPECT_FALSE(second.hidden) << "only the first line of that id";
    EXPECT_FALSE(elsewhere.hidden);
}

TEST_F(DialogueTest, ReadMarksGoToTheSaveOutsideUserMadeLevels)
{
    setGameDevice(device());
    auto saves = std::make_unique<SaveManager>(tmp().file("saves"));
    saves->init();
    auto levels = std::make_unique<LevelManager>();
    levels->init();
    // The two managers point at each other, so both are linked before any line starts and both are
    // destroyed at the end of the test, before the device is withdrawn.
    levels->setSaveManager(saves.get());
    saves->setLevelManager(levels.get());

    for (bool userLevel : {false, true}) {
        SCOPED_TRACE(userLevel ? "a user-made level" : "a level of the game");
        sceneServices().isUserLevel = [userLevel] { return userLevel; };
        saves->markDialogueLinePlayed(kCollection, 1, false);
        saves->markDialogueLinePlayed(kCollection, 3, true);
        subtitleTable().clear();
        addLine(1).clearRead = {3};
        m_dialogue->startLine(1, nullptr, true);
        EXPECT_EQ(m_dialogue->getCurrentLineId(), 1);
        EXPECT_EQ(saves->isDialogueLinePlayed(kCollection, 1), !userLevel);
        EXPECT_EQ(saves->isDialogueLinePlayed(kCollection, 3), userLevel) << "clearRead marks it unread";
        m_dialogue->endLine();
    }

    // A level change on its way: no line starts.
    levels->queueReturnToMainMenu();
    // The loop's last endLine left the current id at 0, so a line that started in spite of the
    // queued change would show up as 1.
    m_dialogue->startLine(1, nullptr, true);
    EXPECT_EQ(m_dialogue->getCurrentLineId(), 0);

    levels.reset();
    saves.reset();
    setGameDevice(nullptr);
}

// The revealed share is taken over all 16 characters and fills the first row before the second.
// After 0.2 s, 0.2 / 0.999 of 16 is 3.2, so 3 show. After 0.3 s it is 4.8, the whole first row and
// nothing yet of the second. After 0.5 s it is 8, which is 4 and 4.
TEST_F(DialogueTest, RevealSpreadsOverTheRowsByTheirLengths)
{
    addLine(1, L"aaaa\nbbbbbbbbbbbb"); // 3 s: the reveal takes 0.999 s
    m_dialogue->startLine(1, nullptr, true);
    struct Step
    {
        // Time since the previous step, not since the line start: the steps add up to 1 s.
        float seconds;
        irr::s32 first, second;
    };
    const Step steps[] = {{0.f, 0, 0}, {0.2f, 3, 0}, {0.1f, 4, 0}, {0.2f, 4, 4}, {0.5f, 4, 12}};
    for (const Step& step : steps) {
        run(step.seconds);
        // Laid out by hand before reading, so the row counts belong to the present reveal value.
        m_dialogue->layoutPanel();
        EXPECT_EQ(m_dialogue->getRowText(0)->getRevealCount(), step.first) << m_dialogue->getRevealTween().value;
        EXPECT_EQ(m_dialogue->getRowText(1)->getRevealCount(), step.second) << m_dialogue->getRevealTween().value;
    }
}

// The reveal takes 0.999 s of the 3 s line, so a press at tick 4 falls inside it and one at tick
// 12 after it. The last press comes at 1.4 s, well before the line would run out, so an ended line
// was ended by the confirm. In mode 1 the whole text is expected by tick 4 even though that press
// is too early to count.
TEST_F(DialogueTest, ConfirmCompletesTheRevealThenEndsTheLine)
{
    struct Case
    {
        const char* name;
        irr::s32 mode;
        bool unskippable, enableControls;
        int input;                   // 0 the confirm key, 1 a left click, 2 a touch
        std::vector<int> pressTicks; // ticks of 0.1 s from the line start
        bool revealDone, ended;
    };
    const Case cases[] = {
        {"a press in the first 0.3 s does nothing", 0, false, false, 0, {2}, false, false},
        {"a press while the text reveals completes it", 0, false, false, 0, {4}, true, false},
        {"a second press ends the line", 0, false, false, 0, {4, 5}, true, true},
        {"a press after the reveal ends the line", 0, false, false, 0, {12}, true, true},
        {"a left click counts as a confirm", 0, false, false, 1, {4, 5}, true, true},
        {"a touch counts as a confirm", 0, false, false, 2, {4, 5}, true, true},
        {"mode 1: a press in the first 0.5 s does nothing", 1, false, false, 0, {4}, true, false},
        {"mode 1: a press after 0.5 s ends the line", 1, false, false, 0, {6}, true, true},
        {"an unskippable line stays", 0, true, false, 0, {4, 12}, true, false},
        {"a line that leaves the controls free stays", 0, false, true, 0, {12, 14}, true, false},
    };
    // Touches are stamped on the game clock, as the line start is.
    m_input->getTouch()->setClock([] { return runState().getTimeMs(); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        subtitleTable().clear();
        SubtitleEntry& line = addLine(1);
        line.unskippable = c.unskippable;
        line.enableControls = c.enableControls;
        m_dialogue->setDialogueTextMode(c.mode);
        m_dialogue->startLine(1, nullptr, true);
        int at = 0;
        for (int press : c.pressTicks) {
            // The press is a tick itself, so the run stops one short of it. For presses at 4 and 5
            // that means three ticks, a press, no ticks and a press.
            run(static_cast<float>(press - 1 - at) * 0.1f);
            pressConfirm(c.input);
            at = press;
        }
        EXPECT_EQ(m_dialogue->getRevealTween().value == 1.f, c.revealDone);
        EXPECT_EQ(m_dialogue->getCurrentLineId() == 0, c.ended);
        // Cases that leave the line open must not carry it into the next one.
        m_dialogue->endLine();
    }
}

TEST_F(DialogueTest, OnlyATouchBegunAfterTheLineStartSkips)
{
    m_input->getTouch()->setClock([] { return runState().getTimeMs(); });
    addLine(1);
    finger(hid::TOUCH_DOWN);
    run(0.2f);
    m_dialogue->startLine(1, nullptr, true);
    // By now the reveal is over, so this finger would end the line if it counted as a confirm.
    run(1.2f);
    EXPECT_EQ(m_dialogue->getCurrentLineId(), 1) << "the finger was down before the line began";
    finger(hid::TOUCH_UP);
    run(0.3f);
    // A new touch 1.5 s into the line needs no first press to complete the text, so one is enough
    // to end it.
    pressConfirm(2);
    EXPECT_EQ(m_dialogue->getCurrentLineId(), 0);
}

TEST_F(DialogueTest, NothingMovesWhileTheGameIsBlocked)
{
    addLine(1);
    m_dialogue->startLine(1, nullptr, true);
    bool blocked = true;
    hudServices().isGameBlocked = [&blocked] { return blocked; };
    // Four seconds exceed the line's 3, so a timer that kept running would have ended it.
    run(4.f);
    pressConfirm(0);
    EXPECT_EQ(m_dialogue->getCurrentLineId(), 1);
    EXPECT_EQ(m_dialogue->getRevealTween().value, 0.f);
    blocked = false;
    // A full 3.1 s is needed after the release, as none of the blocked time counted.
    run(3.1f);
    EXPECT_EQ(m_dialogue->getCurrentLineId(), 0);
    // The hook refers to a local variable and the fixture's tear-down does not reset these
    // services, so it is done here.
    hudServices() = HudServices();
}

// Only a grey entry takes the speaker's colour. Calm times 255 is 89.25, 178.5 and 242.25, which
// round to 59, b3 and f2 in hex. An unknown speaker leaves the grey, and a colour set in the entry
// wins over the voice. As the found colour is written back to the entry, a later start has no grey
// left to replace.
TEST_F(DialogueTest, TheSpeakersColourComesFromTheVoiceTrackOnce)
{
    setGameDevice(device());
    DefinitionCache definitions;
    subtitleServices().definitions = &definitions;
    struct Case
    {
        const char* track;
        irr::u32 entryColour, shown;
    };
    // "Calm" is 0.35, 0.7, 0.95 in the shared colours.
    const Case cases[] = {
        {"Calm", SubtitleEntry::kGrey, 0xff59b3f2},
        {"Nobody", SubtitleEntry::kGrey, SubtitleEntry::kGrey},
        {"Calm", 0xff112233, 0xff112233},
    };
    auto* voice = new SoundObject(smgr()->getRootSceneNode(), smgr(), 10);
    voice->drop();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.track);
        subtitleTable().clear();
        SubtitleEntry& line = addLine(1);
        line.colour = c.entryColour;
        voice->setVoiceoverTrack(c.track);
        m_dialogue->startLine(1, voice, true);
        const irr::video::SColor shown(c.shown);
        EXPECT_EQ(m_dialogue->getSpeakerNameText()->getColor(), shown);
        // The outline is three quarters of the colour in whole numbers: a blue of 242 gives 181.
        EXPECT_EQ(m_dialogue->getSpeakerNameText()->getOutlineColour().getBlue(), shown.getBlue() * 3 / 4);
        EXPECT_EQ(line.colour, c.shown) << "the table keeps it";
        // A blocking line: its rows sit on the highlight in the colour, the text at half of it.
        EXPECT_EQ(m_dialogue->getRowText(0)->getBackgroundColor(), irr::video::SColor(shown.color | 0xff000000));
        EXPECT_EQ(m_dialogue->getRowText(0)->getColor().getRed(), shown.getRed() / 2);
        m_dialogue->endLine();
    }
    // The cache is a local of this test, so the global pointer to it is cleared before it goes out
    // of scope.
    subtitleServices().definitions = nullptr;
    setGameDevice(nullptr);
}

TEST_F(DialogueTest, ControlsAreGivenBackExactlyOnceOnEveryPath)
{
    struct Path
    {
        const char* name;
        std::function<void()> act;
    };
    const Path paths[] = {
        {"0.5 s after the talk",
         [this] {
             // The line ends at 3 s and its controls timer at 3.5, so the block is still held at
             // 3.1 and gone at 3.6.
             run(3.1f);
             EXPECT_EQ(dialogueBlocks(), 1) << "held until 0.5 s after the last line";
             run(0.5f);
         }},
        {"a confirmed end",
         [this] {
             // Past the 0.999 s reveal one press is enough to end the line; the 0.6 s after it
             // outlasts the controls timer.
             run(1.1f);
             pressConfirm(0);
             run(0.6f);
         }},
        {"endLine", [this] { m_dialogue->endLine(); }},
        {"endLine twice",
         [this] {
             m_dialogue->endLine();
             m_dialogue->endLine();
         }},
        {"closeAll", [this] { m_dialogue->closeAll(); }},
        {"a second blocking line, then endLine",
         [this] {
             // The second line takes over the block already held, so the count stays at 1 and does
             // not rise to 2.
             m_dialogue->startLine(2, nullptr, true);
             EXPECT_EQ(dialogueBlocks(), 1);
             m_dialogue->endLine();
         }},
        {"a new talk within the 0.5 s keeps its block",
         [this] {
             // At 3.2 s the old timer has about 0.3 s left, so the 0.5 s run under the new line
             // passes the moment it would have expired.
             run(3.2f);
             m_dialogue->startLine(2, nullptr, true);
             run(0.5f);
             EXPECT_EQ(dialogueBlocks(), 1) << "the old talk's timer must not free the new one";
             m_dialogue->endLine();
         }},
        {"a line that leaves the controls free", [this] { m_dialogue->startLine(3, nullptr, true); }},
        {"the screen destroyed", [this] { destroyDialogue(); }},
    };
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        // A path may destroy the dialogue, so a missing one is built anew and the order of the
        // paths does not matter.
        if (!m_dialogue) {
            m_dialogue = new GUIDialogue(env(), root());
        }
        subtitleTable().clear();
        addLine(1);
        addLine(2);
        addLine(3).enableControls = true;
        m_dialogue->startLine(1, nullptr, true);
        EXPECT_EQ(dialogueBlocks(), 1);
        path.act();
        EXPECT_EQ(dialogueBlocks(), 0);
        if (m_dialogue)
            EXPECT_FALSE(m_dialogue->areControlsBlocked());
    }
}

TEST_F(DialogueTest, TheNextDelayDecidesWhetherThePanelStaysBetweenSpeakers)
{
    struct Case
    {
        float delay;
        const wchar_t* nextCharacter;
        bool panelKept;
        int blocksAfter;
    };
    const Case cases[] = {
        {0.3f, L"Bo", true, 1},
        {0.5f, L"Bo", false, 1},
        // A next line of the same speaker counts as none: the talk is over.
        {0.3f, L"Ana", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.delay << " " << (c.panelKept ? "kept" : "hidden"));
        subtitleTable().clear();
        SubtitleEntry& first = addLine(1);
        first.nextIds = {2};
        first.nextDialogueDelay = c.delay;
        addLine(2).character = c.nextCharacter;
        m_dialogue->startLine(1, nullptr, true);
        run(3.1f);
        EXPECT_EQ(m_dialogue->getCurrentLineId(), 0);
        EXPECT_EQ(panelVisible(), c.panelKept);
        run(0.6f);
        EXPECT_EQ(dialogueBlocks(), c.blocksAfter);
        // Gives back the block that a talk waiting for its next line still holds, so the next case
        // counts from zero.
        m_dialogue->endLine();
    }
}

TEST_F(DialogueTest, ModeOneHoldsBlockingLinesThirtySecondsLonger)
{
    struct Case
    {
        bool enableControls, unskippable;
        float ends;
    };
    // The blocking, skippable line lasts 2 + 30 = 32 s. Either flag alone brings it back to its
    // own 2 s.
    const Case cases[] = {{false, false, 32.f}, {true, false, 2.f}, {false, true, 2.f}};
    m_dialogue->setDialogueTextMode(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ends);
        subtitleTable().clear();
        SubtitleEntry& line = addLine(1);
        line.duration = 2.f;
        line.enableControls = c.enableControls;
        line.unskippable = c.unskippable;
        m_dialogue->startLine(1, nullptr, true);
        // The end is bracketed from both sides: the line is alive 0.1 s before the expected moment
        // and gone 0.1 s after it.
        run(c.ends - 0.1f);
        EXPECT_EQ(m_dialogue->getCurrentLineId(), 1);
        run(0.2f);
        EXPECT_EQ(m_dialogue->getCurrentLineId(), 0);
        m_dialogue->endLine();
    }
}

TEST_F(DialogueTest, ALineOfNoLengthStillEndsAfterOneSecond)
{
    // Zero, negative and not-a-number lengths all become one second. NaN fails ordinary
    // comparisons, so a simple check for a value below the minimum would let it through.
    for (float duration : {0.f, -2.f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(duration);
        subtitleTable().clear();
        SubtitleEntry& line = addLine(1);
        line.duration = duration;
        m_dialogue->startLine(1, nullptr, true);
        run(0.9f);
        EXPECT_EQ(m_dialogue->getCurrentLineId(), 1);
        EXPECT_GT(m_dialogue->getRevealTween().value, 0.f) << "its text shows";
        run(0.2f);
        EXPECT_EQ(m_dialogue->getCurrentLineId(), 0);
        // The line ended at 1 s and its controls timer at 1.5, so by 1.6 s the block is back.
        run(0.5f);
        EXPECT_EQ(dialogueBlocks(), 0);
        // The table's entry keeps what its file said.
        EXPECT_TRUE(subtitleTable().getEntries()[0]->duration == duration || std::isnan(duration));
    }
}

TEST_F(DialogueTest, BackgroundLinesRunTheirTimeWithoutThePanel)
{
    // Five seconds keep the talk on the panel well past the end of the 1 s aside.
    addLine(1).duration = 5.f;
    SubtitleEntry& aside = addLine(2, L"aside");
    aside.enableControls = true;
    aside.duration = 1.f;
    aside.character = L"Bo";

    // With the talk on the panel: the aside neither replaces nor hides it.
    m_dialogue->startLine(1, nullptr, true);
    // The last argument sends the line to the background list instead of the panel.
    m_dialogue->startLine(2, nullptr, false);
    ASSERT_EQ(m_dialogue->getBackgroundLines().size(), 1u);
    EXPECT_EQ(m_dialogue->getCurrentLineId(), 1);
    EXPECT_TRUE(m_dialogue->isLineActive(kCollection, 2));
    run(1.1f);
    EXPECT_TRUE(m_dialogue->getBackgroundLines().empty());
    EXPECT_FALSE(m_dialogue->isLineActive(kCollection, 2));
    EXPECT_TRUE(panelVisible());
    EXPECT_EQ(m_dialogue->getCurrentLineId(), 1);
    m_dialogue->endLine();

    // Alone: it shows nothing and holds no controls.
    m_dialogue->startLine(2, nullptr, false);
    EXPECT_FALSE(panelVisible());
    EXPECT_EQ(m_dialogue->getCurrentLineId(), 0);
    run(1.1f);
    EXPECT_FALSE(panelVisible());
    EXPECT_EQ(dialogueBlocks(), 0);
    // A negative duration means the controls timer is not running; a background line's end must
    // not start it.
    EXPECT_LT(m_dialogue->getControlsTimer().duration, 0.f) << "no conversation ended on the panel";
}

// The reference is looked up in the level registry: 20 is the trigger, 30 exists but is no
// trigger, and 99 is not there. In each case the line itself still ends.
TEST_F(DialogueTest, TheLineEndRunsOnlyATriggerNamedByTheLine)
{
    struct Case
    {
        const char* reference;
        int fired;
    };
    const Case cases[] = {{"20", 1}, {"30", 0}, {"99", 0}};
    FireCounter fired;
    SoundObject* voice = makeVoiceLevel(fired);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        fired.count = 0;
        subtitleTable().clear();
        SubtitleEntry& line = addLine(1);
        line.duration = 1.f;
        line.nextTriggerID = c.reference;
        m_dialogue->startLine(1, voice, true);
        run(1.1f);
        EXPECT_EQ(fired.count, c.fired);
        EXPECT_EQ(m_dialogue->getCurrentLineId(), 0);
    }
}

// Stopping a talk early has to cancel its end actions as well as its display. The line would have
// ended at 1 s, so the 2 s run afterwards would reveal a timer left behind.
TEST_F(DialogueTest, AnEndedTalkRunsNoTriggerLater)
{
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way == 0 ? "endLine" : "closeAll");
        FireCounter fired;
        SoundObject* voice = makeVoiceLevel(fired);
        subtitleTable().clear();
        SubtitleEntry& line = addLine(1);
        line.duration = 1.f;
        line.nextTriggerID = "20";
        line.nextIds = {2};
        m_dialogue->startLine(1, voice, true);
        if (way == 0)
            m_dialogue->endLine();
        else
            m_dialogue->closeAll();
        EXPECT_FALSE(m_dialogue->getMainLine().isTimerRunning());
        // The level goes: the voice with it.
        voice->remove();
        run(2.f);
        EXPECT_EQ(fired.count, 0);
        EXPECT_TRUE(m_dialogue->getMainLine().entry.nextIds.empty());
        // The trigger still points at this pass's counter, which dies with the pass, and the next
        // pass creates the same ids again.
        smgr()->getRootSceneNode()->removeAll();
    }
}

TEST_F(DialogueTest, ALineStartedByTheEndingLinesTriggerIsKept)
{
    FireCounter fired;
    SoundObject* voice = makeVoiceLevel(fired);
    SubtitleEntry& first = addLine(1);
    first.duration = 1.f;
    first.nextTriggerID = "20";
    addLine(2, L"the answer").character = L"Bo";
    fired.then = [&] { m_dialogue->startLine(2, voice, true); };

    m_dialogue->startLine(1, voice, true);
    run(1.1f);
    EXPECT_EQ(fired.count, 1);
    EXPECT_EQ(m_dialogue->getCurrentLineId(), 2);
    EXPECT_TRUE(m_dialogue->getMainLine().isTimerRunning());
    EXPECT_TRUE(panelVisible());
    EXPECT_EQ(std::wstring(m_dialogue->getRowText(0)->getText()), L"the answer");
    EXPECT_EQ(dialogueBlocks(), 1);
    run(3.6f);
    EXPECT_EQ(m_dialogue->getCurrentLineId(), 0);
    EXPECT_EQ(dialogueBlocks(), 0);
}

// Both asides run out on the same tick. The first one's trigger empties the list while the
// dialogue is still going through it, so the second must neither fire nor be read.
TEST_F(DialogueTest, ABackgroundLinesTriggerMayClearTheBackgroundLines)
{
    FireCounter fired;
    SoundObject* voice = makeVoiceLevel(fired);
    for (irr::s32 id : {1, 2}) {
        SubtitleEntry& aside = addLine(id);
        aside.enableControls = true;
        aside.duration = 1.f;
        aside.nextTriggerID = "20";
    }
    fired.then = [&] { m_dialogue->closeAll(); };
    m_dialogue->startLine(1, voice, false);
    m_dialogue->startLine(2, voice, false);
    ASSERT_EQ(m_dialogue->getBackgroundLines().size(), 2u);
    run(1.1f);
    EXPECT_EQ(fired.count, 1) << "the second line went with the first one's trigger";
    EXPECT_TRUE(m_dialogue->getBackgroundLines().empty());
    // More time brings no late firing from the line that was cleared.
    run(1.f);
    EXPECT_EQ(fired.count, 1);
}

// A box may be closed by the dialogue, by itself or by the stacks, and after each of these the
// dialogue must no longer refer to it. Only the path before a level loads leaves the box on its
// stack, so its own block is still counted there.
TEST_F(DialogueTest, TheChoiceBoxIsLetGoOnEveryPathAndNeverTouchedOnceGone)
{
    struct Path
    {
        const char* name;
        std::function<void()> act;
        bool boxClosed; // popped, announced and deleted with its own block
    };
    const Path paths[] = {
        {"endLine", [this] { m_dialogue->endLine(); }, true},
        {"closeAll", [this] { m_dialogue->closeAll(); }, true},
        {"before a level unloads", [this] { m_dialogue->closeChoiceBox(); }, true},
        {"the box closes itself", [this] { m_screens->popScreen(m_dialogue->getChoiceBox(), true); }, true},
        {"before a level loads", [this] { m_dialogue->onLevelUnloaded(); }, false},
        // The stacks emptied without an announcement: the box is deleted behind the dialogue.
        {"the stacks cleared",
         [this] {
             // The box is really deleted before endLine runs, so the dialogue has to know by then
             // that it is gone.
             m_screens->clearAllStacks();
             m_screens->processDeferredDeletes();
             m_dialogue->endLine();
         },
         true},
    };
    // One dialogue exists at a time, so the fixture's own makes room for the one that accepts a
    // box.
    destroyDialogue();
    auto* dialogue = new ChoiceBoxDialogue(env(), root());
    m_dialogue = dialogue;
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        auto* box =
            new DialogBox(nullptr, env(), L"", {DialogBoxOption(), DialogBoxOption()}, DialogBoxMode::Choice, false);
        m_screens->pushScreen(box, nullptr);
        // From here on the stack keeps the box alive, not the test.
        box->drop();
        dialogue->holdChoiceBox(box);
        EXPECT_TRUE(m_dialogue->isChoiceBoxOpen());
        EXPECT_TRUE(m_dialogue->isSpeakerPanelVisible());
        path.act();
        EXPECT_FALSE(m_dialogue->isChoiceBoxOpen());
        // Popped screens are deleted later, not on the spot; the stack and blocks are compared
        // once that has happened.
        m_screens->processDeferredDeletes();
        EXPECT_EQ(m_screens->getStack(0).empty(), path.boxClosed);
        EXPECT_EQ(dialogueBlocks(), path.boxClosed ? 0 : 1) << "the box holds its own block while it lives";
        // Nothing left to pop twice, nothing deleted to touch.
        m_dialogue->endLine();
        m_dialogue->closeChoiceBox();
        EXPECT_FALSE(m_dialogue->isSpeakerPanelVisible());
        // Removes the box that the level-loading path left behind, or the next path would start
        // with an extra screen and block.
        m_screens->clearAllStacks();
        m_screens->processDeferredDeletes();
    }
}

// The speaker is found through the voice's parent node and the one looked at by name. The start
// emotion applies at once and the end emotion when the line finishes. Without an end emotion a
// talk's last line clears the face, while a line with a next one leaves it alone.
TEST_F(DialogueTest, TheSpeakingResidentTakesTheLinesEmotionsAndLooks)
{
    irr::scene::ISceneNode* rootNode = smgr()->getRootSceneNode();
    auto* speaker = new BlorvinObject(rootNode, smgr(), 40);
    speaker->drop();
    speaker->setName("Tavro");
    auto* listener = new BlorvinObject(rootNode, smgr(), 41);
    listener->drop();
    listener->setName("Bo");
    auto* voice = new SoundObject(speaker, smgr(), 42);
    voice->drop();

    struct Case
    {
        const char* name;
        const char* start; // null: absent
        const char* end;
        bool withNext;
        const char* during;
        const char* after;
    };
    const Case cases[] = {
        {"both emotions", "Happy", "Sad", true, "Happy", "Sad"},
        {"the talk's last line ends without an end emotion", "Happy", nullptr, false, "Happy", ""},
        {"a line with a next one and no emotions keeps the face", nullptr, nullptr, true, "Calm", "Calm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case begins from the same face, so Calm afterwards means that the line did not
        // touch it.
        speaker->setEmotionAnimName("Calm");
        subtitleTable().clear();
        SubtitleEntry& line = addLine(1);
        line.duration = 1.f;
        // The flags tell an absent emotion from an empty one, which the strings alone could not.
        line.hasEmotionStart = c.start != nullptr;
        line.emotionStart = c.start ? c.start : "";
        line.hasEmotionEnd = c.end != nullptr;
        line.emotionEnd = c.end ? c.end : "";
        line.lookAtCharacter = "Bo";
        if (c.withNext) {
            line.nextIds = {2};
            // The next line needs another speaker, since one by Ana would count as no next line
            // and the face would be cleared.
            addLine(2).character = L"Bo";
        }
        m_dialogue->startLine(1, voice, true);
        EXPECT_EQ(m_dialogue->getMainLine().speakerResident.get(), speaker);
        EXPECT_STREQ(speaker->getEmotionAnimName().c_str(), c.during);
        EXPECT_EQ(speaker->getLookAtTarget(), listener);
        run(1.1f);
        EXPECT_STREQ(speaker->getEmotionAnimName().c_str(), c.after);
        EXPECT_EQ(speaker->getLookAtTarget(), nullptr) << "the look it had is back";
        m_dialogue->endLine();
    }
}

// Mode 2 moves the text's parent element at least 10000 pixels to the right, and going back to
// mode 0 has to return it to exactly 0.
TEST_F(DialogueTest, TextModeTwoPutsTheTextOffScreen)
{
    m_dialogue->setDialogueTextMode(2);
    irr::gui::IGUIElement* inner = m_dialogue->getSubtitleText()->getParent();
    EXPECT_GE(inner->getRelativePosition().UpperLeftCorner.X, 10000);
    m_dialogue->setDialogueTextMode(0);
    EXPECT_EQ(inner->getRelativePosition().UpperLeftCorner.X, 0);
}

} // namespace
} // namespace test
