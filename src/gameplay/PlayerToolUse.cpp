// Tool use: the script's tool choice, placing a trap with its preview and the deploy flight,
// switching tools, the lure sling and the gamepad trigger effects.
#include "gameplay/PlayerObject.h"

#include "animators/AnimatorUtils.h"
#include "animators/ParentToObjectAnimator.h"
#include "animators/RotateTowardsAnimator.h"
#include "animators/TimedAnimator.h"
#include "camera/CameraManager.h"
#include "camera/CameraObject.h"
#include "core/Random.h"
#include "core/RunState.h"
#include "core/log/Log.h"
#include "core/util/FileUtils.h"
#include "gameplay/PlayerAccess.h"
#include "gameplay/PlayerServices.h"
#include "gameplay/PlayerTimers.h"
#include "gameplay/ToolSystem.h"
#include "gui/ScreenManager.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "input/devices/TouchDevice.h"
#include "levels/SaveManager.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsFilter.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObject.h"
#include "platform/physics/PxGeometry.h"
#include "scene/ClassObject.h"
#include "scene/SceneObjectTypes.h"
#include "scene/VariableObject.h"
#include "sound/SoundManager.h"
#include "triggers/Action.h"
#include "triggers/ClassVariables.h"
#include "triggers/Expression.h"
#include "triggers/TriggerEventObject.h"

#include <IAttributes.h>
#include <matrix4.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace irr;

namespace {

constexpr s32 kDeniedSound = 54;
// Set on a refused press and counted down in getPlacementWobble, which leaves the preview still
// once it runs out.
constexpr f32 kWobbleSeconds = 0.3f;
// The placement age is exactly 0 on the tick a placement begins and grows by the tick's delta
// afterwards, so anything above this threshold means an earlier tick has already set the preview
// up.
constexpr f32 kPlacementStarted = 0.001f;
// Both colours are packed as alpha, red, green, blue with full alpha: opaque red for a blocked
// spot, pale blue for a free one.
constexpr u32 kInvalidColour = 0xFFFF0000u;
constexpr u32 kValidColour = 0xFFA0A0FFu;
constexpr const c8* kEmptyLaunchSound = "event:/GameAudio/Sfx/Tools/Slingshot/LaunchEmpty";
// The tool-manager class's sling triggers, the loaded lure's holder and its sound's data object.
constexpr s32 kSlingPulled = 1102, kSlingFired = 1103, kSlingCancelled = 1104, kSlingReady = 1107;
// The selected lure slot is added to this to get the trigger to run, so slot 2 runs trigger 402.
constexpr s32 kLaunchTriggerBase = 400;
constexpr s32 kLoadedLureReference = 600;
constexpr s32 kLureSoundData = 7001;
constexpr f32 kLongThrow = 15.0f;

PhysicsObject* asPhysics(scene::ISceneNode* node)
{
    return static_cast<PhysicsObject*>(sceneObjectCast(node, SOT_PHYSICS));
}
ClassObject* asClass(scene::ISceneNode* node) { return static_cast<ClassObject*>(sceneObjectCast(node, SOT_CLASS)); }

// A null tool, a tool without definition attributes and a definition lacking the attribute all
// count as false, so callers may pass the selected tool unchecked.
bool definitionFlag(ClassObject* tool, const c8* name)
{
    io::IAttributes* definition = tool ? tool->getDefinitionAttributes() : nullptr;
    return definition && definition->existsAttribute(name) && definition->getAttributeAsBool(name);
}

bool isHoldState(s32 state) { return state == 11 || state == 14 || state == 18 || state == 22; }

bool hudPresent(const PlayerServices& services) { return services.hasHud && services.hasHud(); }

// Diffuse and emissive are set together so the tint does not depend on scene light alone. Nothing
// is restored here; isPlacementFree paints the whole mesh again on each check.
void colourMaterials(PhysicsObject* preview, video::SColor colour)
{
    scene::ISceneNode* node = preview->getMeshNode();
    if (!node)
        return;
    for (u32 i = 0; i < node->getMaterialCount(); ++i) {
        video::SMaterial& material = node->getMaterial(i);
        material.DiffuseColor = colour;
        material.EmissiveColor = colour;
    }
}

// Parents are updated before the node because each absolute transform is built from the parent's.
// The other order would leave the node one step behind whatever moved above it in this tick.
void updateChainPositions(scene::ISceneNode* node)
{
    if (!node)
        return;
    if (scene::ISceneNode* parent = node->getParent())
        updateChainPositions(parent);
    node->updateAbsolutePosition();
}

// Whether a box meets anything the placement may not stand in; the filter is the shared one,
// held for this query.
bool boxOverlaps(const core::vector3df& centre, const core::vector3df& halfExtents, const core::vector3df& rotation,
                 SceneObject* ignore, PrecompiledExpression* tagFilter, bool withCharacters)
{
    // Without a physics manager, or when the filter scope below is not valid, nothing is reported
    // as overlapping, so the spot counts as free.
    PhysicsManager* physics = objectPhysicsManager();
    if (!physics)
        return false;
    std::function<bool(SceneObject*)> exclude;
    // The lambda holds a bare pointer to the expression, which the player owns, so the expression
    // must outlive the query scope that receives this function.
    if (tagFilter)
        exclude = [tagFilter](SceneObject* object) { return tagFilter->acceptObject(object); };
    QueryFilterScope scope(ignore, centre, core::vector3df(0.f, -1.f, 0.f), 0.f, std::move(exclude));
    if (!scope.isValid())
        return false;
    PhysicsQueryFilter& filter = scope.filter();
    // The filter is shared, so its character flag is saved here and put back after the query. The
    // flag is only ever widened: passing false keeps whatever the filter already accepted.
    const bool charactersBefore = filter.acceptCharacters;
    filter.acceptCharacters = charactersBefore || withCharacters;
    // All-zero filter data switches off the word-based filtering, so the decision falls to the
    // filter callback. ePREFILTER is needed for that callback to be asked before the overlap test;
    // without it the ignored object and the tag expression would have no effect.
    const px::PxQueryFilterData data(px::PxFilterData(0, 0, 0, 0), px::PxQueryFlag::eSTATIC
                                                                       | px::PxQueryFlag::eDYNAMIC
                                                                       | px::PxQueryFlag::ePREFILTER);
    px::PxOverlapHit hit;
    // The box geometry takes half extents, so a value of 1.25 on an axis covers 2.5 units centred
    // on the given point.
    const bool found = physics->overlapAny(px::PxBoxGeometry(convertVec3(halfExtents)),
                                           px::PxTransform(convertVec3(centre), rotationToPxQuat(rotation)), hit, data,
                                           &filter);
    filter.acceptCharacters = charactersBefore;
    return found;
}

} // namespace

