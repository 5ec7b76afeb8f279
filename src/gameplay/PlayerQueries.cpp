// The small questions and requests other parts put to the player.

#include "gameplay/PlayerObject.h"

#include "camera/CameraManager.h"
#include "camera/CameraObject.h"
#include "core/RunState.h"
#include "gameplay/PlayerServices.h"
#include "gameplay/ToolSystem.h"
#include "input/InputActionMap.h"
#include "scene/ClassObject.h"
#include "scene/SceneObjectTypes.h"
#include "sound/SoundObject.h"
#include "triggers/Action.h"
#include "triggers/TriggerEventObject.h"

#include <IAttributes.h>
#include <ICameraSceneNode.h>
#include <ISceneManager.h>

#include <algorithm>
#include <cmath>

using namespace irr;
using core::vector3df;

namespace {

// Walks the tree depth first, testing the node itself before its children. The node must not be
// null.
void collectWater(scene::ISceneNode* node, std::vector<SceneObjectHandle>& out)
{
    if (auto* object = static_cast<PhysicsObject*>(sceneObjectCast(node, SOT_PHYSICS))) {
        const MaterialOverride material = object->getMaterialOverride();
        // The object is not null here, so a handle that yields null can't match it. Comparing live
        // objects lets the same list be passed in again without gaining duplicates.
        const bool known = std::any_of(out.begin(), out.end(),
                                       [object](const SceneObjectHandle& held) { return held.get() == object; });
        if ((material == MO_RIVER || material == MO_OCEAN) && !known)
            out.emplace_back(object);
    }
    // Children are visited whatever the node itself turned out to be, so water nested under a
    // plain node or a dry body is still found.
    for (scene::ISceneNode* child : node->getChildren())
        collectWater(child, out);
}

} // namespace

// Answers for player slot 0 only. The result can be null, so callers must check it.
PlayerObject* getPlayerObject()
{
    if (runState().getPlayerCount() == 0)
        return nullptr;
    PlayerObject* player = runState().getPlayer(0);
    // The type is checked as well as the pointer, so an object in the slot that is not derived
    // from the player type counts as no player.
    if (!player || !isTypeDerived(static_cast<SceneObject*>(player)->getTypeId(), SOT_PLAYER))
        return nullptr;
    return player;
}

// Scales the three channels by one factor so the largest reaches 255, keeping their proportions
// and the alpha. For example (100, 50, 0) becomes (255, 127, 0), as the division rounds down.
video::SColor brightenColor(video::SColor color)
{
    const u32 red = color.getRed(), green = color.getGreen(), blue = color.getBlue();
    const u32 largest = std::max({red, green, blue});
    // Black has no channel to scale by; going on would divide by zero.
    if (largest == 0)
        return color;
    // Exact integer scaling: a channel equal to the largest becomes exactly 255.
    return video::SColor(color.getAlpha(), red * 255 / largest, green * 255 / largest, blue * 255 / largest);
}

// Tries the sources in order: the player's camera object, the body's own position when the current
// camera is not in object lock mode, the camera manager's stored position, and last the scene's
// active camera.
vector3df PlayerObject::getEyePosition() const
{
    if (SceneObject* camera = m_cameraObject.get())
        return camera->getAbsolutePosition();
    CameraManager* cameras = CameraManager::forPlayer(0);
    if (cameras) {
        CameraObject* current = cameras->getCurrentCameraObject();
        if (current && current->getCameraMode() != CM_OBJECT_LOCK)
            return getAbsolutePosition();
    }
    vector3df stored;
    if (cameras)
        cameras->getPosition(stored);
    // A stored position at the origin is taken as not set, which also covers having no camera
    // manager. With no active camera either, the origin is returned.
    if (stored.equals(vector3df(0.0f, 0.0f, 0.0f), 0.000001f) && SceneManager)
        if (scene::ICameraSceneNode* active = SceneManager->getActiveCamera())
            return active->getAbsolutePosition();
    return stored;
}

vector3df PlayerObject::getReachPosition() const
{
    // A hidden hand is not animated, so its absolute position is stale: only a shown one counts.
    if (SceneObject* hand = m_handModel.get(); hand && !m_handModelsHidden && hand->isTrulyVisible())
        return hand->getAbsolutePosition();
    return getEyePosition();
}

// True when the point lies less than 90 degrees off the forward direction, height included. A
// point exactly at the player's position gives a dot product of zero and so counts as not in
// front.
bool PlayerObject::isInFront(const vector3df& point)
{
    vector3df direction = point - getAbsolutePosition();
    if (direction.getLengthSQ() > 0.0f)
        direction.normalize();
    return direction.dotProduct(getForwardDirection()) > 0.0f;
}

// The delay is that of the slowest event directly under the scope's trigger: events at 0.2 and
// 0.75 give 0.75. Without the scope class or its trigger it falls back to 1.
float PlayerObject::getScopeOpenDelay()
{
    auto* scope = static_cast<ClassObject*>(sceneObjectCast(m_scopeClass.get(), SOT_CLASS));
    SceneObject* trigger = scope ? scope->findChildById(1007, SOT_TRIGGER) : nullptr;
    if (!trigger)
        return 1.0f;
    // A sequence trigger without events has nothing to wait for: the scope opens at once.
    float longest = 0.0f;
    for (scene::ISceneNode* child : trigger->getChildren())
        if (SceneObject* event = sceneObjectCast(child, SOT_TRIGGER_EVENT))
            longest = std::max(longest, static_cast<TriggerEventObject*>(event)->getEventDelay());
    return longest;
}

