/*
 * Implements two trigger actions: one gives player 0's camera manager a camera, the other runs a
 * screen transition. Both load and save their settings as attributes, with the Action base going
 * first, and execute turns those settings into a request. The camera action keeps a reference and
 * a handle that is filled when needed; it either pushes the camera, for reverse to pop, or sets it
 * outright. The transition action feeds the level manager's queue or the overlay's own loading
 * screen. Both classes become available through registerPresentationActions.
 */
#include "objects/PresentationActions.h"

#include "camera/CameraManager.h"
#include "camera/CameraObject.h"
#include "camera/CameraTransition.h"
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "core/util/FileUtils.h"
#include "gui/LoadingOverlayInterface.h"
#include "gui/ScreenManager.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/LoadingOverlay.h"
#include "levels/LoadingScreen.h"
#include "levels/LoadingTransition.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/NodeLabels.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectTypes.h"
#include "scene/UserLevelPaths.h"
#include "triggers/AttributeReading.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerObject.h"

#include <IAttributes.h>

#include <cstdio>

using namespace irr;

// The position in the table is the number an action stores and passes on, so reordering entries
// changes what a stored number means. The closing null ends the list for the code that walks it.
const c8* const transitionTypeLiterals[] = {
    "None",         "Fade",    "Loading",       "CircleWipe",   "CircleWipeInvert", "DirectionalWipe",  "SwirlWipe",
    "GradientMask", "Feeding", "CameraBurning", "CameraFrozen", "CameraWet",        "CameraUnderwater", "CameraSick",
    "CameraSticky", nullptr};
const c8* const transitionLogicLiterals[] = {"None", "Blink", nullptr};

namespace {

constexpr const c8* kDefaultTransitionTexture = "Content/Models/Editor/Black.dds";

// The texture attribute of slot index: "TransitionTexturePath", then "...Path2" to "...Path8".
void texturePathName(int index, c8 (&name)[32])
{
    // The array is taken by reference, so sizeof gives its 32 characters and not the size of a
    // pointer. The longest name, ending in 8, needs 23 with its terminator.
    if (index == 0)
        std::snprintf(name, sizeof(name), "TransitionTexturePath");
    else
        std::snprintf(name, sizeof(name), "TransitionTexturePath%d", index + 1);
}

// Kind 1 of the screen manager's overlays keeps its own loading screen for effects over the
// game; null while there is none.
LoadingScreen* overlayLoadingScreen()
{
    ScreenManager* screens = ScreenManager::getInstance();
    LoadingOverlayInterface* overlay = screens ? screens->getLoadingOverlay(1) : nullptr;
    // The cast below is unchecked, so the kind has to be confirmed first.
    if (!overlay || overlay->getOverlayKind() != 1)
        return nullptr;
    return static_cast<LoadingOverlay*>(overlay)->getOwnScreen();
}

} // namespace

// ---- Set Camera -----------------------------------------------------------------------------------

SetCameraAction::SetCameraAction(SceneObject* owner) : Action(owner)
{
    // Has to match the index under which registerPresentationActions enters this class.
    m_typeIndex = AT_SET_CAMERA;
    m_canUndo = true;
}

void SetCameraAction::resolveCamera()
{
    // A camera already held is used as it is, so the lookup runs only while the handle is empty
    // and a reference is set.
    if (m_camera.get() || !m_cameraReference.isSet())
        return;
    SceneObject* found = resolveObjectReference(getOwner(), m_cameraReference, SOT_CAMERA);
    // An object with ID 0 is not kept, but its reference stays, so the next call looks again.
    if (found && found->getID() != 0) {
        m_camera.set(found);
        return;
    }
    // A reference that names no camera in the running game is not looked up on every firing.
    if (!found && runState().runtimeActive)
        m_cameraReference.parse("0");
}

