#pragma once

// What a resident asks of the screens above gameplay (the dialogue display, the scope, the
// camera blend; the feeding screens answer through FeedingServices). The Game fills these at
// start-up; an empty hook answers "no": no dialogue shown, the sticker's gate open.

#include <functional>

struct ResidentServices
{
    // The dialogue display shows a line.
    std::function<bool()> isDialogueShown;
    // The sticker's gate: no level change or transition, the first camera not blending, the
    // scope screen hidden and the UI visible.
    std::function<bool()> isStickerGateOpen;
    // A screen blocks the game and does not let the world animate.
    std::function<bool()> isWorldFrozenByScreen;
};

ResidentServices& residentServices();
