// "Play Sound" and "Change Music" on sound objects over the device-free mixer, with a bank of
// one-shots, loops and voices written for the test; the rumble on a real player with a pad.
#include "CountingNew.h"
#include "PhysicsObjectFixture.h"
#include "PlayerTestSupport.h"

#include "characters/CharacterObject.h"
#include "common/FrameClock.h"
#include "core/attributes/AttributeSet.h"
#include "gameplay/SoundActions.h"
#include "input/RumbleController.h"
#include "input/devices/GamepadDevice.h"
#include "scene/DataObject.h"
#include "scene/ObjectReference.h"
#include "scene/SceneServices.h"
#include "sound/SoundManager.h"
#include "sound/SoundObject.h"
#include "sound/VoiceFixture.h"
#include "triggers/ConditionalTrigger.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerObject.h"

#include <IAttributes.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace irr;

namespace {

using Attributes = std::vector<std::pair<const char*, std::string>>;

// Releases an attribute set through its reference count, since createAttributeSet hands over a
// counted object that must not be deleted directly. As the deleter of SetPtr it also runs when an
// ASSERT leaves a test early.
struct DropSet
{
    void operator()(AttributeSet* set) const { set->drop(); }
};
using SetPtr = std::unique_ptr<AttributeSet, DropSet>;

// Builds an action the way a level file would: each value goes in as text, numbers and flags
// included, so the action's own parsing is under test. The action type must have been registered
// before, which the fixtures do in SetUp. The values are added in the order listed.
std::unique_ptr<Action> actionFromText(s32 type, SceneObject* owner, const Attributes& attributes)
{
    SetPtr in(createAttributeSet());
    for (const auto& [name, value] : attributes)
        in->addString(name, value.c_str());
    // The factory gives a raw pointer that the caller owns, so it is wrapped before reading can
    // fail.
    std::unique_ptr<Action> action(createAction(type, owner));
    action->deserializeAttributes(in.get(), nullptr);
    return action;
}

// Gives the text form of a reference to the object, which the tests put into attributes such as
// "ObjectIDs" and "SoundPositionID". Building it through ObjectReference keeps the tests free of
// the exact notation.
std::string referenceOf(SceneObject* object)
{
    ObjectReference reference;
    reference.setObject(object);
    return reference.getText();
}

// Sets up a scene with one plain trigger, the sound actions and a small bank made on the fly.
// Tests create sounds in it, build an action from text with play(), fire it with m_event and then
// run the mixer for some time before looking at the result.
class SoundActionsTest : public test::VoiceFixture
{
protected:
    void SetUp() override
    {
        VoiceFixture::SetUp();
        // Has to come before the first actionFromText, as createAction finds the sound actions by
        // their registered type.
        registerSoundActions();
        startTestBank();
        m_trigger = new TriggerObject(smgr()->getRootSceneNode(), smgr());
        // The scene graph took its own reference when the node was given a parent, so the one from
        // new is given back. The bare pointer stays valid for as long as the node remains in the
        // scene.
        m_trigger->drop();
        // The name is what the test of bad values looks for in the log.
        m_trigger->setName("Bell");
    }

    // The voices' bank plus one-shots of 2 and 4 seconds, a loop and a theme.
    void startTestBank()
    {
        // The path is made relative to the working directory and ends in a slash, because the file
        // name is simply appended to it below.
        const std::string folder =
            std::filesystem::relative(tmp().file("SfxBanks"), std::filesystem::current_path()).string() + "/";
        // An output stream does not create directories, so the folder must exist before the bank
        // is written.
        createDirectories(folder.c_str());
        // The bank is plain XML text. The three buses named here are the ones the events below are
        // routed to.
        std::string bank = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SoundBank version=\"1\" name=\"Sfx\">\n"
                           "<Bus path=\"bus:/voiceovers\"/><Bus path=\"bus:/music\"/><Bus path=\"bus:/sounds\"/>\n";
        // The sample ids spell out their length in seconds. The sound data is binary, so it is
        // encoded to fit in the XML text.
        bank += "<Sample id=\"one\">" + base64(wav(1.f, 0.25f)) + "</Sample>\n";
        bank += "<Sample id=\"two\">" + base64(wav(2.f, 0.25f)) + "</Sample>\n";
        bank += "<Sample id=\"four\">" + base64(wav(4.f, 0.25f)) + "</Sample>\n";
        // "A" and "B" last one second and "Long" two, so a "Long" voice is still playing after a
        // short wait unless something stopped it. The names are turned into std::string for the
        // comparison because comparing the bare pointers would not compare the text.
        for (const char* name : {"A", "B", "Long"})
            bank += std::string("<Event path=\"event:/Voiceovers/") + name
                    + "\" bus=\"bus:/voiceovers\" 3d=\"1\" maxDistance=\"40\"><Sound sample=\""
                    + (std::string(name) == "Long" ? "two" : "one") + "\"/></Event>\n";
        // Events without loop="1" end by themselves. "Two" and "Loop" have a "Material" parameter
        // that starts at 0, so any other value read from an instance must have been set by an
        // action; "Four" has none.
        bank += "<Event path=\"event:/Sfx/Two\" bus=\"bus:/sounds\" 3d=\"1\" maxDistance=\"40\"><Sound sample=\"two\"/>"
                "<Parameter name=\"Material\" min=\"0\" max=\"10\" default=\"0\"/></Event>\n"
                "<Event path=\"event:/Sfx/Four\" bus=\"bus:/sounds\" 3d=\"1\" maxDistance=\"40\"><Sound "
                "sample=\"four\"/></Event>\n"
                "<Event path=\"event:/Sfx/Loop\" bus=\"bus:/sounds\" 3d=\"1\" maxDistance=\"40\"><Sound sample=\"one\" "
                "loop=\"1\"/>"
                "<Parameter name=\"Material\" min=\"0\" max=\"10\" default=\"0\"/></Event>\n"
                "<Event path=\"event:/Music/Theme\" bus=\"bus:/music\"><Sound sample=\"one\" loop=\"1\"/></Event>\n";
        bank += "</SoundBank>\n";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the sound manager opens the file.
        std::ofstream(folder + "Sfx.bank", std::ios::binary) << bank;
        // The old configuration is cleared and the folder set before initAudio. The assertion then
        // stops a missing or unreadable bank here, where the cause is clear, and not in some later
        // expectation.
        SoundManager& sound = makeSound(false);
        sound.clearSoundConfig();
        sound.setBankFolder(folder);
        sound.initAudio();
        ASSERT_TRUE(sound.areBanksLoaded());
    }

