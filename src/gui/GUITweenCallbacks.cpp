/*
 * Drives the movement, fading and end sounds of GUI elements from a tween's progress. The
 * callbacks get a clamped fraction from tweenProgress, shape it with an easing curve where needed
 * and write the result to the tween's owner. They keep no state between steps: positions are
 * worked out afresh from the tween's start rectangle, so rounding can't build up over many steps.
 * findTweenCallback maps the names used by layouts to these functions.
 */
#include "gui/GUITweenCallbacks.h"

#include "animators/Easing.h"
#include "gui/GUIButton.h"
#include "gui/GUIElementTypes.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIHighlightButton.h"
#include "gui/GUITextButton.h"
#include "gui/ScreenManager.h"

#include <algorithm>
#include <cmath>
#include <map>

using irr::s32;
using irr::core::recti;

float tweenEaseInOutQuad(float x)
{
    // Two parabolas meet at x = 0.5: 0.25 gives 0.125, 0.5 gives 0.5 and 0.75 gives 0.875.
    const float u = 2.0f * x;
    if (u < 1.0f)
        return 0.5f * u * u;
    return -0.5f * ((u - 1.0f) * (u - 3.0f) - 1.0f);
}

float tweenEaseOutBack(float t)
{
    // Measured back from the end, s runs from -1 to 0. The curve first reaches 1 at about t = 0.37
    // and is near 1.088 at t = 0.5.
    const float s = t - 1.0f;
    return s * s * (s * 2.70158f + 1.70158f) + 1.0f;
}

recti tweenBlendRect(const recti& a, const recti& b, float t)
{
    // The early returns give the exact end rectangles and also cut off eased values outside 0 to
    // 1, such as the overshoot of tweenEaseOutBack.
    if (t <= 0.0f)
        return a;
    if (t >= 1.0f)
        return b;
    auto mix = [t](s32 x, s32 y) {
        // The cast truncates toward zero: halfway from 0 to 5 is 2.
        return static_cast<s32>(static_cast<float>(x) + (static_cast<float>(y) - static_cast<float>(x)) * t);
    };
    return recti(mix(a.UpperLeftCorner.X, b.UpperLeftCorner.X), mix(a.UpperLeftCorner.Y, b.UpperLeftCorner.Y),
                 mix(a.LowerRightCorner.X, b.LowerRightCorner.X), mix(a.LowerRightCorner.Y, b.LowerRightCorner.Y));
}

recti tweenCentrePoint(const recti& r)
{
    const irr::core::position2di c = r.getCenter();
    return recti(c, c);
}

float tweenProgress(const GUITween* tween)
{
    // Tested before the division below; a null tween counts as finished too.
    if (!tween || tween->getDuration() <= 0.0f)
        return 1.0f;
    return std::clamp(tween->getElapsed() / tween->getDuration(), 0.0f, 1.0f);
}

namespace {

// Truncates, so 0.5 becomes 127; the clamp holds eased values outside 0 to 1 within a byte.
irr::u32 alphaOf(float eased) { return static_cast<irr::u32>(std::clamp(static_cast<s32>(eased * 255.0f), 0, 255)); }

void setColorAlpha(irr::gui::IGUIElement* owner, irr::u32 alpha)
{
    // Rich text takes its alpha through its own setter, so it is sorted out before the general
    // image case. An owner that is neither is left alone.
    if (hasGUIType(owner, GUI_TYPE_FREETYPE_TEXT)) {
        if (auto* text = dynamic_cast<GUIFreeTypeText*>(owner))
            text->setTextAlpha(alpha);
    } else if (auto* image = dynamic_cast<GUIImage*>(owner)) {
        image->setAlpha(alpha);
    }
}

void setTreeAlphaOf(irr::gui::IGUIElement* owner, irr::u32 alpha)
{
    if (auto* image = dynamic_cast<GUIImage*>(owner))
        image->setTreeAlpha(static_cast<s32>(alpha));
}

} // namespace

void fadeInColorTween(GUITween* tween)
{
    setColorAlpha(tween->getOwner(), alphaOf(tweenEaseInOutQuad(tweenProgress(tween))));
}