void SetCameraAction::execute(TriggerEventInfo& /*event*/)
{
    resolveCamera();
    logExecution("Set Camera", nullptr);
    CameraManager* cameras = CameraManager::forPlayer(0);
    if (!cameras)
        return;
    // The static cast relies on sceneObjectCast having checked the type; an object that is no
    // camera is handled like a missing one.
    auto* camera = static_cast<CameraObject*>(sceneObjectCast(m_camera.get(), SOT_CAMERA));
    if (!camera) {
        // Without a camera the manager still gets a request, one that names no camera, so firing
        // this action with an empty reference is not a no-op.
        cameras->setCamera(CameraTransition{});
        return;
    }
    // The owning trigger is the source only when it is a camera volume.
    CameraTrigger* source = dynamic_cast<CameraTrigger*>(getTrigger());
    // An undoable change goes on the manager's camera stack, where reverse can take this camera
    // off again; the request built below is for a change that stays.
    if (m_undoOnRevert) {
        cameras->pushCamera(camera, source, m_transitionSpeed, m_forceCrossfade);
        return;
    }
    CameraTransition request;
    request.camera = camera;
    request.sourceTrigger = source;
    request.speed = m_transitionSpeed;
    request.overrideDuration = -1.0f;
    request.crossfade = m_forceCrossfade;
    cameras->setCamera(request);
}

void SetCameraAction::reverse(TriggerEventInfo& /*event*/)
{
    // Resolved again because the handle may be empty by now. Unlike execute, a missing camera
    // changes nothing here.
    resolveCamera();
    logExecution("Reverse Camera", nullptr);
    auto* camera = static_cast<CameraObject*>(sceneObjectCast(m_camera.get(), SOT_CAMERA));
    if (CameraManager* cameras = CameraManager::forPlayer(0); cameras && camera)
        cameras->popCamera(camera);
}

void SetCameraAction::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    Action::serializeAttributes(out, options);
    addIdsText(out, "CameraID", m_cameraReference.getText());
    out->addFloat("CamTransitionSpeed", m_transitionSpeed);
    out->addBool("ForceCrossfade", m_forceCrossfade);
}

void SetCameraAction::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    Action::deserializeAttributes(in, options);
    if (in->existsAttribute("CameraID")) {
        readReference(in, "CameraID", m_cameraReference);
        // The old handle has to go, or resolveCamera would return early and keep using the
        // previous camera. Without the attribute both the reference and the handle stay.
        m_camera.set(nullptr);
    }
    readFiniteFloat(in, "CamTransitionSpeed", getOwner(), m_transitionSpeed);
    readBool(in, "ForceCrossfade", m_forceCrossfade);
}

// ---- Run Transition -------------------------------------------------------------------------------

RunTransitionAction::RunTransitionAction(SceneObject* owner) : Action(owner)
{
    m_typeIndex = AT_RUN_TRANSITION;
    // Gives the first slot a texture even when the attributes name none.
    m_texturePaths[0] = kDefaultTransitionTexture;
}

void RunTransitionAction::execute(TriggerEventInfo& event)
{
    logExecution("Transition", nullptr);
    LoadingTransition transition;
    transition.intro = true;
    transition.type = m_transitionType;
    transition.curve = m_transitionLogic;
    transition.fadeInTime = m_inLength;
    transition.fadeOutTime = m_outLength;
    transition.holdTime = m_holdLength;
    transition.overlay = 0;
    transition.splitProgress = m_splitTimer;
    // The variable is handed over as reference text together with the object that this event
    // supplies as its context.
    transition.variable.parse(m_userDataReference.getText());
    transition.variableContext.set(getContextObject(event));
    for (int i = 0; i < kTextureCount; ++i)
        transition.setTextureName(i, m_texturePaths[i].c_str());
    if (!m_cameraTransition) {
        LevelManager* levels = levelInfoManager();
        if (!levels)
            return;
        levels->queueTransition(transition);
        // The queue gets a pair: the intro, then a closing part whose two fades both use the out
        // length. With in 0.5, hold 1 and out 2, the first carries 0.5, 1 and 2, the second 2, 1
        // and 2.
        transition.intro = false;
        transition.fadeInTime = m_outLength;
        transition.fadeOutTime = m_outLength;
        levels->queueTransition(transition);
        return;
    }
    // A camera transition bypasses the level queue and does nothing when the overlay has no
    // loading screen.
    transition.overlay = 1;
    if (LoadingScreen* screen = overlayLoadingScreen())
        screen->runTransition(transition);
}

