/*
 * Provides two trigger conditions, one for player input and one for voices, whose update methods
 * leave their answer in m_met. The input condition follows a device button, a mapped action or a
 * dialogue choice, according to its mode; the choice arrives through an event and waits for the
 * next update. The voice condition looks for a playing sound among named tracks, then asks the
 * sound services. Modes that react to a change compare with state kept from the previous update,
 * so they depend on update being called regularly.
 */
#include "gameplay/InputVoiceConditions.h"

#include "core/RunState.h"
#include "core/util/FileUtils.h"
#include "core/util/TextUtils.h"
#include "gameplay/PlayerAccess.h"
#include "gameplay/SoundActions.h"
#include "input/InputActionMap.h"
#include "input/InputDevice.h"
#include "input/InputManager.h"
#include "levels/SaveManager.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/NodeLabels.h"
#include "scene/SceneLog.h"
#include "scene/UserLevelPaths.h"
#include "sound/SoundManager.h"
#include "sound/SoundObject.h"
#include "sound/SoundServices.h"
#include "sound/SubtitleTable.h"
#include "triggers/AttributeReading.h"
#include "triggers/DialogueResponse.h"
#include "triggers/TextNumbers.h"
#include "triggers/TriggerObject.h"

#include <IAttributes.h>

using namespace irr;

// The stored mode is an index into this table, both when written and when read, so the order of
// the entries matters. The closing null ends the list; the two tables below follow the same rules.
const c8* const playerInputLiterals[] = {"Player Action", "Device Input", "Dialog Response", nullptr};
const c8* const inputConditionLiterals[] = {"On Pressed", "Is Pressed", "On Released", "Is Released", nullptr};
const c8* const voiceActionLiterals[] = {"On Voice Play", "Is Voice Playing", "On Voice Stop", "Is Voice Stopped",
                                         nullptr};

