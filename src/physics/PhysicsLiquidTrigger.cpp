// Water and lava tag what enters them. A liquid object makes two triggers from its collision
// mesh: the inside one tags what comes in ("InWater" or "InLava", and each piece of a class
// "PieceInWater" or "PieceInLava", then "Wet" or "OnFire"), the outside one takes the tags away
// again. In water the objects also sound wet. The triggers belong to the trigger system, which
// sits above physics: they are made through the scene-object factory and given attributes.

#include "core/attributes/AttributeSet.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsObjectInternal.h"
#include "scene/SceneLog.h"
#include "scene/SceneObjectHandle.h"
#include "scene/SceneObjectTypes.h"
#include "scene/Tags.h"

#include <IAttributes.h>
#include <IMeshCache.h>
#include <ISceneManager.h>

#include <algorithm>

using namespace irr;
using namespace physics_object_detail;

namespace {

std::vector<SceneObjectHandle>& liquidList()
{
    static std::vector<SceneObjectHandle> list;
    return list;
}

SceneObject* createTypedChild(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 type)
{
    for (u32 i = 0; i < kCreatableSceneObjectTypeCount; ++i) {
        const SceneObjectTypeInfo& info = creatableSceneObjectType(i);
        if (info.id != type || !info.create)
            continue;
        scene::ISceneNode* node = info.create(parent, manager);
        if (!node)
            return nullptr;
        node->drop(); // the parent holds it
        return isSceneObjectType(node);
    }
    return nullptr;
}

// A child of the type and name: triggers that a level file kept are taken over, not doubled.
SceneObject* findTypedChild(scene::ISceneNode* parent, s32 type, const c8* name)
{
    for (scene::ISceneNode* child : parent->getChildren())
        if (SceneObject* object = isSceneObjectType(child);
            object && object->getTypeId() == type && (!name || core::stringc(object->getName()) == name))
            return object;
    return nullptr;
}

SceneObject* findOrCreate(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 type, const c8* name)
{
    SceneObject* object = findTypedChild(parent, type, name);
    if (!object)
        object = createTypedChild(parent, manager, type);
    if (object && name)
        object->setName(name);
    return object;
}

void readInto(SceneObject* object, io::IAttributes* set)
{
    if (object)
        object->deserializeAttributes(set);
}

} // namespace

std::vector<PhysicsObject*> PhysicsObject::liquidObjects()
{
    std::vector<SceneObjectHandle>& list = liquidList();
    list.erase(std::remove_if(list.begin(), list.end(), [](const SceneObjectHandle& h) { return !h.get(); }),
               list.end());
    std::vector<PhysicsObject*> out;
    for (const SceneObjectHandle& h : list)
        out.push_back(static_cast<PhysicsObject*>(h.get()));
    return out;
}

SceneObject* PhysicsObject::getLiquidTrigger(bool inside) const
{
    return inside ? m_liquidInsideTrigger.get() : m_liquidOutsideTrigger.get();
}