// The index is a position in the tool cycle list, not a tool kind. It is -1 both when nothing is
// selected and when the selected tool is not in that list.
s32 PlayerObject::getHeldToolIndex() const
{
    const ClassObject* selected = getSelectedTool();
    if (!selected)
        return -1;
    const std::vector<ToolSystem*>& cycle = getToolCycleList();
    for (std::size_t i = 0; i < cycle.size(); ++i)
        if (cycle[i]->getClassObject() == selected)
            return static_cast<s32>(i);
    return -1;
}

s32 PlayerObject::getHeldToolType() const
{
    const ToolSystem* tool = getSelectedToolSystem();
    return tool ? tool->getKind() : 0;
}

// The selected tool's breaking fade while it is out of the hands (0 while held or whole).
float PlayerObject::getHeldToolBreakProgress() const
{
    const ToolSystem* tool = getSelectedToolSystem();
    // A fade of exactly zero means there is no breaking to show.
    if (!tool || tool->getFadeProgress() == 0.0f || tool->isAnyHeld())
        return 0.0f;
    return tool->getFadeProgress();
}

video::ITexture* PlayerObject::getToolSlotIcon(s32 toolIndex) const
{
    const ToolSystem* tool = getToolSystem(toolIndex);
    return tool ? tool->getSlotIcon() : nullptr;
}

bool PlayerObject::isHeldToolInHand() const
{
    const ToolSystem* tool = getSelectedToolSystem();
    return tool && tool->isHeld();
}

bool PlayerObject::isToolHeldAt(s32 toolIndex) const
{
    const ToolSystem* tool = getToolSystem(toolIndex);
    return tool && tool->isHeld();
}

const wchar_t* PlayerObject::getToolName(s32 toolIndex) const
{
    // One shared text, valid until the next call.
    static core::stringw name;
    // Cleared first, so a missing tool or one without the attribute yields an empty name instead
    // of the previous call's.
    name = L"";
    if (ClassObject* tool = getToolObject(toolIndex))
        if (io::IAttributes* definition = tool->getDefinitionAttributes())
            if (definition->existsAttribute("FirstName"))
                name = definition->getAttributeAsStringW("FirstName");
    return name.c_str();
}

// Adds to the list without emptying it; collectWater skips surfaces already held, so repeated
// calls only add new ones.
void PlayerObject::collectWaterSurfaces()
{
    if (SceneManager)
        collectWater(SceneManager->getRootSceneNode(), m_waterSurfaces);
}

// The action is kept as a raw pointer beside a handle to its owner, and that handle later decides
// whether the pointer may be handed out. Adding an action twice stores two entries.
void PlayerObject::addEndLevelAction(Action* action)
{
    if (!action || !action->getOwner())
        return;
    QuestHint hint;
    hint.owner.set(action->getOwner());
    hint.action = action;
    m_questHints.push_back(hint);
}

void PlayerObject::removeEndLevelAction(Action* action)
{
    // Compares the pointer without dereferencing it, and drops every entry for the action.
    std::erase_if(m_questHints, [action](const QuestHint& hint) { return hint.action == action; });
}

Action* PlayerObject::getQuestHintAction(std::size_t index) const
{
    // The owner is tested before the raw pointer is returned; once the owner is gone the entry
    // stays in the list but reads as null, so loops over the indices must skip nulls.
    if (index >= m_questHints.size() || !m_questHints[index].owner.get())
        return nullptr;
    return m_questHints[index].action;
}

void PlayerObject::requestJournalPage(const char* definitionPath)
{
    const char* text = definitionPath ? definitionPath : "";
    // Repeating the pending request stops here, so the scope is not asked to close again.
    if (m_journalPageRequest == text)
        return;
    m_journalPageRequest = text;
    const PlayerServices& services = playerServices();
    const int tab = services.journalTabForDefinitionPath ? services.journalTabForDefinitionPath(text) : -1;
    // The request stays pending only if the path belongs to a journal tab; otherwise it is dropped
    // and the scope is left alone.
    if (tab != -1)
        requestScopeClose();
    else
        m_journalPageRequest = "";
}

void PlayerObject::setUiSoundPlaying(bool playing)
{
    auto* sound = static_cast<SoundObject*>(findPrefabObject(kUiSoundId, SOT_SOUND));
    if (!sound)
        return;
    if (playing)
        sound->play();
    else
        sound->stop();
}

ClassObject* PlayerObject::getToolManagerClass() const
{
    return static_cast<ClassObject*>(sceneObjectCast(m_toolManagerClass.get(), SOT_CLASS));
}

ClassObject* PlayerObject::getScopeClass() const
{
    return static_cast<ClassObject*>(sceneObjectCast(m_scopeClass.get(), SOT_CLASS));
}

// Null when nothing is selected, the object is gone or it is not a class.
ClassObject* PlayerObject::getSelectedTool() const
{
    return static_cast<ClassObject*>(sceneObjectCast(m_selectedTool.get(), SOT_CLASS));
}

ToolSystem* PlayerObject::getSelectedToolSystem() const
{
    // Found from the class each time: a tool class gone or given a new system never leaves a
    // stale system here.
    return findToolSystem(m_selectedTool.get());
}
