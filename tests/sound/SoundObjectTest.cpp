/*
 * Exercises SoundObject in a live scene: starting, pausing, fading, looping, saving and following
 * the listener. Each tick of run first updates the manager and then animates the scene graph, so
 * objects act on a listener that is already up to date, and what they ask of the manager takes
 * effect a tick later. Positions are written through to absolute positions by hand because play
 * can come before the first animation. Tests that install a local level registry must take it out
 * of the scene services before it goes out of scope.
 */
#include "SoundFixture.h"

#include "core/attributes/AttributeSet.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneObjectFactory.h"
#include "scene/SceneObjectTypes.h"
#include "scene/SceneServices.h"
#include "scene/VariableObject.h"
#include "sound/SoundObject.h"
#include "sound/SubtitleTable.h"

#include <IAttributes.h>
#include <IFileSystem.h>
#include <ISceneManager.h>

#include <memory>
#include <vector>

using namespace irr;

namespace {

float volumeOf(snd::EventInstance instance)
{
    // As long as the call writes nothing, the result stays at -1, which matches no expected
    // volume.
    float volume = -1.f;
    instance.getVolume(&volume);
    return volume;
}

} // namespace

class SoundObjectTest : public test::SoundFixture
{
protected:
    void SetUp() override
    {
        SoundFixture::SetUp();
        // The sound types and the factory have to be registered before loadScene, or the scene
        // manager could not build the sound nodes named in a level.
        registerSoundTypes();
        (new SceneObjectFactory(smgr()))->drop();
        runState().runtimeActive = true;
        // This hook runs after the manager's update in each tick and takes the place of the game's
        // frame loop for the objects.
        m_perTick = [this] { smgr()->getRootSceneNode()->OnAnimate(runState().getTimeMs()); };
    }
    void TearDown() override
    {
        // The objects are removed while the manager they play through still exists; the base
        // TearDown destroys it.
        smgr()->clear();
        SoundFixture::TearDown();
    }

    SoundObject* addSound(const char* eventName, const core::vector3df& position = {})
    {
        auto* object = static_cast<SoundObject*>(createSoundObject(smgr()->getRootSceneNode(), smgr()));
        object->drop();
        object->setEventName(eventName);
        object->setPosition(position);
        // Setting the position changes just the relative transform. Without this call a play
        // before the first tick would use the old absolute position.
        object->updateAbsolutePosition();
        return object;
    }
};

TEST_F(SoundObjectTest, LoadsFromALevelAndStartsOnTheThirtySecondFrame)
{
    makeSound();
    ASSERT_TRUE(smgr()->loadScene("Content/Levels/MainScreen_Background.irr"));
    core::array<scene::ISceneNode*> found;
    smgr()->getSceneNodesFromType(static_cast<scene::ESCENE_NODE_TYPE>(SOT_SOUND), found);
    ASSERT_EQ(found.size(), 2u);
    auto* wind = static_cast<SoundObject*>(found[0]);
    auto* music = static_cast<SoundObject*>(found[1]);
    ASSERT_STREQ(wind->getName(), "MenuWind");
    EXPECT_STREQ(wind->getEventName(), "Ambience/Wind");
    EXPECT_FLOAT_EQ(wind->getVolume(), 80.f);
    EXPECT_EQ(wind->getSoundTrigger(), STM_ON_LEVEL_START);

    // The run makes 31 ticks, one animation each, and the next run adds the single tick that
    // starts the sound.
    run(31 * 0.05f);
    EXPECT_FALSE(wind->isStarted()) << "31 running frames";
    run(0.05f);
    ASSERT_TRUE(wind->isPlaying()) << "the 32nd";
    EXPECT_TRUE(wind->isLoopingEvent());
    // The object keeps its volume in percent, so 80 reaches the event as 0.8.
    EXPECT_FLOAT_EQ(volumeOf(wind->getEventInstance()), 0.8f);
    snd::Attributes3D placed;
    wind->getEventInstance().get3DAttributes(&placed);
    EXPECT_FLOAT_EQ(placed.position.x, 3.f);
    EXPECT_FLOAT_EQ(placed.position.z, 4.f);
    // The menu's music plays where the listener is.
    ASSERT_TRUE(music->isPlaying());
    music->getEventInstance().get3DAttributes(&placed);
    EXPECT_FLOAT_EQ(placed.position.x, m_cameraPosition.X);
}

