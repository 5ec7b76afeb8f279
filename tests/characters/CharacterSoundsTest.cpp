/*
 * Checks how characters turn profile entries and voice lines into playing events, against the real
 * sound manager with no audio device. SetUp builds a small bank of test events beside the demo
 * bank, puts the listener at the origin and replaces the level's tick count with a field. The
 * tests then ask a character to play and read the outcome back from the manager: live instances,
 * parameters and event paths. Hooks set through soundServices() can refer to a test's local
 * variables, so TearDown puts them back.
 */
#include "CharacterSoundSupport.h"
#include "common/SoundEventCount.h"
#include "common/TempDir.h"

#include "core/DeviceAccess.h"
#include "core/Random.h"
#include "navigation/WaypointObject.h"
#include "platform/sound/EventDescription.h"
#include "platform/sound/StudioSystem.h"
#include "scene/VariableObject.h"
#include "sound/SoundManager.h"
#include "sound/SoundObject.h"
#include "sound/SoundServices.h"
#include "sound/SubtitleTable.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace irr;
using core::vector3df;

namespace {

using chartest::SoundCharacter;

// Gives an empty string if the file cannot be opened, which SetUp checks for. Binary mode keeps
// the bytes as they are on all platforms.
std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The profile every test starts from: "Footsteps" is a one-shot heard up to 25 units, "Hum" a
// loop; "Sneak" steps with its own sound, "Tiptoe" with none.
const char* const Profile = R"(<Animation name="Walk" endFrame="60" soundFrames="Clap:5,20;Hum:7"/>
<Animation name="Sneak" endFrame="60" footstepSound="Soft"/>
<Animation name="Tiptoe" endFrame="60" footstepSound=""/>
<Sound name="Footsteps" path="event:/Test/Step" volume="0.5"/>
<Sound name="Soft" path="event:/Test/Step"/>
<Sound name="Hum" path="event:/Test/Hum"/>
<Sound name="Clap" path="event:/Test/Step"/>
<Sound name="Half" path="event:/Test/Step" frequentness="0.5"/>
<Sound name="Mostly" path="event:/Test/Step" frequentness="0.99"/>
<Sound name="Greeting" path="event:/Voiceovers/Pimsey/Greeting"/>
<Sound name="Welcome" path="event:/Voiceovers/Tavro/Welcome" subtitleID="4"/>
<Sound name="Shout" path="event:/Test/Step" queue="true"/>)";