// ---- the actions the tool steps read by name ----------------------------------------------------

void PlayerObject::lookUpToolActions()
{
    // Names are looked up again only when the action map pointer changes, so calling this each
    // tick is cheap. With no map the ids become -1, which the readers treat as never pressed.
    if (m_toolActionMap == m_actionMap)
        return;
    m_toolActionMap = m_actionMap;
    InputActionMap* map = m_actionMap;
    m_toggleLureAction = map ? map->findAction("Toggle Lure Up") : -1;
    m_cycleSauceLeftAction = map ? map->findAction("Cycle Sauce Left") : -1;
    m_cycleSauceRightAction = map ? map->findAction("Cycle Sauce Right") : -1;
    m_cycleTrapUpAction = map ? map->findAction("Cycle Trap Up") : -1;
    m_cycleTrapDownAction = map ? map->findAction("Cycle Trap Down") : -1;
}

// ---- using the selected tool --------------------------------------------------------------------

void PlayerObject::updateToolUse()
{
    ClassObject* manager = getToolManagerClass();
    if (!manager)
        manager = asClass(m_fallbackToolManagerClass.get());
    const PlayerServices& services = playerServices();
    if (!manager || !hudPresent(services))
        return;

    // A script may choose the tool through the manager's "SelectedTool" ("0": none). The text
    // is parsed again only when it changed, so a steady tick reads it without allocating.
    if (VariableObject* variable = manager->findVariable("SelectedTool")) {
        const c8* text = "0";
        c8 number[32];
        // An object-id variable supplies its text directly. A number is cut to an integer and
        // printed, so 12.0 becomes "12"; a value of zero keeps the default "0".
        if (variable->getVariableType() == VT_OBJECT_ID) {
            text = variable->getNarrowText();
        } else if (variable->getValue() != 0.0f) {
            std::snprintf(number, sizeof(number), "%d", static_cast<int>(variable->getValue()));
            text = number;
        }
        // Parsing and resolving both happen only on a text change. A reference that resolves to
        // nothing is therefore not looked up again until the text differs.
        if (m_selectedToolText != text) {
            m_selectedToolText = text;
            m_selectedToolReference.parse(text);
            m_selectedToolTarget.set(std::strcmp(text, "0") != 0
                                         ? resolveObjectReferenceQuiet(variable, m_selectedToolReference, 0)
                                         : nullptr);
        }
        // Anything but a class object is no tool.
        ClassObject* wanted = asClass(m_selectedToolTarget.get());
        // The variable has the last word: whenever the selected tool differs from the one it
        // names, this equips the named one, or puts the tool away when it names none.
        if (wanted != getSelectedTool())
            equipTool(wanted);
    }

    bool down = false, pressed = false, released = false, enabled = false;
    InputActionMap* map = m_actionMap;
    if (m_toolSystemEnabled && map) {
        down = map->isActionDown(InputActionMap::FIRE_PRIMARY);
        pressed = map->wasActionPressed(InputActionMap::FIRE_PRIMARY);
        released = map->wasActionReleased(InputActionMap::FIRE_PRIMARY);
        enabled = map->isActionEnabled(InputActionMap::FIRE_PRIMARY);
    }
    ScreenManager* screens = ScreenManager::getInstance();
    // Scoping is allowed only while the scope class's ScopeOkay reads zero and the scope screen is
    // not already showing.
    if (auto* camera = static_cast<CameraObject*>(sceneObjectCast(m_cameraObject.get(), SOT_CAMERA)))
        camera->setScopeAllowed(getVariableFloat(getScopeClass(), "ScopeOkay") == 0.0f
                                && !(screens && screens->isScopeScreenVisible()));

    ClassObject* tool = getSelectedTool();
    ToolSystem* system = getSelectedToolSystem();
    if (!tool || !system) {
        if (m_aimFollower)
            m_aimFollower->setEnabled(false);
        return;
    }

    // Touch can only add to what the action map reported, never clear it, and it is ignored while
    // the fire action is disabled. State 2 is taken as a fresh press.
    if (enabled) {
        InputManager* input = InputManager::getInstance();
        TouchDevice* touch = input ? input->getTouch() : nullptr;
        if (const TouchPoint* point = touch ? touch->getActiveTouch() : nullptr; point && point->active) {
            if (point->state == 2)
                pressed = true;
            else if (point->state == 1)
                down = true;
            else if (point->state == 3 && point->duration >= 0.001f)
                released = true;
        }
    }
    (void)down;
    (void)released;

    // The rig shows only while the player looks through its own eyes.
    const CameraManager* cameras = CameraManager::forPlayer(0);
    const CameraObject* current = cameras ? cameras->getCurrentCameraObject() : nullptr;
    const bool firstPerson = current && current->getCameraTargetMode() == CTM_FIRST_PERSON;
    // Compared first so that setVisible is called only when the camera mode actually changes.
    if (manager->isVisible() != firstPerson)
        manager->setVisible(firstPerson);

    // Everything below is about placement, so a tool that is not held or whose definition lacks a
    // true Placeable flag stops here, after the camera and visibility work that applies to every
    // tool.
    if (!system->isAnyHeld() || !definitionFlag(tool, "Placeable"))
        return;
    PhysicsObject* preview = asPhysics(m_placementPreview.get());
    // A placement starts only once the arms are in one of the hold states and no deploy timer is
    // still running on the player; otherwise a new preview could appear while the last tool is in
    // flight. Zeroing the age selects the first-tick setup further down.
    if (preview && isHoldState(m_armsState) && !findNodeAnimatorById(this, kDeployTimerId) && !m_placing) {
        m_placing = true;
        m_placementTime = 0.0f;
        // The preview rides on the aim's offset from now on.
        if (SceneObject* offset = m_raycastOffset.get(); offset && preview->getParent() != offset) {
            // The local transform is relative to the parent, so it is cleared before the move;
            // leftover values from the old parent would shift the preview away from the aim.
            preview->setPosition(core::vector3df());
            preview->setRotation(core::vector3df());
            offset->addChild(preview);
        }
    }

    if (m_placing) {
        if (m_aimFollower && !m_aimFollower->isEnabled())
            m_aimFollower->setEnabled(true);
        // The model path is read from the definition only when the tool changes. A missing or
        // disallowed path leaves it empty, and that empty path is what gets cached.
        if (m_previewModelTool.get() != tool) {
            m_previewModelTool.set(tool);
            m_previewModelPath = "";
            if (io::IAttributes* definition = tool->getDefinitionAttributes()) {
                const core::stringc path = definition->getAttributeAsString(m_toolPreviewAttribute.c_str());
                if (!path.empty()
                    && isAllowedContentPath(path.c_str(), tool->getDefinitionPath().c_str(),
                                            m_toolPreviewAttribute.c_str()))
                    m_previewModelPath = path;
            }
        }
        // The preview is hidden between its overlay draws and a hidden node runs no animators,
        // so its fade and growth are set at once: a tween there would never move.
        if (preview) {
            const bool changed = m_previewModelPath != preview->getMeshFileName();
            // The age is advanced further down, so here it is still the value from before this
            // tick. On the first tick it is 0 and the second branch always resets alpha and scale.
            // On later ticks, say at 0.016, the first branch acts only if the tool's model has
            // changed.
            if (m_placementTime > kPlacementStarted && preview->getMeshNode()) {
                if (changed) {
                    preview->setMeshFileName(m_previewModelPath.c_str());
                    preview->reloadMaterialTexturesDefault();
                    preview->setScale(core::vector3df(1.0f, 1.0f, 1.0f));
                    preview->setAlphaOverride(0.5f);
                }
            } else if (m_placementTime == 0.0f) {
                if (changed)
                    preview->setMeshFileName(m_previewModelPath.c_str());
                preview->setAlphaOverride(0.5f);
                preview->setScale(core::vector3df(1.0f, 1.0f, 1.0f));
            }
        }
    }

    const int cursorKind = services.getHudCursorKind ? services.getHudCursorKind() : 0;
    // This runs after the start check above, so while one of these conditions lasts a placement
    // may be begun and dropped within the same tick. Its age then stays at 0 and it cannot deploy.
    if (m_nearResident || !enabled || cursorKind != 0 || m_speedMultiplier > 1.0f)
        m_placing = false;

    bool valid = true;
    // isPlacementFree also tints and positions the preview, so it must run even on ticks without a
    // press. With no preview the spot counts as valid.
    if (preview)
        valid = isPlacementFree(system);
    m_placementValid = valid;

    // A press on the very first placing tick finds the age from before this tick: 0.
    const f32 placedFor = m_placementTime;
    // Dropping the placement resets the age. At 60 ticks a second it goes 0, 0.0167, 0.0333 while
    // placing and returns to 0 as soon as placing ends.
    m_placementTime = m_placing ? m_placementTime + runState().getDeltaTime() : 0.0f;

    // A refused press plays the sound and shakes the preview but keeps the placement going, so the
    // player can move and try again.
    if (pressed && !valid && m_placing) {
        playPlayerUiSound(kDeniedSound);
        m_placementWobbleLeft = kWobbleSeconds;
    } else if (pressed && m_placing && !m_toolInFlight.get() && !m_toolBeingCollected.get()) {
        // A press at age 0 ends the placement without launching anything. Later presses launch,
        // provided no other tool is in flight or being collected.
        if (placedFor > kPlacementStarted)
            startDeploy(tool, system);
        m_placing = false;
    }
}

