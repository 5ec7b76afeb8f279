#pragma once

// One of the screen manager's three loading overlays as the interface layer knows it: an
// invisible element whose draw lets a loading screen advance and draw its fades. Kind 1 runs
// fades of its own over the game (the rain, camera effects); kinds 0 and 2 show the level
// manager's fades of the transition type with the same number. The element class itself
// stands beside the loading screen it draws (levels/LoadingOverlay.h); the screen manager
// makes the three through a service and hands them out by kind.

namespace irr::gui {
class IGUIElement;
}
class LoadingScreen;

class LoadingOverlayInterface
{
public:
    virtual ~LoadingOverlayInterface() = default;
    virtual int getOverlayKind() const = 0;
    virtual irr::gui::IGUIElement* getOverlayElement() = 0;
    // The loading screen this overlay keeps for fades of its own (kind 1); null for one that
    // keeps none.
    virtual LoadingScreen* getOwnScreen() const { return nullptr; }
};
