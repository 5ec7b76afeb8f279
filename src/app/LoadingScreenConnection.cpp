#include "app/LoadingScreenConnection.h"

#include "app/Game.h"
#include "core/RunState.h"
#include "gui/GUIImage.h"
#include "gui/ScreenManager.h"
#include "levels/LevelManager.h"
#include "levels/LoadingOverlay.h"
#include "levels/LoadingScreen.h"
#include "render/EffectHandler.h"
#include "render/GlTextureUnit.h"
#include "render/ShaderManager.h"
#include "render/SpecialShaderCallbacks.h"

#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <S3DVertex.h>

using namespace irr;

namespace {

bool drawTransitionQuad(video::IVideoDriver* driver, ShaderManager* shaders,
                        const LoadingScreenServices::ShaderDraw& draw)
{
    TransitionShaderCallback* callback = TransitionShaderCallback::instance();
    const int type = shaders ? shaders->getTransitionMaterial(draw.type) : 0;
    if (!callback || type <= 0)
        return false;
    // The stock material holds four layers; textures 5 to 8 go on the units above them.
    if (draw.textures)
        GlTextureUnit::textureNames(driver, draw.textures + video::MATERIAL_MAX_TEXTURES, callback->upperTextureNames);
    callback->progress = draw.value;
    callback->transitionValues[0] = draw.parameter;
    callback->transitionValues[1] = static_cast<float>(draw.direction);
    callback->userData2[1] = draw.sceneImage ? 1.0f : 0.0f;
    video::SMaterial material;
    material.MaterialType = static_cast<video::E_MATERIAL_TYPE>(type);
    material.Lighting = false;
    material.ZBuffer = video::ECFN_ALWAYS;
    material.ZWriteEnable = false;
    material.BackfaceCulling = false;
    for (u32 i = 0; i < video::MATERIAL_MAX_TEXTURES && draw.textures; ++i) {
        material.TextureLayer[i].Texture = draw.textures[i];
        material.TextureLayer[i].BilinearFilter = false;
        material.TextureLayer[i].TextureWrapU = video::ETC_CLAMP_TO_EDGE;
        material.TextureLayer[i].TextureWrapV = video::ETC_CLAMP_TO_EDGE;
    }
    const core::rectf& uv = draw.uv;
    const video::SColor white(255, 255, 255, 255);
    video::S3DVertex vertices[4] = {
        {-1, 1, 0, 0, 0, -1, white, uv.UpperLeftCorner.X, uv.UpperLeftCorner.Y},
        {1, 1, 0, 0, 0, -1, white, uv.LowerRightCorner.X, uv.UpperLeftCorner.Y},
        {1, -1, 0, 0, 0, -1, white, uv.LowerRightCorner.X, uv.LowerRightCorner.Y},
        {-1, -1, 0, 0, 0, -1, white, uv.UpperLeftCorner.X, uv.LowerRightCorner.Y},
    };
    // Handed on with texture matrices, so a fade drawn every frame allocates nothing.
    drawDeviceQuad(driver, material, vertices);
    for (unsigned& name : callback->upperTextureNames)
        name = 0;
    if (driver->getDriverType() == video::EDT_OPENGL) {
        for (int unit = 4; unit < 8; ++unit)
            GlTextureUnit::bind(unit, 0);
        // Drawn over the whole frame from the scene image, which it waited for: it starts
        // drawing while the interface over it is asked for.
        if (draw.sceneImage)
            GlTextureUnit::flush();
    }
    return true;
}

} // namespace

void connectLoadingScreen(LoadingScreen* screen, IrrlichtDevice* device, EffectHandler* effects,
                          ShaderManager* shaders, bool clockOnNullDriver)
{
    if (!screen || !device)
        return;
    video::IVideoDriver* driver = device->getVideoDriver();
    LoadingScreenServices& services = screen->services();
    if (driver && (clockOnNullDriver || driver->getDriverType() != video::EDT_NULL))
        services.frameTime = [] { return runState().getDeltaTime(); };
    if (effects) {
        services.renderTarget = [effects](bool depth) { return effects->getTarget(depth ? "depthRTT" : "screenRTT"); };
        // The transitions draw with the interface: with the interface hidden (a developer's
        // key) nothing covers the frame.
        services.sceneImageVisible = [effects](bool covered) {
            const ScreenManager* screens = ScreenManager::getInstance();
            effects->noteSceneImageVisible(covered && screens && screens->isUIVisible());
        };
        services.drawShaderTransition = [driver, shaders](const LoadingScreenServices::ShaderDraw& draw) {
            return driver && drawTransitionQuad(driver, shaders, draw);
        };
    }
}

void connectLoadingOverlays(Game& game)
{
    LevelManager* levels = game.getLevelManager();
    if (levels)
        connectLoadingScreen(levels->getLoadingScreen(), game.getDevice(), game.getEffectHandler(),
                             game.getShaderManager(), false);
    ScreenManager* screens = game.getScreenManager();
    if (!screens)
        return;
    screens->getServices().createLoadingOverlay =
        [&game](int kind, gui::IGUIEnvironment* environment, gui::IGUIElement* parent,
                int id) -> LoadingOverlayInterface* {
        auto* overlay = new LoadingOverlay(kind, environment, parent, id);
        // The parent holds it; the screen manager takes its own reference.
        overlay->drop();
        // Its own fades run over the game, so they keep time under any driver.
        connectLoadingScreen(overlay->getOwnScreen(), game.getDevice(), game.getEffectHandler(),
                             game.getShaderManager(), true);
        return overlay;
    };
}
