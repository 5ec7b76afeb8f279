#pragma once

// A countdown badge drawn over the screen for something in the world that runs on a timer:
// an animated picture that turns from green to yellow to red as the time runs out, the whole
// seconds left printed on it, a ticking sound whose tempo follows the stage, a short rumble
// of player 0's pad on every whole second and a jitter when time is nearly up.
//
// It is neither a GUI element nor a scene node. Its owner (a timer billboard, a trap's tool)
// writes the public fields, gives it a text element and calls update once per drawn HUD frame
// with the screen rectangle reserved for it. Main thread only.

#include "content/texture/TextureAnimation.h"
#include "platform/sound/EventInstance.h"

#include <SColor.h>
#include <irrString.h>
#include <rect.h>
#include <vector3d.h>

#include <functional>
#include <string>

namespace irr::scene {
class ISceneNode;
}
class GUIFreeTypeText;

// What the sticker asks of the game above it. Unset hooks do nothing (no rumble, no listener).
struct TimerStickerServices
{
    // Player 0's pad rumbles with both motors for that long (nothing without a player 0).
    std::function<void(float left, float right, float seconds)> rumble;
    // Player 0's current camera: its absolute position and forward; false without one.
    std::function<bool(irr::core::vector3df& position, irr::core::vector3df& forward)> listener;
};
TimerStickerServices& timerStickerServices();

class TimerSticker : public TextureAnimation
{
public:
    enum Stage : irr::s32
    {
        STAGE_GREEN = 0,
        STAGE_YELLOW,
        STAGE_RED,
    };
    static constexpr const char* kGreenPath = "Content/Screens/HUD/TimerSticker_Green.xml";
    static constexpr const char* kYellowPath = "Content/Screens/HUD/TimerSticker_Yellow.xml";
    static constexpr const char* kRedPath = "Content/Screens/HUD/TimerSticker_Red.xml";
    // How the owners set up the text element: the placeholder string, the font and its scale.
    static constexpr irr::s32 kTextId = 135;
    static constexpr const char* kTextFont = "MenuLarge";
    static constexpr irr::f32 kTextScale = 0.83f;
    // The whole-second rumble: both motors, this strong, this long.
    static constexpr irr::f32 kRumbleStrength = 0.8f;
    static constexpr irr::f32 kRumbleSeconds = 0.15f;
    // The red stage's jitter in pixels of the 1080-line screen, redrawn this often.
    static constexpr irr::s32 kShakeAmplitude = 10;
    static constexpr irr::f32 kShakeInterval = 0.05f;

    // Nothing is loaded until the first update.
    TimerSticker();
    // Drops the text element and stops the sounds.
    ~TimerSticker();
    TimerSticker(const TimerSticker&) = delete;
    TimerSticker& operator=(const TimerSticker&) = delete;

    // One step per drawn HUD frame. The area is scaled about its centre and shaken in place;
    // the sticker draws there when drawNow is true and no journal or feeding screen covers it.
    void update(bool drawNow, irr::core::recti& area, irr::f32 scale);
    // Pauses or resumes the sounds that exist (and the ones made while paused).
    void setSoundsPaused(bool paused);
    // Each sound fades out and is let go; a later update makes them again.
    void stopSounds();

    // The label that prints the seconds, made and set up by the owner; the sticker holds a
    // reference until it is given another or goes.
    void setTextElement(GUIFreeTypeText* text);
    GUIFreeTypeText* getTextElement() const { return m_text; }

    // ---- what the owner writes (the sticker never changes these) ----
    std::string greenPath = kGreenPath;
    std::string yellowPath = kYellowPath;
    std::string redPath = kRedPath;
    // Where the first sound plays; null: not placed. Not held: the owner clears it before the
    // node goes, and a node taken out of the scene counts as not placed.
    irr::scene::ISceneNode* soundNode = nullptr;
    irr::f32 totalTime = 0.f;
    irr::f32 remainingTime = 0.f;
    // The remaining time of the owner's previous write, for the whole-second rumble.
    irr::f32 previousRemaining = 0.f;
    // A held countdown shows "!" on the green picture.
    bool frozen = false;
    // The whole-second rumble is on.
    bool rumble = true;
    // Sound event names ("event:/..." or a bare name of the banks); empty: no such sound.
    // The first plays at the sound node, the second at the listener.
    std::string firstSoundPath;
    std::string secondSoundPath;

    // ---- what the latest update chose ----
    // The stage file of the latest update.
    std::string currentPath;
    irr::s32 shakeX = 0;
    irr::s32 shakeY = 0;
    irr::f32 shakeTimer = 0.f;
    snd::EventInstance firstSound;
    snd::EventInstance secondSound;

    irr::s32 getStage() const { return m_stage; }
    // The stage's colour (the pad's light shows it).
    static irr::video::SColor stageColor(irr::s32 stage);
    // The "Speed" the sounds get: 0 green, 1 yellow, 2 red.
    irr::f32 getTickSpeed() const { return m_tickSpeed; }
    irr::s32 getShakeAmplitude() const { return m_shakeAmplitude; }
    irr::video::SColor getTextColor() const { return m_textColor; }
    // What the label printed last ("" before the first draw).
    const wchar_t* getLabel() const { return m_label.c_str(); }
    // No journal or feeding screen covered the sticker at the latest update.
    bool isSeen() const { return m_seen; }
    // The latest update drew the sticker.
    bool wasDrawn() const { return m_drawn; }
    // The tick (the first sound) exists and plays.
    bool isSoundPlaying() const;
    // How often a stage file was loaded into the picture.
    irr::s32 getPictureLoads() const { return m_pictureLoads; }

private:
    void choosePicture();
    void makeSound(snd::EventInstance& instance, const std::string& path);
    void draw(const irr::core::recti& area, irr::f32 scale);

    GUIFreeTypeText* m_text = nullptr;
    std::string m_loadedPath; // the stage file the picture holds
    irr::core::stringw m_label;
    irr::s32 m_labelValue = -2; // the seconds the label shows; -1 for "!"
    irr::s32 m_stage = STAGE_GREEN;
    irr::f32 m_tickSpeed = 0.f;
    irr::s32 m_shakeAmplitude = 0;
    irr::video::SColor m_textColor{0xFFFFFFFF};
    irr::s32 m_pictureLoads = 0;
    bool m_seen = true;
    bool m_drawn = false;
    bool m_soundsPaused = false;
};
