// The scope's targeting: the candidate list, the target choice, the focus with its outline and
// name, the aim while a card shows, the lock-on and the range finder.

#include "menus/ScopeScreen.h"

#include "animators/FloatTween.h"
#include "camera/CameraObject.h"
#include "characters/CharacterObject.h"
#include "core/RunState.h"
#include "core/log/Log.h"
#include "gameplay/BlorvinObject.h"
#include "gameplay/ToolSystem.h"
#include "gui/DialogueScreenInterface.h"
#include "gui/ScreenManager.h"
#include "input/InputActionMap.h"
#include "levels/LevelInfo.h"
#include "levels/SaveManager.h"
#include "menus/FeedingAccess.h"
#include "menus/ScopeQueries.h"
#include "objects/NodePickObject.h"
#include "physics/PhysicsObject.h"
#include "platform/physics/PxRigidActor.h"
#include "render/RenderEnvironment.h"
#include "scene/ClassObject.h"
#include "scene/NodeLabels.h"
#include "scene/PropertyDescriptor.h"
#include "scene/SceneObjectTypes.h"
#include "scene/VariableObject.h"
#include "sound/SoundManager.h"
#include "triggers/TriggerObject.h"

#include <IAnimatedMeshSceneNode.h>
#include <IAttributes.h>
#include <IBoneSceneNode.h>
#include <ICameraSceneNode.h>
#include <ISceneCollisionManager.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>

using namespace irr;

namespace {

// Seconds between two rebuilds of the candidate list. Objects destroyed in between read null
// through their handles.
constexpr float kRefreshSeconds = 1.0f;
// The range finder's ray hit is capped here, and distances are turned into a 0 to 1 share of it
// for smoothing.
constexpr float kRangeMax = 200.0f;
constexpr float kAimOvershoot = 50.0f;
// Share of the screen height that a point may lie above or below the centre; sideways the limit is
// 16/9 of that.
constexpr float kCentreBox = 0.3f;
// Share of the screen width within which the focus point pulls the look towards itself: 192 pixels
// on a screen 1920 wide.
constexpr float kLockPullLimit = 0.1f;
// Compared with the squared length of the look input, so the limit is a length of about 1.22: (1,
// 0) stays below it, (1, 1) with its 2 does not.
constexpr float kStrongLookSquared = 1.5f;

// Guards the static casts to PhysicsObject below; null gives false.
bool isPhysics(const scene::ISceneNode* node)
{
    return node && isTypeDerived(static_cast<s32>(node->getType()), SOT_PHYSICS);
}

// The scope highlight on the object and every physics object below it.
void setHighlightTree(scene::ISceneNode* node, bool on)
{
    if (isPhysics(node))
        static_cast<PhysicsObject*>(node)->setScopeHighlight(on);
    // The walk goes on through nodes that are not physics objects, so physics objects under plain
    // nodes are reached too.
    for (scene::ISceneNode* child : node->getChildren())
        setHighlightTree(child, on);
}

// Same walk as setHighlightTree, for the outline colour. setFocusOutline uses it for a focus
// without a mesh node of its own.
void setOutlineTree(scene::ISceneNode* node, video::SColor colour)
{
    if (isPhysics(node))
        static_cast<PhysicsObject*>(node)->setOutlineColor(colour);
    for (scene::ISceneNode* child : node->getChildren())
        setOutlineTree(child, colour);
}

// The first character (or derived) below the node that has a mesh node.
CharacterObject* findCharacterWithMesh(scene::ISceneNode* node)
{
    // Depth first: a child is tested before its own subtree, and that subtree before the next
    // sibling. The start node itself is not tested.
    for (scene::ISceneNode* child : node->getChildren()) {
        if (isTypeDerived(static_cast<s32>(child->getType()), SOT_CHARACTER)) {
            auto* character = static_cast<CharacterObject*>(child);
            if (character->getMeshNode())
                return character;
        }
        if (CharacterObject* found = findCharacterWithMesh(child))
            return found;
    }
    return nullptr;
}

// The node type is checked before the cast, so a missing mesh or one of another kind gives null
// and callers need only one test.
scene::IAnimatedMeshSceneNode* animatedMeshOf(PhysicsObject* object)
{
    scene::ISceneNode* mesh = object->getMeshNode();
    return mesh && mesh->getType() == scene::ESNT_ANIMATED_MESH ? static_cast<scene::IAnimatedMeshSceneNode*>(mesh)
                                                                : nullptr;
}

core::vector3df boxCentre(scene::ISceneNode* node) { return node->getTransformedBoundingBox().getCenter(); }

// The points a candidate is tried at, best first.
int testPoints(PhysicsObject* object, core::vector3df (&points)[3])
{
    // Returns how many entries of points were written. The caller must stop at that count, as the
    // others hold no position of the object. The first matching type wins, so the order of the two
    // tests matters for a type that would pass both.
    const s32 type = static_cast<s32>(object->getType());
    if (isTypeDerived(type, SOT_BLORVIN)) {
        auto* resident = static_cast<BlorvinObject*>(object);
        points[0] = resident->getUpperFocusPosition();
        points[1] = resident->getControllerPosition();
        points[2] = resident->getCenterFocusPosition();
        return 3;
    }
    if (isTypeDerived(type, SOT_CHARACTER)) {
        auto* character = static_cast<CharacterObject*>(object);
        points[0] = character->getTopPosition();
        points[1] = character->getControllerPosition();
        points[2] = boxCentre(character);
        scene::IAnimatedMeshSceneNode* mesh = animatedMeshOf(character);
        // Joint 0 replaces the box centre only when its name contains ROOTSHJnt; otherwise the
        // centre set above stands.
        if (mesh && mesh->getJointCount() > 0) {
            scene::IBoneSceneNode* joint = mesh->getJointNode(0u);
            if (joint && joint->getName() && std::strstr(joint->getName(), "ROOTSHJnt"))
                points[2] = joint->getAbsolutePosition();
        }
        return 3;
    }
    points[0] = boxCentre(object);
    return 1;
}

// Where the line-of-sight ray aims at a candidate.
core::vector3df aimPoint(PhysicsObject* object)
{
    // Separate from testPoints: those points decide whether a candidate is near the screen centre,
    // this one decides where the ray goes. A character without an actor falls through to the box
    // of its mesh node, or to its own box when it has no mesh node either.
    const s32 type = static_cast<s32>(object->getType());
    if (isTypeDerived(type, SOT_BLORVIN))
        return static_cast<BlorvinObject*>(object)->getUpperFocusPosition();
    if (isTypeDerived(type, SOT_CHARACTER) && object->getActor()) {
        const px::PxVec3 p = object->getActor()->getGlobalPose().p;
        return core::vector3df(p.x, p.y, p.z);
    }
    scene::ISceneNode* mesh = object->getMeshNode();
    return boxCentre(mesh ? mesh : object);
}

// An object outside any class object counts as not hidden.
bool classHidden(SceneObject* object)
{
    ClassObject* owner = object->getEnclosingClassObject();
    return owner && !owner->isVisible();
}

SoundManager* sounds() { return SoundManager::getInstance(); }

} // namespace