bool PlayerObject::isPlacementFree(ToolSystem* system)
{
    auto* preview = asPhysics(m_placementPreview.get());
    if (!preview)
        return true;
    const bool tripwire = system->getKind() == TK_TRIPWIRE;
    // r is the half width and h the half height of the tested box. A raycast radius of 2.5 gives
    // 1.25 for both; a radius of 6 gives r = 3 with h capped at 2.5. A tripwire always uses h =
    // 2.5.
    const f32 r = m_aimFollower ? m_aimFollower->raycastRadius * 0.5f : 1.25f;
    const f32 h = tripwire ? 2.5f : std::min(r, 2.5f);

    PrecompiledExpression* tagFilter = nullptr;
    if (m_aimFollower) {
        // The expression is compiled only when its text changes, since this check runs on each
        // placement tick. An empty text is remembered but not compiled, and then no tag filter is
        // used.
        if (m_placementFilterText != m_aimFollower->ignoreTagExpression) {
            m_placementFilterText = m_aimFollower->ignoreTagExpression;
            if (!m_placementFilter)
                m_placementFilter = std::make_unique<PrecompiledExpression>();
            m_placementFilter->setText(m_placementFilterText.c_str());
            if (!m_placementFilterText.empty())
                m_placementFilter->compile();
        }
        if (m_placementFilter && !m_placementFilterText.empty())
            tagFilter = m_placementFilter.get();
    }

    // The aim may have moved the parents since the last scene update, so the chain is brought up
    // to date before the world matrix is read; the boxes would otherwise be tested at an old spot.
    updateChainPositions(preview);
    const core::matrix4& world = preview->getAbsoluteTransformation();
    const core::vector3df rotation = world.getRotationDegrees();
    core::vector3df up(0.0f, 1.0f, 0.0f);
    // Rotating the up axis makes the boxes stand along the preview's own tilt, so on a slope they
    // rise from the surface instead of straight up.
    world.rotateVect(up);
    up.normalize();
    const core::vector3df at = preview->getAbsolutePosition();

    bool valid = !(m_aimFollower && m_aimFollower->hitAccepted);
    // Raising the centre by 1.05 h leaves a gap of 0.05 h under the box, so the supporting surface
    // itself is not a hit. With h = 1.25 the centre sits at 1.3125 and the bottom at 0.0625. For a
    // tripwire the player is left out of this first test.
    if (valid && boxOverlaps(at + up * (1.05f * h), core::vector3df(r, h, r), rotation, tripwire ? this : nullptr,
                             tagFilter, false))
        valid = false;
    // A tripwire gets a second, lower box that also accepts characters and ignores no particular
    // object. Its half height of 1.75 makes it span from 0.0875 to 3.5875 along the up axis.
    if (valid && tripwire
        && boxOverlaps(at + up * (1.05f * 1.75f), core::vector3df(r, 1.75f, r), rotation, nullptr, tagFilter, true))
        valid = false;

    colourMaterials(preview, video::SColor(valid ? kValidColour : kInvalidColour));
    core::vector3df offset;
    // The offset stays zero on a free spot, which puts the preview back on the aim point; a
    // blocked spot shakes it only while the wobble from a refused press lasts.
    if (!valid)
        getPlacementWobble(offset);
    preview->setPosition(offset);
    preview->updateAbsolutePosition();
    return valid;
}

