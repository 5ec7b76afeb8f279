// Any bytes loaded as an XML level, on a null-driver device with the game's factories, as the
// level loader reads them: loading never crashes, hangs or leaks, and a level that loaded is
// written back and loads again.
#include "animators/AnimatorFactory.h"
#include "content/scene/SceneFileLoader.h"
#include "content/scene/SceneFileWriter.h"
#include "core/DeviceAccess.h"
#include "scene/SceneObjectFactory.h"
#include "scene/SceneServices.h"

#include <ILogger.h>
#include <ISceneManager.h>
#include <ISceneNode.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace irr;

namespace {

IrrlichtDevice* device = nullptr; // lives as long as the process

// Empties the scene and gives its root back the state it had before the input, so that no
// input leans on what an earlier one left.
void resetScene(scene::ISceneManager* smgr)
{
    scene::ISceneNode* root = smgr->getRootSceneNode();
    root->removeAll();
    root->removeAnimators();
    root->setName("");
    root->setID(-1);
    root->setPosition(core::vector3df(0, 0, 0));
    root->setRotation(core::vector3df(0, 0, 0));
    root->setScale(core::vector3df(1, 1, 1));
    root->setVisible(true);
    root->setAutomaticCulling(scene::EAC_BOX);
    root->setDebugDataVisible(scene::EDS_OFF);
    root->setIsDebugObject(false);
    smgr->setAmbientLight(video::SColorf(0, 0, 0, 0));
    smgr->getVideoDriver()->setFog();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SIrrlichtCreationParameters params;
    params.DriverType = video::EDT_NULL;
    params.LoggingLevel = ELL_NONE;
    device = createDeviceEx(params);
    if (!device)
        std::abort();
    scene::ISceneManager* smgr = device->getSceneManager();
    (new SceneObjectFactory(smgr))->drop();
    (new AnimatorFactory(smgr, true))->drop();
    sceneServices() = SceneServices();
    setGameDevice(device);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    scene::ISceneManager* smgr = device->getSceneManager();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    SceneFileLoader loader(smgr);
    if (loader.loadXmlScene(bytes, "fuzz.irr", nullptr, nullptr)) {
        const std::string written = writeXmlScene(smgr, smgr->getRootSceneNode(), nullptr);
        resetScene(smgr);
        if (!loader.loadXmlScene(written, "written.irr", nullptr, nullptr))
            std::abort();
    }
    resetScene(smgr);
    return 0;
}