// Characters over the real mixer (device-free) with the demo bank and a bank of test events,
// the level's running ticks and the occlusion ray scripted.
class CharacterSoundsTest : public chartest::SoundCharacterFixture
{
protected:
    // The order matters. The device is set before the banks are walked, the bank files are written
    // before initAudio() loads them, and the camera hook is in place before updateListener() asks
    // for it.
    void SetUp() override
    {
        SoundCharacterFixture::SetUp();
        // The bank walk goes through the engine's file system.
        setGameDevice(device());
        const std::string demo = readText("Content/Sound/Demo.bank");
        ASSERT_FALSE(demo.empty());
        // The test bank borrows the demo bank's first footstep sample.
        const size_t from = demo.find("<Sample id=\"step1\"");
        // If the opening tag was not found, this search starts at npos and fails too, so the one
        // assertion below covers both.
        const size_t to = demo.find("</Sample>", from);
        ASSERT_NE(to, std::string::npos);
        // The 9 is the length of "</Sample>", so the closing tag is copied along with the sample.
        const std::string sample = demo.substr(from, to + 9 - from);
        const char* parameters = R"(<Parameter name="Material" min="0" max="9" default="0"/>
    <Parameter name="Occlusion" min="0" max="2" default="0"/>)";
        m_banks.write("Demo.bank", demo);
        m_banks.write("Test.bank", std::string("<SoundBank version=\"1\" name=\"Test\">\n") + sample
                                       + "\n<Event path=\"event:/Test/Step\" 3d=\"1\" maxDistance=\"25\">"
                                         "<Sound sample=\"step1\"/>"
                                       + parameters
                                       + "</Event>\n<Event path=\"event:/Test/Hum\" 3d=\"1\" "
                                         "maxDistance=\"25\"><Sound sample=\"step1\" loop=\"1\"/>"
                                       + parameters + "</Event>\n</SoundBank>\n");
        m_sound = std::make_unique<SoundManager>(0);
        m_sound->setOutputType(snd::OutputType::NoSoundManual);
        // Set before initAudio(), so that the banks are ready when it returns and the assertion
        // below needs no waiting.
        m_sound->setLoadBanksAtOnce(true);
        m_sound->setBankFolder(std::filesystem::relative(m_banks.path(), std::filesystem::current_path()).string()
                               + "/");
        m_sound->initAudio();
        ASSERT_TRUE(m_sound->areBanksLoaded());
        // The listener is at the origin, so the length of a sound's position is its distance. With
        // the events' maxDistance of 25, a sound at Z 24 is heard and one at Z 26 is not.
        soundServices().camera = [](vector3df& position, vector3df& forward) {
            position.set(0.0f, 0.0f, 0.0f);
            forward.set(0.0f, 0.0f, 1.0f);
            return true;
        };
        m_sound->updateListener();
        waypointServices().levelTicks = [this] { return m_ticks; };
    }
    // The characters and their sound objects go while the manager they play through still exists.
    // The hooks are cleared after that, as levelTicks captures this fixture and others capture a
    // test's locals.
    void TearDown() override
    {
        smgr()->getRootSceneNode()->removeAll();
        m_sound.reset();
        soundServices() = SoundServices();
        waypointServices().levelTicks = nullptr;
        setGameDevice(nullptr);
        SoundCharacterFixture::TearDown();
    }

    // How many instances of the event are alive (started, or kept by a handle).
    int instancesOf(const char* path) { return test::liveInstancesOf(*m_sound, path); }
    float parameterOf(snd::EventInstance instance, const char* name)
    {
        // The value starts at -1, below the minimum of 0 that both bank parameters have, so a
        // failed read cannot pass for a real value.
        float value = -1.0f;
        EXPECT_TRUE(m_sound->getEventParameter(instance, name, &value)) << name;
        return value;
    }
    // Null if the reaction sound is of another class.
    SoundObject* reactionOf(CharacterObject* character)
    {
        return dynamic_cast<SoundObject*>(character->getReactionSound());
    }

    test::TempDir m_banks;
    std::unique_ptr<SoundManager> m_sound;
    // Well past the third tick, before which one-shots are held back. Tests of that rule lower it.
    u32 m_ticks = 100;
};

