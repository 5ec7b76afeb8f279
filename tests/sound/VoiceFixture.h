/*
 * Sets up voice tests without an audio device: it writes a small sound bank to a temporary folder,
 * loads it, and connects the engine's service hooks to objects of the fixture. Each tick animates
 * the scene, calls the test's watcher and then moves m_time, the clock that tests measure with.
 * Speakers record what voices ask of them, and voices find them by name through the fixture's
 * list. The scene owns speakers and voices, while the fixture keeps plain pointers. TearDown
 * clears the shared tables and hooks so that nothing passes to the next test.
 */
#pragma once

#include "SoundFixture.h"

#include "core/util/FileUtils.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneObjectFactory.h"
#include "scene/SceneObjectTypes.h"
#include "scene/SceneServices.h"
#include "sound/SoundObject.h"
#include "sound/SubtitleTable.h"
#include "sound/VoiceSpeaker.h"

#include <ISceneManager.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace test {

// A character as a voice sees it: records what the voice asks of it.
class RecordingSpeaker : public SceneObject, public VoiceSpeaker
{
public:
    RecordingSpeaker(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager)
        : SceneObject(parent, manager, -1)
    {}
    // Makes the node count as a character wherever node types are compared; the cast is needed
    // because the game's types lie outside Irrlicht's own enum.
    irr::scene::ESCENE_NODE_TYPE getType() const override
    {
        return static_cast<irr::scene::ESCENE_NODE_TYPE>(SOT_CHARACTER);
    }
    SceneObject* getVoiceSpeakerObject() override { return this; }
    // A plain sum, not clamped at zero, so a missing or doubled release shows up in the count.
    void addTalking(bool talking) override { talkingCount += talking ? 1 : -1; }
    bool isTalking() const override { return talkingCount > 0; }
    void onVoiceEnabled(bool enabled) override { enabledCalls.push_back(enabled); }
    void setEmotionAnimName(const irr::c8* name) override { emotions.push_back(name); }
    // The three lists grow together, so one index describes one call. Returning true reports the
    // animation as accepted.
    bool setVoiceAnimation(const irr::c8* name, bool restart, irr::f32 rate) override
    {
        animations.push_back(name);
        animationRestarts.push_back(restart);
        animationRates.push_back(rate);
        return true;
    }
    bool hasLockedBones() const override { return false; }
    bool isVoicePlayer() const override { return player; }
    void setVoiceTarget(SceneObject* target) override { targets.push_back(target); }
    void setVoiceTargetReference(const irr::c8* reference) override { targetReferences.push_back(reference); }
    // Null is recorded too, as a request to look at nothing.
    void setLookAtTarget(SceneObject* target) override { lookAts.push_back(target); }

    int talkingCount = 0;
    bool player = false;
    std::vector<std::string> emotions, animations, targetReferences;
    std::vector<bool> animationRestarts, enabledCalls;
    std::vector<float> animationRates;
    std::vector<SceneObject*> targets, lookAts;
};

// Voices over the device-free mixer with a bank of one-second lines written to a temporary
// folder; characters are found by name among the recording speakers the test adds.
class VoiceFixture : public SoundFixture
{
protected:
    // Line lengths in seconds, by event path without "event:/".
    static constexpr float kLineSeconds = 1.f;

