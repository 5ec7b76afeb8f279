/*
 * Drives a SoundManager through its public calls and reads the outcome back from the mixer, the
 * event instances and the caught log. Most tests follow one pattern: make the manager, change a
 * member or service of the fixture, run some ticks and compare. Tests that pass false to makeSound
 * look at what holds before initAudio or set something that it must pick up. The expected volumes
 * follow from elapsed ticks, so changing the length of a tick or a run changes the numbers too.
 */
#include "SoundFixture.h"

#include "core/util/FileUtils.h"

#include <filesystem>
#include <fstream>

using namespace irr;

namespace {

std::string readFile(const std::string& path)
{
    std::string bytes;
    // The limit is 64 << 20, that is 67108864 bytes.
    readWholeFile(path, bytes, 64u << 20);
    return bytes;
}

// The temporary stream is destroyed at the end of the statement, so the file is flushed and closed
// before a bank load reads it.
void writeFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

float volumeOf(snd::EventInstance instance)
{
    // The start value of -1 is no volume a test expects, so a call that writes nothing shows up as
    // a mismatch instead of passing for silence.
    float volume = -1.f;
    instance.getVolume(&volume);
    return volume;
}

snd::PlaybackState stateOf(snd::EventInstance instance)
{
    // An instance that gives no answer counts as stopped, which fails a test that expects it to be
    // playing.
    snd::PlaybackState state = snd::PlaybackState::Stopped;
    instance.getPlaybackState(&state);
    return state;
}

float vcaVolume(SoundManager& sound, const char* path)
{
    snd::VCA vca;
    // A group that is not found gives -1, so the checks for a muted 0 cannot pass by way of a
    // wrong path.
    float volume = -1.f;
    if (sound.getStudioSystem().getVCA(path, &vca) == snd::Result::Ok)
        vca.getVolume(&volume);
    return volume;
}

} // namespace

class SoundManagerTest : public test::SoundFixture
{};

TEST_F(SoundManagerTest, ReadsTheConfigurationWithLaterEntriesWinning)
{
    SoundManager& sound = makeSound(false);
    // The bank list and the sound names are there without initAudio: the constructor has read
    // them.
    EXPECT_EQ(sound.getBankPaths(), std::vector<std::string>{"Demo.bank"});
    ASSERT_NE(sound.getSoundEventName(1), nullptr);
    EXPECT_STREQ(sound.getSoundEventName(1), "UI/Click");
    EXPECT_EQ(sound.getSoundEventName(399), nullptr);

    // One reader for all three kinds: any element in any file, unknown nodes skipped.
    sound.loadSoundConfigText("<x><Sound id=\"7\" eventName=\"A\"/><Other/><Sound id=\"7\" eventName=\"B\"/>"
                              "<AssetInfo AssetPath=\"Models/Rock.obj\" Material=\"5\"/>"
                              "<AssetInfo AssetPath=\"NoExtension\" Material=\"6\"/>"
                              "<AssetInfo AssetPath=\"Models/Rock.dds\" Material=\"9\"/></x>",
                              "inline");
    // Both elements carry id 7 and the second replaces the first, although an unknown node stands
    // between them.
    EXPECT_STREQ(sound.getSoundEventName(7), "B");
    // Rock.obj and Rock.dds lose their extensions and become the same key, so material 9 replaces
    // 5. The key needs to match only a part of the texture path, which is why Rock_diffuse under
    // Content is found. A path that matches nothing, or a null path, gives -1.
    EXPECT_EQ(sound.getSurfaceMaterial("Content/Models/Rock_diffuse.dds"), 9) << "Models/Rock, later id";
    EXPECT_EQ(sound.getSurfaceMaterial("Content/NoExtension/x.dds"), 6);
    EXPECT_EQ(sound.getSurfaceMaterial("Content/Textures/Sand.dds"), -1);
    EXPECT_EQ(sound.getSurfaceMaterial(nullptr), -1);
}