TEST_F(SoundObjectTest, PausesCountAndPlayResumesWhereItWas)
{
    makeSound();
    SoundObject* wind = addSound("Ambience/Wind");
    wind->play();
    run(0.5f);
    int before = 0;
    wind->getEventInstance().getTimelinePosition(&before);
    wind->pause();
    wind->pause();
    wind->resume();
    // Pauses are counted: two pauses and one resume leave a count of 1, and the event runs again
    // when the count reaches 0.
    EXPECT_TRUE(m_sound->isEventPaused(wind->getEventInstance())) << "two pauses, one resume";
    EXPECT_TRUE(wind->isPlaying()) << "paused by count still counts as playing";
    wind->resume();
    EXPECT_FALSE(m_sound->isEventPaused(wind->getEventInstance()));

    wind->pause();
    snd::EventInstance same = wind->getEventInstance();
    // play on a paused sound takes up the existing instance again, so the timeline position cannot
    // fall behind the one read earlier.
    wind->play();
    EXPECT_TRUE(wind->getEventInstance() == same) << "resumed, not restarted";
    int after = 0;
    same.getTimelinePosition(&after);
    EXPECT_GE(after, before);

    // A snapshot is never paused.
    SoundObject* snapshot = addSound("snapshot:/Paused");
    io::IAttributes* set = device()->getFileSystem()->createEmptyAttributes();
    // Writing the attributes and reading them back sends the event name through
    // deserializeAttributes, after which the object knows that it is a snapshot.
    snapshot->serializeAttributes(set);
    snapshot->deserializeAttributes(set);
    set->drop();
    ASSERT_TRUE(snapshot->isSnapshot());
    snapshot->play();
    snapshot->pause();
    EXPECT_EQ(snapshot->getPauseCount(), 0);
}

TEST_F(SoundObjectTest, FadesRampTheVolumeAndAFadeOutStops)
{
    makeSound();
    SoundObject* wind = addSound("Ambience/Wind");
    wind->setVolume(50.f);
    wind->play(1.f);
    EXPECT_FLOAT_EQ(volumeOf(wind->getEventInstance()), 0.f);
    run(0.5f);
    // Halfway through the fade the volume is half of the object's own 50 percent: 0.5 * 0.5 =
    // 0.25. The fade ends at 0.5 and not at full volume.
    EXPECT_NEAR(volumeOf(wind->getEventInstance()), 0.25f, 0.01f);
    run(0.55f);
    EXPECT_FLOAT_EQ(volumeOf(wind->getEventInstance()), 0.5f);

    wind->fadeOut(0.5f);
    // The extra tenth of a second after the fade gives the stopped instance time to be released,
    // so its handle no longer answers.
    run(0.6f);
    EXPECT_FALSE(wind->isStarted());
    EXPECT_FALSE(wind->getEventInstance().isValid());
}

TEST_F(SoundObjectTest, LoopingEmitterReplaysWithinItsRange)
{
    makeSound();
    SoundObject* step = addSound("Foley/Footstep");
    step->setLooping(true);
    step->setLoopTimerRange({2.f, 4.f});
    io::IAttributes* set = device()->getFileSystem()->createEmptyAttributes();
    step->serializeAttributes(set);
    EXPECT_TRUE(set->existsAttribute("LoopTimerRange"));
    step->deserializeAttributes(set); // draws the first interval
    set->drop();
    EXPECT_GE(step->getLoopInterval(), 2.f);
    EXPECT_LE(step->getLoopInterval(), 4.f);

    // The interval is random, but both checks hold for any draw: 1.9 seconds is below the minimum
    // of 2, and 4.1 seconds in total is above the maximum of 4.
    run(1.9f);
    EXPECT_FALSE(step->getEventInstance().isValid());
    run(2.2f);
    EXPECT_TRUE(step->getEventInstance().isValid()) << "played once its interval ran out";
}