namespace {

bool runMode() { return runState().runtimeActive; }

bool forEditor(io::SAttributeReadWriteOptions* options) { return hasWriteFlag(options, io::EARWF_FOR_EDITOR); }

InputActionMap* playerActionMap()
{
    InputManager* input = InputManager::getInstance();
    return input ? input->getActionMap(0, 0) : nullptr;
}

bool isListedDevice(InputDevice* device)
{
    // Compares pointers only and never dereferences the given one, so it can be asked about a
    // device that no longer exists. Null gives false.
    for (u32 i = 0, n = getInputDeviceCount(); device && i < n; ++i)
        if (getInputDevice(i) == device)
            return true;
    return false;
}

// Equal ignoring the case of A to Z, and of the same length.
template <typename T>
bool equalsLetterCase(const T* a, const T* b)
{
    for (; *a && *b; ++a, ++b) {
        T x = *a, y = *b;
        if (x >= 'A' && x <= 'Z')
            x = static_cast<T>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<T>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    // The loop stops at the end of the shorter text, so both must end here: "Jump" equals "JUMP",
    // but "Jump" and "Jump2" leave a terminator against '2' and differ.
    return *a == *b;
}

// A name as a choice over the list (its entry equal ignoring the case of A to Z). A name the
// list lacks is written as text, so that saving never turns it into the list's first entry.
void writeNameChoice(io::IAttributes* out, const c8* attribute, const c8* const* names, const c8* name)
{
    for (s32 i = 0; names[i]; ++i)
        if (equalsLetterCase(names[i], name)) {
            // The index selects the list's own spelling, so "jump" is saved as "Jump" if that is
            // the entry.
            out->addEnum(attribute, i, names);
            return;
        }
    out->addString(attribute, name);
}

// A subtitle file named by a level: the content-path rule, else the old text stays.
void takeSubtitlePath(io::IAttributes* in, SceneObject* logObject, core::stringc& field)
{
    const core::stringc path = in->getAttributeAsString("SubtitlePath");
    const core::stringc label = getSceneNodeLabel(logObject, false);
    if (isAllowedLevelPath(path.c_str(), label.c_str(), "SubtitlePath"))
        field = path;
}

} // namespace

// ---- PlayerInputCondition ------------------------------------------------------------------------

PlayerInputCondition::PlayerInputCondition(SceneObject* owner) : Condition(owner)
{
    m_typeIndex = CT_PLAYER_INPUT;
    // The event holds this object from here on, whatever the input mode; the destructor has to
    // remove the same handler, or a later choice would call into a destroyed condition.
    dialogueChoiceEvent().addHandler(this, &PlayerInputCondition::onResponse);
}

PlayerInputCondition::~PlayerInputCondition()
{
    dialogueChoiceEvent().removeHandler(this, &PlayerInputCondition::onResponse);
}

// m_device is a plain pointer kept since the attributes were read. Checking it against the current
// device list on each use makes a device that has left the list read as null.
InputDevice* PlayerInputCondition::getDevice() const { return isListedDevice(m_device) ? m_device : nullptr; }

// Only stores the choice; updateResponse judges it at the next update. If two choices arrive
// between updates, the later one replaces the earlier.
void PlayerInputCondition::onResponse(const DialogueResponse& response)
{
    m_lastResponsePath = response.subtitlePath;
    m_lastResponseId = response.subtitleId;
    m_lastResponseOption = response.optionIndex;
}

void PlayerInputCondition::update()
{
    switch (m_inputMode) {
    case PIM_DEVICE_INPUT: updateDevice(); break;
    case PIM_PLAYER_ACTION: updateAction(); break;
    case PIM_DIALOG_RESPONSE: updateResponse(); break;
    default: m_met = false; break;
    }
}

void PlayerInputCondition::updateDevice()
{
    InputDevice* device = getDevice();
    if (!device) {
        m_met = false;
        return;
    }
    const InputBinding binding(device, 0, m_button);
    const bool held = device->isHeld(binding);
    switch (m_inputCondition) {
    case IC_ON_PRESSED: m_met = device->wasPressed(binding); break;
    case IC_IS_PRESSED: m_met = held; break;
    case IC_IS_RELEASED: m_met = !held; break;
    // A release is seen by comparing with the previous update: held, then not held, is met once,
    // and the following update finds m_wasDown false and is unmet again.
    case IC_ON_RELEASED: m_met = !held && m_wasDown; break;
    default: m_met = false; break;
    }
    // Stored after the switch, because the release test above needs the previous value.
    m_wasDown = held;
}

void PlayerInputCondition::updateAction()
{
    InputActionMap* map = playerActionMap();
    // The name may not have been resolved when the attributes were read, for instance because
    // there was no action map yet. The lookup is repeated until it gives an index, which is then
    // kept.
    if (map && m_actionIndex < 0 && !m_playerActionName.empty())
        m_actionIndex = map->findAction(m_playerActionName.c_str());
    if (!map || m_actionIndex < 0) {
        m_met = false;
        return;
    }
    const s32 action = m_actionIndex;
    // With m_ignoreLocks the question goes to the binding itself, otherwise to the action. The
    // lambda serves the two pressed modes.
    auto held = [&] { return m_ignoreLocks ? map->isBindingHeld(action) : map->isActionDown(action); };
    switch (m_inputCondition) {
    case IC_ON_PRESSED:
        m_met = m_ignoreLocks ? map->wasBindingPressed(action) : map->wasActionPressed(action);
        m_wasDown = held();
        break;
    case IC_IS_PRESSED: m_met = held(); break;
    case IC_IS_RELEASED: m_met = !map->isActionDown(action); break;
    case IC_ON_RELEASED: m_met = map->wasActionReleased(action); break;
    default: m_met = false; break;
    }
}

void PlayerInputCondition::updateResponse()
{
    // The services are optional hooks, so each is tested before its call; calling an empty
    // std::function throws.
    const SoundServices& services = soundServices();
    // A follow-up line the player has heard already is no longer offered.
    if (services.hasChoiceFor && services.hasChoiceFor(m_subtitlePath.c_str(), m_subtitleId))
        if (TriggerObject* trigger = getTrigger())
            if (auto* play = dynamic_cast<PlaySoundAction*>(trigger->findEventAction(AT_PLAY_SOUND))) {
                // The follow-up line is the one played by this condition's own trigger. If the
                // save lists it as played, the option is marked used; this runs again on each
                // update while the choice exists.
                SaveManager* saves = playerSaves();
                if (saves && saves->isDialogueLinePlayed(play->getSubtitleSource().c_str(), play->getSubtitleId())
                    && services.markOptionUsed)
                    services.markOptionUsed(m_subtitlePath.c_str(), m_subtitleId, m_optionIndex);
            }
    // An id below zero means no choice is waiting. m_anyDialogue accepts whatever choice is
    // waiting; otherwise id and option must both match, and an empty m_subtitlePath matches any
    // file. Waiting for id 12, option 1, a choice of id 12, option 0 is not met.
    m_met = m_lastResponseId >= 0
            && (m_anyDialogue
                || ((m_subtitlePath.empty() || m_subtitlePath == m_lastResponsePath) && m_lastResponseId == m_subtitleId
                    && m_lastResponseOption == m_optionIndex));
    // Uses up the choice, matched or not, so one choice can meet the condition for a single update
    // only. It must follow the test above.
    m_lastResponseId = -1;
}

void PlayerInputCondition::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    Condition::serializeAttributes(out, options);
    out->addEnum("PlayerInput", m_inputMode, playerInputLiterals);
    // Only the attributes of the current mode are written; settings belonging to the other modes
    // do not reach the output.
    switch (m_inputMode) {
    case PIM_DEVICE_INPUT:
        out->addString("InputDevice", m_deviceName.c_str());
        if (InputDevice* device = getDevice()) {
            const std::vector<const char*>& names = device->getButtonNameList();
            const core::stringc wanted(m_buttonName.c_str());
            // writeNameChoice walks the list until a null entry, so the device's name list has to
            // end with one. The check here covers a list that is empty or starts with null.
            if (!names.empty() && names.front())
                writeNameChoice(out, "InputButtonName", names.data(), wanted.c_str());
        }
        out->addEnum("InputCondition", m_inputCondition, inputConditionLiterals);
        break;
    case PIM_PLAYER_ACTION: {
        InputActionMap* map = playerActionMap();
        const char* const* names = map ? map->getActionNames() : nullptr;
        if (names && names[0])
            writeNameChoice(out, "PlayerActionName", names, m_playerActionName.c_str());
        out->addEnum("InputCondition", m_inputCondition, inputConditionLiterals);
        out->addBool("IgnoreLocks", m_ignoreLocks);
        break;
    }
    case PIM_DIALOG_RESPONSE:
        out->addBool("AnyDialogue", m_anyDialogue);
        if (!m_anyDialogue) {
            out->addString("SubtitlePath", m_subtitlePath.c_str());
            writeSubtitleIdAttribute(out, m_subtitlePath, m_subtitleId, forEditor(options));
            out->addInt("OptionIndex", m_optionIndex);
        }
        break;
    default: break;
    }
}