TEST_F(SoundManagerTest, LoadsListedBanksFirstThenTheOthersOfTheFolderOnce)
{
    // The walk goes through the engine's file system, relative to the working folder.
    const std::string folder =
        std::filesystem::relative(tmp().file("Banks"), std::filesystem::current_path()).string() + "/";
    // The file names are appended directly to folder, so its closing slash is needed here and in
    // setBankFolder.
    createDirectories((folder + "Sub/").c_str());
    const std::string demo = readFile("Content/Sound/Demo.bank");
    ASSERT_FALSE(demo.empty());
    writeFile(folder + "Demo.bank", demo);
    writeFile(folder + "Sub/Extra.bank",
              "<SoundBank version=\"1\" name=\"Extra\"><Bus path=\"bus:/extra\"/></SoundBank>");
    // The text breaks off inside an attribute, so this bank is found by the folder walk but cannot
    // be read.
    writeFile(folder + "Broken.bank", "<SoundBank version=\"1\"><Event path=");
    writeFile(folder + "Demo.bank.xml", "not a bank, a manifest");

    SoundManager& sound = makeSound(false);
    sound.setBankFolder(folder);
    // These entries join the Demo.bank that the configuration already lists. One is refused
    // because it leaves the folder and the other has no file behind it; neither stops the
    // remaining banks from loading.
    sound.loadSoundConfigText("<Bank Path=\"../Demo.bank\"/><Bank Path=\"Missing.bank\"/>", "inline");
    sound.initAudio();
    ASSERT_TRUE(sound.areBanksLoaded());
    // Demo.bank comes first as a listed bank and is not repeated when the walk meets it again.
    // Sub/Extra.bank is known only from the walk and keeps its subfolder in the name.
    EXPECT_EQ(sound.getLoadedBankNames(), (std::vector<std::string>{"Demo.bank", "Sub/Extra.bank"}));
    EXPECT_EQ(countLog("Failed to load sound bank: Broken.bank"), 1);
    EXPECT_EQ(countLog("Demo.bank.xml"), 0);
    EXPECT_EQ(countLog("bank path \"../Demo.bank\" leaves the bank folder"), 1);
    EXPECT_EQ(countLog("Failed to load sound bank: Missing.bank"), 1);
}

TEST_F(SoundManagerTest, SoundIdsPlayOnlyOnceTheBanksAreLoaded)
{
    SoundManager& sound = makeSound(false);
    EXPECT_FALSE(sound.playSound(1).isValid()) << "no system yet";
    sound.initAudio();
    ASSERT_TRUE(sound.areBanksLoaded());
    EXPECT_FALSE(sound.playSound(399).isValid()) << "not in Sounds.xml";

    // No tick runs between this line and the plays, so the x of 5 checked below has to come from
    // asking for the camera at play time, not from an earlier listener position.
    m_cameraPosition = {5.f, 0.f, 0.f};
    snd::EventInstance first = sound.playSound(1);
    snd::EventInstance second = sound.playSound(1);
    ASSERT_TRUE(first.isValid());
    ASSERT_TRUE(second.isValid());
    EXPECT_FALSE(first == second);
    EXPECT_TRUE(sound.getSlot(1) == second) << "the slot keeps the newest";
    EXPECT_TRUE(sound.isEventPlaying(first)) << "both sound";
    snd::Attributes3D placed;
    second.get3DAttributes(&placed);
    EXPECT_FLOAT_EQ(placed.position.x, 5.f) << "at the camera";

    // Played sounds free themselves once they end: their handles stop answering.
    run(3.f);
    EXPECT_FALSE(first.isValid());
    EXPECT_FALSE(second.isValid());
    // The slot still holds the handle of the second sound. That instance is gone by now, and
    // asking about it answers false.
    EXPECT_FALSE(sound.isEventPlaying(sound.getSlot(1)));
}

