/*
 * Plays voices against a dialogue display made of a few fixture fields, and checks how long a line
 * counts as active, when a conversation may move on, and which of two voices is halved in volume.
 * SetUp points the sound services at those fields: a voice that starts a line records it and puts
 * it on show, and one that ends it clears the shown id. A test writes to the same fields to act as
 * the player or as another line. Time is moved on with run and runUntil, and the fields, voices
 * and speakers are read afterwards.
 */
#include "VoiceFixture.h"

#include <IAttributes.h>
#include <IFileSystem.h>

using namespace irr;

// A dialogue display the test drives: the line on show, its subtitle file, and what the voices
// asked of it.
class VoiceSubtitleTest : public test::VoiceFixture
{
protected:
    void SetUp() override
    {
        // Runs before the callbacks are assigned, so nothing the base set-up installs can replace
        // them.
        VoiceFixture::SetUp();
        SoundServices& services = soundServices();
        // The display remembers both the id and the file of the voice, because a line is known by
        // the pair. Nothing here closes a line by itself: it stays on show until a voice ends it
        // or a test clears the id.
        services.startDialogueLine = [this](SoundObject* voice, s32 id, bool audible) {
            m_started.push_back({id, audible});
            m_shownId = id;
            m_shownFile = voice->getSubtitleFile();
        };
        // Clears the id alone; the file of the last line stays behind in m_shownFile.
        services.endDialogueLine = [this] {
            ++m_ended;
            m_shownId = 0;
        };
        // The getters read the fields at every call, so a test can change what is on show in the
        // middle of a line.
        services.getShownLineId = [this] { return m_shownId; };
        services.getCurrentSubtitleFile = [this] { return m_shownFile; };
        services.getDialogueTextSetting = [this] { return m_dialogueText; };
    }

    struct Started
    {
        s32 id;
        bool audible;
    };
    std::vector<Started> m_started;
    // 0 means that no line is on show.
    s32 m_shownId = 0;
    core::stringc m_shownFile;
    int m_ended = 0;
    int m_dialogueText = 0;
};

TEST_F(VoiceSubtitleTest, ASubtitledLineStaysActiveWhileItsLineIsShown)
{
    test::RecordingSpeaker* ann = addSpeaker("Ann");
    SoundObject* voice = addVoice("Ann", "Voiceovers/A");
    voice->setSubtitleId(4);
    ASSERT_TRUE(voice->getHasSubtitle());
    voice->setSubtitleFile("Content/Language/English/Subtitles/Ann.xml");
    voice->play();
    ASSERT_EQ(m_started.size(), 1u);
    EXPECT_EQ(m_started[0].id, 4);
    EXPECT_TRUE(m_started[0].audible) << "every voice is within earshot without player 0";
    EXPECT_EQ(ann->talkingCount, 1);

    // Pausing with the end-line flag ends the line on show, and lets the speaker's mouth rest.
    voice->pause(true);
    EXPECT_EQ(m_ended, 1);
    EXPECT_EQ(ann->talkingCount, 0);
    voice->resume();
    EXPECT_EQ(ann->talkingCount, 1);

    m_shownId = 4; // the display still shows it after the sound ends
    runUntil([voice] { return !voice->isPlaying(); });
    EXPECT_EQ(ann->talkingCount, 0) << "held up exactly while it plays";
    EXPECT_TRUE(voice->isActive());
    // The id on show is still 4 and only the file differs, so a check of the id alone would
    // wrongly keep the voice active.
    m_shownFile = "Content/Language/English/Subtitles/Bob.xml";
    EXPECT_FALSE(voice->isActive()) << "another file's line of the same id";
    // The count stays at the 1 left by the pause: a voice must not close a line that belongs to
    // another file.
    voice->endDialogueLine();
    EXPECT_EQ(m_ended, 1) << "not its line";
}

