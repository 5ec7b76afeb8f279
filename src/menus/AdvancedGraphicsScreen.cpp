/*
 * Builds the options page for graphics quality and applies each choice as soon as it is made. The
 * rows are first filled from the settings store and only then connected to their change handlers,
 * which pass a new value to the store and to the running effects or grass. Choosing a preset runs
 * those same routines for several options in turn and moves their rows to match. The store and the
 * effect handler may each be missing, so either half of a change can happen without the other.
 * Changes stay in the store's memory until the page closes for good, when they are saved.
 */
#include "menus/AdvancedGraphicsScreen.h"

#include "core/Settings.h"
#include "gui/GUIOptionCycle.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "menus/MenuScreens.h"
#include "render/EffectHandler.h"
#include "render/ShaderManager.h"
#include "visuals/GrassObject.h"

using irr::s32;

namespace {

constexpr s32 kPresetLabel = 54;
constexpr s32 kShadowsLabel = 55;
constexpr s32 kShadowsDescription = 10056;
constexpr s32 kAmbientOcclusionLabel = 60;
constexpr s32 kBloomVignetteLabel = 61;
constexpr s32 kMotionBlurLabel = 62;
constexpr s32 kGrassLabel = 64;
constexpr s32 kValueWidth = 100;

// Quality names: custom, low, medium, high, ultra; the grass row's top entry has its own.
constexpr s32 kCustomText = 134;
constexpr s32 kLowText = 110;
constexpr s32 kMediumText = 109;
constexpr s32 kHighText = 108;
constexpr s32 kUltraText = 133;
constexpr s32 kGrassTopText = 136;

// Shared by the four presets, so moving between them never changes the shader level once it is
// set.
constexpr s32 kShaderLevel = 3;

// The shadow, grass and ambient occlusion levels here equal the thresholds in currentPreset(), and
// the two must change together or a chosen preset would read back as another. Preset 3 sets
// shadows 2, grass 3 and occlusion 1, which currentPreset() finds as 3 again.
const AdvancedGraphicsScreen::GraphicsPreset kPresets[] = {
    {2, 0, 1, false, 1, 0, false, false},
    {3, 2, 2, true, 3, 1, false, true},
    {4, 4, 3, true, 3, 2, true, true},
    {5, 8, 4, true, 4, 2, true, true},
};

// Shadow map quality and distance of the levels 1 to 4.
struct ShadowLevel
{
    s32 quality;
    s32 distance;
};
// Indexed by level minus one, as level 0 means shadows off. currentShadowLevel() maps these pairs
// back to levels by literal comparison, so a changed pair has to be changed there too.
constexpr ShadowLevel kShadowLevels[] = {{1024, 1}, {2048, 1}, {1024, 2}, {2048, 2}};

Settings* settings() { return Settings::getInstance(); }
// Null when no getter is installed or when the getter itself returns null; callers test for it and
// then change only the store.
EffectHandler* effects() { return menuServices().effectHandler ? menuServices().effectHandler() : nullptr; }

} // namespace

// The result points into the static table, so it stays valid and must not be freed. Null means a
// value without a table entry.
const AdvancedGraphicsScreen::GraphicsPreset* AdvancedGraphicsScreen::findPreset(s32 value)
{
    for (const GraphicsPreset& preset : kPresets)
        if (preset.value == value)
            return &preset;
    return nullptr;
}

AdvancedGraphicsScreen::AdvancedGraphicsScreen(GUIScreen* parentScreen, irr::gui::IGUIEnvironment* environment,
                                               bool isFrontEnd)
    : OptionPage(parentScreen, environment, isFrontEnd, 11)
{
    setName("AdvancedGraphicsScreen");
    // Runs in the constructor body, when the base is complete, so virtual calls made inside open()
    // reach this class's overrides.
    open();
}

// Turns the stored switch, quality and distance back into a level from 0 to 4. Distance 2 with
// 2048 gives 4 and with 1024 gives 3; any other pair falls to the last line, where only quality
// counts, so an unknown combination still yields 1 or 2.
s32 AdvancedGraphicsScreen::currentShadowLevel()
{
    Settings* store = settings();
    if (!store || !store->getBool("Graphics_Shadows"))
        return 0;
    const s32 quality = store->getInt("Graphics_ShadowQuality");
    const s32 distance = store->getInt("Graphics_ShadowDistance");
    if (distance == 2 && quality == 2048)
        return 4;
    if (distance == 2 && quality == 1024)
        return 3;
    return quality == 2048 ? 2 : 1;
}

// Picks the highest preset whose shadow, grass and occlusion levels are all reached, testing from
// the top down because a higher setup also meets the lower thresholds. Shadows 4, grass 4 and
// occlusion 1 fail presets 5 and 4 on occlusion and give 3. With shadows or grass off the result
// is custom. Motion blur, bloom and reflection play no part.
s32 AdvancedGraphicsScreen::currentPreset()
{
    Settings* store = settings();
    if (!store)
        return kCustomPreset;
    const s32 s = currentShadowLevel();
    const s32 g = store->getInt("Graphics_GrassQuality");
    const s32 a = store->getInt("Graphics_AOQuality");
    if (s >= 4 && g >= 4 && a >= 2)
        return 5;
    if (s >= 3 && g >= 3 && a >= 2)
        return 4;
    if (s >= 2 && g >= 3 && a >= 1)
        return 3;
    if (s >= 1 && g >= 1 && a >= 0)
        return 2;
    return kCustomPreset;
}