// Null when the camera is gone or the handle holds another type of object, so callers must test
// the result.
CameraObject* ScopeScreen::targetingCamera() const
{
    SceneObject* camera = m_camera.get();
    return camera && isTypeDerived(static_cast<s32>(camera->getType()), SOT_CAMERA) ? static_cast<CameraObject*>(camera)
                                                                                    : nullptr;
}

core::vector2df ScopeScreen::lookInput(bool ignoreBlocking) const
{
    // Stays the zero vector when there is no action map, which callers read as no look input.
    core::vector2df look;
    if (InputActionMap* map = feedingPlayerActions())
        map->getLookInput(look, ignoreBlocking);
    return look;
}

// Rebuilds the list from the live run-mode objects, keeping those that are pickable and have
// definition attributes. setScanFocus needs the definition, as an object without one cannot become
// the focus.
void ScopeScreen::refreshCandidates()
{
    const std::vector<PhysicsObject*>& objects = PhysicsObject::runModeObjects();
    m_candidates.clear();
    // Growing by half again, for example to 150 for 100 objects, lets later refreshes fill the
    // list without a new allocation until the object count passes that.
    if (m_candidates.capacity() < objects.size())
        m_candidates.reserve(objects.size() + objects.size() / 2);
    for (PhysicsObject* object : objects)
        if (object->isPickable() && object->getDefinitionAttributes())
            m_candidates.emplace_back(object);
    // A candidate enters m_inView and m_scored at most once per update, so matching the capacity
    // here means neither has to grow while it is being filled.
    if (m_inView.capacity() < m_candidates.capacity())
        m_inView.reserve(m_candidates.capacity());
    if (m_scored.capacity() < m_candidates.capacity())
        m_scored.reserve(m_candidates.capacity());
}