TEST_F(SoundManagerTest, EventNamesWithAndWithoutPrefixReachTheSameEvent)
{
    SoundManager& sound = makeSound();
    snd::EventInstance plain = sound.createEventInstance("UI/Click");
    snd::EventInstance prefixed = sound.createEventInstance("event:/UI/Click");
    snd::EventInstance snapshot = sound.createEventInstance("snapshot:/Paused");
    for (snd::EventInstance instance : {plain, prefixed, snapshot})
        ASSERT_TRUE(instance.isValid());
    snd::EventDescription a, b;
    plain.getDescription(&a);
    prefixed.getDescription(&b);
    EXPECT_TRUE(a == b);

    // A missing event is reported once per line; another context is a new line.
    EXPECT_FALSE(sound.createEventInstance("Missing/Thing").isValid());
    EXPECT_FALSE(sound.playEvent("Missing/Thing").isValid());
    EXPECT_FALSE(sound.createEventInstance("Missing/Other").isValid());
    // Three calls failed but two lines remain: the two requests for Missing/Thing produce the same
    // text, and Missing/Other adds the second.
    EXPECT_EQ(countLog("ERROR [FMOD]: "), 2);
    EXPECT_EQ(countLog(": Missing/Thing"), 1);
    EXPECT_FALSE(sound.playEvent("").isValid());
}

TEST_F(SoundManagerTest, PlayEventIsReleasedAndTheUnloadSweepFreesTrackedInstances)
{
    SoundManager& sound = makeSound();
    const core::vector3df where(1.f, 2.f, 3.f);
    snd::EventInstance shot = sound.playEvent("Ambience/Wind", &where);
    ASSERT_TRUE(shot.isValid());
    EXPECT_TRUE(sound.isEventPlaying(shot));
    EXPECT_EQ(sound.getTrackedInstanceCount(), 1u);

    // This instance comes from createEventInstance and is not released by the test. It shares its
    // event with the tracked shot, and the sweep works by event, so it goes as well.
    snd::EventInstance kept = sound.createEventInstance("Ambience/Wind");
    sound.startEvent(kept);
    run(0.5f);
    EXPECT_TRUE(shot.isValid()) << "a looping released event plays on until the sweep";

    sound.onLevelUnload();
    // The handles are checked after further ticks, which lets the engine carry out the stop and
    // the release.
    run(0.1f);
    EXPECT_FALSE(shot.isValid());
    EXPECT_FALSE(kept.isValid()) << "every instance of a tracked event goes";
    EXPECT_EQ(sound.getTrackedInstanceCount(), 0u);
    EXPECT_EQ(countLog("FMOD MEMORY USAGE:  currentAllocated: "), 1);
}

TEST_F(SoundManagerTest, ParameterSetOnlyWhenChangedAndQuestionsOfNoInstance)
{
    SoundManager& sound = makeSound();
    snd::EventInstance wind = sound.createEventInstance("Ambience/Wind");
    sound.setEventParameter(wind, "Occlusion", 2.f, true);
    float value = -1.f;
    ASSERT_TRUE(sound.getEventParameter(wind, "Occlusion", &value));
    EXPECT_FLOAT_EQ(value, 2.f);
    // Setting a parameter that the event lacks does not disturb the caller; the error can be read
    // afterwards through getLastResult, where 0 would mean success.
    sound.setEventParameter(wind, "NoSuchParameter", 1.f, true);
    EXPECT_NE(sound.getLastResult(), 0) << "the failed read is kept";

    // An empty handle gets fixed answers instead of an error. The last two checks ask about a real
    // instance for contrast: its maximum distance is 40, not 1000000, and it is no one-shot.
    const snd::EventInstance none;
    EXPECT_FLOAT_EQ(sound.getEventTimelinePosition(none), 100.f);
    EXPECT_FLOAT_EQ(sound.getEventMaxDistance(none), 1000000.f);
    EXPECT_TRUE(sound.isEventOneShot(none));
    EXPECT_TRUE(sound.isEvent3D(none));
    EXPECT_FALSE(sound.isEventPlaying(none));
    EXPECT_FLOAT_EQ(sound.getEventMaxDistance(wind), 40.f);
    EXPECT_FALSE(sound.isEventOneShot(wind));
}

