/*
 * Plays voice objects on a simulated clock and checks who speaks, when, and what the speaker is
 * told. Voices compete for a track, which is the key of the sound manager's registry, and a voice
 * links to another either through its next-sound reference or by interrupting it. Subtitle lines
 * and triggers leave through hooks in soundServices(), which the tests replace to record calls.
 * Times are compared with tolerances of a few ticks, because state is looked at once per tick.
 * Voices, cues and references have to be set up before play(), which builds the links.
 */
#include "VoiceFixture.h"

#include <cmath>

using namespace irr;

namespace {

// Builds one cue. The name is the character it acts on, or empty for a trigger cue; rate reaches
// the speaker as the animation rate, and other kinds of cue leave it at -1.
DialogueSetting cue(const char* name, const char* value, float time, float rate = -1.f)
{
    DialogueSetting setting;
    setting.target = name;
    setting.value = value;
    setting.time = time;
    setting.parameter = rate;
    return setting;
}

} // namespace

class VoiceConversationTest : public test::VoiceFixture
{};

TEST_F(VoiceConversationTest, ATrackHandsOverOnlyWhenAsked)
{
    test::RecordingSpeaker* ann = addSpeaker("Ann");
    // Both voices name the same track, so they compete for the one registry entry "Ann".
    SoundObject* first = addVoice("Ann", "Voiceovers/A");
    SoundObject* second = addVoice("Ann", "Voiceovers/B");
    first->play();
    ASSERT_TRUE(first->isPlaying());
    EXPECT_EQ(m_sound->findRegisteredSoundObject("Ann"), first);
    EXPECT_EQ(first->getSpeaker(), ann) << "found by the track's name";
    EXPECT_EQ(ann->talkingCount, 1);

    // The second argument asks for the hand-over. Without it the busy track refuses the newcomer
    // and the playing voice keeps its entry.
    second->play(0.f, false);
    EXPECT_FALSE(second->isStarted()) << "without a hand-over nothing starts";
    EXPECT_TRUE(first->isPlaying());

    second->play(0.f, true);
    EXPECT_FALSE(first->isStarted()) << "the hand-over stops the first";
    EXPECT_TRUE(second->isPlaying());
    EXPECT_EQ(m_sound->findRegisteredSoundObject("Ann"), second);
    run(0.1f);
    // A count of 2 would mean the stopped voice never released the speaker, and 0 that its release
    // also cancelled the new voice's hold.
    EXPECT_EQ(ann->talkingCount, 1) << "held up once, by the voice that plays";
}

TEST_F(VoiceConversationTest, SwitchingAVoiceTellsItsSpeakerOfEachChangeOnce)
{
    test::RecordingSpeaker* ann = addSpeaker("Ann");
    SoundObject* voice = addVoice("Ann", "Voiceovers/A");
    voice->play();
    ASSERT_EQ(voice->getSpeaker(), ann);
    EXPECT_FALSE(voice->isEnabled()) << "a voice starts switched off";
    voice->setEnabled(true);
    voice->setEnabled(true);
    voice->setEnabled(false);
    voice->setEnabled(false);
    // Four calls leave two entries, since a call that repeats the current state is not passed on.
    EXPECT_EQ(ann->enabledCalls, (std::vector<bool>{true, false}));

    // Starts a fresh record, so the closing false below can come from nothing but remove().
    ann->enabledCalls.clear();
    voice->setEnabled(true);
    voice->remove();
    EXPECT_EQ(ann->enabledCalls, (std::vector<bool>{true, false})) << "a voice deleted while on lets go";
}

TEST_F(VoiceConversationTest, AnInterruptedLinePlaysAgainAfterTheOneThatInterruptedIt)
{
    addSpeaker("Ann");
    // The long line lasts 2 seconds, so it is still in the middle when it is interrupted at 0.2.
    SoundObject* story = addVoice("Ann", "Voiceovers/Long");
    SoundObject* aside = addVoice("Ann", "Voiceovers/A");
    aside->setResumeInterrupted(true);
    story->play();
    run(0.2f);
    aside->play(0.f, true);
    EXPECT_FALSE(story->isStarted());
    EXPECT_TRUE(aside->isPlaying());
    // The interrupter keeps the interrupted voice as its link; that link is what brings the story
    // back.
    EXPECT_EQ(aside->getLinkedSoundObject(), story);

    // Time counts from the aside's start: 1 second of line plus 1 second of gap gives about 2
    // seconds.
    const float took = runUntil([story] { return story->isPlaying(); });
    EXPECT_NEAR(took, kLineSeconds + 1.f, 0.15f) << "the aside's length, then the gap of 1 second";
    EXPECT_EQ(m_sound->findRegisteredSoundObject("Ann"), story);
    EXPECT_EQ(aside->getLinkedSoundObject(), nullptr) << "handed on once";
}