void PlayerObject::startDeploy(ClassObject* tool, ToolSystem* system)
{
    // Even entries of the arc are positions and odd ones rotations in degrees. Entries 2 and 3
    // take the aim point, and 4 and 5 repeat it as a second point.
    if (m_raycastNode.get())
        if (SceneObject* offset = m_raycastOffset.get()) {
            updateChainPositions(offset);
            m_deployArc[2] = offset->getAbsolutePosition();
            m_deployArc[3] = offset->getAbsoluteTransformation().getRotationDegrees();
        }
    m_deployArc[4] = m_deployArc[2];
    m_deployArc[5] = m_deployArc[3];
    updateAbsolutePosition();
    // The flight starts two units below the player's position, which is refreshed just before. The
    // start also takes the aim's rotation, so the three stored rotations are equal.
    m_deployArc[0] = getAbsolutePosition() - core::vector3df(0.0f, 2.0f, 0.0f);
    m_deployArc[1] = m_deployArc[3];
    // While this is set, updateToolUse refuses to deploy another tool.
    m_toolInFlight.set(system->findHeldOfSameKind());

    const c8* clip = nullptr;
    switch (system->getKind()) {
    case TK_SNAP_TRAP: clip = "SnapDeploy"; break;
    case TK_SPINDLET_BALL: clip = "SpindletDeploy"; break;
    case TK_LAUNCH_PAD: clip = "LaunchDeploy"; break;
    case TK_TRIPWIRE: clip = "TripDeploy"; break;
    default: break;
    }
    // A kind without a clip of its own leaves the arms as they are, but the rest of the deploy
    // still goes ahead.
    if (clip)
        setArmsAnimation(CS_STOPPED, clip);

    io::IAttributes* definition = tool->getDefinitionAttributes();
    if (SoundManager* sound = SoundManager::getInstance(); sound && definition) {
        const core::stringc toss = definition->getAttributeAsString("SoundToolToss");
        const core::vector3df at = getAbsolutePosition();
        if (!toss.empty())
            sound->playEvent(toss.c_str(), &at);
    }
    // The flying model uses the path the preview cached, so the thrown tool looks the same as what
    // was being placed.
    if (PhysicsObject* visual = asPhysics(m_thrownToolVisual.get())) {
        visual->setMeshFileName(m_previewModelPath.c_str());
        visual->reloadMaterialTexturesDefault();
    }

    // The timer runs on the player: the hand model is hidden for the flight, and a hidden node
    // is not animated, so a timer there would never end and the tool would stay in flight.
    TimedAnimator* timer =
        player_timers::start(this, 0.15f, kDeployTimerId, Callback<>(this, &PlayerObject::finishDeploy),
                             Callback<f32>(this, &PlayerObject::stepDeployArc));
    // The arc itself lasts 0.15 s after a wait of 0.23 s, so the tool lands about 0.38 s after the
    // press.
    if (timer)
        timer->setStartDelay(0.23f);

    if (m_aimFollower)
        m_aimFollower->setEnabled(false);
    setHandModelsVisible(false);
    // Stepping to progress 0 at once places the visual for the start of the flight, so it does not
    // sit at an old position during the delay. Its absolute position is then refreshed for the
    // same reason.
    stepDeployArc(0.0f);
    if (SceneObject* visual = m_thrownToolVisual.get())
        visual->updateAbsolutePosition();
}

