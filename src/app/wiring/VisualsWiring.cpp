#include "app/Game.h"
#include "app/wiring/Wiring.h"
#include "render/ShaderManager.h"
#include "visuals/VisualsServices.h"

void connectVisualsWiring(Game& game)
{
    // The beams and other world effects draw with named shaders; -1 while they are not made.
    visualsServices().shaderMaterial = [&game](int index) {
        ShaderManager* shaders = game.getShaderManager();
        return shaders ? shaders->getShaderMaterial(index) : -1;
    };
}
