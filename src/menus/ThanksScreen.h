#pragma once

// The thanks-for-playing picture at the end of the demo: it covers the whole screen (centred,
// cropped to the screen's shape) for ten seconds of game time, then the game returns to the main
// menu once. The back key does nothing here; the world keeps running behind it.

#include "gui/GUIScreen.h"

class LevelManager;
namespace irr::video {
class ITexture;
}

class ThanksScreen : public GUIScreen
{
public:
    static constexpr const char* kPicturePath = "Content/Screens/Backgrounds/ThanksForPlaying.dds";
    static constexpr irr::s32 kElementId = 19965;
    static constexpr float kShownSeconds = 10.0f;

    // levels: whose queue takes the return to the main menu (null: the picture stays).
    ThanksScreen(irr::gui::IGUIEnvironment* environment, LevelManager* levels);
    // Makes the screen under the GUI root and pushes it on the screen manager.
    static ThanksScreen* show(irr::gui::IGUIEnvironment* environment, LevelManager* levels);

    void draw() override;
    void OnPostRender(irr::u32 timeMs) override;
    const irr::c8* getTypeName() const override { return "GUIImage"; }

    // Where a picture of width x height goes to cover a screen of screenWidth x screenHeight,
    // centred and cropped: up to 16:9 it fills the height, wider screens fill the width. Empty
    // for a picture without a size.
    static irr::core::recti coverRect(irr::s32 screenWidth, irr::s32 screenHeight, irr::u32 width, irr::u32 height);

    irr::video::ITexture* getPicture() const { return m_picture; }
    float getTimer() const { return m_timer; }

private:
    LevelManager* m_levels;
    irr::video::ITexture* m_picture = nullptr; // the driver's; null when missing
    float m_timer = 0.0f;                      // seconds shown; -1 once the return is queued
};