void PlayerObject::getPlacementWobble(core::vector3df& out)
{
    // The output is left untouched when no wobble is running, so the caller must pass in a zero
    // vector.
    if (m_placementWobbleLeft <= 0.0f)
        return;
    const f32 dt = runState().getDeltaTime();
    m_placementWobbleTimer -= dt;
    // A new target is picked about every 0.033 s: the forward axis turned by random angles and
    // scaled to a length of 0.2, so only the direction varies.
    if (m_placementWobbleTimer < 0.0f) {
        core::matrix4 turn;
        turn.setRotationDegrees(core::vector3df(randomFloatBetween(0.0f, 360.0f), randomFloatBetween(0.0f, 360.0f),
                                                randomFloatBetween(0.0f, 360.0f)));
        core::vector3df direction(0.0f, 0.0f, 1.0f);
        turn.rotateVect(direction);
        m_placementWobbleTarget = direction * 0.2f;
        m_placementWobbleTimer = 0.033f;
    }
    // The share of the gap closed depends on the tick length: 0.0167 s closes about half of it.
    // The cap at 1 stops a slow tick from overshooting the target.
    m_placementWobble += (m_placementWobbleTarget - m_placementWobble) * std::min(30.0f * dt, 1.0f);
    m_placementWobbleLeft -= dt;
    out = m_placementWobbleTarget + m_placementWobble;
}

// ---- switching tools ----------------------------------------------------------------------------