TEST_F(VoiceSubtitleTest, WithDialogueTextOnTheConversationWaitsForTheShownLine)
{
    m_dialogueText = 1;
    SoundObject* first = addVoice("Ann", "Voiceovers/A", 71);
    SoundObject* second = addVoice("Bob", "Voiceovers/B", 72);
    // The reference is the id of the second voice written as text, which links 71 to 72.
    first->setNextSoundReference("72");
    first->setSubtitleId(2);
    first->play();
    // Goes 1.5 s beyond the sound's length, so it is the line on show, not the sound, that holds
    // the second voice back.
    run(kLineSeconds + 1.5f);
    EXPECT_FALSE(second->isStarted()) << "the player still reads the first line";
    // Acts as the player closing the line. The conversation then needs no more than two ticks to
    // go on.
    m_shownId = 0;
    run(m_tick * 2);
    EXPECT_TRUE(second->isPlaying());
}

TEST_F(VoiceSubtitleTest, WithDialogueTextOnALineThatFreesThePlayerDoesNotWait)
{
    m_dialogueText = 1;
    // The entry goes into the file that belongs to the track "Ann", under the id the first voice
    // uses, so the voice can find its flags.
    SubtitleEntry& line = addLine(makeSubtitlePath("Ann").c_str(), 2, L"Ann");
    line.freeLine = true;
    line.enableControls = true;
    SoundObject* first = addVoice("Ann", "Voiceovers/A", 71);
    SoundObject* second = addVoice("Bob", "Voiceovers/B", 72);
    first->setNextSoundReference("72");
    first->setSubtitleId(2);
    first->setSubtitleType(1);
    first->play();
    run(kLineSeconds + 1.5f);
    // The line is still on show here, so the second voice did not start merely because the display
    // had closed.
    EXPECT_EQ(m_shownId, 2);
    EXPECT_TRUE(second->isStarted()) << "nobody waits on a line the player may walk away from";
}

TEST_F(VoiceSubtitleTest, AnInterruptingVoiceTakesOverTheQueueOfAnEndedOne)
{
    SoundObject* ended = addVoice("Ann", "Voiceovers/A");
    SoundObject* next = addVoice("Ann", "Voiceovers/B");
    // Asks for the interrupted voice to be resumed later, which makes the null link at the end
    // meaningful: the ended voice must be left out even so.
    next->setResumeInterrupted(true);
    ended->play();
    ended->queueSubtitles("Content/Language/English/Subtitles/Ann.xml", {8, 9});
    // Long enough for the sound to end, yet short enough that the voice is still registered under
    // its track. The interruption has to find it in that state.
    run(kLineSeconds + 0.2f);
    ASSERT_FALSE(ended->isPlaying());
    ASSERT_EQ(m_sound->findRegisteredSoundObject("Ann"), ended) << "within its gap";
    next->play(0.f, true);
    EXPECT_TRUE(next->isPlaying());
    EXPECT_EQ(next->getQueuedSubtitleIds(), (std::vector<s32>{8, 9}));
    EXPECT_EQ(next->getQueuedSubtitleCollection(), "Content/Language/English/Subtitles/Ann.xml");
    EXPECT_TRUE(ended->getQueuedSubtitleIds().empty());
    EXPECT_EQ(next->getLinkedSoundObject(), nullptr) << "an ended line is not played again";
}

TEST_F(VoiceSubtitleTest, TheDevelopersTimeScaleEndsLinesAtOnce)
{
    bool fast = false;
    soundServices().isTimeScaleOverride = [&fast] { return fast; };
    test::RecordingSpeaker* ann = addSpeaker("Ann");
    SoundObject* voice = addVoice("Ann", "Voiceovers/Long");
    DialogueCueLists cues;
    // The cue is due at 1.5 s, but the voice has run for only 0.2 s when the override is switched
    // on. "Calm" can therefore come only from the early end firing what is left.
    cues[DCK_EMOTION].push_back({"Ann", "Calm", 1.5f, -1.f, false});
    voice->setDialogueCues(cues);
    voice->play();
    run(0.2f);
    EXPECT_TRUE(voice->isPlaying());
    fast = true;
    run(m_tick);
    EXPECT_FALSE(voice->isPlaying());
    EXPECT_EQ(ann->emotions, std::vector<std::string>{"Calm"}) << "the rest of the cues fire first";
    EXPECT_EQ(ann->talkingCount, 0);
}