TEST_F(CharacterSoundsTest, AStepPlaysItsClipsSoundOnTheGroundsMaterialFromTheThirdTickOn)
{
    SoundCharacter* character = makeCharacter(Profile);
    // Without this the override would store the steps and no instance would start.
    character->recordSteps = false;
    character->m_groundMaterial = 5;
    snd::EventInstance step = character->playSurfaceSound("Footsteps", vector3df(3, 0, 4), true);
    ASSERT_TRUE(step.isValid());
    EXPECT_EQ(parameterOf(step, "Material"), 5.0f);
    float volume = 0.0f;
    step.getVolume(&volume);
    EXPECT_FLOAT_EQ(volume, 0.5f);
    EXPECT_EQ(character->getSustainedSoundCount(), 0u) << "a one-shot is not kept";

    // The clip's footstep sound replaces "Footsteps"; an empty one plays nothing.
    // "Walk" names no footstep sound: it steps silently.
    const struct
    {
        const c8* clip;
        u32 ticks;
        // The expected number of new instances for the step and for the landing. "Missing" is no
        // clip of the profile, and its step falls back to "Footsteps". The landing does not depend
        // on the clip, since it sounds for "Walk" and "Tiptoe" as well, but like the step it waits
        // for the third tick.
        int steps, landings;
    } cases[] = {{"Sneak", 1, 0, 0}, {"Sneak", 2, 0, 0},  {"Sneak", 3, 1, 1},
                 {"Walk", 3, 0, 1},  {"Tiptoe", 3, 0, 1}, {"Missing", 3, 1, 1}};
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << test.clip << " at tick " << test.ticks);
        character->m_currentAnimationName = test.clip;
        m_ticks = test.ticks;
        // Started instances stay alive from row to row, so the tests compare counts before and
        // after, not totals.
        int before = instancesOf("event:/Test/Step");
        character->playFootstepSound(0, vector3df(1, 0, 0), vector3df(0, 1, 0), true);
        EXPECT_EQ(instancesOf("event:/Test/Step") - before, test.steps);
        before = instancesOf("event:/Test/Step");
        character->playLandingSound();
        EXPECT_EQ(instancesOf("event:/Test/Step") - before, test.landings);
    }

    // The ReactionSound's variable-fed parameter reaches the character's instances too.
    auto* variable = static_cast<VariableObject*>(createVariableObject(smgr()->getRootSceneNode(), smgr()));
    // The parent node keeps the variable alive, so the creator's reference can go.
    variable->drop();
    variable->setID(42);
    variable->setValue(7.0f);
    // Has to follow setID(), so that the variable can be found under the "42" given to the
    // reaction sound.
    registerIds();
    reactionOf(character)->setParameterFromVariable("Material", "42", true);
    // The ground material is still 5, so a 7 shows that the variable's value wins over the one
    // taken from the ground.
    EXPECT_EQ(parameterOf(character->playSurfaceSound("Soft", vector3df(1, 0, 0), false), "Material"), 7.0f);

    // Without a profile, disabled, or out of run mode: nothing.
    character->setAnimateEnabled(false);
    EXPECT_FALSE(character->playSurfaceSound("Footsteps", vector3df(1, 0, 0), true).isValid());
    // Each condition is restored before the next is tried, so that a refusal has a single cause.
    // The profile goes last because it is not put back.
    character->setAnimateEnabled(true);
    runState().runtimeActive = false;
    EXPECT_FALSE(character->playSurfaceSound("Footsteps", vector3df(1, 0, 0), true).isValid());
    runState().runtimeActive = true;
    character->m_profile.reset();
    EXPECT_FALSE(character->playSurfaceSound("Footsteps", vector3df(1, 0, 0), true).isValid());
}

TEST_F(CharacterSoundsTest, OneShotsOutOfEarshotAreNotStartedWhileLoopsAreKeptOnePerEvent)
{
    SoundCharacter* character = makeCharacter(Profile);
    EXPECT_TRUE(character->playSurfaceSound("Footsteps", vector3df(0, 0, 24), false).isValid());
    EXPECT_FALSE(character->playSurfaceSound("Footsteps", vector3df(0, 0, 26), false).isValid());
    // At 26 units the loop is out of earshot like the one-shot above, yet it starts and is kept,
    // as the listener may come nearer while it runs.
    snd::EventInstance hum = character->playSurfaceSound("Hum", vector3df(0, 0, 26), false);
    ASSERT_TRUE(hum.isValid());
    EXPECT_EQ(character->getSustainedSoundCount(), 1u);
    // Started again, the loop replaces the one kept.
    snd::EventInstance again = character->playSurfaceSound("Hum", vector3df(0, 0, 5), false);
    EXPECT_EQ(character->getSustainedSoundCount(), 1u);
    EXPECT_TRUE(m_sound->isEventPlaying(again));
    // The count of one alone would not show which loop was kept. This does: the older instance has
    // stopped.
    EXPECT_FALSE(m_sound->isEventPlaying(hum));
    // Before the third tick a loop still starts; a one-shot does not.
    m_ticks = 0;
    EXPECT_TRUE(character->playSurfaceSound("Hum", vector3df(0, 0, 5), false).isValid());
    EXPECT_FALSE(character->playSurfaceSound("Footsteps", vector3df(0, 0, 5), false).isValid());
    // Stopping the character's sounds stops the loop.
    character->stopSounds();
    EXPECT_EQ(character->getSustainedSoundCount(), 0u);
}

TEST_F(CharacterSoundsTest, FrequentnessPlaysThatShareOfTheCalls)
{
    SoundCharacter* character = makeCharacter(Profile);
    // A fixed seed makes the sequence of random numbers, and with it the counts below, the same on
    // every run.
    seedRandom(1234);
    const auto count = [&](const c8* name) {
        int played = 0;
        for (int i = 0; i < 400; ++i)
            played += character->playSurfaceSound(name, vector3df(0, 0, 1), false).isValid() ? 1 : 0;
        return played;
    };
    // At 0.99 no call is left out. As a plain share it would lose about 4 of the 400.
    EXPECT_EQ(count("Mostly"), 400);
    const int half = count("Half");
    // Half of 400 is 200 with a standard deviation of 10, so the limits of 160 and 240 lie four
    // deviations away.
    EXPECT_GT(half, 160);
    EXPECT_LT(half, 240);
}

