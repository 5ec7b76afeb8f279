// The physics' services that look at the shaders.
#include "app/Game.h"
#include "app/wiring/Wiring.h"
#include "physics/PhysicsServices.h"
#include "render/ShaderManager.h"

void connectPhysicsWiring(Game& game)
{
    // The debug lines draw with a named shader; -1 while it is not made.
    physicsServices().shaderMaterial = [&game](int shaderIndex) {
        ShaderManager* shaders = game.getShaderManager();
        return shaders ? shaders->getShaderMaterial(shaderIndex) : -1;
    };
}