TEST_F(VoiceSubtitleTest, APlainOneShotIsForgottenWhenItEnds)
{
    // The empty track is what makes this voice plain: it speaks for no character.
    SoundObject* plain = addVoice("", "Voiceovers/A");
    plain->play();
    EXPECT_TRUE(plain->isStarted());
    run(kLineSeconds + 0.1f);
    EXPECT_FALSE(plain->isStarted());
    EXPECT_FALSE(plain->getEventInstance().isValid());
    EXPECT_TRUE(m_sound->getRegisteredSoundObjects().empty()) << "plain sounds never register";
}

TEST_F(VoiceSubtitleTest, ACharactersLinesReadTheSubtitleFileOfItsName)
{
    const struct
    {
        const char* track;
        const char* file;
    } cases[] = {
        {"Ann", "Content/Language/English/Subtitles/Ann.xml"},
        {"../Secrets", ""},
        {"Sub/Ann", ""},
        {"C:Ann", ""},
        {"Back\\Ann", ""},
    };
    // Each name that holds a slash, a backslash or a colon could lead out of the subtitle folder,
    // so it must give an empty file name.
    for (const auto& c : cases) {
        SoundObject* voice = addVoice(c.track, "Voiceovers/A");
        voice->setSubtitleId(1);
        voice->setSubtitleType(1);
        io::IAttributes* set = device()->getFileSystem()->createEmptyAttributes();
        // The voice's own attributes are written and read back, so the file is checked after a
        // load and not just after the setters.
        voice->serializeAttributes(set);
        voice->deserializeAttributes(set);
        set->drop();
        EXPECT_STREQ(voice->getSubtitleFile().c_str(), c.file) << c.track;
    }
    // One message for each of the four refused names; the plain "Ann" logs none.
    EXPECT_EQ(countLog("names no subtitle file; its lines have none."), 4);
    SoundObject* voice = addVoice("Ann", "Voiceovers/A");
    io::IAttributes* written = device()->getFileSystem()->createEmptyAttributes();
    voice->serializeAttributes(written);
    EXPECT_TRUE(written->existsAttribute("VoiceoverTrack"));
    written->drop();
    // A negative delay must survive the copy as it is, without being raised to 0.
    voice->setNextLineDelay(-0.25f);
    auto* copy = static_cast<SoundObject*>(voice->clone());
    EXPECT_FLOAT_EQ(copy->getNextLineDelay(), -0.25f);
}

TEST_F(VoiceSubtitleTest, AVoiceInsideACharacterSpeaksForIt)
{
    test::RecordingSpeaker* ann = addSpeaker("Ann");
    auto* voice = static_cast<SoundObject*>(createSoundObject(ann, smgr()));
    // The parent holds its own reference, so the pointer stays usable after this one is given up.
    voice->drop();
    voice->setVoiceoverTrack("Narration");
    voice->setEventName("Voiceovers/A");
    EXPECT_EQ(voice->findSpeaker(), ann) << "no character is called Narration: the one it sits in";
    addSpeaker("Narration");
    // The speaker is looked up afresh: the same voice answered with Ann a moment ago, and changes
    // once a character bears its track's name.
    EXPECT_EQ(voice->findSpeaker(), m_speakers.back()) << "the named one wins";

    io::IAttributes* written = device()->getFileSystem()->createEmptyAttributes();
    voice->serializeAttributes(written);
    EXPECT_FALSE(written->existsAttribute("VoiceoverTrack")) << "its named character gives it the track";
    written->drop();
}