TEST_F(CharacterSoundsTest, OcclusionIsTestedAtTheFootThenThreeUnitsUp)
{
    SoundCharacter* character = makeCharacter(Profile);
    const struct
    {
        int low, high;
        size_t rays;
        // One clear ray at the foot settles it: no second ray, no occlusion. Otherwise the second
        // ray's answer counts alone, and not the larger or smaller of the two: 1 then 2 gives 2,
        // while 2 then 1 gives 1.
        float occlusion;
    } cases[] = {{0, 2, 1, 0.0f}, {1, 0, 2, 0.0f}, {1, 2, 2, 2.0f}, {2, 1, 2, 1.0f}};
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << test.low << " then " << test.high);
        std::vector<vector3df> rays;
        // Stands in for the level's ray test. It notes where each ray ends and tells the two apart
        // by height, as the lower ends at 1.2 and the upper at 4.
        soundServices().occlusionRay = [&](const vector3df&, const vector3df& to) {
            rays.push_back(to);
            return to.Y < 2.0f ? test.low : test.high;
        };
        snd::EventInstance step = character->playSurfaceSound("Footsteps", vector3df(4, 1, 0), false);
        ASSERT_TRUE(step.isValid());
        // Fatal, because the lines below index into the list.
        ASSERT_EQ(rays.size(), test.rays);
        // The sound is at height 1. The first ray ends 0.2 above it and the second 3 above it.
        EXPECT_FLOAT_EQ(rays[0].Y, 1.2f);
        if (test.rays > 1)
            EXPECT_FLOAT_EQ(rays[1].Y, 4.0f);
        EXPECT_EQ(parameterOf(step, "Occlusion"), test.occlusion);
    }
}

TEST_F(CharacterSoundsTest, TheClipsFrameSoundsPlayWhenTheirFramesArePassed)
{
    SoundCharacter* character = makeCharacter(Profile);
    character->m_currentAnimationName = "Walk";
    scene::IAnimatedMeshSceneNode* node = dress(character, {});
    character->m_walkCycleFrame = -1.0f;
    const struct
    {
        float p, c;
        // "Clap" is at frames 5 and 20 and "Hum" at 7. From 3 to 6 passes 5, and from 6 to 8
        // passes 7. From 4 to 21 passes all three, so two claps. From 50 to 6 the clip has wrapped
        // past its end at 60, and the run from the start up to 6 passes 5 but not 7.
        int claps, hums;
    } cases[] = {{3, 6, 1, 0}, {6, 8, 0, 1}, {8, 19, 0, 0}, {4, 21, 2, 1}, {50, 6, 1, 0}};
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << test.p << " -> " << test.c);
        // The hum is a loop and would be kept from the row before, which would spoil the count of
        // sustained sounds.
        character->stopSounds();
        const int claps = instancesOf("event:/Test/Step");
        // The character's own field holds the frame of the last look and the node holds the new
        // one. The sounds between the two are due.
        character->m_currentAnimationFrame = test.p;
        node->setCurrentFrame(test.c);
        character->playAnimationFrameSounds();
        EXPECT_EQ(instancesOf("event:/Test/Step") - claps, test.claps);
        EXPECT_EQ(character->getSustainedSoundCount(), static_cast<size_t>(test.hums));
    }
}