    // Makes a "Play Sound" action, owned by the plain trigger unless another owner is given. The
    // owner matters: only a ConditionalTrigger can be held while a sound plays.
    std::unique_ptr<Action> play(const Attributes& attributes, SceneObject* owner = nullptr)
    {
        return actionFromText(AT_PLAY_SOUND, owner ? owner : m_trigger, attributes);
    }

    // Not owned here; the scene graph keeps it alive.
    TriggerObject* m_trigger = nullptr;
    // Passed unchanged to the actions of this fixture, which find their targets through their
    // attributes.
    TriggerEventInfo m_event;
};

// Takes one sound through each action and its reverse in turn, so every step starts from the state
// the one before it left. The event loops and never ends by itself, which means that each stop
// seen here was caused by an action.
TEST_F(SoundActionsTest, PlayStopPauseAndFadeActOnTheNamedSoundsAndPlayStopAndPauseReverse)
{
    SoundObject* sound = addVoice("", "Sfx/Loop", 11);
    const std::string ids = referenceOf(sound);
    auto start = play({{"SoundAction", "Play"}, {"ObjectIDs", ids}, {"SoundMaterial", "Wood"}});
    start->execute(m_event);
    ASSERT_TRUE(sound->isPlaying());
    // The value -1 lies outside the parameter's range of 0 to 10, so a read that fails cannot be
    // mistaken for a real value.
    float material = -1.f;
    sound->getEventInstance().getParameterByName("Material", &material);
    EXPECT_EQ(material, 5.f) << "Wood";
    EXPECT_EQ(start->getLabel(), " Sfx/Loop ") << "no subtitle, then the event";
    start->reverse(m_event);
    // Starting shows at once, but a stop is checked only after the mixer has run for a moment.
    run(0.2f);
    EXPECT_FALSE(sound->isPlaying()) << "the reverse of Play stops what it started";

    auto stop = play({{"SoundAction", "Stop"}, {"ObjectIDs", ids}});
    // The reverse of Play has just stopped the sound, so it is started directly to give Stop
    // something to end.
    sound->play();
    stop->execute(m_event);
    run(0.2f);
    EXPECT_FALSE(sound->isPlaying());
    stop->reverse(m_event);
    EXPECT_TRUE(sound->isPlaying()) << "the reverse of Stop plays again";

    auto pause = play({{"SoundAction", "Pause"}, {"ObjectIDs", ids}});
    // The sound is playing again from the reverse of Stop, with no pause pending, so the count
    // goes from 0 to 1 and back.
    pause->execute(m_event);
    EXPECT_EQ(sound->getPauseCount(), 1);
    pause->reverse(m_event);
    EXPECT_EQ(sound->getPauseCount(), 0) << "the reverse of Pause plays again";

    // The fade takes 0.5 s. After 0.3 s the sound must still be heard, and after 0.3 + 0.5 = 0.8 s
    // it must be gone. Reversing straight after executing shows that the fade is neither undone
    // nor cut short.
    auto fade = play({{"SoundAction", "Fade Out"}, {"ObjectIDs", ids}, {"FadeOutDuration", "0.5"}});
    fade->execute(m_event);
    fade->reverse(m_event);
    run(0.3f);
    EXPECT_TRUE(sound->isPlaying()) << "fading; a fade has no reverse";
    run(0.5f);
    EXPECT_FALSE(sound->isPlaying());

    // Cancel stops what Play started; a destroyed target is never followed.
    start->execute(m_event);
    ASSERT_TRUE(sound->isPlaying());
    start->cancel();
    run(0.2f);
    EXPECT_FALSE(sound->isPlaying());
    // The action remembers that it started this sound, which is then taken out of the scene.
    // Reverse and cancel both have to find that the target no longer exists; no expectation
    // follows, since getting through the two calls is the test.
    start->execute(m_event);
    sound->remove();
    start->reverse(m_event);
    start->cancel();
}

// The reference names the character while the event is set on its voice object, so the voice
// playing proves that the action went from one to the other.
TEST_F(SoundActionsTest, ACharacterTargetStandsForItsVoice)
{
    auto* keeper = static_cast<CharacterObject*>(createCharacterObject(smgr()->getRootSceneNode(), smgr()));
    keeper->drop();
    keeper->setID(14);
    SetPtr empty(createAttributeSet());
    keeper->deserializeAttributes(empty.get());
    // The id was set after the object entered the scene, so the registry is rebuilt before a
    // reference to it is resolved.
    m_registry.rebuildIds(nullptr, smgr()->getRootSceneNode());
    auto* voice = dynamic_cast<SoundObject*>(keeper->getVoiceSound());
    ASSERT_NE(voice, nullptr);
    voice->setEventName("Sfx/Loop");
    auto start = play({{"SoundAction", "Play"}, {"ObjectIDs", referenceOf(keeper)}});
    start->execute(m_event);
    EXPECT_TRUE(voice->isPlaying());
}

// Counts the occlusion rays each event causes. The expected numbers place the length limit
// somewhere between the 2 s and the 4 s event.
TEST_F(SoundActionsTest, OnlyShortOneShotEventsAreTestedForOcclusion)
{
    // Every ray reports one obstacle, so a tested event always counts as occluded on its first try
    // and is asked a second time.
    m_rayLevel = [](const core::vector3df&, const core::vector3df&) { return 1; };
    run(0.05f); // the listener takes the camera's place
    auto* spot = new SceneObject(smgr()->getRootSceneNode(), smgr(), 12);
    spot->drop();
    // Six units from the origin is well within the events' maxDistance of 40, so distance is no
    // reason to leave out the test.
    spot->setPosition(core::vector3df(0.f, 0.f, 6.f));
    // setPosition changes only the relative position; the absolute one stays old until it is
    // updated.
    spot->updateAbsolutePosition();
    m_registry.rebuildIds(nullptr, smgr()->getRootSceneNode());
    struct Case
    {
        const char* event;
        const char* material;
        int rays;
    } cases[] = {
        {"Sfx/Two", "None", 2},  // occluded at the ground, asked again from higher up
        {"Sfx/Two", "Grass", 2}, // an instance made for the material
        {"Sfx/Four", "None", 0}, // too long
        {"Sfx/Loop", "None", 0}, // looping
    };
    for (const Case& c : cases) {
        auto action = play({{"SoundAction", "Play Event"},
                            {"SoundEventName", c.event},
                            {"SoundPositionID", referenceOf(spot)},
                            {"SoundMaterial", c.material}});
        // The counter belongs to the fixture and keeps adding up, so it starts from 0 for each
        // case.
        m_rays = 0;
        // Zero rays would also result if nothing had played at all. The rise in tracked instances
        // rules that out for the long and the looping event.
        const size_t before = m_sound->getTrackedInstanceCount();
        action->execute(m_event);
        EXPECT_EQ(m_rays, c.rays) << c.event << " " << c.material;
        EXPECT_GT(m_sound->getTrackedInstanceCount(), before) << c.event << " plays";
    }
}

// A placed object whose class instance's data object carries a definition.
class DefinedSpot : public SceneObject
{
public:
    // Takes the data object from outside so that a test can choose the definition this object
    // answers with.
    DefinedSpot(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id, DataObject* data)
        : SceneObject(parent, manager, id), m_data(data)
    {}
    // This is the link from a placed object to the attributes of its definition.
    SceneObject* getDataObject() override { return m_data; }

private:
    // Not owned; the test leaves it to the scene graph, as it does the spot itself.
    DataObject* m_data;
};

// Tells by the ray count which event was played. "RingSound" is the name of an attribute holding
// "Sfx/Two", a 2 s one-shot, so it gives two rays. "GameAudio/RingSound" only ends in that name
// and must not be looked up, so it gives none.
TEST_F(SoundActionsTest, PlayEventTakesTheEventADefinitionAttributeNames)
{
    m_rayLevel = [](const core::vector3df&, const core::vector3df&) { return 1; };
    run(0.05f);
    SetPtr definition(createAttributeSet());
    definition->addString("RingSound", "Sfx/Two");
    // Answers every path with the same set. It has to be in place before reloadDefinition, and it
    // refers to a local variable, so it is taken out again at the end of the test.
    sceneServices().getDefinitionAttributes = [&definition](const c8*) -> io::IAttributes* { return definition.get(); };
    auto* data = new DataObject(smgr()->getRootSceneNode(), smgr());
    data->drop();
    // The path comes first, since reloadDefinition works from it.
    data->setDefinitionPath("Content/Definitions/Bell.xml");
    data->reloadDefinition();
    auto* spot = new DefinedSpot(smgr()->getRootSceneNode(), smgr(), 13, data);
    spot->drop();
    spot->setPosition(core::vector3df(0.f, 0.f, 6.f));
    spot->updateAbsolutePosition();
    m_registry.rebuildIds(nullptr, smgr()->getRootSceneNode());
    for (const char* name : {"RingSound", "GameAudio/RingSound"}) {
        auto action =
            play({{"SoundAction", "Play Event"}, {"SoundEventName", name}, {"SoundPositionID", referenceOf(spot)}});
        m_rays = 0;
        action->execute(m_event);
        // Only the 2 s event the attribute names is tested for occlusion (twice, as it is heard).
        EXPECT_EQ(m_rays, std::string(name) == "RingSound" ? 2 : 0) << name;
    }
    // The set it returns dies with this test, so the hook must not stay behind.
    sceneServices().getDefinitionAttributes = nullptr;
}

// A filter of "A,B" must match whole track names: "AB" contains both letters but is not listed and
// keeps playing. A filter that names no track, whether empty or made of commas only, stops all
// three.
TEST_F(SoundActionsTest, StopAllConversationsStopsExactlyTheListedTracks)
{
    for (const char* filter : {"A,B", "", ",,"}) {
        std::vector<SoundObject*> voices;
        for (const char* track : {"A", "B", "AB"}) {
            addSpeaker(track);
            // The 2 s event outlasts the 0.2 s wait below, so a silent voice was stopped and did
            // not just finish.
            voices.push_back(addVoice(track, "Voiceovers/Long"));
            voices.back()->play();
        }
        auto action = play({{"SoundAction", "Stop All Conversations"}, {"VoiceoverTrackFilter", filter}});
        action->execute(m_event);
        run(0.2f);
        EXPECT_FALSE(voices[0]->isPlaying()) << filter;
        EXPECT_FALSE(voices[1]->isPlaying()) << filter;
        EXPECT_EQ(voices[2]->isPlaying(), std::string(filter) == "A,B") << "\"" << filter << "\" and AB";
        for (SoundObject* voice : voices)
            voice->remove();
        // Runs as long as the longest voice lasts, so that nothing of this round is left sounding
        // in the next.
        run(2.f);
    }
}

// Follows the hold count of a ConditionalTrigger over the life of a sound: 0 before firing, 1
// while it plays, 0 afterwards. The second half ends the hold in three other ways, and the last
// part uses a trigger that cannot be held.
TEST_F(SoundActionsTest, APlayingTargetHoldsItsConditionalTriggerOnceAndReleasesIt)
{
    auto* branch = new ConditionalTrigger(m_trigger, smgr());
    branch->drop();
    SoundObject* voice = addVoice("", "Voiceovers/Long", 21);
    auto action = play(
        {{"SoundAction", "Play"}, {"ObjectIDs", referenceOf(voice)}, {"PauseTriggerWhilePlaying", "true"}}, branch);
    // Taking and releasing the hold happens in update(), so the action must ask to be called on
    // every frame. The test makes those calls itself.
    ASSERT_TRUE(action->updatesPerFrame());
    action->update();
    EXPECT_EQ(branch->getHoldCount(), 0) << "nothing fired yet";
    action->execute(m_event);
    int most = 0;
    std::size_t allocations = 0;
    // Called while the fixture runs time forward. Only the allocations inside update() are
    // counted, so those of the mixer and the voices do not matter, and the peak is kept because a
    // double hold could otherwise come and go between two checks.
    m_watch = [&] {
        const std::size_t before = countedAllocations();
        action->update();
        allocations += countedAllocations() - before;
        most = std::max(most, branch->getHoldCount());
    };
    run(0.5f, m_tick);
    EXPECT_EQ(branch->getHoldCount(), 1);
    // The voice lasts 2 s; the limit of 4 s only keeps a sound that never ends from hanging the
    // test.
    runUntil([&] { return !voice->isPlaying(); }, 4.f);
    // A few more frames after the end give the action time to release, and would show a hold being
    // taken again.
    run(0.2f, m_tick);
    EXPECT_EQ(most, 1);
    EXPECT_EQ(branch->getHoldCount(), 0) << "released once";
    EXPECT_EQ(allocations, 0u) << "the pause walk allocates nothing";
    // The callback refers to local variables of this test and must not outlive them.
    m_watch = nullptr;

    // The pause never outlives what holds it: the sound going, the action going or abandoning.
    enum Ending
    {
        SoundRemoved,
        ActionDestroyed,
        ActionAbandoned
    };
    for (Ending ending : {SoundRemoved, ActionDestroyed, ActionAbandoned}) {
        // Adding the ending gives the ids 30, 31 and 32, so each round has a target of its own.
        SoundObject* target = addVoice("", "Voiceovers/Long", 30 + ending);
        auto holder =
            play({{"SoundAction", "Play"}, {"ObjectIDs", referenceOf(target)}, {"PauseTriggerWhilePlaying", "true"}},
                 branch);
        holder->execute(m_event);
        holder->update();
        ASSERT_EQ(branch->getHoldCount(), 1) << ending;
        if (ending == SoundRemoved) {
            // The action learns of the removal only when it next updates, so this ending needs the
            // extra call. Destroying or abandoning the action must release the hold at once.
            target->remove();
            holder->update();
        } else if (ending == ActionDestroyed) {
            holder.reset();
        } else {
            holder->abandon();
        }
        EXPECT_EQ(branch->getHoldCount(), 0) << ending;
        // One more update must change nothing. After abandon() the sound is still playing, so an
        // action that merely looked at the sound would take the hold again here.
        if (holder)
            holder->update();
        EXPECT_EQ(branch->getHoldCount(), 0) << ending;
        // In the first case the target has already been removed above.
        if (ending != SoundRemoved)
            target->remove();
    }
    // A plain trigger is never held.
    SoundObject* plain = addVoice("", "Voiceovers/Long", 40);
    // With no owner given this belongs to m_trigger, a plain TriggerObject, so the flag has no
    // effect.
    auto unheld =
        play({{"SoundAction", "Play"}, {"ObjectIDs", referenceOf(plain)}, {"PauseTriggerWhilePlaying", "true"}});
    unheld->execute(m_event);
    unheld->update();
    EXPECT_EQ(m_trigger->getHoldCount(), 0);
}

// The names and values an action writes after the base's, "name=value;" each.
std::string writtenAttributes(const Action& action)
{
    SetPtr out(createAttributeSet());
    action.serializeAttributes(out.get(), nullptr);
    // A plain Action with the same owner writes just the shared attributes. Their names are then
    // left out, so the result does not depend on what the base class writes.
    SetPtr base(createAttributeSet());
    Action(action.getOwner()).serializeAttributes(base.get(), nullptr);
    std::string text;
    for (u32 i = 0; i < out->getAttributeCount(); ++i) {
        const c8* name = out->getAttributeName(static_cast<s32>(i));
        // Attributes are skipped by name, whatever their value. The rest keep the order in which
        // they were written, so the comparison covers order as well as content.
        if (base->existsAttribute(name) || std::string(name) == "UndoOnTriggerRevert")
            continue;
        text += std::string(name) + "=" + out->getAttributeAsString(static_cast<s32>(i)).c_str() + ";";
    }
    return text;
}

// Checks what each kind of action saves, since it writes only the attributes that belong to it.
// The cases also cover older names, which are read but saved under the new ones: "PlaySound"
// becomes "SoundAction" and "SndVariableName" becomes "ParameterName".
TEST_F(SoundActionsTest, EachActionWritesItsOwnAttributesAndACopyWritesTheSame)
{
    auto* branch = new ConditionalTrigger(m_trigger, smgr());
    branch->drop();
    struct Case
    {
        Attributes read;
        // "PauseTriggerWhilePlaying" is saved only when the owner is a ConditionalTrigger. The
        // same input is listed twice, once for each kind of owner, and on the plain trigger the
        // flag disappears.
        bool onBranch;
        // Values appear as they were understood, not as they were typed: "0.5" becomes 0.500000
        // and a subtitle id of -3 becomes 0. With a variable reference such as "@9" the fixed
        // "ParameterValue" is left out and "ParameterSetContinuous" is written in its place.
        const char* written;
    } cases[] = {
        {{{"PlaySound", "Play Event"},
          {"SoundEventName", "Sfx/Two"},
          {"SoundPositionID", "@5"},
          {"SoundMaterial", "Rock"}},
         false,
         "SoundAction=Play Event;SoundEventName=Sfx/Two;SoundPositionID=@5;SoundMaterial=Rock;"},
        {{{"SoundAction", "Play Dialogue"}, {"SubtitlePath", "Content/Subtitles/Bell.xml"}, {"SubtitleID", "-3"}},
         false,
         "SoundAction=Play Dialogue;SubtitlePath=Content/Subtitles/Bell.xml;SubtitleID=0;"},
        {{{"SoundAction", "Play Chat Dialogue"}, {"SubtitlePath", "Keeper"}, {"ObjectIDs", "@7"}},
         false,
         "SoundAction=Play Chat Dialogue;ObjectIDs=@7;SubtitlePath=Keeper;"},
        {{{"SoundAction", "Change Variable"},
          {"ObjectIDs", "@7"},
          {"SndVariableName", "Wind"},
          {"SndVariableValue", "0.5"}},
         false,
         "SoundAction=Change Variable;ObjectIDs=@7;ParameterName=Wind;ParameterVariableID=;ParameterValue=0.500000;"},
        {{{"SoundAction", "Change Variable"},
          {"ParameterName", "Wind"},
          {"ParameterVariableID", "@9"},
          {"ParameterSetContinuous", "true"}},
         false,
         "SoundAction=Change Variable;ParameterName=Wind;ParameterVariableID=@9;ParameterSetContinuous=true;"},
        {{{"SoundAction", "Play"}, {"ObjectIDs", "@7"}, {"PauseTriggerWhilePlaying", "true"}},
         true,
         "SoundAction=Play;ObjectIDs=@7;FadeInDuration=0.000000;PauseTriggerWhilePlaying=true;"},
        {{{"SoundAction", "Play"}, {"ObjectIDs", "@7"}, {"PauseTriggerWhilePlaying", "true"}},
         false,
         "SoundAction=Play;ObjectIDs=@7;FadeInDuration=0.000000;"},
        {{{"SoundAction", "Stop All Conversations"}, {"VoiceoverTrackFilter", "A,B"}},
         false,
         "SoundAction=Stop All Conversations;VoiceoverTrackFilter=A,B;"},
    };
    for (const Case& c : cases) {
        // A null owner makes play() fall back to the plain trigger.
        auto action = play(c.read, c.onBranch ? branch : nullptr);
        EXPECT_EQ(writtenAttributes(*action), c.written);
        // The clone is a new object owned by the caller. Writing it out again catches a member
        // that was forgotten when copying.
        std::unique_ptr<Action> copy(action->clone(action->getOwner()));
        EXPECT_EQ(writtenAttributes(*copy), c.written) << "the copy";
    }
}

// Keeps apart two things the manager holds: the name of the stored background music and the
// instance playing now. A one-shot replaces the second and leaves the first.
TEST_F(SoundActionsTest, ChangeMusicOneShotKeepsTheStoredBackgroundMusic)
{
    // No "MusicAction" is given, so this also shows that setting the background music is the
    // default.
    auto background = actionFromText(AT_CHANGE_MUSIC, m_trigger, {{"MusicEventName", "Music/Theme"}});
    background->execute(m_event);
    EXPECT_EQ(m_sound->getMusicName(), "Music/Theme");
    auto once =
        actionFromText(AT_CHANGE_MUSIC, m_trigger,
                       {{"MusicAction", "Set Background Music"}, {"MusicEventName", "Sfx/Two"}, {"IsOneShot", "true"}});
    ASSERT_TRUE(static_cast<ChangeMusicAction*>(once.get())->isOneShot());
    once->execute(m_event);
    EXPECT_EQ(m_sound->getMusicName(), "Music/Theme") << "the stored music stays";
    EXPECT_EQ(m_sound->getEventPath(m_sound->getMusicInstance()), "event:/Sfx/Two");
    // The older fallback flag is the negation, and "IsOneShot" after it wins.
    auto fallback = actionFromText(AT_CHANGE_MUSIC, m_trigger, {{"SetAsFallback", "true"}});
    EXPECT_FALSE(static_cast<ChangeMusicAction*>(fallback.get())->isOneShot());
    auto both = actionFromText(AT_CHANGE_MUSIC, m_trigger, {{"SetAsFallback", "true"}, {"IsOneShot", "true"}});
    EXPECT_TRUE(static_cast<ChangeMusicAction*>(both.get())->isOneShot());
    // Again there is no "MusicAction"; the parameter name alone moves the action away from its
    // default.
    auto parameter = actionFromText(AT_CHANGE_MUSIC, m_trigger, {{"MusicParameterName", "Mood"}});
    EXPECT_EQ(static_cast<ChangeMusicAction*>(parameter.get())->getMusicAction(), 1) << "a parameter name selects it";
}

// Loads good values first and bad ones over them. Each bad value must be refused on its own, leave
// the earlier one in place and be reported together with the trigger's name.
TEST_F(SoundActionsTest, BadNumbersAndPathsKeepTheOldValueAndNameTheTrigger)
{
    // From here on the output is held back until GetCapturedStdout is called below.
    testing::internal::CaptureStdout();
    auto action = play({{"SoundAction", "Play"}, {"FadeInDuration", "2"}});
    SetPtr bad(createAttributeSet());
    bad->addString("SoundAction", "Play");
    // Added as a float and not as text, so the value reaches the action as a real NaN without
    // depending on how text is parsed.
    bad->addFloat("FadeInDuration", std::nanf(""));
    // The path climbs out of the content folder. It must not be taken over, so the subtitle text
    // stays empty.
    bad->addString("SubtitlePath", "../../etc/passwd");
    action->deserializeAttributes(bad.get(), nullptr);
    auto* sound = static_cast<PlaySoundAction*>(action.get());
    EXPECT_EQ(sound->getFadeInDuration(), 2.f);
    EXPECT_TRUE(sound->getSubtitleText().empty());
    auto music = actionFromText(AT_CHANGE_MUSIC, m_trigger, {{"TransitionTime", "3"}});
    SetPtr badMusic(createAttributeSet());
    badMusic->addFloat("TransitionTime", INFINITY);
    music->deserializeAttributes(badMusic.get(), nullptr);
    EXPECT_EQ(static_cast<ChangeMusicAction*>(music.get())->getTransitionTime(), 3.f);
    // A message may arrive on the standard output or in the fixture's log, so both are joined and
    // searched as one text.
    std::string lines = testing::internal::GetCapturedStdout();
    for (const std::string& line : m_log)
        lines += line + "\n";
    EXPECT_NE(lines.find("FadeInDuration"), std::string::npos) << lines;
    EXPECT_NE(lines.find("TransitionTime"), std::string::npos) << lines;
    EXPECT_NE(lines.find("../../etc/passwd"), std::string::npos) << lines;
    EXPECT_NE(lines.find("Bell"), std::string::npos) << lines;
}

// Fills the subtitle table by hand, replaces the starting of a line with a recorder and compares
// what each dialogue action starts. Quest and chat actions look for a line by character; "Play
// Dialogue" names its line by file and id.
TEST_F(SoundActionsTest, DialogueActionsStartTheLinesTheSubtitleTableGives)
{
    test::RecordingSpeaker* trotter = addSpeaker("Trotter");
    trotter->setID(50);
    // The speaker got its id after it was created, and the chat action below refers to it by that
    // id.
    m_registry.rebuildIds(nullptr, smgr()->getRootSceneNode());
    // One quest, active at stage 1; the character has a quest line, a quest choice and a chat line.
    subtitleServices().getQuestCount = [] { return s32(1); };
    // Describes the only quest through the output parameters and returns true for index 0 alone,
    // so a search past the end finds nothing.
    subtitleServices().getQuest = [](s32 index, core::stringc& name, s32& state, s32& stage) {
        name = "Lanterns";
        state = 2;
        stage = 1;
        return index == 0;
    };
    const char* file = "Content/Language/English/Subtitles/Trotter.xml";
    // Added first on purpose: the check of "Play Dialogue" below expects it as entry 0 of the
    // table.
    addLine("Content/Subtitles/Bell.xml", 3, L"Bell");
    // The table holds its entries by pointer, so these references stay good while more lines are
    // added.
    SubtitleEntry& questLine = addLine(file, 4, L"Trotter");
    SubtitleEntry& questChoice = addLine(file, 5, L"Trotter");
    SubtitleEntry& chatLine = addLine(file, 6, L"Trotter");
    // Both lines fit the running quest equally well; only the option set below tells the choice
    // from the ordinary line.
    for (SubtitleEntry* line : {&questLine, &questChoice}) {
        line->quest = "Lanterns";
        line->questState = "Active";
        line->questStage = "1";
    }
    // Having an option is what makes this line a player's choice, which "PlayerChoiceOnly" asks
    // for.
    questChoice.option0 = L"Yes";
    chatLine.chat = "Lanterns";
    chatLine.chatState = "Active";

    std::vector<std::pair<const SubtitleEntry*, scene::ISceneNode*>> started;
    // Notes the line and its position where a voice would otherwise start. Keeping every call also
    // shows a line that is started twice.
    soundServices().startLineOnSpeaker = [&started](const SubtitleEntry* entry, scene::ISceneNode* position) {
        started.emplace_back(entry, position);
    };
    // Each action starts exactly what the look-up of its character, kind and choice filter
    // finds, on its speaker and without context; nothing when it finds none.
    auto expectStarts = [&](Action& action, const SubtitleEntry* line) {
        started.clear();
        action.execute(m_event);
        // A null line stands for "nothing may start".
        if (!line) {
            EXPECT_TRUE(started.empty());
            return;
        }
        ASSERT_EQ(started.size(), 1u);
        EXPECT_EQ(started[0].first, line);
        // No position is passed for quest and chat lines.
        EXPECT_EQ(started[0].second, nullptr);
    };
    auto chat =
        play({{"SoundAction", "Play Chat Dialogue"}, {"SubtitlePath", "Trotter"}, {"ObjectIDs", referenceOf(trotter)}});
    // The chat action is run through its copy, so both the character name and the object reference
    // have to survive cloning.
    std::unique_ptr<Action> copy(chat->clone(m_trigger));
    EXPECT_EQ(static_cast<PlaySoundAction*>(copy.get())->getSubtitleText(), "Trotter");
    expectStarts(*copy, findQuestOrChatLine(L"Trotter", false, false));
    auto quest = play({{"SoundAction", "Play Quest Dialogue"}, {"CharacterName", "Trotter"}});
    expectStarts(*quest, findQuestOrChatLine(L"Trotter", true, false));
    auto choice =
        play({{"SoundAction", "Play Quest Dialogue"}, {"CharacterName", "Trotter"}, {"PlayerChoiceOnly", "true"}});
    expectStarts(*choice, findQuestOrChatLine(L"Trotter", true, true));
    auto nobody = play({{"SoundAction", "Play Quest Dialogue"}, {"CharacterName", "Nobody"}});
    expectStarts(*nobody, nullptr);

    // Play Dialogue starts its own line of the file, placed by the trigger that runs it.
    auto dialogue =
        play({{"SoundAction", "Play Dialogue"}, {"SubtitlePath", "Content/Subtitles/Bell.xml"}, {"SubtitleID", "3"}});
    started.clear();
    // Run directly and not through expectStarts, because this kind passes the trigger as the
    // position where the others pass null.
    dialogue->execute(m_event);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].first, subtitleTable().getEntries()[0].get());
    EXPECT_EQ(started[0].second, m_trigger);
    auto missing =
        play({{"SoundAction", "Play Dialogue"}, {"SubtitlePath", "Content/Subtitles/Bell.xml"}, {"SubtitleID", "9"}});
    expectStarts(*missing, nullptr);
}