void PlayerInputCondition::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    Condition::deserializeAttributes(in, options);
    m_inputMode = readLiteralIndex(in, "PlayerInput", playerInputLiterals, m_inputMode);
    switch (m_inputMode) {
    case PIM_DEVICE_INPUT: {
        m_deviceName = in->getAttributeAsString("InputDevice");
        m_device = findInputDeviceByName(m_deviceName.c_str());
        // The number is read first and the name may then override it: with InputButton 3 and a
        // name the device places at 5, m_button becomes 5; a name it does not know leaves 3.
        // Without a name, a nonzero number supplies the name instead.
        m_button = in->getAttributeAsInt("InputButton");
        m_buttonName = core::stringw(in->getAttributeAsString("InputButtonName").c_str());
        if (m_device) {
            if (!m_buttonName.empty()) {
                const s32 index = m_device->getButtonIndex(m_buttonName.c_str());
                if (index >= 0)
                    m_button = index;
            } else if (m_button != 0) {
                const wchar_t* name = m_device->getButtonName(m_button);
                m_buttonName = name ? name : L"";
            }
        }
        m_inputCondition = readLiteralIndex(in, "InputCondition", inputConditionLiterals, 0);
        break;
    }
    case PIM_PLAYER_ACTION: {
        m_playerActionName = in->getAttributeAsString("PlayerActionName");
        InputActionMap* map = playerActionMap();
        // -1 marks the action as unresolved, which makes updateAction look it up again.
        m_actionIndex = map && !m_playerActionName.empty() ? map->findAction(m_playerActionName.c_str()) : -1;
        m_inputCondition = readLiteralIndex(in, "InputCondition", inputConditionLiterals, 0);
        m_ignoreLocks = in->getAttributeAsBool("IgnoreLocks");
        break;
    }
    case PIM_DIALOG_RESPONSE:
        if (in->existsAttribute("AnyDialogue"))
            m_anyDialogue = in->getAttributeAsBool("AnyDialogue");
        takeSubtitlePath(in, getTrigger(), m_subtitlePath);
        m_subtitleId = readSubtitleIdAttribute(in);
        m_optionIndex = in->getAttributeAsInt("OptionIndex");
        if (runMode() && m_subtitlePath.empty() && !m_anyDialogue)
            logWithObject("ERROR: Dialogue response subtitle path unspecified. (Double click to go to source)",
                          getTrigger(), true, ELL_ERROR);
        break;
    default: break;
    }
    // Keeps the index inside inputConditionLiterals for later saving; a negative one becomes 0,
    // "On Pressed".
    if (m_inputCondition < 0)
        m_inputCondition = 0;
}

