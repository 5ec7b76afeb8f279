// "On Player Input" on a real input manager with the game's bindings and a save slot, and
// "On Active Voice" on voices over the device-free mixer.
#include "CountingNew.h"
#include "PlayerTestSupport.h"

#include "core/attributes/AttributeSet.h"
#include "gameplay/InputVoiceConditions.h"
#include "gameplay/SoundActions.h"
#include "levels/SaveManager.h"
#include "sound/SoundServices.h"
#include "sound/VoiceFixture.h"
#include "triggers/DialogueResponse.h"
#include "triggers/TriggerObject.h"

#include <IAttributes.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace irr;

namespace {

using Attributes = std::vector<std::pair<const char*, std::string>>;

// Attribute sets are reference counted, so the unique_ptr has to give its reference back with
// drop() instead of deleting the object.
struct DropSet
{
    void operator()(AttributeSet* set) const { set->drop(); }
};

// Builds a condition the way a level file would: each value is handed over as text, whatever its
// real type, and the condition converts it while reading. The null options make this a read for
// the game and not for the editor. The set is released on return; the caller owns the condition.
std::unique_ptr<Condition> conditionFromText(s32 type, SceneObject* owner, const Attributes& attributes)
{
    std::unique_ptr<AttributeSet, DropSet> in(createAttributeSet());
    for (const auto& [name, value] : attributes)
        in->addString(name, value.c_str());
    std::unique_ptr<Condition> condition(createCondition(type, owner));
    condition->deserializeAttributes(in.get(), nullptr);
    return condition;
}

class PlayerInputConditionTest : public test::PlayerFixture
{
protected:
    void SetUp() override
    {
        PlayerFixture::SetUp();
        registerInputVoiceConditions();
        registerSoundActions();
        m_trigger = new TriggerObject(smgr()->getRootSceneNode(), smgr());
        // The parent node took its own reference when the trigger was created, so dropping the
        // creator's reference leaves the scene as the owner and the pointer stays usable while the
        // scene lives.
        m_trigger->drop();
        m_trigger->setName("Gate");
    }
    void TearDown() override
    {
        // The sound services and the running flag are shared by the whole process. Resetting them
        // keeps a later test from calling lambdas that captured locals of a finished one.
        soundServices() = SoundServices();
        runState().runtimeActive = false;
        PlayerFixture::TearDown();
    }

    void key(EKEY_CODE code, bool down)
    {
        SEvent event{};
        event.EventType = EET_KEY_INPUT_EVENT;
        event.KeyInput.Key = code;
        event.KeyInput.PressedDown = down;
        m_input->OnEvent(event);
    }
    // One tick of input, then one update of each condition; their met flags.
    std::vector<bool> tick(const std::vector<Condition*>& conditions)
    {
        // The order makes up a frame: the input manager takes in the queued key events, the
        // conditions read the result, and endFrame closes the frame. Each condition is updated
        // once per tick, so an edge shows up as a single true flag.
        m_input->update(1.f / 60.f);
        std::vector<bool> met(conditions.size());
        // Sampled after the result vector is allocated, so the difference holds only what the
        // conditions allocate in update() and isMet().
        const std::size_t before = countedAllocations();
        for (size_t i = 0; i < conditions.size(); ++i) {
            conditions[i]->update();
            met[i] = conditions[i]->isMet();
        }
        m_updateAllocations += countedAllocations() - before;
        m_input->endFrame();
        return met;
    }