// Picks the focus while no card shows: candidates near the screen centre are scored, sorted, then
// tried with rays until one is seen. The highlights and the range finder follow, because both
// depend on the focus chosen here. While a card shows, updateAim() chooses the focus instead.
void ScopeScreen::updateTargeting()
{
    // Going away the lists stay inert: nothing is refreshed or highlighted again.
    if (!isVisible() || m_closing)
        return;
    const float dt = runState().getDeltaTimeClamped();
    // Comes before the card test, so the candidate list is kept up to date while a card shows as
    // well.
    if (m_refreshTween.updateRepeating(kRefreshSeconds, dt))
        refreshCandidates();
    // Emptied before the early returns below, so isInView() answers false for everything while a
    // card shows or there is no camera.
    m_inView.clear();
    m_scored.clear();
    m_raysLastTick = 0;

    CameraObject* camera = targetingCamera();
    if (!camera || getCardTarget())
        return;
    scene::ISceneManager* smgr = camera->getSceneManager();
    scene::ICameraSceneNode* view = smgr ? smgr->getActiveCamera() : nullptr;
    if (!view)
        return;
    const core::dimension2du screen = smgr->getVideoDriver()->getScreenSize();
    const s32 halfW = static_cast<s32>(screen.Width) / 2;
    const s32 halfH = static_cast<s32>(screen.Height) / 2;
    // The score divides by halfH, so a screen without height must not get past this point.
    if (halfH <= 0)
        return;
    // A half extent, not a full box: on a 1920 x 1080 screen it is 324, so a point may lie up to
    // 324 pixels above or below the centre and up to 576 to either side.
    const float box = kCentreBox * static_cast<float>(screen.Height);
    const core::vector3df eye = view->getAbsolutePosition();
    scene::ISceneCollisionManager* collisions = smgr->getSceneCollisionManager();

    for (const SceneObjectHandle& handle : m_candidates) {
        // The cast holds because refreshCandidates() puts only PhysicsObject pointers in the list.
        // The handle reads null when the object went away since then.
        auto* candidate = static_cast<PhysicsObject*>(handle.get());
        if (!candidate || !candidate->isTrulyVisible() || candidate->getPhysicsState() == PS_STATIC)
            continue;
        if (smgr->isCulled(candidate))
            continue;
        // Entered before the centre test: m_inView holds what is not culled, m_scored only the
        // part of it near the centre.
        m_inView.emplace_back(candidate);
        core::vector3df points[3];
        const int count = testPoints(candidate, points);
        // The first point inside the box gives the score and ends the loop, so a candidate is
        // scored once, even when another of its points lies closer to the centre.
        for (int i = 0; i < count; ++i) {
            const core::position2di at = collisions->getScreenCoordinatesFrom3DPosition(points[i], view);
            const float dx = static_cast<float>(at.X - halfW);
            const float dy = static_cast<float>(at.Y - halfH);
            if (std::fabs(dx) < box * 16.0f / 9.0f && std::fabs(dy) < box) {
                // Offset from the centre counts 200 per half screen height, and world distance is
                // added to it. At a height of 1080, a point 270 pixels off centre and 30 units
                // away scores 100 + 30 = 130, and loses to a centred one at 120 units.
                const float score =
                    std::sqrt(dx * dx + dy * dy) / static_cast<float>(halfH) * 200.0f + eye.getDistanceFrom(points[i]);
                m_scored.emplace_back(candidate, score);
                break;
            }
        }
    }
    // Lowest score first, so the ray loop can stop at the first candidate it really sees.
    std::sort(m_scored.begin(), m_scored.end(), [](const auto& a, const auto& b) { return a.second < b.second; });

    NodePickObject* picker = NodePickObject::current();
    // The rays start where the picker's own ray starts, when there is a picker, and otherwise at
    // the eye. The range to the focus point below is measured from the same place.
    const core::vector3df start = picker ? picker->getRayStart() : eye;
    PhysicsObject* visible = nullptr;
    ScopeHit hit;
    for (const auto& [candidate, score] : m_scored) {
        (void)score;
        if (classHidden(candidate))
            continue;
        const core::vector3df aim = aimPoint(candidate);
        core::vector3df direction = aim - start;
        // An aim point exactly at the start gives no direction to cast along.
        if (direction.getLengthSQ() <= 0.0f)
            continue;
        direction.normalize();
        // The ray runs 50 units past the aim point, so it does not end before a surface that lies
        // a little behind that point.
        const core::vector3df end = aim + direction * kAimOvershoot;
        ++m_raysLastTick;
        // The second cast, with its last argument true, is made only when the first finds nothing.
        // When the first finds another object, that object blocks the candidate.
        PhysicsObject* seen = castScopeRay(ScopeDynamic, start, end, hit, false);
        if (!seen) {
            ++m_raysLastTick;
            seen = castScopeRay(ScopeDynamic, start, end, hit, true);
        }
        // Only a ray that ends on the candidate itself counts; otherwise the candidate with the
        // next higher score is tried.
        if (seen == candidate) {
            visible = candidate;
            break;
        }
    }
    // setScanFocus() returns at once for an unchanged focus, so naming the same object on every
    // update restarts neither sound nor card.
    if (visible)
        setScanFocus(visible);
    else if (m_scanFocus.get())
        setScanFocus(nullptr);

    // Every candidate that took part is faintly highlighted, the focus is not (one change per
    // object, not an on and off every frame).
    SceneObject* focus = m_scanFocus.get();
    // Runs over m_candidates rather than m_inView, so culled objects take the highlight too and
    // already have it when they come into view.
    for (const SceneObjectHandle& handle : m_candidates) {
        auto* candidate = static_cast<PhysicsObject*>(handle.get());
        if (candidate && candidate->isTrulyVisible() && candidate->getPhysicsState() != PS_STATIC)
            setHighlightTree(candidate, candidate != focus);
    }

    // The range finder.
    float range = -1.0f;
    // A range of -1 means nothing was measured; the depth-of-field distances then keep their last
    // values.
    if (picker) {
        ++m_raysLastTick;
        if (castScopeRay(ScopeStaticAndDynamic, picker->getRayStart(), picker->getRayEnd(), hit, false))
            range = std::min(hit.distance, kRangeMax);
    }
    // The distance to the focus point replaces the ray's result. It is not capped at kRangeMax
    // itself; the clamp below caps the share made from it.
    if (scene::ISceneNode* point = m_focusPoint.get())
        range = start.getDistanceFrom(point->getAbsolutePosition());
    RenderEnvironment& environment = renderEnvironment();
    m_blendTarget = 0.0f;
    if (range >= 0.0f) {
        // A range of 50 gives a target share of 0.25. m_rangeCurrent approaches it over time, and
        // once there dofDistance is 50 again, while dofFocalSize follows the raw range at once
        // with 25.
        m_rangeTarget = std::clamp(range / kRangeMax, 0.0f, 1.0f);
        m_rangeCurrent = std::clamp(approachClamped(m_rangeCurrent, m_rangeTarget, dt), 0.0f, 1.0f);
        // The level's own strength would be applied over ours.
        if (LevelInfo* level = LevelInfo::getCurrent())
            if (const PropertyRef strength = level->getAttribute("DepthOfFieldStrength"))
                strength.set(0.0f);
        environment.dofFocalSize = range * 0.5f;
        environment.dofDistance = m_rangeCurrent * kRangeMax;
    }
    m_blendCurrent = std::clamp(approachClamped(m_blendCurrent, m_blendTarget, dt), 0.0f, 1.0f);
    environment.dofStrength = m_blendCurrent;
}

