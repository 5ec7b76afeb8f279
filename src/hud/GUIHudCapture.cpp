// The HUD's capture card: a banner with the creature's name, a tilted photograph with its
// sticker and doodles, and the sticker's copy flying into the pack.
#include "hud/GUIHud.h"

#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"
#include "gui/GUITween.h"
#include "hud/HudInternal.h"

using namespace irr;
using namespace hudinternal;
using core::recti;

void GUIHud::buildCaptureCard() {}

void GUIHud::showCaptureCard(const char* definitionPath, s32 change, s32 count)
{
    (void)definitionPath;
    (void)change;
    (void)count;
}

void GUIHud::flyToInventory(GUITween* tween) { (void)tween; }