TEST_F(CharacterSoundsTest, ProfileVoicesTakeTheCharactersTrackAndWaitOutLevelChanges)
{
    SoundCharacter* character = makeCharacter(Profile, [](io::IAttributes* a) { a->addString("Name", "Pimsey"); });
    SoundObject* reaction = reactionOf(character);
    ASSERT_NE(reaction, nullptr);

    // While the level changes only a character allowed to sound in cut-scenes speaks.
    bool changing = true;
    // The hook reads the local by reference, so changing it further down takes effect at once.
    soundServices().isChangingLevel = [&] { return changing; };
    character->playProfileSound("Greeting", false);
    EXPECT_FALSE(reaction->isPlaying());
    character->m_soundsDuringCutscene = true;
    character->playProfileSound("Greeting", false);
    EXPECT_TRUE(reaction->isPlaying());
    character->m_soundsDuringCutscene = false;
    changing = false;

    // The track is the character's name, not the speaker folder in the event's path. "Welcome"
    // below lies under Tavro and still plays on Pimsey's track.
    EXPECT_STREQ(reaction->getVoiceoverTrack(), "Pimsey");
    EXPECT_TRUE(reaction->isCharacterVoice());
    // "Greeting" has no subtitleID in the profile. "Welcome" has 4, which is checked further down.
    EXPECT_FALSE(reaction->getHasSubtitle());
    EXPECT_STREQ(reaction->getSubtitleFile().c_str(), "Content/Language/English/Subtitles/Pimsey.xml");
    EXPECT_EQ(m_sound->findRegisteredSoundObject("Pimsey"), reaction);

    // The second voice of the same character takes the track over when it interrupts; else it
    // waits for the first to end.
    character->playProfileSound("Welcome", false);
    // The waiting voice has already put its event on the sound object, so the event name alone
    // does not tell what is being heard. The pending flag does.
    EXPECT_STREQ(reaction->getEventName(), "event:/Voiceovers/Tavro/Welcome");
    EXPECT_TRUE(reaction->isReplayPending());
    // Cleared so that the next result comes from the interrupt argument and not from the replay
    // still waiting.
    reaction->setReplayPending(false);
    character->playProfileSound("Welcome", true);
    EXPECT_TRUE(reaction->isPlaying());
    EXPECT_FALSE(reaction->isReplayPending());
    EXPECT_EQ(m_sound->getEventPath(reaction->getEventInstance()), "event:/Voiceovers/Tavro/Welcome");
    EXPECT_EQ(m_sound->findRegisteredSoundObject("Pimsey"), reaction);
    EXPECT_TRUE(reaction->getHasSubtitle());
    EXPECT_EQ(reaction->getSubtitleId(), 4);
    EXPECT_EQ(reaction->getPosition(), vector3df(0.0f, 0.2f, 0.0f));

    // A plain reaction is no voice of the character's: it plays on its class's track (none).
    character->playProfileSound("Shout", true);
    EXPECT_FALSE(reaction->isCharacterVoice());
    EXPECT_STREQ(reaction->getVoiceoverTrack(), "");
    EXPECT_EQ(m_sound->getEventPath(reaction->getEventInstance()), "event:/Test/Step");
}

TEST_F(CharacterSoundsTest, ANameThatCouldLeaveTheSubtitleFolderNamesNoSpeakerFile)
{
    // The warnings go to standard output, so they are captured there and counted at the end.
    testing::internal::CaptureStdout();
    // The names try a slash, a backslash, a drive colon and two dots, each of which could lead out
    // of the folder once the name is built into a file path.
    for (const c8* name : {"../Secret", "Sub/Name", "Back\\slash", "C:Drive", "Two..Dots"}) {
        SCOPED_TRACE(name);
        SoundCharacter* character = makeCharacter(Profile, [&](io::IAttributes* a) { a->addString("Name", name); });
        character->playProfileSound("Greeting", true);
        EXPECT_STREQ(reactionOf(character)->getSubtitleFile().c_str(), "");
        // The second voice must not warn again. With two voices for each of five characters, a
        // repeated warning would make ten.
        character->playProfileSound("Greeting", true);
        character->remove();
    }
    const std::string echoed = testing::internal::GetCapturedStdout();
    int warnings = 0;
    // Starts one character after each match until nothing more is found, which counts the
    // occurrences.
    for (size_t at = echoed.find("cannot name a subtitle file"); at != std::string::npos;
         at = echoed.find("cannot name a subtitle file", at + 1))
        ++warnings;
    EXPECT_EQ(warnings, 5) << "one warning per character";
}

