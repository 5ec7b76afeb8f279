#pragma once

#include "triggers/Condition.h"
#include "triggers/Expression.h"

// The base of the conditions that watch the physics objects their "PhysicsObjectIDs"
// expression names. Its start compiles that expression for the owner.
class ObjectIdsCondition : public Condition
{
public:
    using Condition::Condition;

    void start() override { m_objectIds.compileFor(getOwner(), &m_objectIds.getContext()); }
    ExpressionNode* getObjectTree() override { return m_objectIds.getTree(); }
    void setObjectIds(const irr::c8* text) { m_objectIds.setText(text); }

protected:
    Expression m_objectIds;
};
