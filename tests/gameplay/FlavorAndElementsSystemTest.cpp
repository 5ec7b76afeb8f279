// The effects prefab nested in a host class: its triggers follow the tags of the host's parts
// tagged "Elements", as rising and falling edges that the triggers' own ticks see.
#include "ClassLevelSupport.h"

#include "gameplay/FlavorAndElementsSystem.h"
#include "scene/VariableObject.h"
#include "triggers/TriggerObject.h"

#include "CountingNew.h"

#include <gtest/gtest.h>

#include <map>

using namespace irr;

namespace {

// The effect triggers the prefab below carries (a few of the system's ids are left out: a
// missing one is skipped).
constexpr s32 kEffectIds[] = {406, 407, 408, 409, 410, 412, 422, 445, 450, 478, 484, 485};

std::string effectTrigger(int id, const std::string& action, const std::string& children = "")
{
    return "<node type=\"TriggerObject\"><attributes><string name=\"Name\" value=\"Effect" + std::to_string(id)
           + "\" /><int name=\"Id\" value=\"" + std::to_string(id)
           + "\" /><enum name=\"TriggerCondition\" value=\"Manual Activation Only\" />" + action + "</attributes>"
           + children + "</node>\n";
}

std::string floatVariable(const char* name, int id)
{
    return "<node type=\"VariableObject\"><attributes><string name=\"Name\" value=\"" + std::string(name)
           + "\" /><int name=\"Id\" value=\"" + std::to_string(id)
           + "\" /><enum name=\"VariableType\" value=\"Float\" /><float name=\"VariableValue\" value=\"0\" />"
             "</attributes></node>\n";
}

// An action that adds 1 to the variable of that id.
std::string addOne(int variableId)
{
    return "<enum name=\"OnTriggerEvent\" value=\"Change Variable\" /><ids name=\"ObjectIDs\" value=\""
           + std::to_string(variableId)
           + "\" /><enum name=\"VariableAction\" value=\"Add\" /><string name=\"VariableValue\" value=\"1\" />";
}

class FlavorAndElementsSystemTest : public test::ClassLevelTest
{
protected:
    // The effects prefab (with or without its "ManualUpdate" node) inside a host class with
    // two parts tagged "Elements" and one untagged part. Each rise of trigger 406 adds 1 to
    // the prefab's variable "Rises".
    void loadHost(bool manualUpdate)
    {
        std::string effects = floatVariable("Rises", 900) + floatVariable("PlainLooks", 901);
        if (manualUpdate)
            effects += sceneObject("ManualUpdate", 1, "");
        // 406 acts itself; 450 through a child event, as effect prefabs show and hide things.
        const std::string childEvent = "<node type=\"TriggerEventObject\"><attributes><string name=\"Name\" "
                                       "value=\"ShowPlain\" /><int name=\"Id\" value=\"902\" />"
                                       + addOne(901) + "</attributes></node>\n";
        for (s32 id : kEffectIds)
            effects += effectTrigger(id, id == 406 ? addOne(900) : "", id == 450 ? childEvent : "");
        const std::string effectsFile = writeContentFile(
            manualUpdate ? "FlavorAndElementsSystem_FeTest.irr" : "FlavorAndElementsSystem_FeTestInert.irr",
            scene(effects));
        const std::string host = writeContentFile(
            "FeTestHost.irr", scene(sceneObject("PartA", 10, "Elements") + sceneObject("PartB", 11, "Elements")
                                    + sceneObject("Plain", 12, "Ketchup") + classInstance("Effects", 20, effectsFile)));
        loadLevel(classInstance("Host", 100, host) + classInstance("Loose", 200, effectsFile));
        m_host = named<ClassObject>("Host");
        m_effects = named<ClassObject>("Effects");
        ASSERT_TRUE(m_host && m_effects);
        m_partA = m_host->findChildById(10, 0);
        m_partB = m_host->findChildById(11, 0);
        ASSERT_TRUE(m_partA && m_partB);
        tick();
        m_system = dynamic_cast<FlavorAndElementsSystem*>(m_effects->getClassSystem());
        ASSERT_NE(m_system, nullptr);
    }
    TriggerObject* trigger(s32 id) const
    {
        return dynamic_cast<TriggerObject*>(m_effects->findChildById(id, SOT_TRIGGER));
    }
    // The effect ids whose met flag is set.
    std::vector<s32> metIds() const
    {
        std::vector<s32> met;
        for (s32 id : kEffectIds)
            if (trigger(id) && trigger(id)->isConditionMet())
                met.push_back(id);
        return met;
    }
    f32 value(s32 id) const
    {
        auto* variable = dynamic_cast<VariableObject*>(m_effects->findChildById(id, SOT_VARIABLE));
        return variable ? variable->getValue() : -1.f;
    }
    f32 rises() const { return value(900); }
    f32 plainLooks() const { return value(901); }

