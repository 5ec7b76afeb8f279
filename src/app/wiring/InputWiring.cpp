// The input devices' look at the game: player 0's say on each action, whether the pause key
// closes a menu, and which object a finger on the screen points at.
#include "app/Game.h"
#include "app/wiring/Wiring.h"
#include "core/RunState.h"
#include "gameplay/PlayerObject.h"
#include "gui/DialogueScreenInterface.h"
#include "gui/ScreenManager.h"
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
    if (!input)
        return;
    // Player 0 has the first say on every action of the maps; without a player all may act.
    input->getContextQueries().isPlayerActionAllowed = [](irr::s32 action) {
        PlayerObject* player = runState().getPlayer(0);
        return !player || player->isActionAllowed(action);
    };
    // The keyboard's pause key closes an open dialogue choice box rather than pausing. The
    // tool screens and the journal's interview mode come with their screens.
    input->getContextQueries().isPauseKeyClosingMenus = [&game] {
        const ScreenManager* screens = game.getScreenManager();
        const DialogueScreenInterface* dialogue = screens ? screens->getDialogue() : nullptr;
        return dialogue && dialogue->isChoiceBoxOpen();
    };
    TouchDevice* touch = input->getTouch();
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