void RunTransitionAction::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    Action::serializeAttributes(out, options);
    const bool editor = hasWriteFlag(options, io::EARWF_FOR_EDITOR);
    out->addEnum("TransitionType", m_transitionType, transitionTypeLiterals);
    addPathText(out, "TransitionTexturePath", m_texturePaths[0].c_str());
    // A slot is written only after a filled one, so a gap ends the list.
    for (int i = 1; i < kTextureCount; ++i) {
        if (m_texturePaths[i - 1].empty())
            break;
        // With two slots filled, the editor also gets an empty third one to fill in, while other
        // output skips it. In both cases the loop ends at the fourth.
        if (!editor && m_texturePaths[i].empty())
            continue;
        c8 name[32];
        texturePathName(i, name);
        addPathText(out, name, m_texturePaths[i].c_str());
    }
    out->addFloat("TransitionInLength", m_inLength);
    out->addFloat("HoldLength", m_holdLength);
    out->addFloat("TransitionOutLength", m_outLength);
    out->addBool("CameraTransition", m_cameraTransition);
    out->addBool("SplitTimer", m_splitTimer);
    out->addEnum("TransitionLogic", m_transitionLogic, transitionLogicLiterals);
    addIdsText(out, "UserDataVarID", m_userDataReference.getText());
}

void RunTransitionAction::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    Action::deserializeAttributes(in, options);
    readEnumLiteral(in, "TransitionType", transitionTypeLiterals, m_transitionType);
    readEnumLiteral(in, "TransitionLogic", transitionLogicLiterals, m_transitionLogic);
    // The older single speed: both lengths are its inverse (the lengths read below win).
    f32 speed = 0.0f;
    readFiniteFloat(in, "TransitionSpeed", getOwner(), speed);
    // The start value of zero marks the attribute as absent and avoids a division by zero. A speed
    // of 4 gives 0.25 for both lengths; if only the in length is also present, the out length
    // keeps 0.25.
    if (speed != 0.0f) {
        m_inLength = 1.0f / speed;
        m_outLength = 1.0f / speed;
    }
    readFiniteFloat(in, "TransitionInLength", getOwner(), m_inLength);
    readFiniteFloat(in, "TransitionOutLength", getOwner(), m_outLength);
    readFiniteFloat(in, "HoldLength", getOwner(), m_holdLength);
    readBool(in, "CameraTransition", m_cameraTransition);
    readBool(in, "SplitTimer", m_splitTimer);
    readReference(in, "UserDataVarID", m_userDataReference);
    const core::stringc label = getSceneNodeLabel(getOwner(), true);
    for (int i = 0; i < kTextureCount; ++i) {
        c8 name[32];
        texturePathName(i, name);
        // A missing attribute leaves its slot alone, so the default texture of the first slot
        // survives unless a path replaces it.
        if (!in->existsAttribute(name))
            continue;
        const core::stringc path = in->getAttributeAsString(name);
        // A path outside the content folders is refused (and logged); the old one stays.
        if (isAllowedLevelPath(path.c_str(), label.c_str(), name))
            m_texturePaths[i] = path;
    }
}

// Each entry pairs a type index with a function that makes the action on the heap for the given
// owner and returns the bare pointer, leaving its lifetime to the receiver.
void registerPresentationActions()
{
    registerActionType(AT_SET_CAMERA, [](SceneObject* owner) -> Action* { return new SetCameraAction(owner); });
    registerActionType(AT_RUN_TRANSITION, [](SceneObject* owner) -> Action* { return new RunTransitionAction(owner); });
}