TEST_F(SoundManagerTest, VolumeGroupsFollowTheStoredLevelsAndTheFocusMute)
{
    SoundManager& sound = makeSound(false);
    // No bank is loaded yet, so there are no volume groups to change; the manager has to remember
    // the values and apply them in initAudio.
    sound.setMasterVolume(0.8f);
    sound.setMusicVolume(0.25f);
    sound.setVibrationLevel(0.3f);
    sound.initAudio();
    EXPECT_FLOAT_EQ(vcaVolume(sound, "vca:/Master"), 0.8f) << "stored levels applied at bank load";
    EXPECT_FLOAT_EQ(vcaVolume(sound, "vca:/music"), 0.25f);
    EXPECT_FLOAT_EQ(vcaVolume(sound, "vca:/Vibrations"), 0.3f);
    sound.setSoundsVolume(0.5f);
    EXPECT_FLOAT_EQ(vcaVolume(sound, "vca:/sounds"), 0.5f);

    // Without the setting, losing focus changes nothing.
    bool updating = false;
    // The lambda refers to the local flag, so flipping it below changes the answer at the next
    // updateFocusMute. That function is called directly because no tick runs in this test.
    soundServices().shouldUpdate = [&updating] { return updating; };
    sound.updateFocusMute();
    EXPECT_FALSE(sound.isFocusMuted());

    sound.setMuteOnFocusLost(true);
    sound.playMusic("Music/Theme", false, 0.f);
    sound.updateFocusMute();
    EXPECT_TRUE(sound.isFocusMuted());
    EXPECT_FLOAT_EQ(vcaVolume(sound, "vca:/Master"), 0.f);
    EXPECT_FLOAT_EQ(vcaVolume(sound, "vca:/Vibrations"), 0.3f) << "left alone";
    EXPECT_TRUE(sound.isEventPaused(sound.getMusicInstance()));
    updating = true;
    sound.updateFocusMute();
    EXPECT_FALSE(sound.isFocusMuted());
    // Unmuting brings back the stored levels, 0.8 and 0.5, and not full volume.
    EXPECT_FLOAT_EQ(vcaVolume(sound, "vca:/Master"), 0.8f);
    EXPECT_FLOAT_EQ(vcaVolume(sound, "vca:/sounds"), 0.5f);
    EXPECT_FALSE(sound.isEventPaused(sound.getMusicInstance()));

    sound.silenceVcas();
    EXPECT_FLOAT_EQ(vcaVolume(sound, "vca:/music"), 0.f);
}

TEST_F(SoundManagerTest, MusicFadesOutTheOldAndInTheNew)
{
    SoundManager& sound = makeSound();
    // The first music starts at full volume whatever its fade.
    sound.playMusic("Music/Theme", false, 2.f);
    snd::EventInstance first = sound.getMusicInstance();
    ASSERT_TRUE(first.isValid());
    run(0.1f);
    EXPECT_FLOAT_EQ(volumeOf(first), 1.f);

    // The same name again changes nothing.
    sound.playMusic("Music/Theme", false, 0.f);
    EXPECT_TRUE(sound.getMusicInstance() == first);

    // Fade 2: the old one leaves in 2 seconds, the new one comes up over 4.
    sound.playMusic("Ambience/Wind", false, 2.f);
    snd::EventInstance second = sound.getMusicInstance();
    EXPECT_EQ(sound.getFadingMusicCount(), 1u);
    run(1.f);
    // After 1 second the old music is at 1 - 1/2 = 0.5 and the new one at 1/4 = 0.25. One tick
    // moves the faster fade by 0.05 / 2 = 0.025, which the tolerance of 0.03 covers.
    EXPECT_NEAR(volumeOf(first), 0.5f, 0.03f);
    EXPECT_NEAR(volumeOf(second), 0.25f, 0.03f);
    // This brings the total to 2.1 seconds, just past the end of the fade-out. The next short run
    // lets the stopped instance go before its handle is checked.
    run(1.1f);
    EXPECT_EQ(sound.getFadingMusicCount(), 0u);
    run(0.2f);
    EXPECT_FALSE(first.isValid()) << "stopped and released";
    // In total 4.3 seconds have passed, more than the 4 that the fade-in takes.
    run(2.f);
    EXPECT_NEAR(volumeOf(second), 1.f, 1e-4f);

    // No name fades the music out and forgets the name.
    sound.playMusic(nullptr, false, 0.f);
    EXPECT_TRUE(sound.getMusicName().empty());
    EXPECT_FALSE(sound.getMusicInstance().isValid());
}

