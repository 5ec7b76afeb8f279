/*
 * Slides two letterbox bars over the screen and shows a skip prompt beside them. Callers set a
 * target (bars wanted or not) and a playback value; update() then moves one progress value towards
 * the target, and barStep() derives the bar positions, their visibility and the post-effect
 * strength from it. The bars are children of this element, while the prompt hangs under the GUI
 * root, so draw() here reaches the bars and not the prompt.
 */
#include "gui/GUICutscene.h"

#include "core/RunState.h"
#include "core/util/ScreenUtils.h"
#include "gui/GUIElementTypes.h"
#include "gui/ScreenManager.h"

#include <IGUIEnvironment.h>
#include <IVideoDriver.h>

#include <algorithm>

using irr::s32;
using irr::core::recti;

namespace {

// The reference from new stays with the caller, on top of the parent's own; the destructor drops
// it. With the null driver the bar gets no texture.
GUIImage* makeBar(irr::gui::IGUIEnvironment* env, irr::gui::IGUIElement* parent, const recti& rect)
{
    auto* bar = new GUIImage(env, parent, -400, rect);
    if (irr::video::IVideoDriver* driver = env->getVideoDriver();
        driver && driver->getDriverType() != irr::video::EDT_NULL)
        bar->setTexturePath(GUICutscene::kBarPath);
    bar->setScaleImage(true);
    bar->setSubElement(true);
    bar->setAlignment(irr::gui::EGUIA_SCALE, irr::gui::EGUIA_SCALE, irr::gui::EGUIA_SCALE, irr::gui::EGUIA_SCALE);
    return bar;
}

} // namespace

GUICutscene::GUICutscene(irr::gui::IGUIElement* parent, irr::gui::IGUIEnvironment* environment, s32 id)
    : GUIScreen(environment, parent, nullptr, id, recti(0, 0, runState().screenWidth, runState().screenHeight))
{
    Type = guiElementType(GUI_TYPE_CUTSCENE);
    setName("Cutscene");
    setSubElement(true);
    setPointerInteractive(false);
    m_barHeight = scaleToScreen(0);
    const s32 w = getReferenceWidth();
    const s32 h = getReferenceHeight();
    m_bottomBar = makeBar(environment, this, recti(0, h - m_barHeight, w, h));
    m_topBar = makeBar(environment, this, recti(0, 0, w, m_barHeight));

    const irr::core::position2di o =
        ScreenManager::getInstance() ? ScreenManager::getInstance()->getOverscanOffset() : irr::core::position2di();
    const s32 sw = runState().screenWidth;
    const s32 sh = runState().screenHeight;
    m_skipPrompt =
        new GUIImage(environment, environment->getRootGUIElement(), -400,
                     recti(sw - scaleToScreen(78) - o.X, sh - o.Y - scaleToScreen(78), sw - 16 - o.X, sh - 16 - o.Y));
    // The GUI root now holds the prompt, so the destructor has nothing to drop for it.
    m_skipPrompt->drop();
    m_skipPrompt->loadTextureAnimation(kSkipPromptPath);
    m_skipPrompt->setTextureAnimationFrameTime(1.0f / 9.0f);
    m_skipPrompt->setTextureAnimationLooping(false);
    m_skipPrompt->stopTextureAnimation();
    m_skipPrompt->setVisible(false);
    m_skipPrompt->setSubElement(true);
    // Progress and target are both 0 here, so this step puts the bars outside and hides them. It
    // needs both bars to exist.
    barStep();
}

GUICutscene::~GUICutscene()
{
    m_bottomBar->drop();
    m_topBar->drop();
}

void GUICutscene::draw()
{
    if (!IsVisible)
        return;
    for (irr::gui::IGUIElement* child : Children)
        child->draw();
}

void GUICutscene::setVisible(bool show)
{
    m_barsWanted = show ? 1.0f : 0.0f;
    // A tiny start value makes the progress non-zero at once, before the next update.
    if (show && m_barProgress == 0.0f)
        m_barProgress = 0.001f;
}

void GUICutscene::showBarsNow()
{
    // Progress and target are set together before the step; with the old target the step would
    // already move the bars off their end position.
    m_barProgress = 1.0f;
    m_barsWanted = 1.0f;
    barStep();
}

void GUICutscene::hideBarsNow()
{
    m_barProgress = 0.0f;
    m_barsWanted = 0.0f;
    barStep();
}

s32 GUICutscene::promptFrame() const
{
    // The hold uses frames 0 to 9, and the refusal mark is frame 10. A value of 0.5 gives 4.5, cut
    // to frame 4.
    if (m_playbackValue < 0.0f)
        return 10;
    return static_cast<s32>(9.0f * std::clamp(m_playbackValue, 0.0f, 1.0f));
}

void GUICutscene::barStep()
{
    const float dt = runState().getDeltaTime();
    m_barProgress += m_barsWanted != 0.0f ? dt : -dt;
    m_barProgress = std::clamp(m_barProgress, 0.0f, 1.0f);
    // s eases the slide at both ends: 1 is fully out, 0 fully in. At progress 0.25, c is 0.75 and
    // s about 0.84, so the effect strength is about 0.09 of its 0.6 maximum.
    const float c = 1.0f - m_barProgress;
    const float s = 3.0f * c * c - 2.0f * c * c * c;
    const recti top = m_topBar->getRelativePosition();
    m_topBar->setRelativePosition(recti({0, static_cast<s32>(-static_cast<float>(m_barHeight) * s)}, top.getSize()));
    const recti bottom = m_bottomBar->getRelativePosition();
    const s32 y =
        static_cast<s32>(static_cast<float>(getReferenceHeight()) - static_cast<float>(m_barHeight) * (1.0f - s)) + 2;
    m_bottomBar->setRelativePosition(recti({0, y}, bottom.getSize()));
    m_topBar->setVisible(m_barProgress != 0.0f);
    m_bottomBar->setVisible(m_barProgress != 0.0f);
    m_effectStrength = 0.6f * (1.0f - s);
    if (ScreenManager* manager = ScreenManager::getInstance(); manager && manager->getServices().setCutsceneStrength)
        manager->getServices().setCutsceneStrength(m_effectStrength);
}

void GUICutscene::update()
{
    ScreenManager* manager = ScreenManager::getInstance();
    // While the game is blocked, the slide and the prompt stay as they are.
    if (manager && manager->getServices().isGameBlocked && manager->getServices().isGameBlocked())
        return;
    barStep();
    // The prompt shows whenever the cutscene hands it something: the hold's progress or the
    // refusal mark; at 0 there is nothing to say.
    m_skipPrompt->setVisible(m_playbackValue != 0.0f);
    if (m_skipPrompt->isVisible())
        m_skipPrompt->setTextureAnimationFrame(promptFrame());
}
