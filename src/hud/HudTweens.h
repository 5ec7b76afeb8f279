#pragma once

// Step callbacks of the HUD's cards (the capture card and the cards that follow its pattern).
// The shared gui ones (gui/GUITweenCallbacks.h) give the scale-in (bounceGrowTween, with the
// text variant bounceScaleTween), the fades and the end sound; these add what needs the game.

class GUITween;

namespace hud {

// The card's life: ends at once (which completes it) while the player's controls are locked or
// a level change is on its way; on completion the owner is hidden.
void animAlertTween(GUITween* tween);
// On completion: the sound event named by the tween's text plays at player 0's camera (at the
// listener without a camera).
void bugCryTween(GUITween* tween);

// A sound event's name as a card may play it: a full "event:/" path or a bare name (the sound
// system puts "event:/" in front). Any other form (a bank, bus or snapshot path, a file, a
// drive) is refused with one warning per name naming the source.
bool isSoundEventName(const char* name, const char* source);

} // namespace hud