TEST_F(SoundObjectTest, WritesOnlyNonDefaultsAndACheckpointRestartsALoop)
{
    makeSound();
    SoundObject* wind = addSound("Ambience/Wind");
    io::IAttributes* plain = device()->getFileSystem()->createEmptyAttributes();
    wind->serializeAttributes(plain);
    EXPECT_TRUE(plain->existsAttribute("EventName"));
    // IsPlaying belongs in this list because the sound has not been started yet; further down the
    // same object writes it.
    for (const char* name : {"Volume", "Looping", "LoopTimerRange", "Update3D", "SoundTrigger", "MusicFadeRadius",
                             "MusicFadeVolume", "PauseRadius", "SubtitleID", "IsPlaying"})
        EXPECT_FALSE(plain->existsAttribute(name)) << name;
    plain->drop();

    // The editor gets every attribute and the event's length.
    io::SAttributeReadWriteOptions editor;
    editor.Flags = io::EARWF_FOR_EDITOR;
    SoundObject* click = addSound("UI/Click");
    io::IAttributes* all = device()->getFileSystem()->createEmptyAttributes();
    // The flag is off just for this call, so the object is written as in the editor, outside the
    // running game, and the checkpoint below is again taken with the game running.
    runState().runtimeActive = false;
    click->serializeAttributes(all, &editor);
    runState().runtimeActive = true;
    for (const char* name : {"Volume", "Looping", "Update3D", "SoundTrigger", "PauseRadius", "PreviewInEditor"})
        EXPECT_TRUE(all->existsAttribute(name)) << name;
    EXPECT_GT(all->getAttributeAsFloat("SoundLength"), 0.f);
    all->drop();

    wind->play();
    io::IAttributes* checkpoint = device()->getFileSystem()->createEmptyAttributes();
    wind->serializeAttributes(checkpoint);
    EXPECT_TRUE(checkpoint->getAttributeAsBool("IsPlaying"));
    EXPECT_TRUE(checkpoint->getAttributeAsBool("FMODLoop"));

    // The fresh object has neither an event nor a trigger set by the test, so both come from the
    // checkpoint. A loop that was playing when saved is turned into one that starts with the
    // level.
    SoundObject* restored = addSound("");
    restored->deserializeAttributes(checkpoint);
    checkpoint->drop();
    EXPECT_EQ(restored->getSoundTrigger(), STM_ON_LEVEL_START);
    EXPECT_STREQ(restored->getEventName(), "Ambience/Wind");
}

TEST_F(SoundObjectTest, PauseRadiusAndMusicFadeFollowTheListener)
{
    makeSound();
    m_sound->playMusic("Music/Theme", false, 0.f);
    SoundObject* wind = addSound("Ambience/Wind", {0.f, 0.f, 0.f});
    wind->setPauseRadius(10.f);
    wind->setMusicFade({5.f, 15.f}, 0.2f);
    wind->play();

    struct Case
    {
        float distance;
        bool paused;
        float music;
    };
    // The fade runs from 0.2 at distance 5 to 1 at distance 15, so 10 lies halfway: 0.2 + 0.5 *
    // 0.8 = 0.6. At exactly 10 the sound is not yet paused, as the pause needs a greater distance.
    // The music value of the case at 12 is not compared.
    const Case cases[] = {{2.f, false, 0.2f}, {10.f, false, 0.6f}, {12.f, true, 1.f}, {4.f, false, 0.2f}};
    for (const Case& c : cases) {
        m_cameraPosition = {c.distance, 0.f, 0.f};
        // One tick is not enough: the animation comes after the manager's update, so a cap lowered
        // there is applied by the update of the following tick.
        run(0.05f); // the listener moves
        run(0.05f); // the object sees it
        EXPECT_EQ(m_sound->isEventPaused(wind->getEventInstance()), c.paused) << c.distance;
        if (!c.paused)
            EXPECT_NEAR(m_sound->getAppliedMusicVolumeCap(), c.music, 1e-4f) << c.distance;
    }
    // The radius holds one pause among the others: a pause menu still needs its resume.
    m_cameraPosition = {12.f, 0.f, 0.f};
    run(0.1f);
    // The count is now 2, one from the radius and one from this call. Coming back within the
    // radius takes away its own pause alone, and the resume below clears the last one.
    wind->pause();
    m_cameraPosition = {1.f, 0.f, 0.f};
    run(0.1f);
    EXPECT_TRUE(m_sound->isEventPaused(wind->getEventInstance()));
    wind->resume();
    EXPECT_FALSE(m_sound->isEventPaused(wind->getEventInstance()));
}