TEST_F(VoiceConversationTest, TwoVoicesInterruptingEachOtherLinkNoLoop)
{
    addSpeaker("Ann");
    SoundObject* first = addVoice("Ann", "Voiceovers/A");
    SoundObject* second = addVoice("Ann", "Voiceovers/B");
    first->setResumeInterrupted(true);
    second->setResumeInterrupted(true);
    first->play();
    second->play(0.f, true);
    // second now leads to first. If first linked second in its turn, the two would resume each
    // other for ever.
    ASSERT_EQ(second->getLinkedSoundObject(), first);
    // The first takes the track back while the second still holds it linked.
    first->play(0.f, true);
    EXPECT_TRUE(first->isPlaying());
    EXPECT_EQ(first->getLinkedSoundObject(), nullptr) << "second's chain already leads back to first";
    // Every walk of the chain ends.
    first->duckVoiceChain();
    second->duckVoiceChain();
    // With a loop the voices would keep restarting until runUntil gives up after 10 seconds, and
    // the check below would fail.
    runUntil([first, second] { return !first->isStarted() && !second->isStarted(); });
    EXPECT_FALSE(first->isStarted());
}

TEST_F(VoiceConversationTest, AConversationPlaysItsLinesOneGapApart)
{
    // No speakers are added here: a conversation runs on its tracks alone. The ids are what the
    // next-sound references below name as text.
    SoundObject* a = addVoice("Ann", "Voiceovers/A", 11);
    SoundObject* b = addVoice("Bob", "Voiceovers/B", 12);
    SoundObject* c = addVoice("Cid", "Voiceovers/C", 13);
    a->setNextSoundReference("12");
    b->setNextSoundReference("13");
    std::map<SoundObject*, float> startedAt;
    // Runs once per tick and keeps the first moment each voice is heard; the count() test stops
    // later ticks from overwriting it. It refers to locals of this test, so no tick may run after
    // the body ends.
    m_watch = [&] {
        for (SoundObject* voice : {a, b, c})
            if (voice->isPlaying() && !startedAt.count(voice))
                startedAt[voice] = m_time;
    };
    a->play();
    runUntil([c] { return c->isPlaying(); });
    ASSERT_EQ(startedAt.size(), 3u);
    // Start to start is the line plus the gap: 1 + 1 = 2 seconds.
    EXPECT_NEAR(startedAt[b] - startedAt[a], kLineSeconds + 1.f, 0.15f);
    EXPECT_NEAR(startedAt[c] - startedAt[b], kLineSeconds + 1.f, 0.15f);
    EXPECT_EQ(m_sound->findRegisteredSoundObject("Ann"), nullptr) << "each line leaves the registry as it hands on";
    EXPECT_EQ(m_sound->findRegisteredSoundObject("Cid"), c);
}

