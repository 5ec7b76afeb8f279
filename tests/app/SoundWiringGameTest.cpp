/*
 * Calls the callbacks in soundServices() on a running game and checks where they land: at a
 * level's trigger, on the dialogue screen, or at a neutral answer when there is no screen. Voices
 * are also really played, so that a trigger cue and a pending line have to reach their targets
 * while the game is stepped. To watch the dialogue side, a recording screen is put in through the
 * screen manager's factory, which takes effect only when the screens are created again. The last
 * test measures playback against real time instead.
 */
#include "GameRun.h"
#include "app/Game.h"
#include "characters/CharacterObject.h"
#include "core/log/Log.h"
#include "gui/DialogueScreenInterface.h"
#include "gui/ScreenManager.h"
#include "levels/LevelManager.h"
#include "sound/SoundManager.h"
#include "sound/SoundObject.h"
#include "sound/SoundServices.h"
#include "sound/SubtitleTable.h"
#include "triggers/TriggerSystem.h"

#include <IGUIElement.h>
#include <ISceneManager.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace irr;

namespace {

class SoundWiringGameTest : public test::WindowlessGameTest
{
protected:
    scene::ISceneManager* smgr() { return game.getSceneManager(); }
};

// A voice's "setTrigger" cues run the level's trigger by its id, under the triggers' depth
// guard; the voice's other questions get the running game's answers.
TEST_F(SoundWiringGameTest, VoiceCuesRunTheLevelsTriggersAndVoicesAskTheGame)
{
    enter("Content/Levels/Demo.irr");
    const SoundServices& sound = soundServices();
    // The root node holds the voice as its child, so the creator's reference is dropped at once
    // and the raw pointer stays usable while the level is loaded.
    auto* voice = static_cast<SoundObject*>(createSoundObject(smgr()->getRootSceneNode(), smgr()));
    voice->drop();
    // This name is also the key under which the playing voice is found in the sound manager
    // further down.
    voice->setVoiceoverTrack("Narrator");
    voice->setEventName("UI/Click");

    // An assertion rather than an expectation, because the calls below need the callback to be
    // set. Trigger ids are passed as text, and an id the level does not have gives false.
    ASSERT_TRUE(sound.runTrigger);
    EXPECT_TRUE(sound.runTrigger(voice, "9")) << "LanternsCounted";
    EXPECT_FALSE(sound.runTrigger(voice, "404"));
    EXPECT_FALSE(sound.runTrigger(voice, ""));
    {
        // A chain already at its deepest: the trigger refuses to fire, as any other would.
        std::vector<std::unique_ptr<TriggerDepthGuard>> chain;
        // Filling up to the limit, rather than adding a fixed number of guards, works from
        // whatever depth the test starts at. The guards live in the vector until the block ends,
        // which then releases the depth for the playback below.
        while (TriggerDepthGuard::currentDepth() < kMaxTriggerDepth)
            chain.push_back(std::make_unique<TriggerDepthGuard>(voice));
        sound.runTrigger(voice, "9");
        // The depth must be left as it was found. The call's own result is not checked here.
        EXPECT_EQ(TriggerDepthGuard::currentDepth(), kMaxTriggerDepth);
    }

    ASSERT_TRUE(sound.findCharacterByName);
    EXPECT_EQ(sound.findCharacterByName("LanternsCounted"), nullptr) << "a trigger is no character";
    EXPECT_EQ(sound.findCharacterByName(""), nullptr);
    // hasPlayer and isMenuCovering are only checked to be set; the other two are also called.
    ASSERT_TRUE(sound.hasPlayer && sound.isTimeScaleOverride && sound.isMenuCovering && sound.getDialogueTextSetting);
    EXPECT_FALSE(sound.isTimeScaleOverride());
    EXPECT_EQ(sound.getDialogueTextSetting(), 0);

    ASSERT_TRUE(sound.getShownLineId && sound.getCurrentSubtitleFile);
    EXPECT_EQ(sound.getShownLineId(), 0) << "no line on show";
    voice->setSubtitleId(3);
    // The same trigger id, "9", now goes in as a cue, so it is the voice's playback that must run
    // it. The cue is handed over before play().
    DialogueCueLists cues;
    DialogueSetting trigger;
    trigger.value = "9";
    cues[DCK_TRIGGER].push_back(trigger);
    voice->setDialogueCues(cues);
    voice->play();
    EXPECT_TRUE(voice->isStarted());
    EXPECT_EQ(game.getSoundManager()->findRegisteredSoundObject("Narrator"), voice);
    EXPECT_TRUE(test::runUntil([voice] { return !voice->isStarted(); }, 5.0));
    // The applied flag is read from the voice's own list, not from the local one, after the voice
    // has stopped by itself.
    EXPECT_TRUE(voice->getDialogueCues()[DCK_TRIGGER][0].applied);

    game.getLevelManager()->unloadLevel(true);
    // The voice was registered when it played; an entry left here would outlast the level it
    // belonged to.
    EXPECT_TRUE(game.getSoundManager()->getRegisteredSoundObjects().empty());
}

// A dialogue screen that records what the voices and triggers ask of it.
class RecordingDialogue : public gui::IGUIElement, public DialogueScreenInterface
{
public:
    // The base constructor attaches the element to its parent, which takes a reference of its own.
    // That is what lets the factory below drop the one from new.
    RecordingDialogue(gui::IGUIEnvironment* environment, gui::IGUIElement* parent)
        : gui::IGUIElement(gui::EGUIET_ELEMENT, environment, parent, -1, core::recti(0, 0, 1, 1))
    {}
    gui::IGUIElement* getElement() override { return this; }
    void startLine(s32 id, SoundObject* sound, bool) override { started.emplace_back(id, sound); }
    void startLineOnSpeaker(const SubtitleEntry* entry, scene::ISceneNode* position) override
    {
        // Keeps the id instead of the entry, so the record does not depend on the subtitle table's
        // lifetime. A null entry is recorded as 0.
        spoken.emplace_back(entry ? entry->id : 0, position);
    }
    void endLine() override { ++ended; }
    void closeAll() override {}
    void closeChoiceBox() override {}
    void onLevelUnloaded() override {}
    bool loadSubtitleCollection(const c8*) override { return true; }
    // Follows lineId, which the test sets by hand: 4 makes the screen busy, 0 makes it idle.
    bool isBusy() const override { return lineId > 0; }
    s32 getCurrentLineId() const override { return lineId; }
    const c8* getCurrentCollection() const override { return collection.c_str(); }
    bool isLineActive(const c8* file, s32 id) const override { return collection == file && id == lineId; }
    bool isSpeakerPanelVisible() const override { return false; }
    bool isChoiceBoxOpen() const override { return true; }
    bool hasChoiceFor(s32 id, const c8* file) const override { return collection == file && id == 3; }
    void markOptionUsed(const c8* file, s32 id, s32 option) override
    {
        used.push_back(std::string(file) + "#" + std::to_string(id) + "/" + std::to_string(option));
    }
    scene::ISceneNode* getSpeakerCharacter() const override { return nullptr; }
    void clearSpeakerObject() override {}
    bool getCameraFocusPoint(core::vector3df&) const override { return false; }
    bool getVoicePosition(core::vector3df& position) const override
    {
        // Three different values, so that a mixed-up axis would show in the comparison.
        position.set(1.f, 2.f, 3.f);
        return true;
    }
    void setSubtitlesEnabled(bool) override {}
    void setSubtitleStyle(bool) override {}
    void setDialogueTextMode(s32) override {}