// ---- the ground's material ------------------------------------------------------------------------

class SurfaceMaterialTest : public phystest::PhysicsObjectFixture
{
protected:
    // The physics fixture knows nothing of sound actions, so they are registered here before
    // createAction is used.
    void SetUp() override
    {
        PhysicsObjectFixture::SetUp();
        registerSoundActions();
    }
};

// Moves one object over a terrain while the clock is set by hand. The material "Default" makes the
// action look under the other object, but a new result is accepted only when enough time has
// passed since the last change.
TEST_F(SurfaceMaterialTest, DefaultTakesTheTerrainLayerUnderTheOtherObjectAtMostEveryTenthSecond)
{
    // A dished terrain split by its splat map into four layers, each with its own sound.
    PhysicsObject* terrace = load([](io::IAttributes* a) {
        // The mesh is marked as terrain, so the splat map decides which of the four sound
        // materials applies at a given point.
        a->addEnum("BoundType", "Mesh", boundTypeLiterals);
        a->addString("ColMeshFileName", "Content/Meshes/Terrace.obj");
        a->addEnum("MaterialOverride", "Terrain", materialOverrideLiterals);
        a->addString("SplatMapPath", "Content/Meshes/TerraceSplat.png");
        a->addEnum("SoundMaterial01", "Grass", soundMaterialLiterals);
        a->addEnum("SoundMaterial02", "Dirt", soundMaterialLiterals);
        a->addEnum("SoundMaterial03", "Sand", soundMaterialLiterals);
        a->addEnum("SoundMaterial04", "Wood", soundMaterialLiterals);
    });
    // Without an actor the rays below would have nothing to hit.
    ASSERT_NE(terrace->getActor(), nullptr);
    PhysicsObject* ball = dynamicBox(core::vector3df(-3.f, 0.4f, -3.f));
    // The material each quarter should give, from a ray straight down into it.
    auto expected = [&](float x, float z) {
        // The ray starts at a height of 2 and reaches 10 units down, enough to meet the ground.
        // The key of the hit tells the terrain which layer was struck, so the expected value comes
        // from the terrain itself and not from a fixed number.
        px::PxRaycastHit hit;
        EXPECT_TRUE(m_physics->raycast(px::PxVec3(x, 2, z), px::PxVec3(0, -1, 0), 10.0f, px::PxHitFlag::eDEFAULT, hit));
        return terrace->getSoundMaterial(PhysicsManager::getHitMaterialKey(hit));
    };
    const s32 first = expected(-3.f, -3.f), second = expected(3.f, 3.f);
    // If both quarters gave the same material, the later steps could not show a change.
    ASSERT_NE(first, second);

    auto* trigger = new TriggerObject(smgr()->getRootSceneNode(), smgr());
    trigger->drop();
    auto* bell = new SoundObject(smgr()->getRootSceneNode(), smgr(), 60);
    bell->drop();
    // The bell was created after the fixture's set-up, so its id has to be registered before the
    // action refers to it.
    registerIds();
    std::unique_ptr<Action> action(createAction(AT_PLAY_SOUND, trigger));
    SetPtr in(createAttributeSet());
    in->addString("SoundAction", "Play");
    in->addString("ObjectIDs", referenceOf(bell).c_str());
    in->addString("SoundMaterial", "Default");
    action->deserializeAttributes(in.get(), nullptr);
    auto* play = static_cast<PlaySoundAction*>(action.get());

    // Replaces real time, so the intervals below are exact.
    test::FrameClock clock;
    clock.setTimeMs(1000);
    TriggerEventInfo event;
    // The terrain is the triggering object and the box is the other one; the ground is sought
    // beneath the latter.
    event.triggeringObject = terrace;
    event.otherObject = ball;
    action->execute(event);
    EXPECT_EQ(play->getCurrentMaterial(), first);
    // Another quarter within 100 ms of the last change is not taken; later it is.
    ball->setPosition(core::vector3df(3.f, 0.4f, 3.f));
    // Without this the action would still see the box in its old quarter.
    ball->updateAbsolutePosition();
    clock.setTimeMs(1080);
    action->execute(event);
    EXPECT_EQ(play->getCurrentMaterial(), first) << "80 ms";
    // Counted from the change at 1000 this is 150 ms. The refused attempt at 1080 must not restart
    // the interval, since from there it would be only 70 ms and the new material would be refused
    // again.
    clock.setTimeMs(1150);
    action->execute(event);
    EXPECT_EQ(play->getCurrentMaterial(), second) << "150 ms";
    // Off the terrain (nothing under it) the material is none; an object's own sound wins.
    ball->setPosition(core::vector3df(30.f, 0.4f, 30.f));
    ball->updateAbsolutePosition();
    // The last change was at 1150, so 150 ms have passed and the new result counts.
    clock.setTimeMs(1300);
    action->execute(event);
    EXPECT_EQ(play->getCurrentMaterial(), 0);
    // The box is still beyond the terrain's edge, so 7 can only come from the object and not from
    // the ground.
    ball->setSoundMaterialOverride(7);
    clock.setTimeMs(1500);
    action->execute(event);
    EXPECT_EQ(play->getCurrentMaterial(), 7) << "the other object's own material";
    // Without a second object there is no surface to ask.
    event.otherObject = nullptr;
    clock.setTimeMs(1700);
    action->execute(event);
    EXPECT_EQ(play->getCurrentMaterial(), 0);
}

