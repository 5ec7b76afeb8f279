#pragma once

#include "triggers/Condition.h"

#include <irrString.h>

#include <vector>

class InputDevice;
struct DialogueResponse;

// "PlayerInput".
enum PlayerInputMode : irr::s32
{
    PIM_PLAYER_ACTION = 0,
    PIM_DEVICE_INPUT,
    PIM_DIALOG_RESPONSE,
};
extern const irr::c8* const playerInputLiterals[];
// "InputCondition".
enum InputConditionKind : irr::s32
{
    IC_ON_PRESSED = 0,
    IC_IS_PRESSED,
    IC_ON_RELEASED,
    IC_IS_RELEASED,
};
extern const irr::c8* const inputConditionLiterals[];
// "VoiceAction".
enum VoiceActionKind : irr::s32
{
    VA_ON_VOICE_PLAY = 0,
    VA_IS_VOICE_PLAYING,
    VA_ON_VOICE_STOP,
    VA_IS_VOICE_STOPPED,
};
extern const irr::c8* const voiceActionLiterals[];

// "On Player Input": a player action of player 0's input map, a raw device button, or the
// player's answer in a dialogue choice (heard through the dialogue's response Event).
class PlayerInputCondition : public Condition
{
public:
    CONDITION_TYPE(PlayerInputCondition);
    ~PlayerInputCondition() override;

    void update() override;

    irr::s32 getInputMode() const { return m_inputMode; }
    irr::s32 getInputCondition() const { return m_inputCondition; }
    irr::s32 getActionIndex() const { return m_actionIndex; }
    irr::s32 getButton() const { return m_button; }
    InputDevice* getDevice() const;

private:
    void onResponse(const DialogueResponse& response);
    void updateDevice();
    void updateAction();
    void updateResponse();

    irr::s32 m_inputMode = PIM_PLAYER_ACTION;
    InputDevice* m_device = nullptr; // not owned: checked against the device list before use
    irr::core::stringc m_deviceName;
    irr::core::stringc m_playerActionName;
    irr::s32 m_inputCondition = IC_IS_PRESSED;
    irr::s32 m_button = 0;
    irr::s32 m_actionIndex = -1;
    irr::core::stringw m_buttonName;
    bool m_wasDown = false;
    bool m_ignoreLocks = false;
    bool m_anyDialogue = false;
    irr::core::stringc m_subtitlePath;
    irr::s32 m_subtitleId = 0;
    irr::s32 m_optionIndex = 0;
    irr::core::stringc m_lastResponsePath;
    irr::s32 m_lastResponseId = -1;
    irr::s32 m_lastResponseOption = 0;
};

// "On Active Voice": voice lines of the named tracks start, play or stop.
class ActiveVoiceCondition : public Condition
{
public:
    CONDITION_TYPE(ActiveVoiceCondition);

    void update() override;

    const std::vector<irr::core::stringc>& getTrackNames() const { return m_trackNames; }
    const irr::core::stringc& getVoiceTrackName() const { return m_voiceTrackName; }
    bool isPlaying() const { return m_playing; }

private:
    irr::s32 m_voiceAction = VA_IS_VOICE_PLAYING;
    std::vector<irr::core::stringc> m_trackNames;
    irr::core::stringc m_voiceTrackName;
    irr::core::stringc m_subtitlePath;
    irr::s32 m_subtitleId = 0;
    bool m_playing = false;
    bool m_wasPlaying = false;
};

// The conditions on the player's input, dialogue answers and voices.
void registerInputVoiceConditions();