    // The base fixture comes first because the rest needs its scene manager. The sound starts
    // last, once the types and hooks are in place.
    void SetUp() override
    {
        SoundFixture::SetUp();
        registerSoundTypes();
        (new SceneObjectFactory(smgr()))->drop();
        runState().runtimeActive = true;
        // The clock moves after the scene and the watcher, so both see the time at which the tick
        // began: 0 in the first tick, 0.02 in the second.
        m_perTick = [this] {
            smgr()->getRootSceneNode()->OnAnimate(runState().getTimeMs());
            if (m_watch)
                m_watch();
            m_time += m_tick;
        };
        // The match is case-sensitive and the first speaker added wins. Each entry is read, so a
        // removed speaker has to leave the list first.
        soundServices().findCharacterByName = [this](const irr::c8* name) -> VoiceSpeaker* {
            for (RecordingSpeaker* speaker : m_speakers)
                if (std::strcmp(speaker->getName(), name) == 0)
                    return speaker;
            return nullptr;
        };
        sceneServices().getLevelRegistry = [this] { return &m_registry; };
        startSound();
    }
    // The subtitle table outlives the fixture and must be emptied, as tests address its entries by
    // index. The registry hook points into this object and is cleared with it. The scene goes
    // before the base fixture's own teardown, so voices are deleted while that still stands.
    void TearDown() override
    {
        subtitleTable().clear();
        subtitleServices() = SubtitleServices();
        sceneServices().getLevelRegistry = nullptr;
        smgr()->clear();
        SoundFixture::TearDown();
    }

    // Builds a mono 16-bit PCM file at 48 kHz holding one constant level. For 1 second that is
    // 48000 frames and 96000 data bytes; a level of 0.25 becomes the sample 8191.
    static std::string wav(float seconds, float level)
    {
        const int frames = static_cast<int>(seconds * 48000.f);
        std::string bytes = "RIFF";
        // Writes the low bytes of the value, lowest first, as RIFF requires, whatever the byte
        // order of the machine.
        const auto put = [&bytes](std::uint32_t value, int size) {
            for (int i = 0; i < size; ++i)
                bytes += static_cast<char>((value >> (8 * i)) & 0xff);
        };
        // The size leaves out the first 8 bytes of the file: 4 for "WAVE", 24 for the format chunk
        // and 8 for the data header make 36, plus the samples.
        put(36 + frames * 2, 4);
        bytes += "WAVEfmt ";
        put(16, 4);
        put(1, 2); // PCM
        put(1, 2);
        put(48000, 4);
        put(96000, 4);
        put(2, 2);
        put(16, 2);
        bytes += "data";
        put(frames * 2, 4);
        const auto sample = static_cast<std::uint16_t>(static_cast<std::int16_t>(level * 32767.f));
        for (int i = 0; i < frames; ++i)
            put(sample, 2);
        return bytes;
    }
    // Packs three bytes into 24 bits and writes them as four digits; missing bytes at the end
    // become '='. The single byte 0x41 gives "QQ==".
    static std::string base64(const std::string& bytes)
    {
        static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out;
        for (size_t i = 0; i < bytes.size(); i += 3) {
            // The cast to unsigned keeps bytes from 0x80 up from spreading sign bits over the
            // whole word.
            std::uint32_t word = static_cast<std::uint8_t>(bytes[i]) << 16;
            if (i + 1 < bytes.size())
                word |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
            if (i + 2 < bytes.size())
                word |= static_cast<std::uint8_t>(bytes[i + 2]);
            out += digits[(word >> 18) & 63];
            out += digits[(word >> 12) & 63];
            out += i + 1 < bytes.size() ? digits[(word >> 6) & 63] : '=';
            out += i + 2 < bytes.size() ? digits[word & 63] : '=';
        }
        return out;
    }