// The one place that moves the focus together with its outline, sound, focus point and name label.
// Passing null, or an object without definition attributes, leaves no focus.
void ScopeScreen::setScanFocus(SceneObject* object)
{
    // An unchanged focus returns here, and while the screen is closing the focus is left as it is.
    if (object == m_scanFocus.get() || m_closing)
        return;
    // Must come before the handle changes: setFocusOutline() works on whatever m_scanFocus holds,
    // so afterwards the old object could no longer be reached and would keep its outline.
    setFocusOutline(kFocusOutlineOff);
    io::IAttributes* definition = object ? object->getDefinitionAttributes() : nullptr;
    SceneObject* focus = definition ? object : nullptr;
    m_scanFocus.set(focus);
    // The object itself is the focus point until a marker or a bone below gives a better one.
    m_focusPoint.set(focus, focus);
    setFocusOutline(kFocusOutlineOn);
    showScanCard(nullptr);

    if (focus) {
        const core::stringc label = getSceneNodeLabel(focus, true);
        logMessage((core::stringc("Scan focus changed: ") + label).c_str());
        if (SoundManager* sound = sounds())
            sound->playSound(kSoundFocusAcquired);
        // A node named ScopeFocus at or below the object takes precedence; the bone is tried only
        // when there is no such node.
        scene::ISceneManager* smgr = focus->getSceneManager();
        scene::ISceneNode* marker = smgr ? smgr->getSceneNodeFromName("ScopeFocus", focus) : nullptr;
        if (marker) {
            // A marker that is an object of its own is held through its own handle.
            SceneObject* markerObject = isSceneObjectType(marker);
            m_focusPoint.set(markerObject ? markerObject : focus, marker);
        } else if (ClassObject* owner = focus->getEnclosingClassObject()) {
            // The character is searched from the enclosing class object, so the bone may belong to
            // a different object than the focus. The bone's name, however, comes from the focus's
            // own definition.
            CharacterObject* character = findCharacterWithMesh(owner);
            const core::stringc boneName = definition->existsAttribute("CharacterHeadBone")
                                               ? definition->getAttributeAsString("CharacterHeadBone")
                                               : core::stringc();
            scene::IAnimatedMeshSceneNode* mesh = character ? animatedMeshOf(character) : nullptr;
            // A missing, empty or one-letter bone name is treated as not set, and the focus point
            // stays on the object.
            if (mesh && boneName.size() >= 2)
                if (scene::IBoneSceneNode* joint = mesh->getJointNode(boneName.c_str()))
                    m_focusPoint.set(character, joint);
        }
    }
    updateNameLabel(definition && focus ? definition : nullptr);
    updatePrompts();
}