void PlayerObject::updateToolSwitching()
{
    ClassObject* manager = getToolManagerClass();
    const std::vector<ToolSystem*>& cycle = getToolCycleList();
    const PlayerServices& services = playerServices();
    const bool hud = hudPresent(services);
    if (!manager || cycle.empty() || !m_toolSystemEnabled || m_grappling || !m_actionMap)
        return;
    if (services.isDeveloperPanelOpen && services.isDeveloperPanelOpen())
        return;
    // Switching waits until the level title has been shown, but only when there is a HUD and the
    // hook is set; otherwise this wait does not apply.
    if (hud && services.hasShownLevelTitle && !services.hasShownLevelTitle())
        return;
    lookUpToolActions();
    InputActionMap* map = m_actionMap;
    auto pressedNow = [map](s32 action) { return action >= 0 && map->wasActionPressed(action); };

    ClassObject* selected = getSelectedTool();
    ClassObject* previous = asClass(m_previousTool.get());
    ClassObject* candidate = nullptr;
    bool putAway = false;

    const bool up = pressedNow(m_cycleTrapUpAction);
    // Cycling needs the manager's SelectedTool variable. A lone tool is chosen whatever is
    // selected, and with empty hands the previous tool comes back before the first in the list.
    if ((up || pressedNow(m_cycleTrapDownAction)) && manager->findVariable("SelectedTool")) {
        getSelectableTools(m_selectableScratch);
        const std::vector<ClassObject*>& owned = m_selectableScratch;
        const s32 count = static_cast<s32>(owned.size());
        if (count == 1) {
            candidate = owned[0];
        } else if (count > 1) {
            if (!selected) {
                candidate = previous ? previous : owned[0];
            } else {
                const auto at = std::find(owned.begin(), owned.end(), selected);
                if (at != owned.end()) {
                    const s32 index = static_cast<s32>(at - owned.begin());
                    // Adding count - 1 instead of subtracting 1 keeps the index from going
                    // negative. With four tools and index 0, up gives (0 + 3) % 4 = 3 and down
                    // gives 1. A selected tool that is not in the list yields no candidate.
                    candidate = owned[static_cast<std::size_t>((index + (up ? count - 1 : 1)) % count)];
                }
            }
        }
    }

    SaveManager* saves = playerSaves();
    if (m_testLevel || (saves && saves->getToolCount() > 0)) {
        s32 chosen = -1;
        // The loop does not stop at the first hit, so when several keys are pressed in one tick
        // the highest one wins. A number key also replaces the candidate chosen by cycling, even
        // with null.
        for (s32 n = 0; n < 6; ++n)
            if (pressedNow(m_actions[AS_TRAP_1 + n]))
                chosen = n;
        if (chosen >= 0) {
            // A key past the end of a short cycle list names no tool.
            ClassObject* tool =
                chosen < static_cast<s32>(cycle.size()) ? cycle[static_cast<std::size_t>(chosen)]->getClassObject()
                                                        : nullptr;
            candidate = tool;
            if (tool && !m_testLevel) {
                const core::stringc path = tool->getDefinitionPath();
                // Either a positive inventory count or being marked selectable is enough. Test
                // levels skip this check, so there any tool in the cycle list can be picked.
                const bool owned =
                    saves && (saves->getInventoryCount(path.c_str()) > 0 || saves->isSelectable(path.c_str()));
                if (!owned) {
                    logMessage("Warning: Player trying to switch to tool that is not in inventory.", ELL_INFORMATION);
                    candidate = nullptr;
                }
            }
        }
    }

    if (pressedNow(m_actions[AS_TRAP_OFF]) && !m_nearResident)
        putAway = true;

    const s32 cancel = m_actions[AS_CANCEL];
    // The latch is set when a cancel press puts a tool away and stays set until the button is up
    // again.
    if (!map->isActionDown(cancel))
        m_cancelLatch = false;
    const bool cancelPressed = pressedNow(cancel);
    const bool placeable = definitionFlag(selected, "Placeable");
    const bool holdsWeapon = selected && !placeable && !m_slingPullLatch;
    // Cancel has several meanings. While placing, or with a non-placeable tool whose sling is not
    // pulled, it empties the hands, unless a temporary object is held; the other cases are sorted
    // out in the branch below.
    if ((m_placing || holdsWeapon) && !m_tempObjectHeld) {
        if (cancelPressed) {
            putAway = true;
            m_cancelLatch = true;
        }
    } else if (cancelPressed) {
        ToolSystem* system = getSelectedToolSystem();
        if (selected && m_speedMultiplier > 1.0f && ((system && system->isHeld()) || holdsWeapon)) {
            putAway = true;
            // With empty hands cancel brings the previous tool back. This is skipped when cancel
            // shares its button with crouch, since one press would then do both.
            m_cancelLatch = true;
        } else if (!map->shareButton(cancel, InputActionMap::CROUCH) && !selected && previous && !m_tempObjectHeld) {
            candidate = previous;
        }
    }

    // Putting away comes before equipping, so when both are asked for in one tick the player ends
    // up holding the candidate.
    if (putAway) {
        if (services.playToolSelectSound)
            services.playToolSelectSound(-1);
        equipTool(nullptr);
    }
    if (candidate) {
        equipTool(candidate);
        const ToolSystem* system = findToolSystem(candidate);
        if (services.playToolSelectSound)
            services.playToolSelectSound(system ? system->getKind() : 0);
    }

    // The system is fetched again because equipTool may have just changed the selection; the lure
    // keys then act on the tool now in hand. Left wins if both are pressed.
    const ToolSystem* now = getSelectedToolSystem();
    if (now && now->getKind() == TK_SLINGSHOT) {
        if (pressedNow(m_cycleSauceLeftAction))
            cycleLureSlot(-1, true);
        else if (pressedNow(m_cycleSauceRightAction))
            cycleLureSlot(1, true);
    }
}

// ---- the lure sling -----------------------------------------------------------------------------

