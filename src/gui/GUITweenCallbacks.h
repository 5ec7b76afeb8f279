#pragma once

// The step callbacks that the dialog boxes, the HUD's cards and other screens share. Each acts
// on the tween's owner with t = elapsed / duration (0 to 1) and is looked up by its name, so a
// layout or a screen can name the effect it wants.

#include "gui/GUITween.h"

#include <rect.h>

#include <string>

// The quadratic ease in and out.
float tweenEaseInOutQuad(float x);
// Overshoots a little past 1 before settling there.
float tweenEaseOutBack(float t);
// Per coordinate; t at or below 0 gives a, at or above 1 gives b.
irr::core::recti tweenBlendRect(const irr::core::recti& a, const irr::core::recti& b, float t);
// A zero-size rectangle at the centre of r.
irr::core::recti tweenCentrePoint(const irr::core::recti& r);
// The tween's progress, 1 for a tween without duration.
float tweenProgress(const GUITween* tween);

// The owner's alpha (a rich text's text alpha, else its colour's) to the eased t, or 1 - t.
void fadeInColorTween(GUITween* tween);
void fadeOutColorTween(GUITween* tween);
// The opacity of the owner and everything below it.
void fadeInTreeTween(GUITween* tween);
void fadeOutTreeTween(GUITween* tween);
// At the end: the Sounds.xml id stored under value 0, else the sound event named by the
// tween's text.
void endSoundTween(GUITween* tween);
// Grows out of the start rectangle's centre with a bounce.
void bounceGrowTween(GUITween* tween);
// The owner's text scale bounces up to value 0 (1 when unset).
void bounceScaleTween(GUITween* tween);
// Shrinks into the centre; a menu entry's label fades out twice as fast.
void backShrinkTween(GUITween* tween);
// Slides up by its own height.
void slideUpTween(GUITween* tween);

// One of the above by its name; empty for an unknown name.
GUITween::StepCallback findTweenCallback(const std::string& name);