// ---- ActiveVoiceCondition ------------------------------------------------------------------------

ActiveVoiceCondition::ActiveVoiceCondition(SceneObject* owner) : Condition(owner) { m_typeIndex = CT_ACTIVE_VOICE; }

void ActiveVoiceCondition::update()
{
    m_playing = false;
    SoundManager* manager = SoundManager::getInstance();
    // A path of fewer than two characters does not count as a line, and the tracks are then judged
    // by sound alone.
    const bool byLine = m_subtitlePath.size() >= 2;
    // Stops at the first track that counts as playing; names without a registered sound object are
    // passed over.
    for (size_t i = 0; manager && i < m_trackNames.size() && !m_playing; ++i) {
        SoundObject* voice = manager->findRegisteredSoundObject(m_trackNames[i].c_str());
        if (!voice)
            continue;
        if (byLine) {
            // A track playing some other line does not count: both the id and the file have to
            // match before its activity is asked for.
            if (voice->getSubtitleId() != m_subtitleId || voice->getSubtitleFile() != m_subtitlePath)
                continue;
            m_playing = voice->isActive();
        } else {
            // A linked sound object counts as playing even when the voice itself is not.
            m_playing = voice->isPlaying() || voice->getLinkedSoundObject();
        }
    }
    const SoundServices& services = soundServices();
    // Second chance for a line that no listed track is playing. It also lets the condition work
    // with an empty track list, provided a subtitle path is set.
    if (!m_playing && !m_subtitlePath.empty() && services.isLineActive)
        m_playing = services.isLineActive(m_subtitlePath.c_str(), m_subtitleId);
    // For the states silent, playing, playing, silent, "On Voice Play" is met at the second
    // update, "Is Voice Playing" at the second and third, and "On Voice Stop" at the fourth.
    switch (m_voiceAction) {
    case VA_ON_VOICE_PLAY: m_met = m_playing && !m_wasPlaying; break;
    case VA_IS_VOICE_PLAYING: m_met = m_playing; break;
    case VA_ON_VOICE_STOP: m_met = !m_playing && m_wasPlaying; break;
    case VA_IS_VOICE_STOPPED: m_met = !m_playing; break;
    default: m_met = false; break;
    }
    // Must come after the switch, which compares against the previous update's state.
    m_wasPlaying = m_playing;
}