void PhysicsObject::createLiquidTriggers()
{
    static TagRef lavaTag("Lava");
    const bool lava = hasTag(lavaTag.get("Lava"));
    if (!lava && m_materialOverride != MO_RIVER && m_materialOverride != MO_OCEAN)
        return;
    if (m_colMeshFileName.size() < 2 || !SceneManager || !SceneManager->getMesh(m_colMeshFileName.c_str()))
        return;

    SceneObject* inside = m_liquidInsideTrigger.get();
    if (!inside) {
        inside = findOrCreate(this, SceneManager, SOT_TRIGGER, "WaterInsideTrigger");
        if (!inside) {
            logObjectError("ERROR: No trigger could be made for the liquid object ", this);
            return;
        }
        m_liquidInsideTrigger = SceneObjectHandle(inside);
        const auto known = liquidObjects();
        if (std::find(known.begin(), known.end(), this) == known.end())
            liquidList().emplace_back(this);
        m_liquidInsideEvent = SceneObjectHandle(findOrCreate(inside, SceneManager, SOT_TRIGGER_EVENT, "LiquidTag"));
        findOrCreate(inside, SceneManager, SOT_TRIGGER_EVENT, "LiquidPieceTag");
        findOrCreate(inside, SceneManager, SOT_TRIGGER_EVENT, "LiquidStatusTag");
    }
    SceneObject* outside = m_liquidOutsideTrigger.get();
    if (!outside) {
        outside = findOrCreate(this, SceneManager, SOT_TRIGGER, "WaterOutsideTrigger");
        m_liquidOutsideTrigger = SceneObjectHandle(outside);
        if (outside)
            m_liquidOutsideEvent = SceneObjectHandle(findOrCreate(outside, SceneManager, SOT_TRIGGER_EVENT, nullptr));
    }

    // The triggers sit in the liquid's space but take its whole scale, its parents' included.
    core::vector3df scale = getScale();
    for (scene::ISceneNode* node = Parent; node && node != SceneManager->getRootSceneNode(); node = node->getParent())
        scale *= node->getScale();

    AttributeSet* set = createAttributeSet();
    set->addString("TriggerCondition", "On Object Inside");
    set->addString("BoundType", "Convex");
    set->addString("ColMeshFileName", m_colMeshFileName.c_str());
    set->addString("OnTriggerEvent", "Change Attribute");
    set->addString("AttributeName", "Tags");
    // Tags are text; without the type the value would be read as a number and lost.
    set->addString("AttributeType", "string");
    // Each tag joins the object's own; setting would replace them.
    set->addString("ChangeAttributeAction", "Add");
    set->addString("AttributeValue", lava ? "InLava" : "InWater");
    set->addBool("ApplyEventPerObject", true);
    set->addString("RequiredTags", "Elements");
    set->addBool("GetAccurateContacts", true);
    set->addString("ApplyEventPerObjectTransform", ".class.#Elements");
    set->addVector3d("Scale", scale);
    readInto(inside, set);

    set->setAttribute("AttributeValue", lava ? "PieceInLava" : "PieceInWater");
    set->setAttribute("ApplyEventPerObjectTransform", "");
    set->setAttribute("TriggerCondition", "On Object Outside");
    set->setAttribute("GetAccurateContacts", false);
    set->setAttribute("ChangeAttributeAction", "Subtract");
    if (outside)
        outside->setName("WaterOutsideTrigger");
    readInto(outside, set);
    set->drop();

    // The two further events of the inside trigger: the piece tag, then the status it gives.
    SceneObject* extra[2] = {findTypedChild(inside, SOT_TRIGGER_EVENT, "LiquidPieceTag"),
                             findTypedChild(inside, SOT_TRIGGER_EVENT, "LiquidStatusTag")};
    for (int i = 0; i < 2; ++i) {
        if (!extra[i])
            continue;
        AttributeSet* own = createAttributeSet();
        extra[i]->serializeAttributes(own);
        own->setAttribute("OnTriggerEvent", "Change Attribute");
        own->setAttribute("AttributeName", "Tags");
        own->setAttribute("AttributeType", "string");
        own->setAttribute("ChangeAttributeAction", "Add");
        if (i == 0) {
            own->setAttribute("AttributeValue", lava ? "PieceInLava" : "PieceInWater");
        } else {
            own->setAttribute("AttributeValue", lava ? "OnFire" : "Wet");
            own->setAttribute("ApplyEventPerObjectTransform", ".class.#Elements");
        }
        readInto(extra[i], own);
        own->drop();
    }

    if (lava)
        return;
    // In water an object's own collisions sound like water, until it leaves.
    for (int side = 0; side < 2; ++side) {
        SceneObject* event = side == 0 ? m_liquidInsideEvent.get() : m_liquidOutsideEvent.get();
        if (!event)
            continue;
        AttributeSet* sound = createAttributeSet();
        sound->addString("OnTriggerEvent", "Change Attribute");
        sound->addString("AttributeName", "SoundMaterialOverride");
        sound->addString("AttributeType", "enum");
        sound->addString("AttributeValue", side == 0 ? "Water" : "None");
        readInto(event, sound);
        sound->drop();
    }
}