TEST_F(VoiceConversationTest, AnOverlapStartsTheQueuedLinesBeforeTheEnd)
{
    const char* file = "Content/Language/English/Subtitles/Ann.xml";
    // Entry 0 has the right id in the wrong collection, so a look-up by id alone would pick it and
    // fail the check on entry 1.
    addLine("Content/Language/English/Subtitles/Bob.xml", 5, L"Bob"); // another collection's 5
    addLine(file, 5, L"Ann");
    addLine(file, 5, L"Later"); // an equal id further down loses
    SoundObject* voice = addVoice("Ann", "Voiceovers/A");
    // A negative delay counts back from the end of the line: 1 - 0.5 starts the queue at 0.5
    // seconds, while the voice still plays.
    voice->setNextLineDelay(-0.5f);
    // Id 5 matches entry 1 and the later duplicate; id 6 has no entry at all.
    voice->queueSubtitles(file, {5, 6});
    std::vector<std::pair<const SubtitleEntry*, float>> started;
    soundServices().startLineOnSpeaker = [&](const SubtitleEntry* entry, scene::ISceneNode* position) {
        EXPECT_EQ(position, voice);
        started.emplace_back(entry, m_time);
    };
    voice->play();
    runUntil([&started] { return !started.empty(); });
    ASSERT_EQ(started.size(), 1u) << "a queued id without a line is skipped";
    EXPECT_EQ(started[0].first, subtitleTable().getEntries()[1].get()) << "the first line of the collection";
    // The voice started at time 0, as nothing ran before it, so the clock reading is also the time
    // since play().
    EXPECT_NEAR(started[0].second, kLineSeconds - 0.5f, 0.1f);
    EXPECT_TRUE(voice->isPlaying()) << "the line itself plays on";
    EXPECT_TRUE(voice->getQueuedSubtitleIds().empty());
}

// After the voice ends, the pending lines wait the line's delay; a line started from there may
// queue new pending lines on the same voice, which survive the walk. A renaming voice names its
// speaker after each line's character (UTF-8).
TEST_F(VoiceConversationTest, PendingLinesStartAfterTheDelayAndMayQueueMore)
{
    const char* file = "Content/Language/English/Subtitles/Ann.xml";
    addLine(file, 2, L"Ann");
    // The character's name has a non-ASCII first letter, which shows whether the wide text is
    // converted to UTF-8 on its way to the node name.
    addLine(file, 3, L"\u00c4nne");
    test::RecordingSpeaker* ann = addSpeaker("Ann");
    SoundObject* voice = addVoice("Ann", "Voiceovers/A");
    // Takes the speaker while the node is still called "Ann"; after a rename the look-up by track
    // name would no longer match it.
    voice->findSpeaker();
    voice->setRenameSpeaker(true);
    voice->setNextLineDelay(0.5f);
    voice->queueSubtitles(file, {2});
    struct Started
    {
        s32 id;
        float time;
        std::string speaker;
    };
    std::vector<Started> started;
    soundServices().startLineOnSpeaker = [&](const SubtitleEntry* entry, scene::ISceneNode*) {
        // Copies the name at the moment of the call, so the entry shows whether the rename came
        // before the line started.
        started.push_back({entry->id, m_time, ann->getName()});
        if (entry->id == 2)
            voice->queueSubtitles(file, {3});
    };
    voice->play();
    runUntil([&started] { return !started.empty(); });
    ASSERT_EQ(started.size(), 1u);
    // 1 second of line and 0.5 of delay put the first pending line at 1.5 seconds.
    EXPECT_NEAR(started[0].time, kLineSeconds + 0.5f, 0.1f);
    // The hook queued id 3 from inside the walk over {2}. Clearing the queue after that walk
    // instead of before it would lose the 3.
    EXPECT_EQ(voice->getQueuedSubtitleIds(), std::vector<s32>{3}) << "queued while the walk ran";
    EXPECT_EQ(voice->getQueuedSubtitleCollection(), file);
    // Called by hand, the queue plays at once, without the delay.
    voice->playQueuedSubtitles();
    ASSERT_EQ(started.size(), 2u);
    // These are the UTF-8 bytes of the name: U+00C4 becomes C3 84.
    EXPECT_EQ(started[1].speaker, "\xc3\x84nne");
}

TEST_F(VoiceConversationTest, AMissingLineHoldsItsConversationForThreeSeconds)
{
    // The bank has no such event, so the voice counts as started but has no sound whose end could
    // hand the conversation on.
    SoundObject* missing = addVoice("Ann", "Voiceovers/Missing", 21);
    SoundObject* next = addVoice("Bob", "Voiceovers/B", 22);
    missing->setNextSoundReference("22");
    missing->play();
    EXPECT_TRUE(missing->isStarted());
    EXPECT_FALSE(missing->isPlaying());
    const float took = runUntil([next] { return next->isPlaying(); });
    EXPECT_NEAR(took, 3.f, 0.1f);
}

