// The input devices' look at the scene: which object a finger on the screen points at.
#include "app/Game.h"
#include "app/wiring/Wiring.h"
#include "input/InputManager.h"
#include "input/devices/TouchDevice.h"
#include "scene/ObjectReference.h"
#include "scene/SceneObject.h"

#include <ICameraSceneNode.h>
#include <ISceneCollisionManager.h>
#include <ISceneManager.h>

void connectInputWiring(Game& game)
{
    InputManager* input = game.getInputManager();
    TouchDevice* touch = input ? input->getTouch() : nullptr;
    if (!touch)
        return;
    // A binding names an object by its id, or by the id of an object inside a class instance:
    // the finger points at it while the ray from the camera through the finger meets its box.
    touch->setObjectQuery([&game](irr::s32 id, irr::s32 innerId, irr::core::position2di point) {
        irr::scene::ISceneManager* smgr = game.getSceneManager();
        irr::scene::ICameraSceneNode* camera = smgr ? smgr->getActiveCamera() : nullptr;
        if (!camera || !smgr->getSceneCollisionManager())
            return false;
        SceneObject* object = findObjectById(id, 0, nullptr);
        if (object && innerId != 0) {
            ObjectReference inner;
            inner.setSingleId(innerId);
            object = resolveObjectReferenceQuiet(object, inner, 0);
        }
        if (!object)
            return false;
        const irr::core::line3df ray = smgr->getSceneCollisionManager()->getRayFromScreenCoordinates(point, camera);
        return object->getTransformedBoundingBox().intersectsWithLine(ray);
    });
}
