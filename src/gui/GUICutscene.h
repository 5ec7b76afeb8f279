#pragma once

// What the screen shows while a cutscene plays: letterbox bars that slide in and out with a
// matching post-effect strength, and the skip prompt whose frame shows how long the player
// has held the skip command. The ScreenManager keeps one for the life of the GUI and forwards
// the cutscene's calls; the element decides nothing about skipping.

#include "gui/GUIScreen.h"

class GUICutscene : public GUIScreen
{
public:
    static constexpr const char* kBarPath = "Content/Models/Editor/Black.dds";
    static constexpr const char* kSkipPromptPath = "Content/Screens/HUD/SkipCutscene.xml";
    static constexpr irr::s32 kScreenKind = 1021;

    GUICutscene(irr::gui::IGUIElement* parent, irr::gui::IGUIEnvironment* environment, irr::s32 id);
    ~GUICutscene() override;

    void draw() override;
    // The bars slide in (true) or out; the element itself stays visible.
    void setVisible(bool show) override;
    const irr::c8* getTypeName() const override { return "GUICutscene"; }
    // One bar step, and the prompt shown at the playback value's frame while that is not 0,
    // unless the game is blocked.
    void update() override;

    virtual irr::s32 getScreenKind() const { return kScreenKind; }
    virtual void showBarsNow();
    virtual void hideBarsNow();
    // 0: nothing to show; 0 to 1: how far the skip is held; below 0: the skip was refused.
    virtual void setPlaybackValue(float value) { m_playbackValue = value; }
    float getPlaybackValue() const { return m_playbackValue; }
    float getBarProgress() const { return m_barProgress; }
    // The bars are in or sliding in: a cutscene has them.
    bool areBarsWanted() const { return m_barsWanted != 0.0f; }
    float getEffectStrength() const { return m_effectStrength; }
    GUIImage* getSkipPrompt() const { return m_skipPrompt; }
    // The prompt frame the playback value selects.
    irr::s32 promptFrame() const;

private:
    void barStep();

    GUIImage* m_bottomBar = nullptr;  // grabbed
    GUIImage* m_topBar = nullptr;     // grabbed
    GUIImage* m_skipPrompt = nullptr; // a child of the GUI root
    irr::s32 m_barHeight = 0;
    float m_barProgress = 0.0f;
    float m_barsWanted = 0.0f;
    float m_playbackValue = 0.0f;
    float m_effectStrength = 0.0f;
};
