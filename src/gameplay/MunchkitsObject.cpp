#include "gameplay/MunchkitsObject.h"

#include "core/RunState.h"
#include "gameplay/GameplayTypes.h"
#include "scene/ClassObject.h"
#include "scene/PropertyBinder.h"
#include "scene/SceneObjectFactory.h"
#include "scene/Tags.h"
#include "scene/VariableObject.h"
#include "triggers/Expression.h"

using namespace irr;

namespace {

const c8* const kStatusTagNames[MunchkitsObject::StatusTagCount] = {
    "Hidden", "CaughtBug", "Stunned", "Vulnerable", "Uncatchable", "Giant", "Boss", "Flying"};

} // namespace

void registerMunchkitsType() { registerSceneObjectClass(SOT_MUNCHKITS, &createMunchkitsObject); }

scene::ISceneNode* createMunchkitsObject(scene::ISceneNode* parent, scene::ISceneManager* manager)
{
    return new MunchkitsObject(parent, manager, -1, SOT_MUNCHKITS);
}

MunchkitsObject* asMunchkits(scene::ISceneNode* node)
{
    return static_cast<MunchkitsObject*>(sceneObjectCast(node, SOT_MUNCHKITS));
}

MunchkitsObject::MunchkitsObject(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id, s32 typeId)
    : CharacterObject(parent, manager, id, typeId), m_shelterExpression(std::make_unique<Expression>()),
      m_spawnGateReference("669")
{
    for (s32 i = 0; i < StatusTagCount; ++i)
        m_statusTags[i] = getTagId(kStatusTagNames[i]);
    m_footstepDecalPath = kFootprintTexture;
    m_footstepDecalScale = kFootprintScale;
    if (runState().runtimeActive)
        m_marker.build(*this);
}

MunchkitsObject::~MunchkitsObject() = default;

const PropertyTable& MunchkitsObject::properties()
{
    using S = MunchkitsObject;
    static const PropertyTable table = makePropertyTable<S>(&CharacterObject::properties(), [](auto& t) {
        t.add("QueuedEmojiPath", &S::getQueuedEmojiPath, &S::setQueuedEmojiPath).as(PVK_PATH);
        t.add("ForceRespawn", &S::getForceRespawn, &S::setForceRespawn);
        t.add("IsCaptured", &S::isCaptured, &S::setCaptured);
        t.add("IsPursued", &S::getIsPursued, &S::ignoreBoolWrite);
        t.add("IsPathVisible", &S::isPathVisible, &S::setPathVisible);
        t.add("OnSpawnTriggerID", &S::m_onSpawnTrigger);
        t.add("OnCaptureTriggerID", &S::m_onCaptureTrigger);
        t.add("InvisibleFarAway", &S::m_invisibleFarAway);
    });
    return table;
}

scene::ISceneNode* MunchkitsObject::clone(scene::ISceneNode* newParent, scene::ISceneManager* newManager)
{
    if (!newParent)
        newParent = Parent;
    if (!newManager)
        newManager = SceneManager;
    auto* copy = new MunchkitsObject(newParent, newManager, ID, SOT_MUNCHKITS);
    copyForClone(copy, newParent);
    copy->drop();
    return copy;
}

void MunchkitsObject::setVisible(bool visible) { CharacterObject::setVisible(visible); }
void MunchkitsObject::setParentVisible(bool visible) { CharacterObject::setParentVisible(visible); }
void MunchkitsObject::clearContacts() { CharacterObject::clearContacts(); }
void MunchkitsObject::completeSetup()
{
    CharacterObject::completeSetup();
    postLoadSetup();
}
void MunchkitsObject::postLoadSetup() {}
void MunchkitsObject::onObjectReset(bool /*automatic*/) {}
void MunchkitsObject::fitCaptureVolume() { m_captureVolumePending = false; }

void MunchkitsObject::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    CharacterObject::serializeAttributes(out, options);
}

void MunchkitsObject::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    CharacterObject::deserializeAttributes(in, options);
    m_markerPath = "";
    m_currentBehavior.reset();
}

void MunchkitsObject::setWalkSpeed(float speed) { CharacterObject::setWalkSpeed(speed); }
float MunchkitsObject::getWalkSpeed() const { return CharacterObject::getWalkSpeed() * (1.0f + m_flightBoost); }
void MunchkitsObject::updateEyelidJoints() {}
void MunchkitsObject::playFootstepSound(s32 foot, const core::vector3df& position, const core::vector3df& groundNormal,
                                        bool force)
{
    CharacterObject::playFootstepSound(foot, position, groundNormal, force);
}

void MunchkitsObject::setForceRespawn(bool respawn)
{
    if (respawn && !isVisible())
        m_forceRespawn = true;
}
s32 MunchkitsObject::getTimeOfCapture() const { return 0; }
bool MunchkitsObject::hasRespawnTime() const { return m_respawnTimeOfDay > 0.0f || m_respawnTimer > 0.0f; }
SceneObject* MunchkitsObject::getClosestUnoccupiedShelter() const { return nullptr; }
bool MunchkitsObject::hasStatusTag(StatusTag tag) const { return m_statusTags[tag] >= 0 && hasTag(m_statusTags[tag]); }
ClassObject* MunchkitsObject::getCreatureClass() const
{
    return getEnclosingClassObject();
}
VariableObject* MunchkitsObject::getTimeOfCaptureVariable() const
{
    return static_cast<VariableObject*>(m_timeOfCaptureVariable.get());
}
VariableObject* MunchkitsObject::getFightPartnerVariable() const
{
    return static_cast<VariableObject*>(m_fightPartnerVariable.get());
}
VariableObject* MunchkitsObject::getClosestShelterVariable() const
{
    return static_cast<VariableObject*>(m_closestShelterVariable.get());
}
VariableObject* MunchkitsObject::getClosestUnoccupiedShelterVariable() const
{
    return static_cast<VariableObject*>(m_closestUnoccupiedShelterVariable.get());
}
MunchkitsObject* MunchkitsObject::getFightPartner() const { return asMunchkits(m_fightPartner.get()); }
void MunchkitsObject::setQueuedEmojiPath(const c8* path) { m_queuedEmojiPath = path ? path : ""; }
