#pragma once

#include "scene/ObjectReference.h"
#include "scene/SceneObjectHandle.h"
#include "triggers/Action.h"
#include "triggers/Expression.h"

#include <irrString.h>
#include <matrix4.h>
#include <vector3d.h>

#include <vector>

extern const irr::c8* const moveModeLiterals[];

enum MoveMode : irr::s32
{
    MM_REFERENCE_NODE = 0,
    MM_MANUAL,
    MM_CONTACT,
    MM_RESET,
};

// One running move. The objects are handles: a moved object may leave the scene mid-move.
struct MoveRecord
{
    irr::s32 mode = MM_REFERENCE_NODE;
    irr::core::vector3df startPosition, startRotation;
    irr::core::vector3df currentPosition, currentRotation;
    irr::core::vector3df targetPosition, targetRotation;
    irr::core::vector3df referenceOffset;
    irr::core::matrix4 relativeTransform;
    SceneObjectHandle reference;
    SceneObjectHandle object;
    irr::f32 remaining = -1.f; // negative: the record is free
    irr::f32 duration = 0.f;
    bool savedCollideOnlyTriggers = false;
    bool triggersSwitched = false;
    bool collisionDisabled = false;
    bool stepped = false; // a fixed Reference Node destination is taken in the first step only
};

// "Move Object": moves objects to a reference object's pose, a fixed pose, the event's
// contact point or back to their respawn state, at once or eased over "MoveDuration" seconds
// with the rotation slerped. Several objects move as one rigid group around the first unless
// "CollapseToTarget" sends each to the destination itself.
class MoveObjectAction : public Action
{
public:
    ACTION_TYPE(MoveObjectAction);
    ~MoveObjectAction() override;

    void update() override;
    void execute(TriggerEventInfo& event) override;
    void cancel() override;
    void abandon() override;
    bool logsItself() const override { return true; }

    void startMove(SceneObject* object, const TriggerEventInfo& event, SceneObject* reference);
    void stepMove(MoveRecord& record);
    void addMove(const MoveRecord& record);

    const std::vector<MoveRecord>& getMoves() const { return m_moves; }
    // The records still running.
    irr::u32 getRunningMoveCount() const;
    irr::s32 getMoveMode() const { return m_moveMode; }
    irr::f32 getMoveDuration() const { return m_moveDuration; }

private:
    bool passesFilter(SceneObject* object);
    // The collision a running move took goes back to the object.
    void giveBackCollision(MoveRecord& record);
    void releaseAll();
    irr::core::vector3df verticalOffset(SceneObject* object, const irr::core::vector3df& rotation, bool ownAxis) const;

    std::vector<MoveRecord> m_moves;
    Expression m_objectIds;
    PrecompiledExpression m_eventRequiredTags;
    irr::s32 m_moveMode = MM_REFERENCE_NODE;
    irr::core::vector3df m_targetPosition;
    irr::core::vector3df m_targetRotation;
    irr::core::vector3df m_localRotation;
    irr::core::matrix4 m_referenceTransform;
    SceneObjectHandle m_target;
    ObjectReference m_targetReference;
    irr::f32 m_moveDuration = 1.f;
    irr::s32 m_easeCurve = 0; // "EaseCurve": the easing function, an index of easeTypeLiterals
    irr::s32 m_easeType = 0;  // "EaseType": the eased end, an index of easeCurveLiterals
    bool m_ignoreRotation = false;
    bool m_ignorePosition = false;
    bool m_disableColWhileMoving = false;
    bool m_collideTriggersWhileMoving = false;
    bool m_dropIfGrabbed = false;
    bool m_setAsNewRespawnPoint = false;
    bool m_stopOnTriggerCancelled = false;
    bool m_followTarget = true;
    bool m_collapseToTarget = false;
    bool m_moveBottomNotCenter = false;
    bool m_moveTopNotCenter = false;
    bool m_resolveCharacterColWhileMoving = false;
    bool m_applyGravityToCharacters = false;
    irr::core::stringc m_logLine;
};

void registerMoveObjectAction();
