#pragma once

// "On Object Picked": the condition on what the player picks, aims at or sees. It lives with
// the player because it asks the player (its eye), the level's node picker, camera 0, player
// 0's action map and, through playerServices(), the HUD's crosshair.

#include "scene/ObjectReference.h"
#include "scene/SceneObjectHandle.h"
#include "triggers/Condition.h"
#include "triggers/Expression.h"

#include <irrString.h>

#include <vector>

class NodePickObject;

// The tests of "PickAction", by index.
enum PickAction : irr::s32
{
    PA_ON_PICKED = 0,
    PA_IS_PICKED,
    PA_ON_DROPPED,
    PA_IS_DROPPED,
    PA_IS_IN_VIEW,
    PA_IS_IN_RAYCAST,
};
extern const irr::c8* const pickActionLiterals[];
// "CursorStyle": the HUD cursor kinds from 2 on, by index.
extern const irr::c8* const pickCursorStyleLiterals[];

class ObjectPickedCondition : public Condition
{
public:
    // The crosshair kinds the condition itself uses.
    static constexpr irr::s32 kCursorNone = -1;
    static constexpr irr::s32 kCursorPlain = 1;
    static constexpr irr::s32 kCursorNoChange = 2;
    // "Interact" in every action map.
    static constexpr irr::s32 kInteractAction = 19;

    CONDITION_TYPE(ObjectPickedCondition);

    void start() override;
    void update() override;
    ExpressionNode* getObjectTree() override { return m_objectIds.getTree(); }
    // A running leniency ends at the next update.
    void onTriggerInactive() override { m_leniencyTime = m_leniencyDuration; }
    OWN_PROPERTY_TABLE;

    irr::s32 getPickAction() const { return m_pickAction; }
    bool getInteractRequired() const { return m_interactRequired; }
    irr::s32 getActionIndex() const { return m_actionIndex; }
    irr::s32 getCursorKind() const { return m_cursorKind; }
    irr::f32 getMinPickDistance() const { return m_minPickDistance; }
    irr::f32 getMaxPickDistance() const { return m_maxPickDistance; }
    irr::f32 getVisionConeAngle() const { return m_visionConeAngle; }
    irr::f32 getVisionConeAngleY() const { return m_visionConeAngleY; }
    irr::f32 getLeniencyDuration() const { return m_leniencyDuration; }
    SceneObject* getHeldObject() const { return m_heldObject.get(); }
    // Non-finite distances are refused (logged); the old value stands.
    void setMinPickDistance(irr::f32 distance);
    void setMaxPickDistance(irr::f32 distance);

    // The tests on one object, as the update makes them: whether it lies in the player's view
    // cone (or on screen), and whether a ray from the start object reaches it first.
    bool viewTest(SceneObject* object) const;
    bool raycastTest(SceneObject* object);

private:
    bool inReach(const NodePickObject& picker) const;
    // False when the firing destroyed this condition (see fireTrigger).
    bool fireFor(SceneObject* object);
    // Reads a literal's index plus the offset; an unknown literal is logged and leaves it.
    void readLiteral(irr::io::IAttributes* in, const irr::c8* name, const irr::c8* const* literals, irr::s32 offset,
                     irr::s32& value);

    Expression m_objectIds;
    Expression m_excludedIds;
    PrecompiledExpression m_raycastRequiredTags;
    ObjectReference m_startObject;
    irr::s32 m_pickAction = PA_ON_PICKED;
    bool m_interactRequired = true;
    // The object the leniency keeps picked; a handle, as it may go while held.
    SceneObjectHandle m_heldObject;
    bool m_interactDown = false;
    bool m_previousInteractDown = false;
    irr::core::stringc m_playerActionName = "Interact";
    irr::s32 m_actionIndex = kInteractAction;
    irr::s32 m_cursorKind = 6;
    irr::f32 m_minPickDistance = 0.f;
    irr::f32 m_maxPickDistance = 0.f;
    bool m_useThrowDistanceCylinder = false;
    irr::f32 m_visionConeAngle = 30.f;
    irr::f32 m_visionConeAngleY = 0.f;
    irr::f32 m_leniencyDuration = 0.f;
    irr::f32 m_leniencyTime = 0.f;
    // The candidates of one update, by handle (a firing may delete one); kept for its capacity.
    std::vector<SceneObjectHandle> m_candidates;
    bool m_candidatesInUse = false;
};

// Enters the condition into the condition factory.
void registerPickedCondition();