// A voice starting while another's subtitled line plays: its own line holding the player keeps
// it at full volume; else the shown line holding the player, or being the nearer, halves it.
TEST_F(VoiceSubtitleTest, TwoVoicesAreRankedByTheirBlockingLinesThenByDistance)
{
    const struct
    {
        bool shownBlocks, ownBlocks;
        float ownDistance; // the shown voice is 5 units from the listener
        // With neither line blocking, distance decides: at 2 units against 5 the new voice keeps
        // 1.0, at 10 against 5 it drops to 0.5. When its own line blocks, it keeps 1.0 even at 10
        // units.
        bool ducked;
    } cases[] = {
        {true, false, 2.f, true},  {false, false, 2.f, false}, {false, false, 10.f, true},
        {true, true, 10.f, false}, {false, true, 10.f, false},
    };
    int index = 0;
    for (const auto& c : cases) {
        const std::string shownTrack = "Ann" + std::to_string(index), ownTrack = "Bob" + std::to_string(index);
        // Index 0 gives ids 1 and 2, index 4 gives 9 and 10. With the numbered tracks, no case can
        // meet a line or voice of an earlier one.
        const s32 shownId = 2 * index + 1, ownId = 2 * index + 2;
        ++index;
        for (const std::string& track : {shownTrack, ownTrack}) {
            const bool blocks = track == shownTrack ? c.shownBlocks : c.ownBlocks;
            const s32 id = track == shownTrack ? shownId : ownId;
            SubtitleEntry& line = addLine(makeSubtitlePath(track.c_str()).c_str(), id, L"Speaker");
            line.freeLine = true;
            // A free line that leaves the controls off is one that holds the player.
            line.enableControls = !blocks;
        }
        SoundObject* shown = addVoice(shownTrack.c_str(), "Voiceovers/A", -1, {0.f, 0.f, 5.f});
        SoundObject* own = addVoice(ownTrack.c_str(), "Voiceovers/B", -1, {0.f, 0.f, c.ownDistance});
        shown->setSubtitleId(shownId);
        own->setSubtitleId(ownId);
        shown->setSubtitleType(1);
        own->setSubtitleType(1);
        // The order matters: the ranking is made when the second voice starts, and the first must
        // be playing and registered by then.
        shown->play();
        ASSERT_TRUE(shown->isPlaying());
        ASSERT_EQ(m_sound->findRegisteredSoundObject(shownTrack.c_str()), shown);
        own->play();
        ASSERT_TRUE(own->isPlaying());
        EXPECT_FLOAT_EQ(own->getCurrentVolume(), c.ducked ? 0.5f : 1.f) << ownTrack;
        EXPECT_FLOAT_EQ(shown->getCurrentVolume(), 1.f) << shownTrack;
        // Both voices are stopped before the next round, or they would still compete with its
        // pair.
        shown->stop(true);
        own->stop(true);
    }
}

// A level voice's lines are the level's subtitles: it knows its line on show by the level's
// subtitle file.
TEST_F(VoiceSubtitleTest, ALevelVoiceTakesTheLevelsSubtitleFile)
{
    subtitleServices().getLevelSubtitlePath = [] {
        return core::stringc("Content/Language/English/Subtitles/Yard.xml");
    };
    SoundObject* voice = addVoice("Narrator", "Voiceovers/A");
    voice->setSubtitleId(4);
    // Type 0 takes the level's file, where the character tests use type 1 for the file named after
    // the track.
    voice->setSubtitleType(0);
    voice->play();
    ASSERT_EQ(m_started.size(), 1u);
    EXPECT_EQ(m_shownFile, "Content/Language/English/Subtitles/Yard.xml");
    EXPECT_TRUE(voice->isActive());
    voice->endDialogueLine();
    EXPECT_EQ(m_ended, 1);
}