TEST_F(CharacterSoundsTest, AVoiceLineTakesTheLinesSubtitleCuesAndPlace)
{
    SoundCharacter* character = makeCharacter(Profile, [](io::IAttributes* a) { a->addString("Name", "Tavro"); });
    auto* voice = dynamic_cast<SoundObject*>(character->getVoiceSound());
    ASSERT_NE(voice, nullptr);
    SubtitleEntry line;
    line.collection = "Content/Language/English/Subtitles/Tavro.xml";
    line.id = 7;
    line.nextDialogueDelay = -0.5f;
    // The last value marks the cue as already applied. The copy the voice takes is checked below
    // to start at 0, so a line can be played again with its cues working.
    line.settings[DCK_TRIGGER].push_back({"Tavro", "Door", 0.5f, -1.0f, 1});
    line.useTriggerForPosition = true;
    line.eventName = "event:/Voiceovers/Tavro/Welcome";
    // The line asks for its trigger's place through useTriggerForPosition, and this hook supplies
    // it. The override checked below is therefore (1, 2, 3).
    soundServices().getDialogueKeptPosition = [](vector3df& position) {
        position.set(1, 2, 3);
        return true;
    };
    character->playVoiceLine(&line);
    EXPECT_TRUE(voice->isPlaying());
    EXPECT_STREQ(voice->getVoiceoverTrack(), "Tavro");
    EXPECT_TRUE(voice->getHasSubtitle());
    EXPECT_EQ(voice->getSubtitleId(), 7);
    EXPECT_EQ(voice->getSubtitleFile(), line.collection);
    // Type 1 stands for a file other than the level's own. The same line gives 0 once the level's
    // subtitle path equals its collection.
    EXPECT_EQ(voice->getSubtitleType(), 1);
    EXPECT_EQ(voice->getNextLineDelay(), -0.5f);
    ASSERT_EQ(voice->getDialogueCues()[DCK_TRIGGER].size(), 1u);
    EXPECT_EQ(voice->getDialogueCues()[DCK_TRIGGER][0].applied, 0u) << "the voice's copy starts unapplied";
    EXPECT_EQ(voice->getPositionOverride(), vector3df(1, 2, 3));
    EXPECT_FALSE(voice->getHasText()) << "a line without text";
    EXPECT_EQ(voice->getVolume(), 100.0f);
    // A line of the level's own subtitle file is the level's, so the table finds it for the voice.
    subtitleServices().getLevelSubtitlePath = [] {
        return core::stringc("Content/Language/English/Subtitles/Tavro.xml");
    };
    character->playVoiceLine(&line);
    EXPECT_EQ(voice->getSubtitleType(), 0);
    // Put back here because the TearDown above resets the sound hooks but not these.
    subtitleServices() = SubtitleServices();
    character->setPendingDialogue(line.collection.c_str(), {8, 9});
    EXPECT_EQ(voice->getQueuedSubtitleIds(), (std::vector<s32>{8, 9}));
    EXPECT_EQ(voice->getQueuedSubtitleCollection(), line.collection);

    // The next line, without a subtitle or a place, replaces the first at once, and the first
    // line's pending lines with it.
    SubtitleEntry next;
    next.eventName = "event:/Voiceovers/Pimsey/Greeting";
    next.text = L"Hello";
    // Not-a-number stands for a delay that was not given. The first line's -0.5 was a valid delay
    // and was kept, so a negative value is not treated the same way.
    next.nextDialogueDelay = std::nanf("");
    character->playVoiceLine(&next);
    EXPECT_TRUE(voice->isPlaying());
    // The second line asked for no interruption, yet it is the one playing: a voice line does not
    // wait for the one before it.
    EXPECT_EQ(m_sound->getEventPath(voice->getEventInstance()), "event:/Voiceovers/Pimsey/Greeting");
    EXPECT_FALSE(voice->getHasSubtitle());
    EXPECT_EQ(voice->getSubtitleId(), 0);
    // The override of (1, 2, 3) from the first line must not stay behind for a line that has no
    // place of its own.
    EXPECT_EQ(voice->getPositionOverride(), vector3df());
    EXPECT_TRUE(voice->getQueuedSubtitleIds().empty());
    EXPECT_TRUE(voice->getHasText());
    EXPECT_FLOAT_EQ(voice->getNextLineDelay(), 0.3f) << "a delay that is no number reads the default";
    EXPECT_EQ(m_sound->findRegisteredSoundObject("Tavro"), voice);
}

