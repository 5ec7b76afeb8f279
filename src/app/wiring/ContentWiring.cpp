// What the level writers ask of the render pipeline: the materials the level gave, under the
// object shader that draws them.
#include "app/Game.h"
#include "app/wiring/Wiring.h"
#include "content/scene/LevelMaterial.h"
#include "render/ShaderManager.h"

void connectContentWiring(Game& game)
{
    levelMaterialServices().fileMaterial = [&game](irr::video::SMaterial& material) {
        if (ShaderManager* shaders = game.getShaderManager())
            shaders->restoreEngineMaterial(material);
    };
}

void disconnectContentWiring() { levelMaterialServices() = LevelMaterialServices(); }