TEST_F(SoundManagerTest, OverrideMusicEndsAndTheLevelMusicComesBack)
{
    runState().runtimeActive = true;
    SoundManager& sound = makeSound();
    sound.playMusic("Music/Theme", false, 0.f);
    sound.playMusic("UI/Click", true, 0.f);
    EXPECT_EQ(sound.getMusicName(), "Music/Theme") << "an override keeps the name";
    // Two seconds outlast the short click, so an update finds the override finished and starts the
    // remembered music.
    run(2.f);
    snd::EventInstance back = sound.getMusicInstance();
    ASSERT_TRUE(back.isValid());
    snd::EventDescription description;
    back.getDescription(&description);
    // The test compares the path of the event and not the handle, so it does not matter whether
    // the music was resumed or started anew.
    char path[64] = {};
    description.getPath(path, sizeof path, nullptr);
    EXPECT_STREQ(path, "event:/Music/Theme");
}

TEST_F(SoundManagerTest, VolumeCapLastsOneTickAndTheDuckMovesOnlyDuringLevelChanges)
{
    SoundManager& sound = makeSound();
    sound.playMusic("Music/Theme", false, 0.f);
    run(0.1f);
    snd::EventInstance music = sound.getMusicInstance();
    // Caps combine by minimum and hold for one update: 0.6 and then 0.4 give 0.4, and the
    // following tick, with no new cap, is back at 1. Whoever wants a lasting cap has to lower it
    // again each tick.
    sound.lowerMusicVolumeCap(0.6f);
    sound.lowerMusicVolumeCap(0.4f);
    run(0.05f);
    EXPECT_FLOAT_EQ(volumeOf(music), 0.4f) << "the lowest cap wins";
    run(0.05f);
    EXPECT_FLOAT_EQ(volumeOf(music), 1.f);

    bool changing = false;
    soundServices().isChangingLevel = [&changing] { return changing; };
    sound.setMusicDuckLevel(0.5f, false);
    run(0.5f);
    EXPECT_FLOAT_EQ(volumeOf(music), 1.f) << "no level change, no duck";
    changing = true;
    run(0.5f);
    // The duck moves by 0.5 a second: half a second takes it from 1 to 0.75. Another whole second
    // would lead to 0.25, but the level stops at its target of 0.5.
    EXPECT_NEAR(volumeOf(music), 0.75f, 0.03f);
    run(1.f);
    EXPECT_NEAR(volumeOf(music), 0.5f, 1e-4f);
    changing = false;
    sound.onLevelUnload(); // the target goes back to 1
    run(0.5f);
    EXPECT_NEAR(volumeOf(music), 1.f, 1e-4f) << "outside level changes the duck has no effect";
    // The second level change starts with the target at 1. A duck level of 0.5 left over from the
    // first change would be heard here if the target did not lift it.
    changing = true;
    run(0.05f);
    EXPECT_NEAR(volumeOf(music), 1.f, 1e-4f) << "the target bounds the level from below";
}

TEST_F(SoundManagerTest, ListenerFollowsTheCameraAndItsPushOffset)
{
    SoundManager& sound = makeSound();
    m_cameraPosition = {1.f, 2.f, 3.f};
    m_cameraForward = {0.f, 0.f, 2.f};
    sound.setListenerPushOffset(4.f);
    run(0.05f);
    // The forward vector has length 2 and is normalised before the offset is applied, so z becomes
    // 3 + 4 = 7. Without that it would be 3 + 2 * 4 = 11.
    EXPECT_EQ(sound.getListenerPosition(), core::vector3df(1.f, 2.f, 7.f));
    snd::Attributes3D listener;
    sound.getStudioSystem().getListenerAttributes(0, &listener);
    EXPECT_FLOAT_EQ(listener.forward.z, 1.f);
    EXPECT_FLOAT_EQ(listener.up.y, 1.f);

    m_haveCamera = false;
    run(0.05f);
    sound.getStudioSystem().getListenerAttributes(0, &listener);
    EXPECT_FLOAT_EQ(listener.up.y, 0.f) << "no camera: all zero";
}