// Serves for both on and off, taking the same path each time, so what was outlined is found again
// when it is turned off. Does nothing without a focus.
void ScopeScreen::setFocusOutline(u32 colour)
{
    SceneObject* focus = m_scanFocus.get();
    if (!focus)
        return;
    const video::SColor outline(colour);
    // When the focus belongs to the class object of a placeable tool, the tool takes the outline
    // and no single part is coloured here.
    if (ClassObject* owner = focus->getEnclosingClassObject())
        for (ToolSystem* tool : getPlaceableTools())
            if (tool && tool->getClassObject() == owner) {
                tool->setOutline(outline);
                return;
            }
    // The part nodes are coloured one by one, with empty slots skipped; the object itself follows
    // below.
    if (isTypeDerived(static_cast<s32>(focus->getType()), SOT_BLORVIN)) {
        auto* resident = static_cast<BlorvinObject*>(focus);
        for (s32 slot = 0; slot < BPS_COUNT; ++slot)
            if (PhysicsObject* part = resident->getPartNode(slot))
                part->setOutlineColor(outline);
    }
    if (!isPhysics(focus))
        return;
    auto* physics = static_cast<PhysicsObject*>(focus);
    // An object attached to a physics parent colours that parent too, one level up and no further.
    PhysicsUserData* record = physics->getPhysicsUserData();
    if (record && record->physicsParent && isPhysics(record->physicsParent->physicsObject))
        static_cast<PhysicsObject*>(record->physicsParent->physicsObject)->setOutlineColor(outline);
    // An object with its own mesh node is coloured alone; without one, the physics objects below
    // it are coloured instead.
    if (physics->getMeshNode())
        physics->setOutlineColor(outline);
    else
        setOutlineTree(physics, outline);
}

// Must run before clearLists(): it finds the objects through m_candidates, and with that list
// empty their highlights would stay on.
void ScopeScreen::clearHighlights()
{
    for (const SceneObjectHandle& handle : m_candidates)
        if (SceneObject* candidate = handle.get())
            setHighlightTree(candidate, false);
}