// A subtitle line without a voice event holds its conversation for the line's duration (1 s
// when it has none), then the delay; the dialogue's skip ends the hold at once.
TEST_F(VoiceConversationTest, ATextOnlyLineHoldsForItsDurationUntilSkipped)
{
    const char* file = "Content/Language/English/Subtitles/Ann.xml";
    addLine(file, 2, L"Ann");
    const struct
    {
        float duration;
        bool skip;
        // The first case is 2.5 + 0.3 = 2.8 seconds. The second has no duration and falls back to
        // 1 second, giving 1 + 0.3 = 1.3.
        float expected; // seconds until the pending line starts (after the skip, when skipped)
    } cases[] = {{2.5f, false, 2.8f}, {0.f, false, 1.3f}, {2.5f, true, 0.f}};
    for (const auto& c : cases) {
        // The empty event name makes this a text-only line; the hold takes its length from the
        // subtitle entry applied below.
        SoundObject* voice = addVoice("Ann", "");
        SubtitleEntry line;
        line.collection = file;
        line.id = 1;
        line.duration = c.duration;
        line.nextDialogueDelay = 0.3f;
        voice->applyDialogueLine(line);
        voice->queueSubtitles(file, {2});
        // Negative means not started yet, which the wait below relies on.
        float startedAt = -1.f;
        soundServices().startLineOnSpeaker = [&](const SubtitleEntry*, scene::ISceneNode*) { startedAt = m_time; };
        voice->play();
        ASSERT_TRUE(voice->isHoldingSilentLine());
        float begin = m_time;
        if (c.skip) {
            // Half a second lies well inside the 2.5 second hold, so the skip is what ends it.
            runUntil([this, begin] { return m_time > begin + 0.5f; });
            // Restarts the measurement at the skip, so that the time already held does not count.
            begin = m_time;
            skipVoiceLines(); // the pending line follows after the delay alone
        }
        runUntil([&startedAt] { return startedAt >= 0.f; });
        EXPECT_NEAR(startedAt - begin, c.expected, 0.1f) << c.duration << (c.skip ? " skipped" : "");
        // The cases share the track "Ann". Stopping, removing and clearing its registry entry
        // leaves it free for the next voice.
        voice->stop(true);
        voice->remove();
        m_sound->registerSoundObject("Ann", nullptr);
    }
}

TEST_F(VoiceConversationTest, OfTwoVoicesAtOnceTheFartherPlaysAtHalfVolume)
{
    run(m_tick); // the listener takes the camera's place
    SoundObject* near = addVoice("Ann", "Voiceovers/A", -1, {5.f, 0.f, 0.f});
    SoundObject* far = addVoice("Bob", "Voiceovers/B", -1, {10.f, 0.f, 0.f});
    // Gives the two voices different subtitles, so they count as two lines spoken at once.
    near->setSubtitleId(1);
    far->setSubtitleId(2);
    near->play();
    far->play();
    ASSERT_TRUE(near->isPlaying());
    ASSERT_TRUE(far->isPlaying());
    // The volume read is exactly 1 at 5 units, although minDistance is 1, so it leaves out
    // distance falloff. The 0.5 below is therefore the ducking itself.
    EXPECT_FLOAT_EQ(volumeOf(near), 1.f);
    EXPECT_FLOAT_EQ(volumeOf(far), 0.5f);
    EXPECT_FALSE(far->getSubtitleMode());
}