TEST_F(SoundManagerTest, OcclusionTakesTheRayLevelWithinEarshot)
{
    SoundManager& sound = makeSound();
    run(0.05f);                                                           // listener at the origin
    snd::EventInstance wind = sound.createEventInstance("Ambience/Wind"); // max distance 40
    struct Case
    {
        core::vector3df position;
        int ray;
        float before, after;
        int rays;
    };
    // The before values differ from the expected ones where a write is due, so a skipped write is
    // noticed. At the listener the value is set to 0 without a ray, while at 95, beyond the limit
    // of 65, the value passed in stays as it was.
    const Case cases[] = {
        {{0.f, 0.f, 10.f}, 2, 0.f, 2.f, 1}, // super occluder
        {{0.f, 0.f, 10.f}, 1, 2.f, 1.f, 1}, // audio occluder
        {{0.f, 0.f, 10.f}, 0, 2.f, 0.f, 1}, // clear line
        {{0.f, 0.f, 0.f}, 2, 1.f, 0.f, 0},  // at the listener: no ray
        {{0.f, 0.f, 95.f}, 2, 1.f, 1.f, 0}, // beyond 40 + 25: left unchanged
    };
    for (const Case& c : cases) {
        // The counter starts again for each case, so rays holds the number of casts of that case
        // alone.
        m_rays = 0;
        m_rayLevel = [&c](const core::vector3df&, const core::vector3df&) { return c.ray; };
        float value = c.before;
        sound.computeSoundOcclusion(wind, c.position, value);
        EXPECT_FLOAT_EQ(value, c.after) << c.position.Z << " ray " << c.ray;
        EXPECT_EQ(m_rays, c.rays);
    }
    // Without the physics seam every sound is clear.
    soundServices().occlusionRay = nullptr;
    float value = 2.f;
    sound.computeSoundOcclusion(wind, {0.f, 0.f, 10.f}, value);
    EXPECT_FLOAT_EQ(value, 0.f);

    m_rayLevel = [](const core::vector3df&, const core::vector3df&) { return 1; };
    soundServices().occlusionRay = [this](const core::vector3df& a, const core::vector3df& b) {
        return m_rayLevel(a, b);
    };
    // This call takes no reference to fill: it writes the level to the Occlusion parameter of the
    // event, from which it is read back.
    sound.updateEventOcclusion(wind, {0.f, 0.f, 10.f});
    ASSERT_TRUE(sound.getEventParameter(wind, "Occlusion", &value));
    EXPECT_FLOAT_EQ(value, 1.f);
}

TEST_F(SoundManagerTest, DisablingSilencesAndEnablingReloadsTheBanks)
{
    SoundManager& sound = makeSound();
    // The handle is kept to show that enabling again builds a new system; handles taken from the
    // old one should not be carried over.
    const snd::StudioSystem first = sound.getStudioSystem();
    sound.setAudioDisabled(true);
    EXPECT_TRUE(sound.isAudioDisabled());
    EXPECT_FALSE(sound.areBanksLoaded());
    EXPECT_FALSE(sound.playSound(1).isValid());
    EXPECT_FALSE(sound.createEventInstance("UI/Click").isValid());
    // A request made while audio is disabled is dropped and not remembered, so the music has to be
    // asked for again after enabling.
    sound.playMusic("Music/Theme", false, 0.f);
    EXPECT_TRUE(sound.getMusicName().empty());

    sound.setAudioDisabled(false);
    EXPECT_TRUE(sound.areBanksLoaded());
    EXPECT_FALSE(sound.getStudioSystem() == first);
    EXPECT_TRUE(sound.playSound(1).isValid());
}