    TriggerObject* m_trigger = nullptr;
    // Summed over all ticks of a test and not reset between them.
    std::size_t m_updateAllocations = 0;
};

TEST_F(PlayerInputConditionTest, DeviceButtonsAnswerPressHoldAndReleaseOncePerChange)
{
    Attributes base = {{"PlayerInput", "Device Input"}, {"InputDevice", "keyboard"}, {"InputButtonName", "KEY_SPACE"}};
    std::vector<std::unique_ptr<Condition>> owned;
    std::vector<Condition*> conditions;
    // This order gives the meaning of the flags below: pressed edge, held, released edge, up. At
    // rest only the last one is true.
    for (const char* kind : {"On Pressed", "Is Pressed", "On Released", "Is Released"}) {
        Attributes attributes = base;
        attributes.emplace_back("InputCondition", kind);
        owned.push_back(conditionFromText(CT_PLAYER_INPUT, m_trigger, attributes));
        conditions.push_back(owned.back().get());
    }
    auto* input = static_cast<PlayerInputCondition*>(conditions[0]);
    ASSERT_NE(input->getDevice(), nullptr) << "found ignoring case";
    EXPECT_EQ(input->getButton(), input->getDevice()->getButtonIndex(L"KEY_SPACE"));

    using Met = std::vector<bool>;
    EXPECT_EQ(tick(conditions), (Met{false, false, false, true}));
    key(KEY_SPACE, true);
    EXPECT_EQ(tick(conditions), (Met{true, true, false, false})) << "down";
    EXPECT_EQ(tick(conditions), (Met{false, true, false, false})) << "held";
    key(KEY_SPACE, false);
    // The release event has already been sent, yet this tick still reports the key as held. Both
    // release conditions answer one tick later, so a test that expects them here would fail.
    EXPECT_EQ(tick(conditions), (Met{false, true, false, false})) << "the key's last frame";
    EXPECT_EQ(tick(conditions), (Met{false, false, true, true})) << "up: released once";
    EXPECT_EQ(tick(conditions), (Met{false, false, false, true}));
    // Covers all six ticks above, the first one and those with edges included.
    EXPECT_EQ(m_updateAllocations, 0u) << "a steady update allocates nothing";
}

TEST_F(PlayerInputConditionTest, IgnoreLocksHearsTheKeyOfALockedAction)
{
    auto locked = conditionFromText(CT_PLAYER_INPUT, m_trigger, {{"PlayerActionName", "Jump"}});
    // The two pairs of conditions differ only in "IgnoreLocks", so a difference in their flags
    // comes from the lock alone.
    auto ignoring =
        conditionFromText(CT_PLAYER_INPUT, m_trigger, {{"PlayerActionName", "Jump"}, {"IgnoreLocks", "true"}});
    InputActionMap& map = *m_input->getActionMap(0, 0);
    ASSERT_EQ(static_cast<PlayerInputCondition*>(locked.get())->getActionIndex(), map.findAction("Jump"));
    // A missing input condition reads as "On Pressed".
    EXPECT_EQ(static_cast<PlayerInputCondition*>(locked.get())->getInputCondition(), IC_ON_PRESSED);
    auto heldLocked =
        conditionFromText(CT_PLAYER_INPUT, m_trigger, {{"PlayerActionName", "Jump"}, {"InputCondition", "Is Pressed"}});
    auto heldIgnoring =
        conditionFromText(CT_PLAYER_INPUT, m_trigger,
                          {{"PlayerActionName", "Jump"}, {"InputCondition", "Is Pressed"}, {"IgnoreLocks", "true"}});

    // Despite the method's name, false is the value that locks the action here and true unlocks
    // it: after this call the conditions that respect locks stay false with the key down, and
    // after the later call with true the held one is met.
    map.setActionBlocked(map.findAction("Jump"), false);
    key(KEY_SPACE, true);
    // Flags are in the order locked, ignoring, heldLocked, heldIgnoring. On the first tick both
    // conditions that ignore locks answer; on the next the press edge is over and only the held
    // one remains.
    EXPECT_EQ(tick({locked.get(), ignoring.get(), heldLocked.get(), heldIgnoring.get()}),
              (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(tick({locked.get(), ignoring.get(), heldLocked.get(), heldIgnoring.get()}),
              (std::vector<bool>{false, false, false, true}));
    map.setActionBlocked(map.findAction("Jump"), true);
    // The key was pressed while the action was locked, and unlocking is enough for "Is Pressed" to
    // be met without a new press.
    EXPECT_EQ(tick({heldLocked.get()}), std::vector<bool>{true}) << "unlocked, still held";
    key(KEY_SPACE, false);
}

TEST_F(PlayerInputConditionTest, ActionAndButtonNamesAreWrittenAsChoicesAndUnknownOnesKept)
{
    // Here choice tells whether the attribute is written as an enumeration. A known name is, in
    // the spelling of the action map ("jump" comes back as "Jump"), while "Cartwheel" matches no
    // action and stays as it was read, without becoming an enumeration.
    struct Case
    {
        Attributes read;
        const char* attribute;
        const char* written;
        bool choice;
    } cases[] = {
        {{{"PlayerActionName", "jump"}}, "PlayerActionName", "Jump", true},
        {{{"PlayerActionName", "Cartwheel"}}, "PlayerActionName", "Cartwheel", false},
        {{{"PlayerInput", "Device Input"}, {"InputDevice", "Keyboard"}, {"InputButtonName", "KEY_SPACE"}},
         "InputButtonName",
         "KEY_SPACE",
         true},
    };
    for (const Case& c : cases) {
        auto condition = conditionFromText(CT_PLAYER_INPUT, m_trigger, c.read);
        std::unique_ptr<AttributeSet, DropSet> out(createAttributeSet());
        condition->serializeAttributes(out.get(), nullptr);
        EXPECT_EQ(std::string(out->getAttributeAsString(c.attribute).c_str()), c.written) << c.written;
        EXPECT_EQ(out->getAttributeType(c.attribute) == io::EAT_ENUM, c.choice) << c.written;
        // The button goes out under its name in "InputButtonName"; no second attribute
        // "InputButton" may appear beside it.
        EXPECT_FALSE(out->existsAttribute("InputButton"));
    }
}

TEST_F(PlayerInputConditionTest, DialogueResponsesAreSeenByOneUpdate)
{
    auto any =
        conditionFromText(CT_PLAYER_INPUT, m_trigger, {{"PlayerInput", "Dialog Response"}, {"AnyDialogue", "true"}});
    auto exact = conditionFromText(CT_PLAYER_INPUT, m_trigger,
                                   {{"PlayerInput", "Dialog Response"},
                                    {"SubtitlePath", "Content/Subtitles/Gate.xml"},
                                    {"SubtitleID", "12"},
                                    {"OptionIndex", "1"}});
    auto anyFile = conditionFromText(CT_PLAYER_INPUT, m_trigger,
                                     {{"PlayerInput", "Dialog Response"}, {"SubtitleID", "12"}, {"OptionIndex", "1"}});
    const std::vector<Condition*> all = {any.get(), exact.get(), anyFile.get()};
    using Met = std::vector<bool>;
    EXPECT_EQ(tick(all), (Met{false, false, false}));
    reportDialogueResponse("Content/Subtitles/Other.xml", 12, 1);
    EXPECT_EQ(tick(all), (Met{true, false, true})) << "another file";
    EXPECT_EQ(tick(all), (Met{false, false, false})) << "seen once";
    reportDialogueResponse("Content/Subtitles/Gate.xml", 12, 0);
    EXPECT_EQ(tick(all), (Met{true, false, false})) << "another option";
    // Both reports arrive before one update. They must merge into a single met tick, and the tick
    // after it has to be false, with no second response left waiting.
    reportDialogueResponse("Content/Subtitles/Gate.xml", 12, 1);
    reportDialogueResponse("Content/Subtitles/Gate.xml", 12, 1);
    EXPECT_EQ(tick(all), (Met{true, true, true})) << "two in one frame count once";
    EXPECT_EQ(tick(all), (Met{false, false, false}));
    // A destroyed condition leaves the response Event.
    any.reset();
    exact.reset();
    anyFile.reset();
    // The Event is empty only if all three conditions took themselves off it, so a single
    // registration left behind fails the check.
    EXPECT_TRUE(dialogueChoiceEvent().empty());
}

TEST_F(PlayerInputConditionTest, AResponseWithoutAFileIsAnErrorWhileTheGameRuns)
{
    // Set before the conditions are built, because the missing path is reported while the
    // attributes are being read.
    runState().runtimeActive = true;
    // Drops what setup logged, so that the counts below cover only the three conditions built
    // here.
    m_log.clear();
    testing::internal::CaptureStdout();
    auto unnamed = conditionFromText(CT_PLAYER_INPUT, m_trigger, {{"PlayerInput", "Dialog Response"}});
    auto escaping = conditionFromText(CT_PLAYER_INPUT, m_trigger,
                                      {{"PlayerInput", "Dialog Response"}, {"SubtitlePath", "../Saves/Gate.xml"}});
    auto any =
        conditionFromText(CT_PLAYER_INPUT, m_trigger, {{"PlayerInput", "Dialog Response"}, {"AnyDialogue", "true"}});
    std::string lines = testing::internal::GetCapturedStdout();
    // Captured output and the log are searched together, so the test holds whichever of the two a
    // message goes to. A message that reached both would be counted twice and fail the exact
    // counts.
    for (const std::string& line : m_log)
        lines += line + "\n";
    // Counts occurrences and not lines: each search resumes one character after the last hit until
    // find gives npos.
    auto count = [&lines](const std::string& part) {
        int n = 0;
        for (size_t at = lines.find(part); at != std::string::npos; at = lines.find(part, at + 1))
            ++n;
        return n;
    };
    const int errors =
        count("ERROR: Dialogue response subtitle path unspecified. (Double click to go to source)  -->Gate");
    const int refused = count("../Saves/Gate.xml");
    // The path that climbs out with "../" is refused and leaves its condition without a file, so
    // it raises the same error as the one with no path: 1 + 1 = 2. The third condition needs no
    // file.
    EXPECT_EQ(errors, 2) << "the unnamed one and the refused path, never AnyDialogue";
    EXPECT_EQ(refused, 1);
}

TEST_F(PlayerInputConditionTest, AHeardFollowUpLeavesTheChoiceBox)
{
    // The trigger's Play Sound names the follow-up line the choice leads to.
    m_trigger->setOnTriggerEvent(AT_PLAY_SOUND);
    std::unique_ptr<AttributeSet, DropSet> play(createAttributeSet());
    play->addString("SoundAction", "Play Dialogue");
    play->addString("SubtitlePath", "Content/Subtitles/Gate.xml");
    play->addInt("SubtitleID", 13);
    m_trigger->getAction()->deserializeAttributes(play.get(), nullptr);

    std::vector<std::string> removed;
    soundServices().hasChoiceFor = [](const c8* path, s32 id) {
        return std::string(path) == "Content/Subtitles/Gate.xml" && id == 12;
    };
    soundServices().markOptionUsed = [&removed](const c8* path, s32 id, s32 option) {
        removed.push_back(std::string(path) + "#" + std::to_string(id) + "/" + std::to_string(option));
    };
    auto choice = conditionFromText(CT_PLAYER_INPUT, m_trigger,
                                    {{"PlayerInput", "Dialog Response"},
                                     {"SubtitlePath", "Content/Subtitles/Gate.xml"},
                                     {"SubtitleID", "12"},
                                     {"OptionIndex", "2"}});
    tick({choice.get()});
    EXPECT_TRUE(removed.empty()) << "not heard yet";
    m_saves->markDialogueLinePlayed("Content/Subtitles/Gate.xml", 13, true);
    tick({choice.get()});
    EXPECT_EQ(removed, std::vector<std::string>{"Content/Subtitles/Gate.xml#12/2"});
    // Without the option in the box, nothing more is asked of it.
    soundServices().hasChoiceFor = [](const c8*, s32) { return false; };
    tick({choice.get()});
    EXPECT_EQ(removed.size(), 1u);
}

// ---- voices --------------------------------------------------------------------------------------

class ActiveVoiceConditionTest : public test::VoiceFixture
{
protected:
    void SetUp() override
    {
        VoiceFixture::SetUp();
        registerInputVoiceConditions();
    }
};

TEST_F(ActiveVoiceConditionTest, VoiceStopIsMetWhenTheLastListedTrackStops)
{
    addSpeaker("Ann");
    addSpeaker("Bob");
    SoundObject* ann = addVoice("Ann", "Voiceovers/A");
    SoundObject* bob = addVoice("Bob", "Voiceovers/Long");
    auto* owner = new SceneObject(smgr()->getRootSceneNode(), smgr(), -1);
    // The scene root holds the reference that keeps the owner alive for the conditions made with
    // it.
    owner->drop();
    auto stop =
        conditionFromText(CT_ACTIVE_VOICE, owner, {{"VoiceAction", "On Voice Stop"}, {"VoiceTrackName", "Ann, Bob"}});
    auto play =
        conditionFromText(CT_ACTIVE_VOICE, owner, {{"VoiceAction", "On Voice Play"}, {"VoiceTrackID", "Bob,,"}});
    auto* voice = static_cast<ActiveVoiceCondition*>(stop.get());
    // The list is split at the comma and the space after it is removed, so "Ann, Bob" gives two
    // names that can equal the speakers' names exactly.
    EXPECT_EQ(voice->getTrackNames(), (std::vector<core::stringc>{"Ann", "Bob"})) << "the blank is dropped in play";

    ann->play();
    bob->play();
    int stopMet = 0, playMet = 0;
    // Starts below any real time, so the check against 1.5 also fails when the stop was never met.
    float lastStop = -1.f;
    std::size_t allocations = 0;
    // Captures the counters by reference, so it may run only while this test body does.
    // Allocations are sampled around the two updates alone, which keeps those of the mixer and the
    // voices out of the count.
    m_watch = [&] {
        const std::size_t before = countedAllocations();
        stop->update();
        play->update();
        allocations += countedAllocations() - before;
        if (stop->isMet()) {
            ++stopMet;
            lastStop = m_time;
        }
        // Adds 1 for every update in which the condition is met. A flag that stayed true while Bob
        // speaks would push the total above 1, so the check below proves a single edge.
        playMet += play->isMet();
    };
    runUntil([&] { return !ann->isPlaying() && !bob->isPlaying(); }, 5.f);
    // Runs on a little after both voices end, so that the stop edge is seen and a second one would
    // be counted.
    run(0.2f, m_tick);
    EXPECT_EQ(playMet, 1);
    EXPECT_EQ(stopMet, 1) << "Ann ends first; only the end of both counts";
    // Shows that the stop came with Bob's long track and not when Ann's ended.
    EXPECT_GT(lastStop, 1.5f);
    EXPECT_EQ(allocations, 0u) << "a steady update allocates nothing";
}

// In the editor the condition names its track after the character who speaks the chosen line
// (UTF-8), found in the subtitle table by file and id.
TEST_F(ActiveVoiceConditionTest, TheEditorNamesTheTrackAfterTheLinesCharacter)
{
    addLine("Content/Subtitles/Gate.xml", 3, L"Bob");
    // U+00C4 is encoded in UTF-8 as the bytes C3 84, which is the form the first case expects for
    // the track name.
    addLine("Content/Subtitles/Yard.xml", 4, L"\u00c4nne");
    const struct
    {
        const char* path;
        const char* id;
        const char* track;
    } cases[] = {
        {"Content/Subtitles/Yard.xml", "4", "\xc3\x84nne"},
        {"Content/Subtitles/Gate.xml", "4", "Kept"}, // no such line in that file
        {"Content/Subtitles/Yard.xml", "0", "Kept"},
    };
    auto* owner = new SceneObject(smgr()->getRootSceneNode(), smgr(), -1);
    owner->drop();
    for (const auto& c : cases) {
        auto voice = conditionFromText(CT_ACTIVE_VOICE, owner,
                                       {{"VoiceTrackName", "Kept"}, {"SubtitlePath", c.path}, {"SubtitleID", c.id}});
        std::unique_ptr<AttributeSet, DropSet> again(createAttributeSet());
        again->addString("SubtitlePath", c.path);
        io::SAttributeReadWriteOptions editor;
        editor.Flags = io::EARWF_FOR_EDITOR;
        voice->deserializeAttributes(again.get(), &editor);
        EXPECT_EQ(static_cast<ActiveVoiceCondition*>(voice.get())->getVoiceTrackName(), c.track) << c.path << c.id;
    }
}

// An action or a condition as the attribute writer and reader it is.
struct Written
{
    // Both functions act on the same object, so what read changes shows in the next write. This
    // lets one loop drive an Action and two kinds of Condition.
    std::function<void(io::IAttributes*, io::SAttributeReadWriteOptions*)> write, read;
};
template <typename T>
Written written(std::unique_ptr<T> object)
{
    // std::function needs callables that can be copied, which a captured unique_ptr would prevent.
    // The shared_ptr is held by both lambdas and frees the object with the last copy of them.
    std::shared_ptr<T> shared(std::move(object));
    return {[shared](io::IAttributes* out, io::SAttributeReadWriteOptions* options) {
                shared->serializeAttributes(out, options);
            },
            [shared](io::IAttributes* in, io::SAttributeReadWriteOptions* options) {
                shared->deserializeAttributes(in, options);
            }};
}

// The editor picks "SubtitleID" from the labels of the lines in the file the writer names; a
// file for the game, or a path without lines, keeps the plain id. The picked label reads back
// as the line's id.
TEST_F(ActiveVoiceConditionTest, TheEditorOffersTheLinesOfTheSubtitleFileAsChoices)
{
    registerSoundActions();
    // The line of Yard.xml is added between the two of Gate.xml, so the labels show both that
    // other files are filtered out and that the remaining lines keep their order.
    addLine("Content/Subtitles/Gate.xml", 3, L"Bob", L"Open the gate");
    addLine("Content/Subtitles/Yard.xml", 5, L"Ann", L"Elsewhere");
    addLine("Content/Subtitles/Gate.xml", 7, L"Ann", L"\u00c4fter you");
    auto* owner = new SceneObject(smgr()->getRootSceneNode(), smgr(), -1);
    owner->drop();
    using Make = std::function<Written(const char* path, const char* id)>;
    const struct
    {
        const char* writer;
        Make make;
    } writers[] = {
        {"Play Dialogue",
         [&](const char* path, const char* id) {
             std::unique_ptr<AttributeSet, DropSet> in(createAttributeSet());
             in->addString("SoundAction", "Play Dialogue");
             in->addString("SubtitlePath", path);
             in->addString("SubtitleID", id);
             std::unique_ptr<Action> action(createAction(AT_PLAY_SOUND, owner));
             action->deserializeAttributes(in.get(), nullptr);
             return written(std::move(action));
         }},
        {"On Player Input",
         [&](const char* path, const char* id) {
             return written(
                 conditionFromText(CT_PLAYER_INPUT, owner,
                                   {{"PlayerInput", "Dialog Response"}, {"SubtitlePath", path}, {"SubtitleID", id}}));
         }},
        {"On Active Voice",
         [&](const char* path, const char* id) {
             return written(conditionFromText(CT_ACTIVE_VOICE, owner, {{"SubtitlePath", path}, {"SubtitleID", id}}));
         }},
    };
    io::SAttributeReadWriteOptions editor;
    editor.Flags = io::EARWF_FOR_EDITOR;
    for (const auto& w : writers) {
        SCOPED_TRACE(w.writer);
        // The editor's choice: the current line's label over "0" and the file's lines in order.
        Written object = w.make("Content/Subtitles/Gate.xml", "7");
        // A fresh set for each write, so that an attribute found in it can only come from that
        // write.
        std::unique_ptr<AttributeSet, DropSet> choice(createAttributeSet());
        object.write(choice.get(), &editor);
        ASSERT_EQ(choice->getAttributeType("SubtitleID"), io::EAT_ENUM);
        // The label is the id, "- " and the text in UTF-8. The literal is split because "f" is a
        // hex digit: written in one piece, the escape \x84 would take in the letter after it.
        EXPECT_STREQ(choice->getAttributeAsEnumeration("SubtitleID"), "7- \xc3\x84"
                                                                      "fter you");
        core::array<core::stringc> labels;
        choice->getAttributeEnumerationLiteralsOfEnumeration("SubtitleID", labels);
        ASSERT_EQ(labels.size(), 3u);
        EXPECT_EQ(labels[0], "0");
        EXPECT_EQ(labels[1], "3- Open the gate");
        EXPECT_EQ(labels[2], "7- \xc3\x84"
                             "fter you");

        // The designer picks another line: the label's id is kept, and the game's file has it.
        choice->setAttribute("SubtitleID", "3- Open the gate", nullptr);
        // Reads the id back from the front of the label: "3- Open the gate" gives 3, replacing the
        // 7 the object was made with.
        object.read(choice.get(), &editor);
        std::unique_ptr<AttributeSet, DropSet> file(createAttributeSet());
        // Null options mean a write for the game, where the same attribute becomes a plain integer
        // and no labels are stored.
        object.write(file.get(), nullptr);
        ASSERT_EQ(file->getAttributeType("SubtitleID"), io::EAT_INT);
        EXPECT_EQ(file->getAttributeAsInt("SubtitleID"), 3);
        // A file written for the game reads back the same.
        Written reread = w.make("Content/Subtitles/Gate.xml", "0");
        reread.read(file.get(), nullptr);
        std::unique_ptr<AttributeSet, DropSet> again(createAttributeSet());
        reread.write(again.get(), nullptr);
        EXPECT_EQ(again->getAttributeAsInt("SubtitleID"), 3);

        // A file without lines, or a path too short to name one: the plain id for the editor too.
        for (const char* path : {"Content/Subtitles/None.xml", "G"}) {
            Written plain = w.make(path, "7");
            std::unique_ptr<AttributeSet, DropSet> out(createAttributeSet());
            plain.write(out.get(), &editor);
            // For "G" the voice condition writes no "SubtitleID" at all, while the dialogue action
            // and the player input condition still write the plain 7. For None.xml all three write
            // 7.
            if (std::string(w.writer) == "On Active Voice" && std::string(path) == "G") {
                EXPECT_FALSE(out->existsAttribute("SubtitleID")) << "no file to choose from";
                continue;
            }
            EXPECT_EQ(out->getAttributeType("SubtitleID"), io::EAT_INT) << path;
            EXPECT_EQ(out->getAttributeAsInt("SubtitleID"), 7) << path;
        }
    }
}

} // namespace
