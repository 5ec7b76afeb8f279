#pragma once

// A countdown sticker: a value counting down towards 0 against a maximum, shown in the colour
// of its stage (green, then yellow, then red as little time is left), with a rumble sound on
// each whole second and a ticking sound while it counts. This is the record the owners keep
// up to date and the HUD reads; the HUD draws it (its picture and text element).

#include "platform/sound/EventInstance.h"

#include <SColor.h>
#include <irrString.h>
#include <rect.h>

namespace irr::scene {
class ISceneNode;
}
class InputActionMap;

class TimerSticker
{
public:
    enum Stage : irr::s32
    {
        STAGE_GREEN = 0,
        STAGE_YELLOW,
        STAGE_RED,
    };
    static constexpr irr::s32 kTextId = 135;
    static constexpr const char* kTextFont = "MenuLarge";
    static constexpr irr::f32 kTextScale = 0.83f;

    TimerSticker(InputActionMap* actions, const irr::c8* tickSound);
    ~TimerSticker();
    TimerSticker(const TimerSticker&) = delete;
    TimerSticker& operator=(const TimerSticker&) = delete;

    // Once per drawn frame: the stage follows the value, a whole second passed between the
    // previous value and this one plays the rumble, the tick sound runs while the sticker is
    // visible and counting, and stops otherwise.
    void update(bool visible, const irr::core::recti& rect, irr::f32 scale);
    void stopSounds();
    bool isSoundPlaying() const;
    snd::EventInstance getSoundInstance() const { return m_tick; }

    irr::f32 getValue() const { return m_value; }
    irr::f32 getPreviousValue() const { return m_previousValue; }
    // The previous value takes the current one, which becomes the given value.
    void setValue(irr::f32 value)
    {
        m_previousValue = m_value;
        m_value = value;
    }
    irr::f32 getMaximum() const { return m_maximum; }
    void setMaximum(irr::f32 maximum) { m_maximum = maximum; }
    const irr::core::stringc& getRumbleSound() const { return m_rumbleSound; }
    void setRumbleSound(const irr::c8* name) { m_rumbleSound = name ? name : ""; }
    const irr::core::stringc& getTickSound() const { return m_tickSound; }
    // The node the tick sound plays at (null: at the listener). Not owned: the owner clears it
    // before it goes.
    void setSoundNode(irr::scene::ISceneNode* node) { m_soundNode = node; }
    irr::scene::ISceneNode* getSoundNode() const { return m_soundNode; }
    // While paused the tick sound holds where it is and no new one starts.
    void setSoundsPaused(bool paused);
    bool areSoundsPaused() const { return m_soundsPaused; }
    // A frozen count shows "!" in place of its seconds.
    void setFrozen(bool frozen) { m_frozen = frozen; }
    bool isFrozen() const { return m_frozen; }
    // The pictures of the green, yellow and red stages (empty: the HUD's own).
    void setAnimationPaths(const irr::c8* green, const irr::c8* yellow, const irr::c8* red);
    const irr::core::stringc& getAnimationPath(irr::s32 stage) const { return m_animationPaths[stage]; }
    irr::s32 getStage() const { return m_stage; }
    // The stage's colour (white without a count).
    irr::video::SColor getStageColor() const;
    // What the text element shows: the whole seconds left, rounded up.
    const wchar_t* getText() const { return m_text.c_str(); }
    irr::video::SColor getTextColor() const { return m_textColor; }
    void setTextColor(irr::video::SColor color) { m_textColor = color; }
    const irr::core::recti& getRect() const { return m_rect; }
    irr::f32 getScale() const { return m_scale; }
    bool isVisible() const { return m_visible; }
    irr::s32 getRumbleCount() const { return m_rumbles; }
    InputActionMap* getActionMap() const { return m_actions; }

    // The stage a value has against a maximum (a maximum of 0 counts the seconds alone).
    static irr::s32 stageFor(irr::f32 value, irr::f32 maximum);

private:
    InputActionMap* m_actions;
    irr::f32 m_value = 0.f;
    irr::f32 m_previousValue = 0.f;
    irr::f32 m_maximum = 0.f;
    irr::core::stringc m_rumbleSound;
    irr::core::stringc m_tickSound;
    irr::core::stringw m_text;
    irr::video::SColor m_textColor{255, 255, 255, 255};
    irr::core::recti m_rect;
    irr::f32 m_scale = 1.f;
    irr::s32 m_stage = STAGE_GREEN;
    irr::s32 m_rumbles = 0;
    bool m_visible = false;
    bool m_frozen = false;
    irr::s32 m_shownSeconds = 0; // what the text shows; -1 for the frozen "!"
    bool m_soundsPaused = false;
    irr::scene::ISceneNode* m_soundNode = nullptr;
    irr::core::stringc m_animationPaths[3];
    snd::EventInstance m_tick;
};