TEST_F(VoiceConversationTest, CuesFireOnTimeAndStoppingEarlyFiresTheRest)
{
    test::RecordingSpeaker* ann = addSpeaker("Ann");
    test::RecordingSpeaker* bob = addSpeaker("Bob");
    SoundObject* voice = addVoice("Ann", "Voiceovers/A");
    DialogueCueLists cues;
    cues[DCK_EMOTION].push_back(cue("Ann", "Happy", 0.2f));
    // This cue is due at once, but no character has that name; it must neither reach Ann nor stop
    // the cues after it.
    cues[DCK_EMOTION].push_back(cue("Nobody", "Sad", 0.f));
    cues[DCK_ANIMATION].push_back(cue("Ann", "Wave", 0.6f, 2.f));
    cues[DCK_TARGET].push_back(cue("Ann", "Bob", 0.7f));
    cues[DCK_LOOK_AT].push_back(cue("Ann", "Nothing here", 0.8f));
    voice->setDialogueCues(cues);
    voice->play();
    // At 0.4 seconds the cue at 0.2 has fired, while those at 0.6, 0.7 and 0.8 are still to come.
    run(0.4f);
    EXPECT_EQ(ann->emotions, std::vector<std::string>{"Happy"});
    EXPECT_TRUE(ann->animations.empty());
    // Stopping fires the three cues still waiting, so the characters end in the state the full
    // line would have left them in.
    voice->stop();
    EXPECT_EQ(ann->animations, std::vector<std::string>{"Wave"});
    EXPECT_FALSE(ann->animationRestarts[0]);
    EXPECT_FLOAT_EQ(ann->animationRates[0], 2.f);
    EXPECT_EQ(ann->targets, std::vector<SceneObject*>{bob});
    // A look-at name that matches nothing still reaches the speaker, as null, which clears the
    // target.
    EXPECT_EQ(ann->lookAts, std::vector<SceneObject*>{nullptr});
    EXPECT_EQ(countLog("[Dialogue] Set Ann to animation Wave."), 1);
    EXPECT_EQ(countLog("[Dialogue] Set Ann to target Bob."), 1);
    EXPECT_EQ(countLog("[Dialogue] Set Ann to look at nothing."), 1);
    voice->stop();
    EXPECT_EQ(ann->emotions.size(), 1u) << "each cue fires once";

    // A player takes its target as a reference. The stopped voice keeps its track until the gap
    // after it is over.
    run(1.1f);
    // The stop was followed by a gap of 1 second in which the track stayed taken; 1.1 seconds is
    // just past it, so the voice can start again.
    ASSERT_EQ(m_sound->findRegisteredSoundObject("Ann"), nullptr);
    ann->player = true;
    bob->setID(31);
    // The first run used the cues up, so they are set again before the second.
    voice->setDialogueCues(cues);
    voice->play();
    voice->stop();
    ASSERT_EQ(ann->targetReferences.size(), 1u);
    // A player receives text instead of a pointer: id 31 becomes "@31".
    EXPECT_EQ(ann->targetReferences[0], "@31") << "the rooted path form";
}

TEST_F(VoiceConversationTest, ATriggerCueRunsOrSaysWhyNotAndTheLineGoesOn)
{
    addSpeaker("Ann");
    std::vector<std::string> ran;
    soundServices().runTrigger = [&ran](scene::ISceneNode*, const c8* reference) {
        ran.push_back(reference);
        // Stands in for the trigger look-up: true means the trigger was found and run, and that
        // result picks the log message.
        return std::string(reference) == "7";
    };
    SoundObject* voice = addVoice("Ann", "Voiceovers/A");
    DialogueCueLists cues;
    cues[DCK_TRIGGER].push_back(cue("", "7", 0.1f));
    cues[DCK_TRIGGER].push_back(cue("", "Nowhere", 0.2f));
    voice->setDialogueCues(cues);
    voice->play();
    run(0.4f);
    EXPECT_EQ(ran, (std::vector<std::string>{"7", "Nowhere"}));
    EXPECT_EQ(countLog("[Dialogue] Set Trigger 7 run."), 1);
    EXPECT_EQ(countLog("[Dialogue] Set Trigger Nowhere skipped (not found)."), 1);
    EXPECT_TRUE(voice->isPlaying());
}

TEST_F(VoiceConversationTest, ALoopingChainIsCutAtOneHundredAndOneWithOneError)
{
    SoundObject* a = addVoice("Ann", "Voiceovers/A", 41);
    SoundObject* b = addVoice("Bob", "Voiceovers/B", 42);
    a->setNextSoundReference("42");
    b->setNextSoundReference("41");
    std::vector<SoundObject*> chain;
    a->getConversationChain(chain);
    // The references go a, b, a and so on without end, so the walk itself has to stop, here with
    // 101 entries.
    EXPECT_EQ(chain.size(), 101u);
    EXPECT_EQ(countLog("ERROR: Infinite looping queued conversation detected with SoundObject: "), 1);
    a->play(); // its hand-over walks the chain once more
    // The log count adds up over the test: one error from the direct walk and one from play().
    EXPECT_EQ(countLog("ERROR: Infinite looping queued conversation detected with SoundObject: "), 2);
    EXPECT_TRUE(a->isPlaying());
}

