#pragma once

// The keyboard: one ButtonState per engine key code (equal to the virtual-key codes), fed by
// the engine's key events, and the table of "KEY_" names that the remapping file stores.

#include "core/language/LanguageShortcuts.h"
#include "input/InputDevice.h"

namespace irr {
struct SEvent;
}

class KeyboardDevice : public InputDevice
{
public:
    static constexpr irr::s32 kKeyCount = 255;

    KeyboardDevice();

    irr::f32 getValue(const InputBinding& binding) override;
    bool wasPressed(const InputBinding& binding) override;
    irr::s32 getDeviceType() override { return 1; }
    irr::core::stringw getName() override { return L"Keyboard"; }
    // The player's language names the device; without a text for it, its plain name.
    irr::core::stringw getDisplayName() override { return *getStringLiteral(76) ? getStringLiteral(76) : getName(); }
    void initButtonNames() override;
    irr::s32 getButtonCount() override { return kKeyCount; }
    irr::s32 getStandardButtonIndex(irr::s32) override { return 0; }
    irr::s32 getPadCount() override { return 1; }
    bool isPadConnected(irr::s32) override { return true; }
    bool hasMultiplePads() override { return false; }
    bool supportsRumble() override { return false; }
    // Not while several mice split the keyboard-and-mouse pair between players.
    bool isRemappable() override;
    bool canSwitchDevice(const InputBinding&) override { return true; }
    void drawOverlay() override {}

    // Never consumes an event.
    bool onEvent(const irr::SEvent& event);
    void update() { m_frameUpdated = true; }
    void endFrame();
    // All keys up; the frame flag stays as it is.
    void reset();
    // The low 8 bits of the code name the key; 255 answers false.
    bool isKeyDown(irr::u32 key) const;
    bool wasKeyPressed(irr::u32 key) const;
    bool wasKeyReleased(irr::u32 key) const;
    ButtonState getKeyState(irr::u32 key) const;

private:
    bool isModifierSatisfied(const InputBinding& binding) const;

    ButtonState m_keyStates[kKeyCount];
    // A key that went up before any tick read its down edge: it stays Pressed for that tick
    // and is Released after it, so a tap shorter than a frame still counts once.
    bool m_releasePending[kKeyCount] = {};
    // Set by the tick's update, cleared at the end of the frame: key events in between are
    // dropped, so a query never sees a state change in the middle of a tick.
    bool m_frameUpdated = false;
};
