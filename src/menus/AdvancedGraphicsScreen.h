#pragma once

// The advanced graphics page: a quality preset and the shadows, ambient occlusion, motion
// blur, bloom and grass rows, all applied to the render pipeline at once; nothing here needs a
// restart.

#include "menus/OptionPage.h"

class GUIOptionCycle;

class AdvancedGraphicsScreen : public OptionPage
{
public:
    // The rows' element ids count up from this one, top to bottom.
    static constexpr irr::s32 kFirstRowId = 180001;
    // The preset row's entry shown when the settings match no preset.
    static constexpr irr::s32 kCustomPreset = 0;

    // One quality preset's values.
    struct GraphicsPreset
    {
        irr::s32 value;
        irr::s32 antialiasing;
        irr::s32 shadowLevel;
        bool reflection;
        irr::s32 grass;
        irr::s32 ambientOcclusion;
        bool motionBlur;
        bool bloomVignette;
    };
    // The presets 2 to 5; null for any other value.
    static const GraphicsPreset* findPreset(irr::s32 value);

    AdvancedGraphicsScreen(GUIScreen* parentScreen, irr::gui::IGUIEnvironment* environment, bool isFrontEnd);

    void buildContents() override;
    // Saves and closes; the page never restarts the game.
    void close() override;

    // The shadow level (0 off, 1-4) the stored shadow settings come to.
    static irr::s32 currentShadowLevel();
    // The preset the stored settings match (2-5), 0 when none.
    static irr::s32 currentPreset();

    // Stores the level's shadow settings and applies them to the render pipeline; the quality
    // and distance stay as stored while the level is 0.
    void applyShadowLevel(irr::s32 level);
    void applyPreset(const GraphicsPreset& preset);

    GUIOptionCycle* getPresetRow() const { return m_presetRow; }
    GUIOptionCycle* getShadowsRow() const { return m_shadowsRow; }
    GUIOptionCycle* getAmbientOcclusionRow() const { return m_ambientOcclusionRow; }
    GUIOptionCycle* getMotionBlurRow() const { return m_motionBlurRow; }
    GUIOptionCycle* getBloomVignetteRow() const { return m_bloomVignetteRow; }
    GUIOptionCycle* getGrassRow() const { return m_grassRow; }

private:
    void onPresetChanged(irr::s32 value);
    void onShadowsChanged(irr::s32 level) { applyShadowLevel(level); }
    void onAmbientOcclusionChanged(irr::s32 value);
    void onMotionBlurChanged(irr::s32 value);
    void onBloomVignetteChanged(irr::s32 value);
    void onGrassChanged(irr::s32 value);

    GUIOptionCycle* m_shadowsRow = nullptr; // rows of the page's option list
    GUIOptionCycle* m_grassRow = nullptr;
    GUIOptionCycle* m_ambientOcclusionRow = nullptr;
    GUIOptionCycle* m_bloomVignetteRow = nullptr;
    GUIOptionCycle* m_motionBlurRow = nullptr;
    GUIOptionCycle* m_presetRow = nullptr;
};
