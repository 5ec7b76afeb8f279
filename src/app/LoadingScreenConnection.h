#pragma once

// Puts the loading screens over the game: their clock, the render targets and transition
// shader they draw with, and the screen manager's loading overlays that draw them.

namespace irr {
class IrrlichtDevice;
}

class EffectHandler;
class Game;
class LoadingScreen;
class ShaderManager;

// Fills a screen's clock and drawing services. With `clockOnNullDriver` false a null driver
// leaves the clock empty, so that the level's fades end at once where nothing shows them.
void connectLoadingScreen(LoadingScreen* screen, irr::IrrlichtDevice* device, EffectHandler* effects,
                          ShaderManager* shaders, bool clockOnNullDriver);

// The level manager's screen, and the screen manager's service that makes the three loading
// overlays (kind 1's own screen connected like the level manager's, with its clock always).
void connectLoadingOverlays(Game& game);