TEST_F(CharacterSoundsTest, FootprintsStayOnSoftGroundOnly)
{
    SoundCharacter* character = makeCharacter(Profile);
    for (s32 material = 0; material < 12; ++material) {
        character->m_groundMaterial = material;
        // The hard grounds are 1, 5, 6 and 9. The loop runs to 11, so that the other numbers are
        // seen to take prints.
        const bool hard = material == 1 || material == 5 || material == 6 || material == 9;
        EXPECT_EQ(character->groundTakesFootprints(), !hard) << material;
    }
    EXPECT_TRUE(character->hasProfileSound("Hum"));
    EXPECT_FALSE(character->hasProfileSound("Missing"));
    // An empty name is no sound, so a caller can pass an unset name without testing it first.
    EXPECT_FALSE(character->hasProfileSound(""));
}

} // namespace

namespace {

TEST_F(CharacterSoundsTest, TheCharacterIsTheSpeakerOfItsVoiceAndTalksWhileItPlays)
{
    SoundCharacter* character = makeCharacter(Profile, [](io::IAttributes* a) { a->addString("Name", "Tavro"); });
    auto* voice = dynamic_cast<SoundObject*>(character->getVoiceSound());
    ASSERT_NE(voice, nullptr);
    SubtitleEntry line;
    line.eventName = "event:/Voiceovers/Tavro/Welcome";
    character->playVoiceLine(&line);
    ASSERT_TRUE(voice->isPlaying());
    // The cast turns the character into its VoiceSpeaker base, so that the pointer compared has
    // the type the voice stores.
    EXPECT_EQ(voice->getSpeaker(), static_cast<VoiceSpeaker*>(character));
    EXPECT_EQ(voice->getSpeaker()->getVoiceSpeakerObject(), character);
    EXPECT_TRUE(character->isTalking());
    EXPECT_FALSE(character->isVoicePlayer());
    // A definition voice waits while the character talks (it has no definition either way).
    character->playDefinitionVoice("Greeting");
    // Still the first line's event, so the request for "Greeting" did not cut it off.
    EXPECT_EQ(m_sound->getEventPath(voice->getEventInstance()), "event:/Voiceovers/Tavro/Welcome");
    // Stopped, the voice lowers the counter at its next update.
    voice->stop(true);
    // isTalking() rests on a counter that stop() alone does not lower, so the voice is animated
    // once by hand.
    voice->OnAnimate(0);
    EXPECT_FALSE(character->isTalking());

    // A cue's animation becomes the stopped one; a rate not negative, the blend into it.
    EXPECT_TRUE(character->setVoiceAnimation("Sneak", false, 0.4f));
    EXPECT_STREQ(character->getAnimationName(CAS_STOPPED).c_str(), "Sneak");
    EXPECT_FLOAT_EQ(character->getAnimationRateSeconds(), 0.4f);
    EXPECT_TRUE(character->setVoiceAnimation("Walk", false, -1.0f));
    // A negative rate leaves the earlier 0.4 in place while the clip itself does change.
    EXPECT_FLOAT_EQ(character->getAnimationRateSeconds(), 0.4f);
    EXPECT_FALSE(character->setVoiceAnimation("Missing", false, 0.1f));
    // The refused call left the stopped animation at "Walk": an unknown clip gives false and
    // changes nothing.
    EXPECT_STREQ(character->getAnimationName(CAS_STOPPED).c_str(), "Walk");

    // A cue's target becomes the character's one target; none clears it.
    SoundCharacter* other = makeCharacter(Profile);
    character->setVoiceTarget(other);
    ASSERT_EQ(character->getCurrentTargets().size(), 1u);
    EXPECT_EQ(character->getCurrentTargets()[0].get(), other);
    // A target set by a cue comes with a selector that accepts it, so the usual search for the
    // closest target finds it as well.
    EXPECT_EQ(character->getAcceptingSelectors().size(), 1u);
    EXPECT_EQ(character->selectClosestTarget(), other);
    EXPECT_EQ(character->getTargetPosition(), other->getAbsolutePosition());
    character->setVoiceTarget(nullptr);
    EXPECT_TRUE(character->getCurrentTargets().empty());
}

} // namespace