void AdvancedGraphicsScreen::buildContents()
{
    setVisibleRowCount(kVisibleRows);
    Settings* store = settings();
    s32 id = kFirstRowId;

    m_presetRow = addCycleRow(kPresetLabel, 0, kValueWidth);
    if (m_presetRow) {
        m_presetRow->setID(id);
        addChoices(m_presetRow,
                   {{kCustomText, kCustomPreset}, {kLowText, 2}, {kMediumText, 3}, {kHighText, 4}, {kUltraText, 5}});
        m_presetRow->selectValue(currentPreset());
    }
    // Counted up even if the row could not be made, so the later rows keep the same IDs either
    // way.
    ++id;

    m_shadowsRow = addCycleRow(kShadowsLabel, kShadowsDescription, kValueWidth);
    if (m_shadowsRow) {
        m_shadowsRow->setID(id);
        addChoices(m_shadowsRow, {{kOffText, 0}, {kLowText, 1}, {kMediumText, 2}, {kHighText, 3}, {kUltraText, 4}});
        // The level can serve as the index because the choices are listed in order from 0.
        m_shadowsRow->setIndex(currentShadowLevel());
    }
    ++id;

    m_ambientOcclusionRow = addCycleRow(kAmbientOcclusionLabel, 0, kValueWidth);
    if (m_ambientOcclusionRow) {
        m_ambientOcclusionRow->setID(id);
        addChoices(m_ambientOcclusionRow, {{kOffText, 0}, {kLowText, 1}, {kHighText, 2}, {kUltraText, 3}});
        if (store)
            m_ambientOcclusionRow->selectValue(store->getInt("Graphics_AOQuality"));
    }
    ++id;

    m_motionBlurRow = addCycleRow(kMotionBlurLabel, 0, kValueWidth);
    if (m_motionBlurRow) {
        m_motionBlurRow->setID(id);
        addOffOn(m_motionBlurRow);
        if (store)
            m_motionBlurRow->setIndex(store->getBool("Graphics_MotionBlur") ? 1 : 0);
    }
    ++id;

    m_bloomVignetteRow = addCycleRow(kBloomVignetteLabel, 0, kValueWidth);
    if (m_bloomVignetteRow) {
        m_bloomVignetteRow->setID(id);
        addOffOn(m_bloomVignetteRow);
        if (store)
            m_bloomVignetteRow->setIndex(store->getBool("Graphics_BloomVignette") ? 1 : 0);
    }
    ++id;

    m_grassRow = addCycleRow(kGrassLabel, 0, kValueWidth);
    if (m_grassRow) {
        m_grassRow->setID(id);
        addChoices(m_grassRow, {{kOffText, 0}, {kLowText, 1}, {kMediumText, 2}, {kHighText, 3}, {kGrassTopText, 4}});
        if (store)
            m_grassRow->selectValue(store->getInt("Graphics_GrassQuality"));
    }

    // Only now that every row shows the stored value do changes reach the store.
    if (m_presetRow)
        m_presetRow->valueChanged.addHandler(this, &AdvancedGraphicsScreen::onPresetChanged);
    if (m_shadowsRow)
        m_shadowsRow->valueChanged.addHandler(this, &AdvancedGraphicsScreen::onShadowsChanged);
    if (m_ambientOcclusionRow)
        m_ambientOcclusionRow->valueChanged.addHandler(this, &AdvancedGraphicsScreen::onAmbientOcclusionChanged);
    if (m_motionBlurRow)
        m_motionBlurRow->valueChanged.addHandler(this, &AdvancedGraphicsScreen::onMotionBlurChanged);
    if (m_bloomVignetteRow)
        m_bloomVignetteRow->valueChanged.addHandler(this, &AdvancedGraphicsScreen::onBloomVignetteChanged);
    if (m_grassRow)
        m_grassRow->valueChanged.addHandler(this, &AdvancedGraphicsScreen::onGrassChanged);
}

void AdvancedGraphicsScreen::close()
{
    // Only a final close writes the settings out; otherwise they remain changed in memory.
    if (m_deleteOnClose)
        if (Settings* store = settings())
            store->save();
    GUIMenuScreen::close();
}

// ---- changes -----------------------------------------------------------------------------------