    void startSound()
    {
        // The trailing slash matters, because file names are appended to this string directly.
        const std::string folder =
            std::filesystem::relative(tmp().file("Banks"), std::filesystem::current_path()).string() + "/";
        createDirectories(folder.c_str());
        std::string bank = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SoundBank version=\"1\" name=\"Voices\">\n"
                           "<Bus path=\"bus:/voiceovers\"/>\n";
        // The samples are embedded in the bank as text, so this one file is all the manager has to
        // load.
        bank += "<Sample id=\"line\">" + base64(wav(kLineSeconds, 0.25f)) + "</Sample>\n";
        bank += "<Sample id=\"long\">" + base64(wav(2.f, 0.25f)) + "</Sample>\n";
        for (const char* name : {"A", "B", "C", "D"})
            bank += std::string("<Event path=\"event:/Voiceovers/") + name
                    + "\" bus=\"bus:/voiceovers\" 3d=\"1\" minDistance=\"1\" maxDistance=\"40\">"
                      "<Sound sample=\"line\"/></Event>\n";
        bank += "<Event path=\"event:/Voiceovers/Long\" bus=\"bus:/voiceovers\" 3d=\"1\" maxDistance=\"40\">"
                "<Sound sample=\"long\"/></Event>\n";
        bank += "</SoundBank>\n";
        // The temporary stream closes at the end of the statement, so the bank is complete on disk
        // before initAudio() reads it.
        std::ofstream(folder + "Voices.bank", std::ios::binary) << bank;
        SoundManager& sound = makeSound(false);
        sound.clearSoundConfig();
        sound.setBankFolder(folder);
        sound.initAudio();
        // A fatal failure here, inside SetUp, keeps the test body from running without a bank.
        ASSERT_TRUE(sound.areBanksLoaded());
    }

    RecordingSpeaker* addSpeaker(const char* name, const irr::core::vector3df& position = {})
    {
        auto* speaker = new RecordingSpeaker(smgr()->getRootSceneNode(), smgr());
        // The parent node holds its own reference, so giving up this one leaves the scene as the
        // owner.
        speaker->drop();
        speaker->setName(name);
        speaker->setPosition(position);
        speaker->updateAbsolutePosition();
        m_speakers.push_back(speaker);
        return speaker;
    }

    // A voice of the track (a character's name) speaking the event, with an id for references.
    SoundObject* addVoice(const char* track, const char* eventName, irr::s32 id = -1,
                          const irr::core::vector3df& position = {})
    {
        auto* voice = static_cast<SoundObject*>(createSoundObject(smgr()->getRootSceneNode(), smgr()));
        voice->drop();
        voice->setVoiceoverTrack(track);
        voice->setEventName(eventName);
        voice->setPosition(position);
        // Irrlicht otherwise updates the absolute position when the scene is animated; a voice
        // played before the first tick would be placed wrongly.
        voice->updateAbsolutePosition();
        // Without a positive id the voice cannot be referenced. With one, the registry is rebuilt,
        // so that references such as "12" can find it.
        if (id > 0) {
            voice->setID(id);
            m_registry.rebuildIds(nullptr, smgr()->getRootSceneNode());
        }
        return voice;
    }

    // A line put straight into the subtitle table (appended: earlier lines win look-ups).
    static SubtitleEntry& addLine(const char* collection, irr::s32 id, const wchar_t* character,
                                  const wchar_t* text = L"")
    {
        auto entry = std::make_unique<SubtitleEntry>();
        entry->collection = collection;
        entry->id = id;
        entry->character = character;
        entry->text = text;
        subtitleTable().getEntries().push_back(std::move(entry));
        // The entries are held by pointer, so this reference stays valid as more lines are added,
        // until the table is cleared.
        return *subtitleTable().getEntries().back();
    }

    static float volumeOf(const SoundObject* voice)
    {
        // Starts at a value no volume has, so a call that writes nothing cannot pass for silence.
        float volume = -1.f;
        voice->getEventInstance().getVolume(&volume);
        return volume;
    }

    // Runs until the condition holds (or the limit passes); the seconds it took.
    template <typename Condition>
    float runUntil(Condition condition, float limit = 10.f)
    {
        // The condition is tested before the first tick, so one that already holds gives 0.
        // Running into the limit also returns normally, and callers have to check the state
        // afterwards. The limit counts m_time, so the tick hook must keep moving it or the loop
        // never ends.
        const float start = m_time;
        while (!condition() && m_time - start < limit)
            run(m_tick, m_tick);
        return m_time - start;
    }

    ObjectRegistry m_registry;
    // Not owned: the scene may delete a speaker while its pointer is still listed here.
    std::vector<RecordingSpeaker*> m_speakers;
    std::function<void()> m_watch;
    float m_time = 0.f;
    const float m_tick = 0.02f;
};

} // namespace test