TEST_F(SoundObjectTest, Update3DOffFollowsTheCameraAndOverrideFacesIt)
{
    makeSound();
    SoundObject* flat = addSound("Ambience/Wind", {20.f, 0.f, 0.f});
    flat->setUpdate3D(false);
    m_cameraPosition = {1.f, 2.f, 3.f};
    flat->play();
    snd::Attributes3D placed;
    flat->getEventInstance().get3DAttributes(&placed);
    // The position is that of the camera; the object itself stands at x = 20.
    EXPECT_FLOAT_EQ(placed.position.x, 1.f);
    EXPECT_FLOAT_EQ(placed.position.z, 3.f);

    SoundObject* voice = addSound("Ambience/Wind", {20.f, 0.f, 0.f});
    voice->setPositionOverride({1.f, 2.f, 13.f});
    voice->play();
    voice->getEventInstance().get3DAttributes(&placed);
    EXPECT_FLOAT_EQ(placed.position.z, 13.f);
    // From the override at z = 13 to the camera at z = 3 the direction is (0, 0, -10), which
    // normalises to a forward z of -1.
    EXPECT_FLOAT_EQ(placed.forward.z, -1.f) << "faces the camera";
}

TEST_F(SoundObjectTest, OcclusionRefreshesEveryHalfSecondWhilePlaying)
{
    makeSound();
    int level = 1;
    m_rayLevel = [&level](const core::vector3df&, const core::vector3df&) { return level; };
    SoundObject* wind = addSound("Ambience/Wind", {0.f, 0.f, 10.f});
    wind->play();
    EXPECT_EQ(m_rays, 1) << "forced at the start";
    EXPECT_FLOAT_EQ(wind->getOcclusion(), 1.f);
    level = 2;
    // Nine ticks reach 0.45 seconds, just short of the refresh, so the new level goes unseen. Two
    // more bring 0.55 and exactly one further ray.
    run(0.45f);
    EXPECT_EQ(m_rays, 1);
    run(0.1f);
    EXPECT_EQ(m_rays, 2);
    EXPECT_FLOAT_EQ(wind->getOcclusion(), 2.f);
    // The level is checked in two places, the value the object keeps and the parameter of the
    // event, since the second is what the mix hears.
    float value = 0.f;
    ASSERT_TRUE(m_sound->getEventParameter(wind->getEventInstance(), "Occlusion", &value));
    EXPECT_FLOAT_EQ(value, 2.f);

    wind->stop(true);
    run(1.f);
    EXPECT_EQ(m_rays, 2) << "no rays for a stopped sound";
}