void fadeOutColorTween(GUITween* tween)
{
    // Easing 1 - t mirrors the fade in: at t = 0.25 the curve gives 0.875, an alpha of 223.
    setColorAlpha(tween->getOwner(), alphaOf(tweenEaseInOutQuad(1.0f - tweenProgress(tween))));
}

void fadeInTreeTween(GUITween* tween)
{
    setTreeAlphaOf(tween->getOwner(), alphaOf(tweenEaseInOutQuad(tweenProgress(tween))));
}

void fadeOutTreeTween(GUITween* tween)
{
    setTreeAlphaOf(tween->getOwner(), alphaOf(tweenEaseInOutQuad(1.0f - tweenProgress(tween))));
}

void endSoundTween(GUITween* tween)
{
    // Steps before the end do nothing; a tween without duration is at its end on the first step.
    if (tweenProgress(tween) < 1.0f)
        return;
    // Zero means that no id was given, so a nonzero id wins over the text.
    if (const float id = tween->getValue(0); id != 0.0f) {
        GUIButton::playUISound(static_cast<s32>(id));
        return;
    }
    ScreenManager* manager = ScreenManager::getInstance();
    if (!tween->getText().empty() && manager && manager->getServices().playSoundEvent)
        manager->getServices().playSoundEvent(tween->getText());
}

void bounceGrowTween(GUITween* tween)
{
    if (irr::gui::IGUIElement* owner = tween->getOwner()) {
        const recti& start = tween->getStartRect();
        owner->setRelativePosition(tweenBlendRect(tweenCentrePoint(start), start, bounceOut(tweenProgress(tween))));
    }
}

void bounceScaleTween(GUITween* tween)
{
    if (!hasGUIType(tween->getOwner(), GUI_TYPE_FREETYPE_TEXT))
        return;
    if (auto* text = dynamic_cast<GUIFreeTypeText*>(tween->getOwner())) {
        // hasValue tells an unset value from a stored 0, which would scale the text to nothing.
        const float target = tween->hasValue(0) ? tween->getValue(0) : 1.0f;
        text->setTextScale(bounceOut(tweenProgress(tween)) * target);
    }
}

void backShrinkTween(GUITween* tween)
{
    irr::gui::IGUIElement* owner = tween->getOwner();
    if (!owner)
        return;
    const float t = tweenProgress(tween);
    const recti& start = tween->getStartRect();
    // tweenBlendRect stops at the centre point, so the overshoot doesn't show and the owner has no
    // size from about t = 0.37 on.
    owner->setRelativePosition(tweenBlendRect(start, tweenCentrePoint(start), tweenEaseOutBack(t)));
    // The option cycle shares the entries' old type number: only a real entry has a label.
    if (auto* entry = dynamic_cast<GUIHighlightButton*>(owner); entry && entry->getLabel())
        entry->getLabel()->setAlpha(alphaOf(1.0f - std::min(2.0f * t, 1.0f)));
}

void slideUpTween(GUITween* tween)
{
    if (irr::gui::IGUIElement* owner = tween->getOwner()) {
        const recti& start = tween->getStartRect();
        // An owner 100 high at Y 300 to 400 ends at Y 200 to 300.
        const recti raised = start - irr::core::position2di(0, start.getHeight());
        owner->setRelativePosition(tweenBlendRect(start, raised, tweenEaseInOutQuad(tweenProgress(tween))));
    }
}

GUITween::StepCallback findTweenCallback(const std::string& name)
{
    // Built once, on the first call. A new callback can be found by name only after it is added
    // here, and the match is case-sensitive.
    static const std::map<std::string, void (*)(GUITween*)> callbacks = {
        {"fadeInColorTween", fadeInColorTween}, {"fadeOutColorTween", fadeOutColorTween},
        {"fadeInTreeTween", fadeInTreeTween},   {"fadeOutTreeTween", fadeOutTreeTween},
        {"endSoundTween", endSoundTween},       {"bounceGrowTween", bounceGrowTween},
        {"bounceScaleTween", bounceScaleTween}, {"backShrinkTween", backShrinkTween},
        {"slideUpTween", slideUpTween},
    };
    auto it = callbacks.find(name);
    return it == callbacks.end() ? GUITween::StepCallback() : GUITween::StepCallback(it->second);
}