    ClassObject* m_host = nullptr;
    ClassObject* m_effects = nullptr;
    SceneObject* m_partA = nullptr;
    SceneObject* m_partB = nullptr;
    FlavorAndElementsSystem* m_system = nullptr;
};

TEST_F(FlavorAndElementsSystemTest, TriggersFollowTheTagsOfTheVisibleElementParts)
{
    loadHost(true);
    EXPECT_EQ(m_system->getHostClass(), m_host);
    EXPECT_TRUE(m_system->hasManualUpdate());
    EXPECT_EQ(m_system->getElementObjects().size(), 2u) << "only the parts tagged Elements";

    struct Case
    {
        const char* tagsA;
        const char* tagsB;
        bool hideB;
        std::vector<s32> met;
    };
    const Case cases[] = {
        // Burning and wet at once: neither single-state effect, and not the plain look either.
        {"Elements, OnFire", "Elements, Wet", false, {406, 408, 478}},
        // Ketchup does not count against the plain-sauce effect.
        {"Elements, Ketchup", "Elements", false, {450, 478, 484}},
        {"Elements", "Elements, Ranch", false, {450, 485}},
        // A hidden part counts for nothing, whatever it carries.
        {"Elements", "Elements, Ranch, OnFire", true, {450, 478}},
        // Frozen with the frosty look: no frozen-without-frost effect.
        {"Elements, Frozen, Frosty", "Elements", false, {407, 410, 445, 478}},
        {"Elements, Frozen", "Elements", false, {407, 410, 422, 478}},
        {"Elements", "Elements", false, {450, 478}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tagsA) + " / " + c.tagsB);
        m_partA->setTags(c.tagsA);
        m_partB->setTags(c.tagsB);
        m_partB->setVisible(!c.hideB);
        tick();
        EXPECT_EQ(metIds(), c.met);
    }
}

TEST_F(FlavorAndElementsSystemTest, EachChangeReachesTheTriggerAsOneEdge)
{
    loadHost(true);
    ASSERT_EQ(rises(), 0.f);
    EXPECT_EQ(plainLooks(), 1.f) << "the plain look rose on the first tick, through its child event";
    m_partA->setTags("Elements, OnFire");
    tick();
    // The trigger's own tick in the same frame saw the rise and ran its action once.
    EXPECT_TRUE(trigger(406)->isConditionMet());
    EXPECT_FALSE(trigger(406)->wasMetLastFrame());
    EXPECT_EQ(rises(), 1.f);
    tick();
    tick();
    EXPECT_TRUE(trigger(406)->wasMetLastFrame());
    EXPECT_EQ(rises(), 1.f) << "staying on fire is no new edge";
    m_partA->setTags("Elements");
    tick();
    EXPECT_FALSE(trigger(406)->isConditionMet());
    EXPECT_TRUE(trigger(406)->wasMetLastFrame()) << "the fall is seen too";
    EXPECT_EQ(plainLooks(), 2.f) << "the plain look rose again";
    m_partA->setTags("Elements, OnFire");
    tick();
    EXPECT_EQ(rises(), 2.f);
}

TEST_F(FlavorAndElementsSystemTest, APartDeletedAfterCollectionIsSkipped)
{
    loadHost(true);
    m_partB->setTags("Elements, Wet");
    tick();
    EXPECT_TRUE(trigger(408)->isConditionMet());
    m_partB->remove();
    m_partB = nullptr;
    EXPECT_EQ(m_system->getElementObjects()[1].get(), nullptr);
    tick();
    EXPECT_FALSE(trigger(408)->isConditionMet());
    m_partA->setTags("Elements, OnFire");
    tick();
    EXPECT_EQ(metIds(), (std::vector<s32>{406, 409, 478}));
}

TEST_F(FlavorAndElementsSystemTest, ASteadyUpdateAllocatesNothing)
{
    loadHost(true);
    m_partA->setTags("Elements, OnFire, Ketchup");
    tick();
    tick();
    SKIP_WITHOUT_ALLOCATION_COUNTING();
    const std::size_t before = countedAllocations();
    for (int i = 0; i < 10; ++i)
        m_system->update(m_timeMs);
    EXPECT_EQ(countedAllocations(), before);
    EXPECT_EQ(metIds(), (std::vector<s32>{406, 409, 478, 484}));
}

TEST_F(FlavorAndElementsSystemTest, WithoutManualUpdateOrAHostNothingIsWritten)
{
    loadHost(false);
    EXPECT_FALSE(m_system->hasManualUpdate());
    m_partA->setTags("Elements, OnFire");
    tick();
    EXPECT_TRUE(metIds().empty());

    // The same prefab at the level root has no host.
    auto* loose = named<ClassObject>("Loose");
    ASSERT_NE(loose, nullptr);
    auto* looseSystem = dynamic_cast<FlavorAndElementsSystem*>(loose->getClassSystem());
    ASSERT_NE(looseSystem, nullptr);
    EXPECT_EQ(looseSystem->getHostClass(), nullptr);
    EXPECT_TRUE(looseSystem->getElementObjects().empty());
    auto* looseTrigger = dynamic_cast<TriggerObject*>(loose->findChildById(478, SOT_TRIGGER));
    ASSERT_NE(looseTrigger, nullptr);
    EXPECT_FALSE(looseTrigger->isConditionMet());
}

} // namespace