TEST_F(SoundObjectTest, MissingEventLeavesNoInstanceAndNamesTheObject)
{
    makeSound();
    SoundObject* missing = addSound("Nowhere/Nothing");
    missing->setName("Lost");
    // Standard output is captured for both plays, so the search below can tell that the second
    // failure did not print the line again.
    testing::internal::CaptureStdout();
    missing->play();
    missing->play();
    const std::string echoed = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(missing->getEventInstance().isValid());
    EXPECT_FALSE(missing->isStarted());
    const size_t first = echoed.find("ERROR [FMOD]: ");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(echoed.find("ERROR [FMOD]: ", first + 1), std::string::npos) << "once per line";
    EXPECT_NE(echoed.find(": Nowhere/Nothing  -->Lost"), std::string::npos);

    SoundObject* empty = addSound("x");
    empty->play();
    EXPECT_FALSE(empty->getEventInstance().isValid());
}

TEST_F(SoundObjectTest, PausingEverythingPausesTheSoundsAndOnlyOverrideMusic)
{
    makeSound();
    SoundObject* wind = addSound("Ambience/Wind");
    SoundObject* click = addSound("UI/Click");
    wind->play();
    click->play();
    m_sound->playMusic("Music/Theme", false, 0.f);
    m_sound->pauseAllSoundObjects(true, true);
    EXPECT_EQ(wind->getPauseCount(), 1);
    EXPECT_EQ(click->getPauseCount(), 1);
    EXPECT_FALSE(m_sound->isEventPaused(m_sound->getMusicInstance())) << "level music plays on";
    m_sound->pauseAllSoundObjects(false, true);
    EXPECT_EQ(wind->getPauseCount(), 0);

    m_sound->playMusic("Ambience/Wind", true, 0.f);
    // Level music is left out of the pause, but the same call pauses music started with the
    // override argument.
    m_sound->pauseAllSoundObjects(true, true);
    EXPECT_TRUE(m_sound->isEventPaused(m_sound->getMusicInstance())) << "an override pauses";
    m_sound->pauseAllSoundObjects(false, true);
    EXPECT_FALSE(m_sound->isEventPaused(m_sound->getMusicInstance()));

    // The timed challenges pause only one-shots.
    m_sound->pauseGameplaySounds(true);
    // The looping wind keeps its count of 0, while the click, a one-shot, is counted.
    EXPECT_EQ(wind->getPauseCount(), 0);
    EXPECT_EQ(click->getPauseCount(), 1);
}

TEST_F(SoundObjectTest, AVariableDrivesItsParameterAndScatterShotsStopWithTheirClass)
{
    makeSound();
    auto* variable = static_cast<VariableObject*>(createVariableObject(smgr()->getRootSceneNode(), smgr()));
    variable->drop();
    variable->setID(42);
    variable->setValue(1.f);
    // The level's registry, as the level manager keeps it, finds the variable by its id.
    ObjectRegistry level;
    // The ids are indexed here, so the variable must have its id of 42 before this call; the sound
    // then finds it through the text "42".
    level.rebuildIds(nullptr, smgr()->getRootSceneNode());
    sceneServices().getLevelRegistry = [&level] { return &level; };
    SoundObject* wind = addSound("Ambience/Wind");
    wind->play();
    wind->setParameterFromVariable("Occlusion", "42", true);
    float value = -1.f;
    m_sound->getEventParameter(wind->getEventInstance(), "Occlusion", &value);
    EXPECT_FLOAT_EQ(value, 1.f);
    EXPECT_FLOAT_EQ(wind->getVariableValue(), 1.f);
    variable->setValue(2.f);
    // Nothing calls setParameterFromVariable again: the link stays, and the animation of this tick
    // passes on the new value.
    run(0.05f);
    m_sound->getEventParameter(wind->getEventInstance(), "Occlusion", &value);
    EXPECT_FLOAT_EQ(value, 2.f) << "kept in step every frame";

    SoundObject* click = addSound("UI/Click");
    click->play();
    click->stopWithClass();
    EXPECT_TRUE(click->isStarted()) << "a plain one-shot plays to its end";
    wind->stopWithClass();
    EXPECT_FALSE(wind->isStarted()) << "a loop stops";
    // The lambda refers to the local registry, so it is removed before the registry is destroyed
    // and before TearDown clears the scene.
    sceneServices().getLevelRegistry = nullptr;
}