// ---- rumble --------------------------------------------------------------------------------------

class RumblePlayer : public PlayerObject
{
public:
    // The using declaration below makes an inherited member public, so the fixture can lift the
    // block on rumble.
    RumblePlayer(scene::ISceneNode* parent, scene::ISceneManager* manager) : PlayerObject(parent, manager) {}
    using PlayerObject::m_rumbleBlocked;
};

// Builds a working chain from action to pad: an input manager with scripted controllers, one
// plugged pad and a player whose rumble is not blocked. The order in SetUp follows that chain.
class RumbleActionTest : public test::PlayerFixture
{
protected:
    void SetUp() override
    {
        PlayerFixture::SetUp();
        registerSoundActions();
        // Cleared first so that the global pointer never refers to a manager replaced by the next
        // line.
        InputManager::setInstance(nullptr);
        m_input = std::make_unique<InputManager>();
        // The pad's arrival reaches the manager as a device event.
        device()->setEventReceiver(m_input.get());
        auto controllers = std::make_unique<hid::ScriptedControllers>();
        // The raw pointer is taken before ownership moves to the input manager, because the pad is
        // plugged in through it afterwards.
        hid::ScriptedControllers* pads = controllers.get();
        m_input->init(device(), std::move(controllers));
        m_input->reset();
        InputManager::setInstance(m_input.get());
        pads->plugPad(0, "Pad");
        // One frame at 60 Hz lets the manager notice the new pad; only then is there a gamepad to
        // hand to the action map.
        m_input->update(1.0f / 60.0f);
        m_input->endFrame();
        m_input->getActionMap(0, 0)->setCurrentDevice(m_input->getGamepad());
        // The pointer is not kept, as the player is found again through getPlayerObject().
        auto* player = new RumblePlayer(smgr()->getRootSceneNode(), smgr());
        player->drop();
        player->m_rumbleBlocked = false;
        m_trigger = new TriggerObject(smgr()->getRootSceneNode(), smgr());
        m_trigger->drop();
        m_trigger->setName("Quake");
    }