void ScopeScreen::setLookOffset(const core::vector2df& offset)
{
    // Kept because the sounds react to the change between no pull and some pull, not to the offset
    // itself.
    const core::vector2df previous = m_lookOffset;
    m_lookOffset = offset;
    CameraObject* camera = targetingCamera();
    if (camera)
        camera->setLookPull(offset.X, offset.Y);
    SoundManager* sound = sounds();
    if (!sound)
        return;
    // The pull-away sound stops whether or not a camera is left (a level going, the screen's
    // end); the two sounds play at the camera only.
    const core::vector2df none;
    // A valid event means the pull-away sound was started and not yet ended. It ends only when the
    // offset returns to zero, so a pull that merely changes direction neither restarts nor stops
    // it.
    if (m_pullAwaySound.isValid()) {
        if (previous != none && offset == none) {
            sound->stopAndClearEvent(m_pullAwaySound);
            if (camera && isVisible()) {
                const core::vector3df at = camera->getAbsolutePosition();
                sound->playEvent(kPopOutSound, &at);
            }
        }
    } else if (camera && previous == none && offset != none) {
        // The event gets its position before it starts, so it is not heard from a wrong place
        // first.
        const core::vector3df at = camera->getAbsolutePosition();
        m_pullAwaySound = sound->createEventInstance(kPullAwaySound);
        sound->set3DAttributes(m_pullAwaySound, &at);
        sound->startEvent(m_pullAwaySound);
    }
}

void ScopeScreen::updateNameLabel(io::IAttributes* definition)
{
    GUIFreeTypeText* label = m_focusNameLabel.get();
    if (!label)
        return;
    // Stays empty, which clears the label, when there is no definition or while the dialogue's
    // speaker panel is visible.
    core::stringw text;
    ScreenManager* screens = ScreenManager::getInstance();
    DialogueScreenInterface* dialogue = screens ? screens->getDialogue() : nullptr;
    if (definition && definition->getAttributeCount() > 0 && !(dialogue && dialogue->isSpeakerPanelVisible())) {
        // The value of the definition's first attribute is the key under which the save keeps the
        // scan, so the order of the attributes matters here.
        const core::stringc path = definition->getAttributeAsString(0);
        SaveManager* saves = feedingSaves();
        if (saves && saves->isScanned(path.c_str()))
            text = core::stringw(definition->getAttributeAsString("FirstName").c_str());
        else
            text = L"???";
    }
    // The label is written only when its text differs, so repeated calls with the same result
    // leave it untouched.
    const wchar_t* shown = label->getText();
    if (!shown || std::wcscmp(shown, text.c_str()) != 0)
        label->setText(text.c_str());
}

// The counterpart of updateTargeting() while a card shows: one ray along the picker's line finds
// the aimed object, and candidates play no part.
void ScopeScreen::updateAim()
{
    if (!getCardTarget())
        return;
    const float dt = runState().getDeltaTimeClamped();
    NodePickObject* picker = NodePickObject::current();
    if (picker && isVisible()) {
        ScopeHit hit;
        PhysicsObject* aimed = castScopeRay(ScopeDynamic, picker->getRayStart(), picker->getRayEnd(), hit, true);
        // Set to null on a miss, while m_lastAimed keeps the last real hit for updateLock().
        // Without a picker, or while the screen is not visible, both keep their values.
        m_aimedObject.set(aimed);
        if (aimed) {
            m_lastAimed.set(aimed);
            m_timeWithoutAim = 0.0f;
        }
    }
    if (!m_aimedObject.get())
        m_timeWithoutAim += dt;
    // While updateLock() pulls the look towards the focus point, the focus is left alone, or the
    // pull could lose the point it works towards.
    if (m_lookOffset != core::vector2df())
        return;
    // The focus follows the aim only when the player moves the look or the focus point is gone.
    // With the look at rest, an object that slips out of the ray stays in focus.
    if (lookInput(false) != core::vector2df() || !m_focusPoint.get())
        setScanFocus(m_aimedObject.get());
}