TEST_F(SoundObjectTest, ResidentsNearTheListenerDriveTheMusicParameters)
{
    makeSound();
    m_sound->playMusic("Music/Theme", false, 0.f);
    auto* resident = new SceneObject(smgr()->getRootSceneNode(), smgr(), 7, SOT_BLORVIN);
    resident->drop();
    resident->setName("Pimsey");
    resident->setPosition({50.f, 0.f, 0.f});
    resident->updateAbsolutePosition();
    ObjectRegistry level;
    level.addObject(resident);
    sceneServices().getLevelRegistry = [&level] { return &level; };
    run(0.05f);
    float fade = -1.f, pimsey = -1.f;
    snd::EventInstance music = m_sound->getMusicInstance();
    music.getParameterByName("FadeBlorv", &fade);
    music.getParameterByName("Pimsey", &pimsey);
    // The value falls in a straight line over 100 units: 1 - 50 / 100 = 0.5. At 150 the same sum
    // would give -0.5, which is held at 0.
    EXPECT_NEAR(fade, 0.5f, 1e-4f) << "50 units away";
    EXPECT_NEAR(pimsey, 0.5f, 1e-4f);

    // With the new name the object no longer feeds the parameter called Pimsey, and the new
    // distance takes FadeBlorv to 0 as well.
    resident->setName("Other");
    resident->setPosition({150.f, 0.f, 0.f});
    resident->updateAbsolutePosition();
    run(0.05f);
    music.getParameterByName("FadeBlorv", &fade);
    music.getParameterByName("Pimsey", &pimsey);
    EXPECT_FLOAT_EQ(fade, 0.f) << "beyond 100 units";
    EXPECT_FLOAT_EQ(pimsey, 0.f);
    sceneServices().getLevelRegistry = nullptr;
}

TEST_F(SoundObjectTest, OneShotsRumbleByDistanceAndClonesCarryTheirSound)
{
    makeSound();
    std::vector<std::pair<float, float>> rumbles;
    soundServices().rumblePlayer = [&rumbles](float strength, float seconds) {
        rumbles.emplace_back(strength, seconds);
    };
    SoundObject* click = addSound("UI/Click", {17.5f, 0.f, 0.f});
    click->setRumbleAmount(1.f);
    click->play();
    ASSERT_EQ(rumbles.size(), 1u);
    // The distance halves both numbers: the rumble amount of 1 becomes a strength of 0.5, and the
    // duration is half the length of the event.
    EXPECT_NEAR(rumbles[0].first, 0.5f, 1e-4f) << "17.5 units: half strength";
    EXPECT_NEAR(rumbles[0].second, m_sound->getEventLength(click->getEventInstance()) * 0.5f, 1e-4f);

    click->setVolume(40.f);
    click->setLooping(true);
    // The copy takes over the settings but not the instance, although the original has been
    // played.
    auto* copy = static_cast<SoundObject*>(click->clone());
    EXPECT_STREQ(copy->getEventName(), "UI/Click");
    EXPECT_FLOAT_EQ(copy->getVolume(), 40.f);
    EXPECT_TRUE(copy->getLooping());
    EXPECT_FALSE(copy->getEventInstance().isValid()) << "a copy starts silent";
}

TEST_F(SoundObjectTest, AParentlessCloneBelongsToItsCaller)
{
    makeSound();
    auto* loose = new SoundObject(nullptr, smgr(), -1);
    loose->setEventName("UI/Click");
    auto* copy = static_cast<SoundObject*>(loose->clone());
    ASSERT_NE(copy, nullptr);
    // Without a parent no node holds the copy, so clone must hand its own reference to the caller.
    // A count of 1 means that the drop below destroys it and therefore returns true.
    EXPECT_EQ(copy->getReferenceCount(), 1) << "the caller holds the only reference";
    EXPECT_STREQ(copy->getEventName(), "UI/Click");
    EXPECT_TRUE(copy->drop());
    EXPECT_TRUE(loose->drop());
}