void PlayerObject::updateLureSling()
{
    const ToolSystem* selectedSystem = getSelectedToolSystem();
    const bool slingSelected = selectedSystem && selectedSystem->getKind() == TK_SLINGSHOT;
    const s32 throwLure = m_actions[AS_THROW_LURE];
    // With the sling in hand the lure is fired by the primary button; with any other tool, or
    // none, by its own throw key.
    m_lureFireAction = slingSelected ? static_cast<s32>(InputActionMap::FIRE_PRIMARY) : throwLure;
    readLureCounts();

    ClassObject* manager = getToolManagerClass();
    InputActionMap* map = m_actionMap;
    const PlayerServices& services = playerServices();
    const bool hud = hudPresent(services);
    ToolSystem* sling = findToolSystemByKind(TK_SLINGSHOT);
    const bool slingActive = sling && sling->isActive();
    if (manager) {
        lookUpToolActions();
        const bool toggle = map && m_toggleLureAction >= 0 && map->wasActionPressed(m_toggleLureAction);
        // The request is taken and cleared even when the tool system is disabled, so an old
        // request cannot switch the slot later.
        const bool request = m_lureToggleRequest;
        m_lureToggleRequest = false;
        if (m_toolSystemEnabled && (toggle || request))
            cycleLureSlot(1, true);
        const s32 slot = m_selectedLureSlot;
        // A slot outside the list of counts leaves the count at 0, which makes the sling fire
        // empty.
        s32 count = 0;
        if (slot >= 0 && static_cast<u32>(slot) < m_lureCounts.size()) {
            count = m_lureCounts[static_cast<u32>(slot)];
            if (hud && isLureSlotUnlocked(slot) && services.setLureSlotIcon)
                services.setLureSlotIcon(getLureSlotIcon(slot), slot);
        }
        m_currentLureCount = count;

        bool pressed = false, up = false, enabled = false;
        if (slingActive && map) {
            pressed = map->wasActionPressed(m_lureFireAction);
            up = map->isActionUp(m_lureFireAction);
            enabled = map->isActionEnabled(m_lureFireAction);
        }
        const int cursorKind = services.getHudCursorKind ? services.getHudCursorKind() : 0;
        // Cursor kinds of 3 and up block only the separate throw key; a press of the primary
        // button still pulls the sling.
        if (throwLure != m_lureFireAction && cursorKind >= 3)
            pressed = false;
        // Pretending the button is up while disabled turns a pulled, ready sling into a cancel
        // instead of a shot: the release check below passes and its else branch runs. The screen
        // and cancel checks that follow use the same combination.
        if (!m_toolSystemEnabled || m_isJournalOpen) {
            enabled = pressed = false;
            up = true;
        }
        ScreenManager* screens = ScreenManager::getInstance();
        if (screens && (screens->isScopeScreenVisible() || screens->isJournalScreenVisible())) {
            enabled = false;
            up = true;
        }
        if (map && m_actions[AS_CANCEL] >= 0 && map->wasActionPressed(m_actions[AS_CANCEL])) {
            enabled = false;
            up = true;
        }
        if (pressed && !isTriggerFlagSet(manager, kSlingPulled))
            runTriggerById(manager, kSlingPulled);
        // A release counts once: the sling must be pulled and ready and not yet fired. Letting go
        // before it is ready does nothing on that tick, but the check passes later if the button
        // is still up when the ready flag is set.
        if (!isTriggerFlagSet(manager, kSlingFired) && isTriggerFlagSet(manager, kSlingPulled)
            && isTriggerFlagSet(manager, kSlingReady) && up) {
            if (enabled) {
                runTriggerById(manager, kSlingFired);
                // The fired trigger runs even without a lure; the count only decides between the
                // slot's launch trigger with its toss sound and the empty sound.
                if (m_currentLureCount > 0) {
                    runTriggerById(manager, kLaunchTriggerBase + m_selectedLureSlot);
                    playLureTossSound();
                } else if (SoundManager* sound = SoundManager::getInstance()) {
                    const core::vector3df at = getAbsolutePosition();
                    sound->playEvent(kEmptyLaunchSound, &at);
                }
            } else {
                runTriggerById(manager, kSlingCancelled);
            }
        }
    }

    // A throw whose path is drawn far enough is a long throw.
    m_throwPreview = false;
    m_tempObjectThrowMode = false;
    // Only event entries 2 and 3 are looked at, and only a shown preview of an add-force action
    // counts. If both show one, the later distance is kept.
    for (s32 i = 2; i < 4; ++i) {
        auto* event = static_cast<TriggerEventObject*>(sceneObjectCast(m_triggerEventObjects[i].get(), SOT_TRIGGER_EVENT));
        Action* action = event ? event->getAction() : nullptr;
        if (!action || action->getTypeIndex() != AT_ADD_FORCE || !action->isPreviewShown())
            continue;
        m_throwPreview = true;
        m_tempObjectThrowDist = action->getPreviewEndDistance();
        action->setShowTrajectoryLine(m_tempObjectThrowDist > kLongThrow);
    }
    if (m_throwPreview && m_tempObjectThrowDist > kLongThrow)
        m_tempObjectThrowMode = true;

    if (hud && services.setLureCount)
        services.setLureCount(m_currentLureCount);

    // The latch follows the manager's pulled flag, except that a pending cancel forces it off
    // until the fire button is up. Without an action map it keeps its last value.
    if (map)
        m_slingPullLatch = manager && isTriggerFlagSet(manager, kSlingPulled);
    if (m_slingCancel) {
        m_slingPullLatch = false;
        const s32 fire = slingActive ? static_cast<s32>(InputActionMap::FIRE_PRIMARY) : throwLure;
        if (map && map->isActionUp(fire))
            m_slingCancel = false;
    }
    // The press that deploys a tool also ends the placement. The latch therefore stays set until
    // the primary button comes up, covering the rest of that same press.
    if (m_placing)
        m_trapControlLatch = true;
    else if (map && map->isActionUp(InputActionMap::FIRE_PRIMARY))
        m_trapControlLatch = false;
}

