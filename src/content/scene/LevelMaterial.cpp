#include "content/scene/LevelMaterial.h"

#include <IAttributes.h>
#include <ITexture.h>
#include <IVideoDriver.h>
#include <SMaterial.h>

using namespace irr;

LevelMaterialServices& levelMaterialServices()
{
    static LevelMaterialServices services;
    return services;
}

io::IAttributes* createLevelMaterialAttributes(video::IVideoDriver* driver, const video::SMaterial& material)
{
    if (!driver)
        return nullptr;
    video::SMaterial written = material;
    if (levelMaterialServices().fileMaterial)
        levelMaterialServices().fileMaterial(written);
    // A render target is named after its slot in the pipeline; read back, the name would be
    // looked for as a file. Whoever draws into it puts it on the material again.
    for (u32 layer = 0; layer < video::MATERIAL_MAX_TEXTURES; ++layer)
        if (video::ITexture* texture = written.getTexture(layer); texture && texture->isRenderTarget())
            written.setTexture(layer, nullptr);
    return driver->createAttributesFromMaterial(written, nullptr);
}