TEST_F(SoundManagerTest, DeviceChangeReopensTheOutputOnTheNextUpdateWithoutStoppingEvents)
{
    SoundManager& sound = makeSound();
    snd::EventInstance wind = sound.createEventInstance("Ambience/Wind");
    sound.startEvent(wind);
    // The notification is static and just marks the change as pending. The reopening itself
    // happens in the update of the next tick.
    SoundManager::notifyOutputDeviceChanged();
    EXPECT_TRUE(sound.isOutputChangePending());
    run(0.05f);
    EXPECT_FALSE(sound.isOutputChangePending());
    EXPECT_EQ(countLog("The default audio output changed"), 1);
    EXPECT_EQ(stateOf(wind), snd::PlaybackState::Playing);
}

TEST_F(SoundManagerTest, LevelsComeFromAnAnalyserThatTheFirstAskInstalls)
{
    SoundManager& sound = makeSound();
    snd::EventInstance theme = sound.createEventInstance("Music/Theme");
    sound.startEvent(theme);
    // Starting at -1 proves that the call writes both channels: untouched values would add up to
    // -2.
    float levels[2] = {-1.f, -1.f};
    sound.getEventLevels(theme, levels);
    EXPECT_FLOAT_EQ(levels[0] + levels[1], 0.f) << "the first ask installs the analyser";
    // The analyser needs mixed audio to pass through it before it can report a level.
    run(0.3f);
    EXPECT_GT(sound.getEventLevelSum(theme), 0.f);
    EXPECT_FLOAT_EQ(sound.getEventLevelSum(snd::EventInstance()), 0.f);
}

TEST_F(SoundManagerTest, TheVibrationBusDrivesTheRumbleAboveItsThreshold)
{
    SoundManager& sound = makeSound();
    std::vector<std::pair<float, float>> rumbles;
    soundServices().setRumbleLevels = [&rumbles](float l, float r) { rumbles.emplace_back(l, r); };
    ASSERT_TRUE(sound.getVibrationBus().isValid());
    float volume = -1.f;
    sound.getVibrationBus().getVolume(&volume);
    EXPECT_FLOAT_EQ(volume, 0.0001f);
    // The bus is being mixed during these ticks, but nothing plays on it, so the callback must
    // stay unused until the hum starts.
    run(0.3f);
    EXPECT_TRUE(rumbles.empty()) << "silence sends nothing";

    snd::EventInstance hum = sound.createEventInstance("Rumble/Hum");
    sound.startEvent(hum);
    run(0.3f);
    ASSERT_FALSE(rumbles.empty());
    EXPECT_GT(rumbles.back().first + rumbles.back().second, 0.f);
}

TEST_F(SoundManagerTest, EventQuestionsByNameForTheEditorLists)
{
    SoundManager& sound = makeSound();
    std::vector<std::string> paths;
    sound.listEventPaths(paths);
    // Event paths are listed without their event:/ prefix, in the form that the configuration and
    // createEventInstance use. getEventPath, by contrast, returns the path with its prefix.
    EXPECT_NE(std::find(paths.begin(), paths.end(), "Music/Theme"), paths.end());
    EXPECT_NE(std::find(paths.begin(), paths.end(), "UI/Click"), paths.end());
    EXPECT_NE(std::find(paths.begin(), paths.end(), "snapshot:/Paused"), paths.end()) << "other paths stay whole";

    EXPECT_TRUE(sound.hasEventUserProperty("Foley/Footstep", "MultiInstrument"));
    EXPECT_FALSE(sound.hasEventUserProperty("Foley/Footstep", "multiinstrument")) << "exact names";
    EXPECT_FALSE(sound.hasEventUserProperty("Nowhere", "MultiInstrument"));
    EXPECT_GT(sound.getEventLengthByName("UI/Click"), 0.f);
    EXPECT_FLOAT_EQ(sound.getEventLengthByName("Nowhere"), 0.f);
    EXPECT_EQ(sound.getEventPath(sound.createEventInstance("UI/Click")), "event:/UI/Click");
    EXPECT_EQ(sound.getEventPath(snd::EventInstance()), "");
}