void AdvancedGraphicsScreen::applyShadowLevel(s32 level)
{
    // Keeps level - 1 inside the four-entry table below.
    if (level < 0 || level > 4)
        return;
    Settings* store = settings();
    EffectHandler* effect = effects();
    if (store)
        store->setBool("Graphics_Shadows", level != 0);
    if (effect)
        effect->setShadowsEnabled(level != 0);
    // Switching off leaves the stored quality and distance as they were.
    if (level == 0)
        return;
    const ShadowLevel& values = kShadowLevels[level - 1];
    if (effect) {
        effect->setShadowDistance(static_cast<float>(values.distance));
        effect->setShadowQuality(values.quality);
        // The cameras follow the current level's light; without a level the next load makes them.
        LevelManager* levels = menuServices().levels;
        // A missing manager, missing level info or info of another type all end in null here, and
        // the cameras are then left alone.
        if (auto* info = levels ? dynamic_cast<LevelInfo*>(levels->getLevelInfo()) : nullptr)
            effect->createEffectCameras(info->getShadowDirection());
    }
    if (store) {
        store->setInt("Graphics_ShadowQuality", values.quality);
        store->setInt("Graphics_ShadowDistance", values.distance);
    }
}

// The value is both switch and strength: 0 disables the effect, while 1 to 3 enable it and are
// passed on as its target.
void AdvancedGraphicsScreen::onAmbientOcclusionChanged(s32 value)
{
    if (EffectHandler* effect = effects()) {
        effect->setPostEffectEnabled(EffectHandler::AmbientOcclusion, value != 0);
        effect->setPostEffectTarget(EffectHandler::AmbientOcclusion, value);
    }
    if (Settings* store = settings())
        store->setInt("Graphics_AOQuality", value);
}

void AdvancedGraphicsScreen::onMotionBlurChanged(s32 value)
{
    if (EffectHandler* effect = effects())
        effect->setPostEffectEnabled(EffectHandler::MotionBlur, value != 0);
    if (Settings* store = settings())
        store->setBool("Graphics_MotionBlur", value != 0);
}

void AdvancedGraphicsScreen::onBloomVignetteChanged(s32 value)
{
    if (EffectHandler* effect = effects())
        effect->setPostEffectEnabled(EffectHandler::BloomVignette, value != 0);
    if (Settings* store = settings())
        store->setBool("Graphics_BloomVignette", value != 0);
}

void AdvancedGraphicsScreen::onGrassChanged(s32 value)
{
    if (Settings* store = settings())
        store->setInt("Graphics_GrassQuality", value);
    // 1-4 rebuild every grass object (safely beside a pending build); 0 only stops drawing.
    GrassObject::setGrassQuality(value);
}

// Each option is applied by a direct call and its row is moved separately, so the preset takes
// full effect even where a row is missing.
void AdvancedGraphicsScreen::applyPreset(const GraphicsPreset& preset)
{
    // The anti-aliasing level is read when the device is made: a preset leaves it alone.
    applyShadowLevel(preset.shadowLevel);
    if (m_shadowsRow)
        m_shadowsRow->setIndex(preset.shadowLevel);

    // Reflection has no row on this page, so a preset is the only thing here that changes it.
    if (Settings* store = settings())
        store->setBool("Graphics_Reflection", preset.reflection);
    if (EffectHandler* effect = effects())
        effect->setPlanarReflection(preset.reflection);

    onGrassChanged(preset.grass);
    if (m_grassRow)
        m_grassRow->setIndex(preset.grass);

    onAmbientOcclusionChanged(preset.ambientOcclusion);
    if (m_ambientOcclusionRow)
        m_ambientOcclusionRow->selectValue(preset.ambientOcclusion);

    onMotionBlurChanged(preset.motionBlur ? 1 : 0);
    if (m_motionBlurRow)
        m_motionBlurRow->setIndex(preset.motionBlur ? 1 : 0);

    onBloomVignetteChanged(preset.bloomVignette ? 1 : 0);
    if (m_bloomVignetteRow)
        m_bloomVignetteRow->setIndex(preset.bloomVignette ? 1 : 0);
}

void AdvancedGraphicsScreen::onPresetChanged(s32 value)
{
    if (value == kCustomPreset) {
        // The custom entry is never stepped onto: coming from the first presets (left) the
        // cycle goes round to the top one, from the top one (right) on to the first.
        const s32 previous = m_presetRow ? m_presetRow->getPreviousIndex() : 0;
        // Indices run from custom at 0 to ultra at 4. Stepping left from low (1) lands on custom
        // and becomes 5; stepping right from ultra (4) wraps to custom and becomes 2. Without a
        // row, previous is 0 and the result is 5.
        value = previous == 0 || previous == 1 ? 5 : 2;
        if (m_presetRow)
            m_presetRow->selectValue(value);
    }
    const GraphicsPreset* preset = findPreset(value);
    if (!preset)
        return;
    applyPreset(*preset);
    if (Settings* store = settings())
        store->setInt("Graphics_ShaderLevel", kShaderLevel);
    ShaderManager* shaders = menuServices().shaderManager ? menuServices().shaderManager() : nullptr;
    // Compared first so that the shader manager is not asked to switch to the level it already
    // has.
    if (shaders && shaders->getShaderLevel() != kShaderLevel)
        shaders->setShaderLevel(kShaderLevel);
}
