#pragma once

// What a resident asks of the screens above gameplay (the feeding screens, the dialogue
// display, the scope, the camera blend). The Game fills these at start-up; an empty hook
// answers "no": no feeding screen open, no experiment or leg transform offered, no dialogue
// shown, the sticker's gate open.

#include <functional>

struct ResidentServices
{
    // A feeding screen is open.
    std::function<bool()> isFeedingScreenOpen;
    // The feeding screen's experiment quest is available (a fully fed resident may be fed again).
    std::function<bool()> isExperimentAvailable;
    // The feeding screen's leg-transform quest is available.
    std::function<bool()> isLegTransformAvailable;
    // The select-limbs screen is open with its leg flag set.
    std::function<bool()> isSelectLimbsLegMode;
    // The dialogue display shows a line.
    std::function<bool()> isDialogueShown;
    // The sticker's gate: no level change or transition, the first camera not blending, the
    // scope screen hidden and the UI visible.
    std::function<bool()> isStickerGateOpen;
    // A screen blocks the game and does not let the world animate.
    std::function<bool()> isWorldFrozenByScreen;
};

ResidentServices& residentServices();