    // Pointers are recorded for comparison only and are not owned.
    std::vector<std::pair<s32, SoundObject*>> started;
    std::vector<std::pair<s32, scene::ISceneNode*>> spoken;
    std::vector<std::string> used;
    int ended = 0;
    s32 lineId = 0;
    core::stringc collection;
};

// The voices' dialogue hooks reach the running game's dialogue screen: a character speaks a
// line of the subtitle table, the screen hears of it as the voice starts, and the line's
// pending line goes to the screen after the voice. Without a screen each hook answers quietly.
TEST_F(SoundWiringGameTest, TheVoicesDialogueHooksReachTheScreen)
{
    enter("Content/Levels/CharacterDemo.irr");
    ScreenManager* screens = ScreenManager::getInstance();
    auto* trotter = dynamic_cast<CharacterObject*>(test::find("Trotter"));
    ASSERT_TRUE(screens && trotter);
    const SoundServices& sound = soundServices();
    // A copy of the factory, put back at the end. The lambda below writes to the local variable
    // dialogue, so it must not stay installed after this test.
    const auto previous = screens->getServices().createDialogueScreen;
    RecordingDialogue* dialogue = nullptr;
    screens->getServices().createDialogueScreen = [&dialogue](gui::IGUIEnvironment* environment,
                                                              gui::IGUIElement* parent) {
        dialogue = new RecordingDialogue(environment, parent);
        dialogue->drop(); // its parent holds it
        return dialogue;
    };
    screens->createScreens();
    ASSERT_TRUE(dialogue && screens->getDialogue() == dialogue);

    const core::stringc file = makeSubtitlePath("Trotter");
    dialogue->collection = file;
    dialogue->lineId = 4;
    EXPECT_EQ(sound.getShownLineId(), 4);
    EXPECT_EQ(sound.getCurrentSubtitleFile(), file);
    EXPECT_TRUE(sound.isLineActive(file.c_str(), 4));
    EXPECT_FALSE(sound.isLineActive(file.c_str(), 5));
    // The callback takes the file before the id, while the screen's method takes the id first.
    // Asking for the same id with another file shows that the file counts too.
    EXPECT_TRUE(sound.hasChoiceFor(file.c_str(), 3));
    EXPECT_FALSE(sound.hasChoiceFor("Content/Language/English/Subtitles/Keeper.xml", 3));
    sound.markOptionUsed(file.c_str(), 3, 1);
    EXPECT_EQ(dialogue->used, std::vector<std::string>{std::string(file.c_str()) + "#3/1"});
    core::vector3df kept;
    EXPECT_TRUE(sound.getDialogueKeptPosition(kept));
    EXPECT_EQ(kept, core::vector3df(1.f, 2.f, 3.f));
    sound.endDialogueLine();
    EXPECT_EQ(dialogue->ended, 1);
    // Back to no line on show, so the recorder reports itself idle while the character speaks.
    dialogue->lineId = 0;

    // The character's line from the table, with a pending line half a second after it.
    auto line = std::make_unique<SubtitleEntry>();
    line->collection = file;
    line->id = 4;
    line->character = L"Trotter";
    line->text = L"Mind the boards.";
    line->eventName = "event:/Voiceovers/Trotter/MindTheBoards";
    line->nextDialogueDelay = 0.5f;
    line->nextIds = {5};
    // Copied before the first entry is moved away. The copy shares its file, speaker and event, so
    // it needs its own id, and its follow-up list is cleared because it would otherwise name
    // itself, 5, as the next line.
    auto next = std::make_unique<SubtitleEntry>(*line);
    next->id = 5;
    next->nextIds.clear();
    // Taken before the move empties the unique_ptr. The table then owns the entry, whose address
    // holds even if the table's storage grows, but the pointer is dead once the table is cleared.
    const SubtitleEntry* first = line.get();
    subtitleTable().getEntries().push_back(std::move(line));
    subtitleTable().getEntries().push_back(std::move(next));
    trotter->playVoiceLine(first);
    trotter->setPendingDialogue(first->collection.c_str(), first->nextIds);
    auto* voice = dynamic_cast<SoundObject*>(trotter->getVoiceSound());
    ASSERT_TRUE(voice && voice->isPlaying());
    // No frame has been stepped since the voice was started, so the screen must have heard of the
    // line during the calls themselves.
    ASSERT_EQ(dialogue->started.size(), 1u);
    EXPECT_EQ(dialogue->started[0], std::make_pair(s32(4), voice));
    // The wait has to cover the whole voice and the half second of delay after it.
    EXPECT_TRUE(test::runUntil([dialogue] { return !dialogue->spoken.empty(); }, 10.0));
    ASSERT_EQ(dialogue->spoken.size(), 1u);
    EXPECT_EQ(dialogue->spoken[0].first, 5);
    EXPECT_FALSE(voice->isPlaying()) << "the pending line follows the voice";

    // From here on the recorder must not be touched: the test holds no reference to it, and the
    // screens are built anew without it.
    screens->getServices().createDialogueScreen = nullptr;
    screens->createScreens();
    EXPECT_EQ(screens->getDialogue(), nullptr);
    // The calls without a result only have to return; the questions must answer 0, an empty file
    // name or false.
    sound.startDialogueLine(voice, 4, true);
    sound.startLineOnSpeaker(first, nullptr);
    EXPECT_EQ(sound.getShownLineId(), 0);
    EXPECT_EQ(sound.getCurrentSubtitleFile(), "");
    EXPECT_FALSE(sound.hasChoiceFor(file.c_str(), 3));
    EXPECT_FALSE(sound.isLineActive(file.c_str(), 4));
    EXPECT_FALSE(sound.getDialogueKeptPosition(kept));
    sound.markOptionUsed(file.c_str(), 3, 1);
    sound.endDialogueLine();
    screens->getServices().createDialogueScreen = previous;
    screens->createScreens();
    // Last, because it ends the life of both entries, and first was still passed to a callback
    // above.
    subtitleTable().clear();
}

} // namespace

// The sound device opens in the background while the start-up goes on: a sound played once
// the game is up plays through that output, its timeline moving in real time.
TEST_F(SoundWiringGameTest, ASoundPlayedAfterTheStartPlaysThroughTheOutput)
{
    SoundManager* sound = game.getSoundManager();
    ASSERT_NE(sound, nullptr);
    // One limit of ten seconds serves both loops: if the banks take four, six are left for the
    // playback. The steady clock is not moved by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!sound->areBanksLoaded() && std::chrono::steady_clock::now() < deadline) {
        // The game has to be updated while waiting, and the short sleep leaves time to the
        // background work.
        game.update();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(sound->areBanksLoaded());
    snd::EventInstance voice = sound->playEvent("VO/Hello");
    ASSERT_TRUE(voice.isValid());
    int position = 0;
    // Only the sound system is updated here, not the game. At 10 milliseconds a pass, reaching 100
    // takes about ten passes in real time; a timeline that stands still ends the loop at the
    // deadline and fails the check below instead of hanging.
    while (position < 100 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        sound->getStudioSystem().update();
        voice.getTimelinePosition(&position);
    }
    EXPECT_GE(position, 100) << "milliseconds played";
}
