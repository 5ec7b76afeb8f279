/*
 * Builds one null-driver device on the first call and hands out the same one from then on. Since
 * the device and its scene manager serve input after input, the reset returns the root node, the
 * ambient light and the fog to fixed values.
 */
#include "LevelFuzzSupport.h"

#include "animators/AnimatorFactory.h"
#include "core/DeviceAccess.h"
#include "scene/SceneObjectFactory.h"
#include "scene/SceneServices.h"

#include <ISceneManager.h>
#include <ISceneNode.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <cstdlib>

using namespace irr;

namespace fuzz {

IrrlichtDevice* levelDevice()
{
    static IrrlichtDevice* device = [] {
        SIrrlichtCreationParameters params;
        params.DriverType = video::EDT_NULL;
        params.LoggingLevel = ELL_NONE;
        IrrlichtDevice* made = createDeviceEx(params);
        if (!made)
            std::abort();
        scene::ISceneManager* smgr = made->getSceneManager();
        (new SceneObjectFactory(smgr))->drop();
        (new AnimatorFactory(smgr, true))->drop();
        // Clears every service, so a target installs its own only after the first call here.
        sceneServices() = SceneServices();
        setGameDevice(made);
        return made;
    }();
    return device;
}

void resetScene(scene::ISceneManager* smgr)
{
    scene::ISceneNode* root = smgr->getRootSceneNode();
    // Only the children go; the root itself stays for the process's life, so its own properties
    // are reset one by one below.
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

} // namespace fuzz
