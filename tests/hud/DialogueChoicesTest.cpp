/*
 * Checks how the dialogue screen offers choices, reacts to picks and starts or hides subtitle
 * lines. A typical test fills the table, calls showChoices, ticks until the box is up, picks a row
 * and then looks at the voices, the read marks and the recorded responses. Others call
 * onChoiceSelected, updateHiddenState, applyAfterSelection, followJump or startLineOnSpeaker
 * directly to test one step without the box. Boxes open and close over several ticks, so the tick
 * counts between steps matter. Tests that loop over cases clear the table and close the box in
 * each round, since the dialogue is shared by the rounds.
 */
#include "DialogueChoicesFixture.h"

#include "common/LogLines.h"

#include "gameplay/BlorvinObject.h"
#include "gameplay/PlayerObject.h"
#include "gui/DialogBox.h"
#include "input/InputActionMap.h"
#include "sound/VoiceSpeaker.h"

#include <algorithm>

namespace test {
namespace {

using namespace irr;

// Adds the steps the choice tests share: running frames, closing or picking in the box, and
// reading the screen stack and the input blocks.
class DialogueChoicesTest : public DialogueFixture
{
protected:
    // Ticks with the post-render pass that runs the boxes' transitions.
    void ticks(int count)
    {
        for (int i = 0; i < count; ++i) {
            screenTick();
            root()->OnPostRender(runState().getTimeMs());
        }
    }
    // The open box goes as endLine would take it.
    void popChoiceBox()
    {
        DialogBox* box = m_dialogue->getChoiceBox();
        ASSERT_NE(box, nullptr);
        // The screen is popped by hand, so the dialogue is told by hand too; the ticks then let
        // the closing transition run.
        m_screens->popScreen(box, true);
        m_dialogue->onScreenPopped(box);
        ticks(2);
    }
    // Compares pointers without following them, so it can also be asked about a box that has
    // already been closed.
    bool isStacked(const GUIScreen* screen) const
    {
        const std::vector<GUIScreen*>& stack = m_screens->getStack(0);
        return std::find(stack.begin(), stack.end(), screen) != stack.end();
    }
    // Gives 1 for an unblocked action and 0 for a blocked one, in action order. Without a map the
    // result is empty, so a caller that compares two snapshots must first check that one isn't.
    std::vector<s32> blockState() const
    {
        InputActionMap* map = m_input->getActionMap(0, 0);
        std::vector<s32> state;
        for (s32 a = 0; map && a < map->getActionCount(); ++a)
            state.push_back(map->isActionUnblocked(a) ? 1 : 0);
        return state;
    }
    // Fills the option slots from the first on, at most five texts. Slots without a text stay as
    // addLine left them.
    SubtitleEntry& choiceLine(const char* collection, s32 id, std::vector<s32> nextIds,
                              std::vector<const wchar_t*> texts)
    {
        SubtitleEntry& line = addLine(collection, id, L"Tavro", std::move(nextIds));
        core::stringw* slots[] = {&line.option0, &line.option1, &line.option2, &line.option3, &line.option4};
        for (size_t i = 0; i < texts.size(); ++i)
            *slots[i] = texts[i];
        return line;
    }
    // The row counts the options the box offers, not the slots of the line. The pick goes through
    // the box's own element, and the ticks let the box close and the dialogue answer.
    void choose(s32 row)
    {
        DialogBox* box = m_dialogue->getChoiceBox();
        ASSERT_NE(box, nullptr);
        ASSERT_NE(box->getOptionElement(row), nullptr);
        box->chooseOption(box->getOptionElement(row));
        ticks(3);
    }
};

// An option takes the next id at its own slot; a slot past the list falls back to the first id, or
// to 0 when allowBack is set or the list is empty. With {10, 20} and five texts the values are 10,
// 20, 10, 10, 10. Slots are counted before short texts are dropped: with "Yes", "N", "Maybe" the
// last is slot 2, past the list, so it gets 10 and not the 20 of the dropped slot.
TEST_F(DialogueChoicesTest, OptionsTakeTheirNextIdsByPosition)
{
    struct Case
    {
        const char* name;
        std::vector<s32> nextIds;
        bool allowBack;
        std::vector<const wchar_t*> texts;
        std::vector<std::wstring> shown;
        std::vector<s32> values;
    };
    const std::vector<const wchar_t*> five = {L"Yes", L"No", L"Maybe", L"Later", L"Bye"};
    const Case cases[] = {
        {"five options past two next ids",
         {10, 20},
         false,
         five,
         {L"Yes", L"No", L"Maybe", L"Later", L"Bye"},
         {10, 20, 10, 10, 10}},
        {"allowBack ends the options past the list",
         {10, 20},
         true,
         five,
         {L"Yes", L"No", L"Maybe", L"Later", L"Bye"},
         {10, 20, 0, 0, 0}},
        {"a one-character option is not offered",
         {10, 20},
         false,
         {L"Yes", L"N", L"Maybe"},
         {L"Yes", L"Maybe"},
         {10, 10}},
        {"no next ids", {}, false, {L"Yes", L"No"}, {L"Yes", L"No"}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        subtitleTable().clear();
        SubtitleEntry& line = choiceLine("Talk.xml", 5, c.nextIds, c.texts);
        line.allowBack = c.allowBack;
        // One column drives both flags, which are seen again below as the box's pause rule and the
        // options' back mark.
        line.isBack = c.allowBack;
        m_dialogue->showChoices(line, nullptr);
        DialogBox* box = m_dialogue->getChoiceBox();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(isStacked(box));
        EXPECT_EQ(box->isPauseForbidden(), c.allowBack);
        EXPECT_EQ(m_dialogue->getMainLine().entry.id, 5);
        EXPECT_LT(m_dialogue->getMainLine().lineTimer.duration, 0.f) << "the line waits for the pick";
        const std::vector<DialogBoxOption>& options = box->getOptions();
        ASSERT_EQ(options.size(), c.shown.size());
        for (size_t i = 0; i < options.size(); ++i) {
            EXPECT_EQ(std::wstring(options[i].text.c_str()), c.shown[i]);
            EXPECT_EQ(options[i].value, c.values[i]) << "option " << i;
            // Unlike the value, the index counts offered options, so it has no gap where a text
            // was dropped.
            EXPECT_EQ(options[i].index, static_cast<s32>(i));
            EXPECT_EQ(options[i].key, "Talk.xml");
            EXPECT_EQ(options[i].targetId, 5);
            EXPECT_EQ(std::wstring(options[i].detailText.c_str()), L"What now?");
            EXPECT_EQ(options[i].isBackOption, c.allowBack);
            EXPECT_FALSE(options[i].used) << "every answer starts as not taken";
        }
        // A choice is matched by line id and collection together, since ids repeat between
        // collections.
        EXPECT_TRUE(m_dialogue->hasChoiceFor(5, "Talk.xml"));
        EXPECT_FALSE(m_dialogue->hasChoiceFor(5, "Other.xml"));
        popChoiceBox();
        EXPECT_FALSE(m_dialogue->hasChoiceFor(5, "Talk.xml")) << "no box, no choice";
    }
}

TEST_F(DialogueChoicesTest, APickStartsTheNextLineMarksTheChoiceReadAndReportsIt)
{
    CharacterObject* tavro = makeCharacter("Tavro");
    ASSERT_NE(voiceOf(tavro), nullptr);
    SubtitleEntry& choice = choiceLine("Talk.xml", 5, {10, 20}, {L"Yes", L"No"});
    addLine("Talk.xml", 10);
    addLine("Talk.xml", 20, L"Tavro", {30});
    addLine("Talk.xml", 30);
    m_dialogue->showChoices(choice, nullptr);
    ticks(2);
    choose(1);

    EXPECT_EQ(m_responses, (std::vector<Response>{{"Talk.xml", 5, 1}}));
    EXPECT_TRUE(m_saves->isDialogueLinePlayed("Talk.xml", 5));
    EXPECT_EQ(voiceOf(tavro)->getSubtitleId(), 20) << "the speaker's voice takes the chosen option's next line";
    EXPECT_EQ(voiceOf(tavro)->getQueuedSubtitleIds(), std::vector<s32>{30}) << "and the line after it";
    // The main line is empty again because the waiting choice line is finished once the pick is
    // made.
    EXPECT_EQ(m_dialogue->getMainLine().entry.id, 0);
    EXPECT_FLOAT_EQ(m_dialogue->getControlsTimer().duration, 0.5f) << "controls come back half a second later";
    EXPECT_EQ(m_dialogue->getChoiceBox(), nullptr);
}

// None of the three next ids leads to a line in the table: 99 was never added, and the two
// constants have no entry either. The pick must still be marked read and reported, so triggers
// waiting for the answer aren't held up.
TEST_F(DialogueChoicesTest, APickWhoseNextLineIsMissingStillCounts)
{
    CharacterObject* tavro = makeCharacter("Tavro");
    for (const s32 next : {99, kNextIdQuest, kNextIdChat}) {
        SCOPED_TRACE(next);
        subtitleTable().clear();
        m_responses.clear();
        SubtitleEntry& choice = choiceLine("Talk.xml", 5, {next}, {L"Yes", L"No"});
        m_dialogue->showChoices(choice, nullptr);
        // The option is copied and handed straight to the dialogue, which leaves the box open;
        // popChoiceBox closes it at the end of the round.
        DialogBoxOption option = m_dialogue->getChoiceBox()->getOptions()[0];
        ASSERT_EQ(option.value, next);
        m_dialogue->onChoiceSelected(&option);
        EXPECT_EQ(voiceOf(tavro)->getSubtitleId(), 0) << "nothing to start";
        EXPECT_TRUE(m_saves->isDialogueLinePlayed("Talk.xml", 5));
        EXPECT_EQ(m_responses, (std::vector<Response>{{"Talk.xml", 5, 0}}));
        popChoiceBox();
    }
    m_responses.clear();
    // A null option is accepted: it reports nothing, yet the controls timer is still set.
    m_dialogue->onChoiceSelected(nullptr);
    EXPECT_TRUE(m_responses.empty()) << "no option, no answer";
    EXPECT_FLOAT_EQ(m_dialogue->getControlsTimer().duration, 0.5f);
}

// The eat line is shown for two voices. For the plain character its three options stay. For a
// resident that can't offer feeding the first option goes, leaving "Chat" with 20 and "Bye" with
// 30. Picking row 0 then means "Chat" and is reported as index 0, although it sits in slot 1 of
// the line.
TEST_F(DialogueChoicesTest, AnUnfeedableResidentLeavesTheEatOptionOut)
{
    CharacterObject* resident = makeCharacter("Tavro", &createBlorvinObject);
    ASSERT_NE(dynamic_cast<BlorvinObject*>(resident), nullptr);
    // The test rests on a freshly made resident being unable to offer feeding, so this is checked
    // before use.
    ASSERT_FALSE(static_cast<BlorvinObject*>(resident)->canOfferFeeding());
    CharacterObject* plain = makeCharacter("Mira");
    SubtitleEntry& eat = choiceLine("Talk.xml", 5, {10, 20, 30}, {L"Feed", L"Chat", L"Bye"});
    eat.isEat = true;

    m_dialogue->showChoices(eat, voiceOf(plain));
    ASSERT_NE(m_dialogue->getChoiceBox(), nullptr);
    EXPECT_EQ(m_dialogue->getChoiceBox()->getOptions().size(), 3u) << "only a resident can refuse food";
    popChoiceBox();

    m_dialogue->showChoices(eat, voiceOf(resident));
    ASSERT_NE(m_dialogue->getChoiceBox(), nullptr);
    const std::vector<DialogBoxOption>& options = m_dialogue->getChoiceBox()->getOptions();
    ASSERT_EQ(options.size(), 2u);
    EXPECT_EQ(std::wstring(options[0].text.c_str()), L"Chat");
    EXPECT_EQ(options[0].value, 20) << "the next ids stay with their options";
    EXPECT_EQ(options[1].value, 30);
    ticks(2);
    choose(0);
    EXPECT_EQ(m_responses, (std::vector<Response>{{"Talk.xml", 5, 0}})) << "indices count the offered options";
}

TEST_F(DialogueChoicesTest, AChoiceLineWhileABoxIsShownClosesThatBoxFirst)
{
    // Snapshot before a box exists; the last check compares with it to prove that both boxes gave
    // their input blocks back.
    const std::vector<s32> free = blockState();
    ASSERT_FALSE(free.empty());
    SubtitleEntry& first = choiceLine("Talk.xml", 5, {10}, {L"Yes", L"No"});
    SubtitleEntry& second = choiceLine("Talk.xml", 6, {11}, {L"Left", L"Right", L"Up"});

    // While the box still opens, a further choice line adds its options to it.
    m_dialogue->showChoices(first, nullptr);
    DialogBox* box = m_dialogue->getChoiceBox();
    ASSERT_TRUE(box && box->isOpening());
    m_dialogue->showChoices(second, nullptr);
    EXPECT_EQ(m_dialogue->getChoiceBox(), box);
    ASSERT_EQ(box->getOptions().size(), 5u);
    EXPECT_EQ(box->getOptions()[2].index, 2) << "appended options continue the numbering";
    EXPECT_EQ(box->getOptions()[4].targetId, 6);
    EXPECT_TRUE(m_dialogue->hasChoiceFor(6, "Talk.xml"));
    // Two ticks finish the opening, which moves the test from the appending phase to the replacing
    // one.
    ticks(2);
    ASSERT_TRUE(box->isShown());
    EXPECT_NE(blockState(), free);

    // Once shown, the next choice line replaces it.
    m_dialogue->showChoices(first, nullptr);
    DialogBox* replacement = m_dialogue->getChoiceBox();
    ASSERT_NE(replacement, nullptr);
    EXPECT_NE(replacement, box);
    EXPECT_FALSE(isStacked(box)) << "the shown box is closed before the new one opens";
    EXPECT_TRUE(isStacked(replacement));
    popChoiceBox();
    EXPECT_EQ(blockState(), free) << "no box is left holding the controls";
}

// The box's focus ring is a child of the dialogue, not of the box, and takes the subtitle panel's
// position. Since the dialogue draws before the box, the ring shows behind it while the panel is
// hidden. The ring must leave the dialogue when the box closes.
TEST_F(DialogueChoicesTest, TheBoxKeepsThePanelPlaceBehindItWhileUp)
{
    SubtitleEntry& choice = choiceLine("Talk.xml", 5, {10}, {L"Yes", L"No"});
    m_dialogue->showChoices(choice, nullptr);
    DialogBox* box = m_dialogue->getChoiceBox();
    ASSERT_NE(box, nullptr);
    gui::IGUIElement* ring = box->getFocusRing();
    ASSERT_NE(ring, nullptr);
    ASSERT_EQ(ring->getParent(), m_dialogue);
    EXPECT_EQ(ring->getRelativePosition(), m_dialogue->getSubtitlePanel()->getRelativePosition());
    // The child's place in its parent's drawing order; -1 when it is not a child.
    const auto at = [](const gui::IGUIElement* element, const gui::IGUIElement* parent) {
        int index = 0;
        for (const gui::IGUIElement* child : parent->getChildren()) {
            if (child == element)
                return index;
            ++index;
        }
        return -1;
    };
    // The box is a screen of its own; the dialogue, and the place with it, draws before it.
    ASSERT_EQ(box->getParent(), m_dialogue->getParent());
    EXPECT_LT(at(m_dialogue, root()), at(box, root())) << "drawn under the box";
    ticks(2);
    ASSERT_TRUE(box->isShown());
    EXPECT_TRUE(ring->isVisible());
    EXPECT_FALSE(m_dialogue->getSubtitlePanel()->isVisible()) << "the panel itself makes way";

    // The extra reference keeps the ring alive after the box lets it go, so its parent can still
    // be read; the drop at the end matches it.
    ring->grab();
    choose(0);
    EXPECT_EQ(ring->getParent(), nullptr) << "the place goes with the box";
    EXPECT_EQ(at(ring, m_dialogue), -1);
    ring->drop();
}

// Showing a choice with a voice makes that voice's speaker talk until the box is done with,
// whichever of the four ways that happens. In the "twice" case the same voice joins the box again,
// and a single pick must still bring the speaker back to silence, so the hold may not be counted
// twice.
TEST_F(DialogueChoicesTest, AHeldChoiceKeepsItsSpeakerTalkingUntilItCloses)
{
    enum Close
    {
        Pick,
        EndLine,
        LevelUnload,
        VoiceDeleted
    };
    struct Case
    {
        const char* name;
        Close close;
        bool twice; // a second choice line of the same voice joins the opening box
    };
    const Case cases[] = {{"pick", Pick, true},
                          {"line ended", EndLine, false},
                          {"level unloaded", LevelUnload, false},
                          {"voice deleted", VoiceDeleted, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        subtitleTable().clear();
        CharacterObject* tavro = makeCharacter("Tavro");
        SoundObject* voice = voiceOf(tavro);
        ASSERT_NE(voice, nullptr);
        ASSERT_EQ(voice->findSpeaker(), static_cast<VoiceSpeaker*>(tavro));
        SubtitleEntry& choice = choiceLine("Talk.xml", 5, {10}, {L"Yes", L"No"});
        ASSERT_FALSE(tavro->isTalking());

        m_dialogue->showChoices(choice, voice);
        if (c.twice)
            m_dialogue->showChoices(choice, voice);
        ticks(2);
        EXPECT_TRUE(voice->isEnabled());
        EXPECT_TRUE(tavro->isTalking()) << "the speaker waits with the player";

        switch (c.close) {
        case Pick: choose(0); break;
        case EndLine: m_dialogue->endLine(); break;
        case LevelUnload: m_dialogue->onLevelUnloaded(); break;
        // Removes the voice itself while the choice still holds it, so the dialogue has to let go
        // without the voice's help.
        case VoiceDeleted: voice->remove(); break;
        }
        ticks(2);
        EXPECT_FALSE(tavro->isTalking()) << "the talking count is back where it was";
        // After the removal the voice pointer may no longer be valid, so it isn't read in that
        // case.
        if (c.close != VoiceDeleted)
            EXPECT_FALSE(voice->isEnabled());
        // A box that is still up after the chosen way of closing would take in the next round's
        // options, so it is closed here.
        if (m_dialogue->getChoiceBox())
            popChoiceBox();
        // The next round makes another "Tavro"; removing this one keeps the name unique for the
        // speaker lookup.
        tavro->remove();
    }
}

// Showing Mira's choice over Tavro's open box must release Tavro at once: the check follows
// without a tick in between. Mira then falls silent after her own pick.
TEST_F(DialogueChoicesTest, AVoiceReplacedByAnotherLetsItsSpeakerGo)
{
    CharacterObject* tavro = makeCharacter("Tavro");
    CharacterObject* mira = makeCharacter("Mira");
    ASSERT_TRUE(voiceOf(tavro)->findSpeaker() && voiceOf(mira)->findSpeaker());
    SubtitleEntry& first = choiceLine("Talk.xml", 5, {10}, {L"Yes", L"No"});
    // Built with addLine because choiceLine gives its lines to Tavro.
    SubtitleEntry& second = addLine("Talk.xml", 6, L"Mira", {11});
    second.option0 = L"Left";
    second.option1 = L"Right";
    m_dialogue->showChoices(first, voiceOf(tavro));
    ticks(2);
    m_dialogue->showChoices(second, voiceOf(mira));
    EXPECT_FALSE(tavro->isTalking()) << "only the newer box holds its speaker";
    EXPECT_TRUE(mira->isTalking());
    ticks(2);
    choose(0);
    EXPECT_FALSE(mira->isTalking());
}

// A line with hideIfRead is hidden once each listed line has been read in its own collection. Here
// 3 is read in Talk.xml but 4 just in Other.xml, so the line stays visible until 4 is read in
// Talk.xml as well. Quest conditions work on the same flag: the unhide quest is applied first and
// the hide quest after it, so with both met the line ends hidden.
TEST_F(DialogueChoicesTest, HiddenStatesFollowReadMarksAndQuests)
{
    SubtitleEntry& line = addLine("Talk.xml", 5);
    line.hideIfRead = {3, 4};
    m_dialogue->updateHiddenState(line);
    EXPECT_FALSE(line.hidden);
    m_saves->markDialogueLinePlayed("Talk.xml", 3, true);
    m_saves->markDialogueLinePlayed("Other.xml", 4, true);
    m_dialogue->updateHiddenState(line);
    EXPECT_FALSE(line.hidden) << "one of two read, and a read line of another collection";
    m_saves->markDialogueLinePlayed("Talk.xml", 4, true);
    m_dialogue->updateHiddenState(line);
    EXPECT_TRUE(line.hidden);

    SubtitleEntry& gated = addLine("Talk.xml", 6);
    gated.hidden = true;
    gated.unHideOnQuestConditionMet = "Gate";
    gated.hideOnQuestConditionMet = "Well";
    m_dialogue->updateHiddenState(gated);
    EXPECT_TRUE(gated.hidden) << "Gate is not met yet";
    setQuestState("Gate", QS_ConditionMet);
    m_dialogue->updateHiddenState(gated);
    EXPECT_FALSE(gated.hidden);
    // A completed quest counts as having its condition met.
    setQuestState("Well", QS_Completed);
    m_dialogue->updateHiddenState(gated);
    EXPECT_TRUE(gated.hidden) << "the hide condition has the last word";
}

TEST_F(DialogueChoicesTest, AfterSelectionUnhidesByTheQuestGateAndHides)
{
    SubtitleEntry& chosen = addLine("Talk.xml", 5);
    chosen.afterSelectionUnhide = {7, 9, 10};
    chosen.afterSelectionHide = {8};
    SubtitleEntry& gated = addLine("Talk.xml", 7);
    gated.hidden = true;
    gated.allowUnHideOnQuestConditionMet = "1";
    gated.unHideOnQuestConditionMet = "Gate";
    SubtitleEntry& free = addLine("Talk.xml", 9);
    free.hidden = true;
    free.allowUnHideOnQuestConditionMet = "1"; // a gate that names no quest
    SubtitleEntry& ungated = addLine("Talk.xml", 10);
    ungated.unHideOnQuestConditionMet = "Gate"; // not asked without the gate
    SubtitleEntry& shown = addLine("Talk.xml", 8);
    SubtitleEntry& elsewhere = addLine("Other.xml", 8);

    struct Case
    {
        int gateState;
        bool gatedHidden;
    };
    for (const Case c : {Case{QS_Active, true}, Case{QS_ConditionMet, false}, Case{QS_Completed, false}}) {
        SCOPED_TRACE(c.gateState);
        // Earlier rounds may have unhidden these two, so they are hidden again before the quest
        // state changes.
        gated.hidden = ungated.hidden = true;
        setQuestState("Gate", c.gateState);
        m_dialogue->applyAfterSelection(chosen);
        EXPECT_EQ(gated.hidden, c.gatedHidden);
        EXPECT_FALSE(free.hidden) << "a gate without a quest: unhidden";
        EXPECT_FALSE(ungated.hidden) << "no gate: unhidden";
        EXPECT_TRUE(shown.hidden);
        EXPECT_FALSE(elsewhere.hidden) << "only lines of the chosen line's collection";
    }
}

// The style of a jump line decides where its next ids 3 and 4 go. An empty style starts each on
// its own character, "Interview" hands the ids and the collection to the journal and asks for it
// to open, and another style is ignored. The ignored style is tried first, while the voices are
// still silent.
TEST_F(DialogueChoicesTest, JumpLinesByStyle)
{
    CharacterObject* tavro = makeCharacter("Tavro");
    CharacterObject* mira = makeCharacter("Mira");
    SubtitleEntry& jump = addLine("Jump.xml", 2, L"Tavro", {3, 4});
    jump.isJump = true;
    SubtitleEntry& three = addLine("Jump.xml", 3);
    // Hidden with its quest already met, so the line becomes visible as soon as its state is
    // refreshed.
    three.hidden = true;
    three.unHideOnQuestConditionMet = "Gate";
    addLine("Jump.xml", 4, L"Mira");
    setQuestState("Gate", QS_ConditionMet);

    jump.style = "Other";
    m_dialogue->followJump(jump);
    EXPECT_EQ(m_screens->getScreenRequests().journalOpens, 0);
    EXPECT_TRUE(interviewLineIds.empty());
    EXPECT_EQ(voiceOf(tavro)->getSubtitleId(), 0) << "an unknown style does nothing";

    jump.style = "";
    m_dialogue->followJump(jump);
    EXPECT_EQ(voiceOf(tavro)->getSubtitleId(), 3) << "every next line starts on its speaker";
    EXPECT_EQ(voiceOf(mira)->getSubtitleId(), 4);

    jump.style = "Interview";
    {
        CaughtLog log(device());
        m_dialogue->followJump(jump);
        EXPECT_TRUE(log.contains("New dialogue requested is for journal interview."));
        EXPECT_TRUE(log.contains("Opening journal for interview."));
    }
    EXPECT_EQ(m_screens->getScreenRequests().journalOpens, 1);
    EXPECT_EQ(m_screens->getScreenRequests().lastJournalPage, 1);
    EXPECT_EQ(interviewLineIds, (std::vector<s32>{3, 4}));
    EXPECT_EQ(interviewCollection, "Jump.xml");
    EXPECT_FALSE(three.hidden) << "the interview lines are brought up to date for the journal";
    EXPECT_TRUE(m_dialogue->getBackgroundLines().empty());
}

// A line is spoken by the character it names, else by player 0, else by nobody. The steps share
// the same voices, so each one relies on the subtitle id or queue left by the step before.
TEST_F(DialogueChoicesTest, ALineStartsOnItsSpeakerOrOnPlayerZero)
{
    CharacterObject* player = makeCharacter("Hero", &createPlayerObject);
    hudServices().getPlayer = [player](int index) -> SceneObject* { return index == 0 ? player : nullptr; };
    CharacterObject* tavro = makeCharacter("Tavro");

    SubtitleEntry& own = addLine("Talk.xml", 5, L"Tavro", {6});
    own.focusTarget = true;
    m_dialogue->startLineOnSpeaker(&own, nullptr);
    EXPECT_EQ(voiceOf(tavro)->getSubtitleId(), 5);
    EXPECT_TRUE(voiceOf(tavro)->getFocusSpeaker()) << "the voice turns the camera as the line asks";
    EXPECT_EQ(voiceOf(tavro)->getQueuedSubtitleIds(), std::vector<s32>{6});

    SubtitleEntry& choice = addLine("Talk.xml", 7, L"Tavro", {8});
    choice.option0 = L"Yes";
    // Empties the queue, which still holds 6 from the line before; otherwise the next check
    // couldn't tell whether the choice line queued anything.
    voiceOf(tavro)->queueSubtitles("", {});
    m_dialogue->startLineOnSpeaker(&choice, nullptr);
    EXPECT_TRUE(voiceOf(tavro)->getQueuedSubtitleIds().empty()) << "a choice line's next ids wait for the pick";

    SubtitleEntry& stranger = addLine("Talk.xml", 9, L"Nobody");
    // With this flag the voice position comes from the node passed in, here the marker at (4, 5,
    // 6), and not from the one who speaks.
    stranger.useTriggerForPosition = true;
    scene::ISceneNode* marker = smgr()->addEmptySceneNode();
    marker->setPosition(core::vector3df(4, 5, 6));
    m_dialogue->startLineOnSpeaker(&stranger, marker);
    EXPECT_EQ(voiceOf(player)->getSubtitleId(), 9) << "a missing speaker lets player 0 speak";
    core::vector3df position;
    EXPECT_TRUE(m_dialogue->getVoicePosition(position));
    EXPECT_EQ(position, core::vector3df(4, 5, 6));

    hudServices().getPlayer = nullptr;
    SubtitleEntry& lost = addLine("Talk.xml", 10, L"Nobody");
    m_dialogue->startLineOnSpeaker(&lost, nullptr);
    m_dialogue->startLineOnSpeaker(nullptr, nullptr);
    EXPECT_EQ(voiceOf(player)->getSubtitleId(), 9) << "without player 0 nothing speaks";
}

// A listener that starts the line again the moment it is turned to the speaker, as a voice
// that starts at once does through a jump line.
struct EchoCharacter : CharacterObject
{
    using CharacterObject::CharacterObject;
    void setVoiceTarget(SceneObject* target) override
    {
        // Counted before the nested call, so each level of the loop adds one even though the outer
        // calls haven't returned.
        ++turns;
        if (GUIDialogue::instance && line)
            GUIDialogue::instance->startLineOnSpeaker(line, nullptr);
        CharacterObject::setVoiceTarget(target);
    }
    // Borrowed from the subtitle table. While it is null the character behaves as a plain one, so
    // the loop can't begin before the test sets it.
    const SubtitleEntry* line = nullptr;
    int turns = 0;
};

TEST_F(DialogueChoicesTest, LinesThatStartEachOtherStopWithAWarning)
{
    makeCharacter("Tavro");
    auto* echo = new EchoCharacter(smgr()->getRootSceneNode(), smgr(), -1);
    echo->setName("Echo");
    echo->drop();
    SubtitleEntry& line = addLine("Talk.xml", 5);
    line.faceSpeaker = "Echo";
    echo->line = &line;
    CaughtLog log(device());
    m_dialogue->startLineOnSpeaker(&line, nullptr);
    EXPECT_EQ(echo->turns, 16);
    EXPECT_TRUE(log.contains("Warning: dialogue line 5 of \"Talk.xml\" starts lines in a loop"));
}

// A character whose class names a definition.
struct DefinedCharacter : CharacterObject
{
    using CharacterObject::CharacterObject;
    // This path is the key under which the save manager records the character as scanned.
    core::stringc getDefinitionPath() override { return "Content/Definitions/Tavro.xml"; }
};

// The same line is started twice, first in a user level and then outside one, and just the second
// start records the speaker as scanned. A pick in a user level likewise leaves no read mark, but
// it is still reported, so triggers work there as elsewhere.
TEST_F(DialogueChoicesTest, UserMadeLevelsKeepNoReadMarksOrScans)
{
    auto* tavro = new DefinedCharacter(smgr()->getRootSceneNode(), smgr(), -1);
    tavro->setName("Tavro");
    tavro->drop();
    SubtitleEntry& spoken = addLine("Talk.xml", 4);
    sceneServices().isUserLevel = [] { return true; };
    m_dialogue->startLineOnSpeaker(&spoken, nullptr);
    EXPECT_FALSE(m_saves->isScanned("Content/Definitions/Tavro.xml"));
    // An unset hook counts as not being in a user level.
    sceneServices().isUserLevel = nullptr;
    m_dialogue->startLineOnSpeaker(&spoken, nullptr);
    EXPECT_TRUE(m_saves->isScanned("Content/Definitions/Tavro.xml")) << "speaking makes the speaker known";

    sceneServices().isUserLevel = [] { return true; };
    // Without next ids the pick starts no line, which leaves the read mark and the report as its
    // results to check.
    SubtitleEntry& choice = choiceLine("Talk.xml", 5, {}, {L"Yes", L"No"});
    m_dialogue->showChoices(choice, nullptr);
    DialogBoxOption option = m_dialogue->getChoiceBox()->getOptions()[1];
    m_dialogue->onChoiceSelected(&option);
    EXPECT_FALSE(m_saves->isDialogueLinePlayed("Talk.xml", 5));
    EXPECT_EQ(m_responses, (std::vector<Response>{{"Talk.xml", 5, 1}})) << "the choice still counts for triggers";
    popChoiceBox();
}

} // namespace
} // namespace test