TEST_F(VoiceConversationTest, VoicesSharingASpeakerStopEachOther)
{
    SoundObject* a = addVoice("Ann", "Voiceovers/Long", 51);
    SoundObject* b = addVoice("Bob", "Voiceovers/B", 52);
    // The track differs from "Bob" in case alone, and the two still count as one speaker.
    SoundObject* other = addVoice("BOB", "Voiceovers/C");
    a->setNextSoundReference("52");
    a->play();
    other->play();
    // a is speaking as Ann, yet it stops because the line queued behind it belongs to Bob.
    EXPECT_FALSE(a->isStarted()) << "Ann's conversation has a line of Bob's";
    EXPECT_EQ(m_sound->findRegisteredSoundObject("Ann"), nullptr);
    EXPECT_TRUE(other->isPlaying());
    (void)b;
}

TEST_F(VoiceConversationTest, StoppingAllAndSkippingLines)
{
    // At 2 seconds long, this line cannot have ended by itself when the skip comes at 0.1.
    SoundObject* a = addVoice("Ann", "Voiceovers/Long", 61);
    SoundObject* b = addVoice("Bob", "Voiceovers/B", 62);
    a->setNextSoundReference("62");
    a->play();
    run(0.1f);
    skipVoiceLines();
    EXPECT_FALSE(a->getEventInstance().isValid());
    // One tick of 0.02 seconds is enough for the next line: a skip drops the usual gap of 1
    // second.
    run(m_tick);
    EXPECT_TRUE(b->isPlaying()) << "the conversation goes on at the next update";

    stopAllVoices();
    EXPECT_FALSE(b->isStarted());
    EXPECT_EQ(m_sound->findRegisteredSoundObject("Bob"), nullptr);
    // Waits longer than a line's gap, to show that nothing left over restarts the conversation.
    run(2.f);
    EXPECT_FALSE(a->isStarted());

    b->play();
    ASSERT_EQ(m_sound->findRegisteredSoundObject("Bob"), b);
    m_sound->pauseRegisteredSoundObjects(true);
    EXPECT_EQ(b->getPauseCount(), 1);
    m_sound->pauseRegisteredSoundObjects(false);
    EXPECT_TRUE(b->isPlaying());
    m_sound->onLevelUnload();
    EXPECT_TRUE(m_sound->getRegisteredSoundObjects().empty()) << "emptied at level unload";
}

TEST_F(VoiceConversationTest, NoVoiceHoldsADestroyedVoiceOrSpeaker)
{
    SoundObject* gone = addVoice("Ann", "Voiceovers/A");
    gone->play();
    gone->remove();
    // The voice was removed while playing, so the registry must have dropped its pointer by now.
    EXPECT_EQ(m_sound->findRegisteredSoundObject("Ann"), nullptr);

    // A conversation whose next line and speaker go while it plays ends by itself.
    test::RecordingSpeaker* bob = addSpeaker("Bob");
    SoundObject* first = addVoice("Bob", "Voiceovers/A", 81);
    SoundObject* next = addVoice("Cid", "Voiceovers/B", 82);
    first->setNextSoundReference("82");
    first->play();
    // The reference is resolved as soon as the voice plays, so from here on the voice holds a link
    // that the removal has to clear.
    ASSERT_EQ(first->getLinkedSoundObject(), next);
    ASSERT_EQ(first->getSpeaker(), bob);
    next->remove();
    // Must come before the removal: the name look-up reads every speaker in this list and would
    // touch a deleted node.
    m_speakers.clear();
    bob->remove();
    EXPECT_EQ(first->getLinkedSoundObject(), nullptr);
    EXPECT_EQ(first->getSpeaker(), nullptr);
    // Covers the line of 1 second and the gap after it, when the voice would look for its next
    // line.
    run(kLineSeconds + 1.2f);
    EXPECT_FALSE(first->isStarted());
    EXPECT_EQ(m_sound->findRegisteredSoundObject("Bob"), nullptr);
}
