#pragma once

#include "scene/AttributeValue.h"
#include "scene/ObjectReference.h"
#include "scene/SceneObjectHandle.h"
#include "triggers/Condition.h"
#include "triggers/Expression.h"

#include <array>
#include <functional>
#include <unordered_map>
#include <vector>

class PropertyRef;

// "CompareAction" of the attribute condition.
enum AttributeCompareAction : irr::s32
{
    ACA_GREATER_THAN = 0,
    ACA_LESS_THAN,
    ACA_EQUAL_TO,
    ACA_NOT_EQUAL_TO,
    ACA_GREATER_OR_EQUAL,
    ACA_LESS_OR_EQUAL,
    ACA_CONTAINS,
    ACA_DOES_NOT_CONTAIN,
    ACA_WITHIN_STRING,
    ACA_IN_RANGE,
    ACA_OUTSIDE_RANGE,
};
extern const irr::c8* const attributeCompareLiterals[];
// "CompareAttributeCategory": where the attribute lives.
enum AttributeCategory : irr::s32
{
    AC_SCENE_NODE = 0,
    AC_MATERIAL,
    AC_ANIMATOR,
};
extern const irr::c8* const attributeCategoryLiterals[];

// Whether the action passes for the current value c against the compare value v and the
// range s..e, for values of the kind (kinds without an order are never equal, never less).
// Tags are not handled here: the condition answers those from the object's tag set.
bool compareAttributeValues(irr::s32 action, PropertyValueKind kind, const AttributeValue& c, const AttributeValue& v,
                            const AttributeValue& s, const AttributeValue& e);

// "On Object Attribute": compares one attribute of every object its "CompareObjectIDs" name with
// a value, a variable's value or a range; met while some object passes ("Is Condition") or on the
// update one comes to pass ("On Condition"), after "MinimumTimeUntilMet" when the trigger has one.
// The attribute "Tags" asks whether the object carries a tag. A per-object "On Condition" tag test
// does not poll: it joins a process-wide watch list and fires from the objects' tag changes.
class ObjectAttributeCondition : public Condition
{
public:
    CONDITION_TYPE(ObjectAttributeCondition);
    ~ObjectAttributeCondition() override;

    void start() override;
    void update() override;
    void reset() override;
    ExpressionNode* getObjectTree() override { return m_compareIds.getTree(); }

    irr::s32 getCompareAction() const { return m_compareAction; }
    irr::s32 getAttributeAction() const { return m_attributeAction; }
    irr::s32 getAttributeCategory() const { return m_attributeCategory; }
    PropertyValueKind getAttributeType() const { return m_attributeType; }
    const irr::core::stringc& getAttributeName() const { return m_attributeName; }
    const AttributeValue& getCompareValue() const { return m_compareValue; }
    irr::s32 getTagId() const { return m_tagId; }
    bool isTagWatch() const { return m_tagWatch; }
    // The watch list the condition is in: 1 tag added, -1 tag removed, 0 none.
    irr::s32 getWatchList() const;
    // The seconds the object has passed, -1 when failing or never tested.
    irr::f32 timeOf(const SceneObject* object) const;

    // The live entries of a watch list (added or removed), for tests and the debug menu.
    static irr::u32 watcherCount(bool added);
    // Runs a watch list for a tag change of the object.
    static void notifyWatchers(bool added, SceneObject* object, irr::s32 tagId);

private:
    bool objectTest(SceneObject* object, bool result);
    bool listTest(const std::vector<SceneObject*>& objects, bool testAll);
    bool excluded(SceneObject* object) const;
    bool selects(SceneObject* object);
    bool compareObject(SceneObject* object);
    PropertyRef findAttribute(SceneObject* object, irr::u32 slot);
    void resolveVariable();
    void queueOnce(SceneObject* object);
    // Fires the trigger once for each queued object; false when the condition went meanwhile.
    bool fireQueued();
    void hearTag(SceneObject* object, irr::s32 tagId);
    void joinWatchList();
    void leaveWatchLists();
    bool inTagMode() const
    {
        return m_isTags && (m_compareAction == ACA_CONTAINS || m_compareAction == ACA_DOES_NOT_CONTAIN);
    }

    Expression m_compareIds;
    Expression m_excludedIds;
    std::function<bool(SceneObject*)> m_objectTest;
    std::function<bool(const std::vector<SceneObject*>&, bool)> m_listTest;
    irr::s32 m_attributeAction = 1; // "On Condition", "Is Condition"
    irr::s32 m_compareAction = ACA_EQUAL_TO;
    irr::core::stringc m_attributeName;
    irr::s32 m_attributeCategory = AC_SCENE_NODE;
    irr::s32 m_attributeIndex = 0;
    PropertyValueKind m_attributeType = PVK_FLOAT;
    AttributeValue m_compareValue;
    AttributeValue m_compareValueEnd;
    AttributeValue m_currentValue;  // scratch: the value read from an object
    AttributeValue m_variableValue; // the compare variable's value, in the attribute's kind
    bool m_useVariableValue = false;
    ObjectReference m_compareVariable;
    // The index of the attribute in each scene type's property list: entry 2045 - type for the
    // types 2000 to 2045, the last one for the plain object; -1 not looked up, -2 not in the list.
    std::array<irr::s32, 47> m_indexCache;
    std::array<const PropertyDescriptor*, 47> m_descriptorCache{}; // the descriptor found there last
    // The owner as a trigger, looked up once per update or notification for the object tests.
    TriggerObject* m_trigger = nullptr;
    bool m_isTags = false;
    irr::s32 m_tagId = 0;
    bool m_pastStartFrames = false;
    bool m_usesTimers = false;
    bool m_tagWatch = false;
    irr::f32 m_minimumTime = 0.f; // the trigger's, as of the last update
    bool m_resetTimerIfUnmet = false;
    irr::f32 m_frameTime = 0.f;
    // Per object, keyed by address and held by handle: an entry whose handle went is stale.
    std::unordered_map<const SceneObject*, ObjectTimer> m_timers;
    // The queue as a firing walks it; swapped with the queue so both keep their capacity.
    std::vector<SceneObjectHandle> m_firing;
    bool m_firingInUse = false;
};

// Enters the attribute condition into the condition factory.
void registerAttributeCondition();