TEST_F(SoundObjectTest, MovesToThePointNearestTheListenerOnItsObjects)
{
    makeSound();
    auto addMarker = [this](s32 id, const core::vector3df& position) {
        auto* marker = new SceneObject(smgr()->getRootSceneNode(), smgr(), id);
        marker->drop();
        marker->setPosition(position);
        marker->updateAbsolutePosition();
        return marker;
    };
    addMarker(11, {-10.f, 0.f, 5.f});
    addMarker(12, {10.f, 0.f, 5.f});
    addMarker(13, {0.f, 0.f, 50.f});
    ObjectRegistry level;
    // The registry is filled after the markers exist, since the sound looks up their ids in it.
    level.rebuildIds(nullptr, smgr()->getRootSceneNode());
    sceneServices().getLevelRegistry = [&level] { return &level; };

    SoundObject* river = addSound("Ambience/Wind", {0.f, 0.f, 0.f});
    river->setMoveToClosestObject(true, "11, 12, 13", "");
    river->play();
    run(0.05f);
    // With the listener at the origin, markers 11 and 12 are about 11.2 away and 13 is 50 away.
    // The point nearest to the origin on the line from (-10, 0, 5) to (10, 0, 5) is (0, 0, 5),
    // where no marker stands.
    EXPECT_TRUE(river->getAbsolutePosition().equals({0.f, 0.f, 5.f})) << "on the segment of the two nearest";

    river->setMoveToClosestObject(true, "13", "");
    run(0.05f);
    EXPECT_TRUE(river->getAbsolutePosition().equals({0.f, 0.f, 50.f})) << "on the one match";

    river->setMoveToClosestObject(true, "99", "");
    run(0.05f);
    // With no match the sound is moved 10000 units up instead of staying at its last place, where
    // it would still be heard.
    EXPECT_TRUE(river->getAbsolutePosition().equals({0.f, 10000.f, 0.f})) << "none: far above the listener";

    // The expressions travel with the attributes.
    io::IAttributes* set = device()->getFileSystem()->createEmptyAttributes();
    river->setMoveToClosestObject(true, "11, 12", "water");
    river->serializeAttributes(set);
    SoundObject* copy = addSound("");
    copy->deserializeAttributes(set);
    set->drop();
    io::IAttributes* again = device()->getFileSystem()->createEmptyAttributes();
    copy->serializeAttributes(again);
    EXPECT_STREQ(again->getAttributeAsString("MoveToClosestObjectIDs").c_str(), "11, 12");
    EXPECT_STREQ(again->getAttributeAsString("MoveToClosestObjectTags").c_str(), "water");
    again->drop();
    sceneServices().getLevelRegistry = nullptr;
}