void ActiveVoiceCondition::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    Condition::serializeAttributes(out, options);
    out->addEnum("VoiceAction", m_voiceAction, voiceActionLiterals);
    out->addString("VoiceTrackName", m_voiceTrackName.c_str());
    out->addString("SubtitlePath", m_subtitlePath.c_str());
    // The id is left out only for the editor, and only while there is no usable path to choose a
    // line from; other output always has it.
    if (!forEditor(options) || m_subtitlePath.size() >= 2)
        writeSubtitleIdAttribute(out, m_subtitlePath, m_subtitleId, forEditor(options));
}

void ActiveVoiceCondition::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    Condition::deserializeAttributes(in, options);
    m_voiceAction = readLiteralIndex(in, "VoiceAction", voiceActionLiterals, m_voiceAction);
    if (in->existsAttribute("VoiceTrackName"))
        m_voiceTrackName = in->getAttributeAsString("VoiceTrackName");
    // Read second, so VoiceTrackID wins when both attributes are present.
    if (in->existsAttribute("VoiceTrackID"))
        m_voiceTrackName = in->getAttributeAsString("VoiceTrackID");
    // At run time blanks are dropped everywhere, including inside names: "Voice A, Voice B"
    // becomes "VoiceA,VoiceB" and gives the tracks "VoiceA" and "VoiceB". Outside it the text
    // keeps its spacing.
    if (runMode()) {
        core::stringc packed;
        for (u32 i = 0; i < m_voiceTrackName.size(); ++i)
            if (m_voiceTrackName[i] != ' ' && m_voiceTrackName[i] != '\t')
                packed.append(m_voiceTrackName[i]);
        m_voiceTrackName = packed;
    }
    // A new read replaces the list (a repeated read would otherwise list every track again).
    m_trackNames.clear();
    // Empty pieces are skipped, so "A,,B" lists two tracks.
    forEachCommaPiece(m_voiceTrackName, [this](const c8* name) {
        if (*name)
            m_trackNames.emplace_back(name);
    });
    // Read before the id because the speaker lookup at the end needs both the path and the id.
    takeSubtitlePath(in, getTrigger(), m_subtitlePath);
    // Outside the editor the stored id is taken as it is and the track name is not replaced by the
    // speaker's.
    if (!forEditor(options)) {
        m_subtitleId = readSubtitleIdAttribute(in);
        return;
    }
    // The editor's choice of line (a label starting with its id) is kept.
    if (in->getAttributeType("SubtitleID") == io::EAT_ENUM)
        m_subtitleId = readSubtitleIdAttribute(in);
    // The editor names the track after the character who speaks the chosen line.
    if (const SubtitleEntry* entry = m_subtitleId > 0 ? findSubtitle(m_subtitlePath.c_str(), m_subtitleId) : nullptr)
        m_voiceTrackName = entry->characterName();
}

void registerInputVoiceConditions()
{
    // Each factory is entered under the same constant that the class's constructor puts in
    // m_typeIndex; the two have to stay in step.
    registerConditionType(CT_PLAYER_INPUT,
                          [](SceneObject* owner) -> Condition* { return new PlayerInputCondition(owner); });
    registerConditionType(CT_ACTIVE_VOICE,
                          [](SceneObject* owner) -> Condition* { return new ActiveVoiceCondition(owner); });
}