void PlayerObject::playLureTossSound()
{
    ClassObject* manager = getToolManagerClass();
    // The sound is reached step by step: the manager's holder child, the lure class it refers to,
    // that lure's data child and finally its definition. A break anywhere along the way means
    // silence.
    auto* holder =
        static_cast<VariableObject*>(sceneObjectCast(manager ? manager->findChildById(kLoadedLureReference, 0) : nullptr,
                                                     SOT_VARIABLE));
    ClassObject* lure = holder ? asClass(holder->getValueReference().resolve(holder, 0)) : nullptr;
    SceneObject* data = lure ? lure->findChildById(kLureSoundData, 0) : nullptr;
    io::IAttributes* definition = data ? data->getDefinitionAttributes() : nullptr;
    SoundManager* sound = SoundManager::getInstance();
    if (!definition || !sound || !definition->existsAttribute("SoundToolToss"))
        return;
    const core::stringc name = definition->getAttributeAsString("SoundToolToss");
    const core::vector3df at = getAbsolutePosition();
    if (!name.empty())
        sound->playEvent(name.c_str(), &at);
}

// ---- the gamepad's trigger effects --------------------------------------------------------------

void PlayerObject::setTriggerEffect(s32 index, s32 trigger, s32 mode, s32 first, s32 second, s32 third)
{
    // The mask keeps the index within two entries, so 2 would land on entry 0.
    TriggerEffect& effect = m_triggerEffects[index & 1];
    effect.trigger = trigger;
    effect.mode = mode;
    effect.first = first;
    effect.second = second;
    effect.third = third;
    // A negative trigger is only recorded, with nothing sent to the device; updateTrapControl uses
    // this to blank the second entry.
    if (trigger < 0)
        return;
    if (InputManager* input = InputManager::getInstance())
        input->setTriggerEffect(trigger, mode, first, second, third);
}

void PlayerObject::updateTrapControl()
{
    InputActionMap* map = m_actionMap;
    if (!map)
        return;
    ScreenManager* screens = ScreenManager::getInstance();
    const s32 fire = map->getJoystickButtonCode(InputActionMap::FIRE_PRIMARY);
    const ToolSystem* system = getSelectedToolSystem();
    ClassObject* tool = getSelectedTool();
    const s32 kind = system ? system->getKind() : TK_OTHER;

    // The second entry is blanked first because most branches below fill only entry 0. The
    // branches are in order of priority: the scope comes before blocking screens, those before
    // placing, and placing before the effects of single tools.
    setTriggerEffect(1, -1, 0, 0, 0, 0);
    if (screens && screens->isScopeScreenVisible()) {
        setTriggerEffect(0, map->getJoystickButtonCode(m_actions[AS_FIRE_SCOPE]), 2, 2, 4, 1);
    } else if ((screens && (screens->isJournalScreenVisible() || screens->isFeedingScreenVisible()))
               || !m_toolSystemEnabled || m_nearResident) {
        // Both triggers are set to mode 0 here, using both entries, so no effect from an earlier
        // tick stays on either of them. The final branch does the same when nothing else applies.
        setTriggerEffect(0, 1, 0, 0, 0, 0);
        setTriggerEffect(1, 0, 0, 0, 0, 0);
    } else if (m_placing) {
        setTriggerEffect(0, fire, 2, 2, 4, 3);
    } else if (kind == TK_SNAP_TRAP && m_armsState == 13 && getVariableFloat(tool, "IsTrapReady") != 0.0f) {
        const bool controlled = getVariableFloat(tool, "IsTrapControlled") != 0.0f;
        if (controlled) {
            const f32 value = map->getActionValue(InputActionMap::FIRE_PRIMARY);
            // Adding 0.5 before the cut rounds to the nearest step: a pull of 0.3 gives 2.9 and
            // thus 2, and a full pull of 1.0 gives 8.
            setTriggerEffect(0, fire, 3, static_cast<s32>(8.0f * value + 0.5f), 20, 8);
        } else if (map->isActionDown(InputActionMap::FIRE_PRIMARY)) {
            setTriggerEffect(0, fire, 1, 0, 8, 0);
        } else {
            setTriggerEffect(0, fire, 2, 2, 4, 4);
        }
    } else if (kind == TK_SLINGSHOT && m_slingPullLatch) {
        setTriggerEffect(0, fire, 3, 0, 5, 3);
    } else if (kind == TK_SPINDLET_BALL && m_armsState == 17) {
        setTriggerEffect(0, fire, 3, 0, 40, 5);
    } else {
        setTriggerEffect(0, 1, 0, 0, 0, 0);
        setTriggerEffect(1, 0, 0, 0, 0, 0);
    }
}