// For the editor a voice with a subtitle offers the lines it may speak: those of its
// character's file or of the level's file, as labels "<id>- <text>" after "0".
TEST_F(SoundObjectTest, TheEditorChoosesTheSubtitleAmongTheLinesTheVoiceMaySpeak)
{
    makeSound();
    subtitleServices().getLevelSubtitlePath = [] { return core::stringc("Content/Subtitles/Dock.xml"); };
    // The table takes ownership of each entry. The collection path decides which voices are
    // offered the line.
    auto addLine = [](const core::stringc& collection, s32 id, const wchar_t* text) {
        auto entry = std::make_unique<SubtitleEntry>();
        entry->collection = collection;
        entry->id = id;
        entry->character = L"Vex";
        entry->text = text;
        subtitleTable().getEntries().push_back(std::move(entry));
    };
    // The lines must be stored under the path that is built from the track name, because the voice
    // looks for its character's file there.
    const core::stringc vex = makeSubtitlePath("Vex");
    addLine(vex, 2, L"Hold the rope");
    addLine("Content/Subtitles/Dock.xml", 4, L"Tide's in");
    addLine(vex, 9, L"L\u00e4ter");

    io::SAttributeReadWriteOptions editor;
    editor.Flags = io::EARWF_FOR_EDITOR;
    // Type 1 with a track offers the lines of that character, and type 0 those of the level's
    // file. An id without a line falls back to the label "0". If there are no lines at all, the
    // attribute stays an integer, so the id is not lost. The wide text comes out as UTF-8 in the
    // label.
    const struct
    {
        s32 type;
        const char* track;
        s32 id;
        const char* current;
        std::vector<const char*> labels; // empty: a plain int
    } cases[] = {
        {1, "Vex", 9, "9- L\xc3\xa4ter", {"0", "2- Hold the rope", "9- L\xc3\xa4ter"}},
        {1, "Vex", 5, "0", {"0", "2- Hold the rope", "9- L\xc3\xa4ter"}}, // no such line
        {0, "", 4, "4- Tide's in", {"0", "4- Tide's in"}},
        {1, "Nobody", 2, nullptr, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.track);
        SoundObject* voice = addSound("UI/Click");
        voice->setSubtitleType(c.type);
        voice->setVoiceoverTrack(c.track);
        voice->setSubtitleId(c.id);
        io::IAttributes* out = device()->getFileSystem()->createEmptyAttributes();
        voice->serializeAttributes(out, &editor);
        if (c.labels.empty()) {
            EXPECT_EQ(out->getAttributeType("SubtitleID"), io::EAT_INT);
            EXPECT_EQ(out->getAttributeAsInt("SubtitleID"), c.id);
        } else {
            // The type is asserted before the labels are read, and their number before the loop,
            // which would otherwise index past the expected list.
            ASSERT_EQ(out->getAttributeType("SubtitleID"), io::EAT_ENUM);
            core::array<core::stringc> labels;
            out->getAttributeEnumerationLiteralsOfEnumeration("SubtitleID", labels);
            ASSERT_EQ(labels.size(), c.labels.size());
            for (u32 i = 0; i < labels.size(); ++i)
                EXPECT_EQ(labels[i], c.labels[i]);
            EXPECT_STREQ(out->getAttributeAsEnumeration("SubtitleID"), c.current);
        }
        out->drop();
    }

    // The picked label reads back as its line's id, and the game's file holds that id.
    SoundObject* voice = addSound("UI/Click");
    voice->setSubtitleType(1);
    voice->setVoiceoverTrack("Vex");
    voice->setSubtitleId(9);
    io::IAttributes* choice = device()->getFileSystem()->createEmptyAttributes();
    voice->serializeAttributes(choice, &editor);
    // This stands for the editor's choice: the attribute now holds a label as text, and
    // deserializeAttributes has to take the number 2 from the front of it.
    choice->setAttribute("SubtitleID", "2- Hold the rope", nullptr);
    voice->deserializeAttributes(choice, &editor);
    choice->drop();
    EXPECT_EQ(voice->getSubtitleId(), 2);
    io::IAttributes* file = device()->getFileSystem()->createEmptyAttributes();
    // Written without the editor flag, the id is a plain integer, so the saved file does not
    // depend on the wording of the line.
    voice->serializeAttributes(file);
    EXPECT_EQ(file->getAttributeType("SubtitleID"), io::EAT_INT);
    EXPECT_EQ(file->getAttributeAsInt("SubtitleID"), 2);
    SoundObject* reread = addSound("");
    reread->deserializeAttributes(file);
    file->drop();
    EXPECT_EQ(reread->getSubtitleId(), 2);

    // Without a subtitle there is nothing to choose.
    SoundObject* silent = addSound("UI/Click");
    io::IAttributes* none = device()->getFileSystem()->createEmptyAttributes();
    silent->serializeAttributes(none, &editor);
    EXPECT_FALSE(none->existsAttribute("SubtitleID"));
    none->drop();
    // The subtitle table and its services are global and not part of the fixture's TearDown, so
    // they are emptied here to keep the lines out of later tests.
    subtitleTable().clear();
    subtitleServices() = SubtitleServices();
}
