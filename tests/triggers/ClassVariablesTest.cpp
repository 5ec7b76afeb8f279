/*
 * Checks the free functions that read and write class variables by name or id, and those that
 * query or run a trigger by id within a class object. Both tests build a small class under the
 * root, register its members, and then ask for valid, missing, wrong-kind and null cases. A lookup
 * that finds nothing yields zero, false or null, and a write or run that finds nothing does
 * nothing.
 */
#include "triggers/ClassVariables.h"

#include "scene/ClassObject.h"
#include "scene/VariableObject.h"
#include "triggers/TriggerObject.h"

#include "TriggerTestLevel.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace irr;

namespace {

class ClassVariablesTest : public test::TriggerTestLevel
{
protected:
    ClassObject* addClassObject(s32 id)
    {
        auto* c = new ClassObject(root(), smgr(), id);
        // The root, as parent, holds its own reference, so the creating one can be given up and
        // the pointer stays valid while the object is in the scene.
        c->drop();
        return c;
    }
};

TEST_F(ClassVariablesTest, ReadsAndWritesVariablesByNameAndId)
{
    ClassObject* cls = addClassObject(50);
    VariableObject* speed = addVariable(cls, 11, "Speed", 2.5f);
    VariableObject* target = addVariable(cls, 12, "Target", 0.f);
    auto* trigger = new TriggerObject(cls, smgr(), 13);
    trigger->drop();
    addObject(cls, 14);
    cls->rebuildRegistry();
    // The level load lists a class's members; variables answer by name from that list.
    for (VariableObject* v : {speed, target})
        cls->getRegistry().addObject(v);

    EXPECT_EQ(findVariableObject(cls, "Speed"), speed);
    EXPECT_EQ(findVariableObject(nullptr, "Speed"), nullptr);
    EXPECT_FLOAT_EQ(getVariableFloat(cls, "Speed"), 2.5f);
    EXPECT_FLOAT_EQ(getObjectFloatById(cls, 11), 2.5f);
    EXPECT_EQ(getObjectFloatById(cls, 13), 0.f) << "a trigger is no variable";
    EXPECT_EQ(getObjectFloatById(cls, 99), 0.f);
    EXPECT_EQ(getVariableFloat(cls, "Missing"), 0.f);
    EXPECT_EQ(getVariableFloat(nullptr, "Speed"), 0.f);

    target->setVariableType(VT_OBJECT_ID);
    target->setValueText("14");
    // An object id variable must read as its truth, 1 or 0, never as the stored number 14.
    EXPECT_EQ(getVariableFloat(cls, "Target"), target->isTrue() ? 1.f : 0.f);

    setVariableFloat(cls, "Speed", 4.f);
    EXPECT_FLOAT_EQ(speed->getValue(), 4.f);
    setVariableFloat(cls, "Missing", 1.f); // nothing happens
    updateVariable(cls, "Missing");
    // NAN equals nothing, and a missing variable is not equal even to 0, although
    // getVariableFloat() returns 0 for it.
    EXPECT_FALSE(isVariableEqual(cls, "Speed", NAN));
    EXPECT_FALSE(isVariableEqual(cls, "Missing", 0.f));
}

TEST_F(ClassVariablesTest, TriggerFlagsByIdAndTheRisingEdge)
{
    ClassObject* cls = addClassObject(50);
    addVariable(cls, 11, "Speed", 1.f);
    auto* trigger = new TriggerObject(cls, smgr(), 13);
    trigger->drop();
    cls->rebuildRegistry();

    EXPECT_FALSE(isTriggerFlagSet(cls, 13));
    EXPECT_FALSE(isTriggerConditionJustMet(cls, 13));
    EXPECT_FALSE(isTriggerFlagSet(cls, 11)) << "a variable is no trigger";
    EXPECT_FALSE(isTriggerFlagSet(nullptr, 13));
    runTriggerById(cls, 11); // not a trigger: nothing happens
    runTriggerById(nullptr, 13);
}

} // namespace