    TriggerObject* m_trigger = nullptr;
};

// Uses the controller's running count of requests: 1 after loading, still 1 after cloning and 2
// after the action is fired.
TEST_F(RumbleActionTest, APreviewRumblesOnceAtLoadAndIsSavedOff)
{
    RumbleController& rumble = *m_input->getRumble();
    Attributes attributes = {{"SoundAction", "Rumble Controller"},
                             {"LeftStart", "0.8"},
                             {"LeftEnd", "0.2"},
                             {"RightStart", "0.5"},
                             {"RightEnd", "0"},
                             {"Duration", "0.5"},
                             {"Delay", "0"},
                             {"EaseCurve", "Quad"},
                             {"Preview", "true"}};
    // Checked before loading, because the preview fires while the attributes are being read and
    // needs a player by then.
    ASSERT_NE(getPlayerObject(), nullptr);
    auto action = actionFromText(AT_PLAY_SOUND, m_trigger, attributes);
    EXPECT_EQ(rumble.getRequestCount(), 1u) << "the preview";
    SetPtr out(createAttributeSet());
    action->serializeAttributes(out.get(), nullptr);
    // Saved as false, so reading the saved attributes back does not rumble again.
    EXPECT_FALSE(out->getAttributeAsBool("Preview"));
    EXPECT_EQ(out->getAttributeAsString("EaseCurve"), "Quad");
    std::unique_ptr<Action> copy(action->clone(m_trigger));
    EXPECT_EQ(rumble.getRequestCount(), 1u) << "a copy does not preview again";
    TriggerEventInfo event;
    action->execute(event);
    EXPECT_EQ(rumble.getRequestCount(), 2u);
    // With no delay and a duration of 0.5 s, the rumble is still running after 0.1 s, on its way
    // from 0.8 to 0.2, so the left output must be above zero.
    m_input->update(0.1f);
    EXPECT_GT(rumble.getOutputLeft(0), 0.f);

    // A number that is not finite is refused and the old one kept.
    SetPtr bad(createAttributeSet());
    bad->addString("SoundAction", "Rumble Controller");
    // A good number beside the bad one shows that refusal works value by value: 0.3 is taken over
    // while the duration stays at 0.5.
    bad->addFloat("LeftStart", 0.3f);
    bad->addFloat("Duration", std::nanf(""));
    action->deserializeAttributes(bad.get(), nullptr);
    const RumbleSettings* settings = static_cast<PlaySoundAction*>(action.get())->getRumble();
    // The settings come as a pointer, so it is checked before it is followed.
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->leftStart, 0.3f);
    EXPECT_EQ(settings->duration, 0.5f);
}

} // namespace