// Sets the lock variable to 1 while the scope holds a target and to 0 otherwise, and steers the
// camera's pull and target override to match. It uses the aim and focus that updateAim() stores.
void ScopeScreen::updateLock()
{
    const float dt = runState().getDeltaTimeClamped();
    // Counted down before the early return, so the hold runs out even without a lock variable.
    if (m_holdTimer > 0.0f)
        m_holdTimer -= dt;
    SceneObject* lockObject = m_lockVariable.get();
    if (!lockObject || !isTypeDerived(static_cast<s32>(lockObject->getType()), SOT_VARIABLE))
        return;
    auto* lock = static_cast<VariableObject*>(lockObject);

    // The lock is refused in one case only: ScopeUp is not zero and the trigger's condition is
    // met. A missing class object, variable or trigger leaves it allowed.
    bool allowed = true;
    SceneObject* scopeObject = m_scopeClass.get();
    if (scopeObject && isTypeDerived(static_cast<s32>(scopeObject->getType()), SOT_CLASS)) {
        auto* scope = static_cast<ClassObject*>(scopeObject);
        VariableObject* up = scope->findVariable("ScopeUp");
        if (up && up->getValue() != 0.0f) {
            SceneObject* trigger = scope->findChildById(kLockTriggerId, SOT_TRIGGER);
            allowed = !(trigger && static_cast<TriggerObject*>(trigger)->isConditionMet());
        }
    }
    const core::vector2df look = lookInput(true);
    const bool card = getCardTarget() != nullptr;
    CameraObject* camera = targetingCamera();

    core::vector2df offset;
    scene::ISceneNode* point = m_focusPoint.get();
    scene::ISceneManager* smgr = camera ? camera->getSceneManager() : nullptr;
    scene::ICameraSceneNode* view = smgr ? smgr->getActiveCamera() : nullptr;
    // A pull needs a card, a focus point, an active view and look input together; in all other
    // cases the offset stays zero.
    if (point && card && view && look != core::vector2df()) {
        const core::dimension2du screen = smgr->getVideoDriver()->getScreenSize();
        const core::position2di at =
            smgr->getSceneCollisionManager()->getScreenCoordinatesFrom3DPosition(point->getAbsolutePosition(), view);
        const core::vector2df fromCentre(static_cast<float>(at.X - static_cast<s32>(screen.Width) / 2),
                                         static_cast<float>(at.Y - static_cast<s32>(screen.Height) / 2));
        // On a screen 1920 wide, a focus point 150 pixels from the centre gives its offset as the
        // pull; one at 250 is past the 192 limit and gives none.
        if (fromCentre.getLength() < kLockPullLimit * static_cast<float>(screen.Width))
            offset = fromCentre;
    }
    // Called with a zero offset as well, since that is what ends a pull and stops its sound.
    setLookOffset(offset);

    if (!card && camera)
        camera->setOverrideTargetObject(nullptr);
    // A weak look keeps the lock; a look at or above the limit lets the player break away from it.
    if (look.getLengthSQ() < kStrongLookSquared && allowed) {
        float value = 0.0f;
        // The last aimed object is enough, so a ray that misses for a moment does not open the
        // lock.
        if (card && (m_aimedObject.get() || m_lastAimed.get())) {
            setCameraTargetOverride(true);
            value = 1.0f;
        }
        lock->setValue(value);
        if (!m_scanFocus.get())
            setScanFocus(m_lastAimed.get());
    } else {
        if (!m_scanFocus.get() && card)
            showScanCard(nullptr);
        // The camera keeps its target until the hold time has run out, although the lock variable
        // drops at once.
        if (m_holdTimer <= 0.0f && camera)
            camera->setOverrideTargetObject(nullptr);
        lock->setValue(0.0f);
        // With this forgotten, the lock cannot return through an old hit; it needs an object in
        // the aim again.
        m_lastAimed.reset();
    }
}

void ScopeScreen::setCameraTargetOverride(bool on)
{
    CameraObject* camera = targetingCamera();
    if (!camera)
        return;
    // Asking for the override without a focus point clears it, so the camera does not keep
    // following an earlier target.
    if (on && m_focusPoint.get())
        camera->setOverrideTargetNode(m_focusPoint.owner.get(), m_focusPoint.get());
    else
        camera->setOverrideTargetObject(nullptr);
}

// Drops the handles directly, without the steps of setScanFocus(). The outline has to be turned
// off first, as setFocusOutline() can no longer find the object afterwards.
void ScopeScreen::forgetTargeting()
{
    m_scanFocus.reset();
    m_focusPoint.reset();
    m_aimedObject.reset();
    m_lastAimed.reset();
    m_timeWithoutAim = 0.0f;
}

// The capacity stays, so filling the lists again need not allocate.
void ScopeScreen::clearLists()
{
    m_candidates.clear();
    m_inView.clear();
    m_scored.clear();
}

// Answers from the last updateTargeting() pass, and means not culled rather than actually seen by
// a ray.
bool ScopeScreen::isInView(const SceneObject* object) const
{
    if (!object)
        return false;
    for (const SceneObjectHandle& handle : m_inView)
        if (handle.get() == object)
            return true;
    return false;
}
