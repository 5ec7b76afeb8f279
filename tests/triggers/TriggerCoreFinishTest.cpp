// The trigger core's finishing pieces: resets that reach the children, sound and "Elements"
// operands, and, in a real physics scene, the overlap check, the surface test and distance
// centres that leave the world.
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsServices.h"
#include "scene/SceneObjectFactory.h"
#include "sound/SoundObject.h"
#include "sound/SoundServices.h"
#include "triggers/Action.h"
#include "triggers/Condition.h"
#include "triggers/Expression.h"
#include "triggers/PresenceConditions.h"
#include "triggers/TriggerEventObject.h"
#include "triggers/TriggerObject.h"
#include "triggers/TriggerSystem.h"

#include "triggers/TriggerTestLevel.h"

#include <IGeometryCreator.h>
#include <IMesh.h>
#include <ISceneManager.h>
#include <ITriangleSelector.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace irr;

namespace {

// Holds names alone, without times. One run adds the name of what ran and, when there is a
// subject, a second entry such as "for Crate", so its size is not the number of runs.
std::vector<std::string> ran;

class NamingAction : public Action
{
public:
    explicit NamingAction(SceneObject* owner) : Action(owner) { m_typeIndex = AT_SEND_EVENT; }
    void execute(TriggerEventInfo& event) override
    {
        SceneObject* who = getEventObject() ? getEventObject() : getOwner();
        ran.push_back(who ? who->getName() : "");
        if (event.triggeringObject)
            ran.push_back(std::string("for ") + event.triggeringObject->getName());
    }
};

class TriggerCoreFinishTest : public test::TriggerTestLevel
{
protected:
    void SetUp() override
    {
        TriggerTestLevel::SetUp();
        registerActionType(AT_SEND_EVENT, [](SceneObject* o) -> Action* { return new NamingAction(o); });
        ran.clear();
        resetTriggerUpdateCounter();
        for (int i = 0; i < 3; ++i)
            countTriggerRunningUpdate();
    }
    void TearDown() override
    {
        registerActionType(AT_SEND_EVENT, nullptr);
        // The services are put back because tests install lambdas that refer to their own local
        // variables, which are gone once the test body has returned.
        soundServices() = SoundServices();
        TriggerTestLevel::TearDown();
    }
    void tick(float seconds = 0.5f)
    {
        countTriggerRunningUpdate();
        setFrameDelta(seconds);
        root()->OnAnimate(runState().getTimeMs());
    }
    // Evaluates a text on its own and returns a copy, because the expression ends with this call.
    // Sorting by pointer lets results be compared whatever order the matches came in.
    std::vector<SceneObject*> matchesOf(const char* text, SceneObject* context)
    {
        Expression expression;
        expression.setText(text);
        expression.collectMatches(context);
        std::vector<SceneObject*> got = expression.getMatches();
        std::sort(got.begin(), got.end());
        return got;
    }
};

TEST_F(TriggerCoreFinishTest, ResetToLoadedStateDropsTheChildrensDelayedEvents)
{
    auto* t = new TriggerObject(root(), smgr(), 7);
    t->drop();
    t->setName("Bell");
    t->setTriggerCondition(CT_MANUAL_ACTIVATION_ONLY);
    auto* later = new TriggerEventObject(t, smgr(), 8);
    later->drop();
    later->setName("Later");
    later->setEventDelay(1.f);
    later->setOnTriggerEvent(AT_SEND_EVENT);
    tick();

    t->runTrigger();
    // Called on the trigger, but the delay waits in the child, so the reset has to be passed down.
    // Four ticks of 0.5 s then go past the 1 s delay.
    t->resetToLoadedState();
    for (int i = 0; i < 4; ++i)
        tick();
    EXPECT_TRUE(ran.empty()) << "the delayed event belonged to the state that was left";

    t->runTrigger();
    for (int i = 0; i < 4; ++i)
        tick();
    // One entry and no "for" line after it, since a trigger fired by hand has no triggering
    // object.
    EXPECT_EQ(ran, std::vector<std::string>{"Later"}) << "the child still works afterwards";
}

TEST_F(TriggerCoreFinishTest, ASoundOperandAnswersWhetherTheSoundIsActive)
{
    auto* sound = new SoundObject(root(), smgr(), 70);
    sound->drop();
    sound->setSubtitleFile("Content/Text/Chat.txt");
    sound->setSubtitleId(4);
    registerAll();
    s32 shownLine = 0;
    // Captured by reference, so changing shownLine below is enough to make the line appear or go
    // away.
    soundServices().getShownLineId = [&shownLine] { return shownLine; };
    soundServices().getCurrentSubtitleFile = [] { return core::stringc("Content/Text/Chat.txt"); };

    for (const char* text : {"70", "!70"}) {
        Expression expression;
        expression.setText(text);
        shownLine = 0;
        EXPECT_EQ(expression.evaluate(sound), text[0] == '!') << text << " while silent";
        shownLine = 4;
        EXPECT_EQ(expression.evaluate(sound), text[0] != '!') << text << " while its line is on show";
    }
}

TEST_F(TriggerCoreFinishTest, ElementsComeFromTheLevelsSharedListVisibleOnesOnly)
{
    SceneObject* shared = addTagged(nullptr, 30, "Elements");
    SceneObject* sharedHidden = addTagged(nullptr, 31, "Elements", false);
    SceneObject* registered = addTagged(nullptr, 32, "Elements");
    SceneObject* context = addObject(nullptr, 33);
    registerAll();

    // The registry keeps its tag lists in no particular order.
    auto sortedMatches = [&](const char* text) {
        std::vector<SceneObject*> matches = matchesOf(text, context);
        std::sort(matches.begin(), matches.end());
        return matches;
    };
    std::vector<SceneObject*> both{shared, registered};
    std::sort(both.begin(), both.end());
    // Objects 30 and 32 are found through their tags, while 31 is left out because it is hidden.
    EXPECT_EQ(sortedMatches("#@Elements"), both) << "without a level info the registry's list stands in";

    // Lacks 32 and contains the hidden 31. The result therefore shows both that the list replaces
    // the registry and that visibility is still checked.
    std::vector<SceneObject*> levelList{shared, sharedHidden};
    bool levelInfo = true;
    triggerServices().getElementObjects = [&]() -> const std::vector<SceneObject*>* {
        return levelInfo ? &levelList : nullptr;
    };
    EXPECT_EQ(matchesOf("#@Elements", context), (std::vector<SceneObject*>{shared}));
    EXPECT_EQ(matchesOf("#@Fire", context), (std::vector<SceneObject*>{})) << "other tags keep the registry";
    // The service stays installed but returns null from now on, which must lead back to the
    // registry just as having no service does.
    levelInfo = false;
    EXPECT_EQ(sortedMatches("#@Elements"), both);
}

// ---- in a physics scene -------------------------------------------------------------------------

class TriggerCorePhysicsTest : public TriggerCoreFinishTest
{
protected:
    // Sets up a real simulation on top of the level. If init() fails, the fatal assertion ends the
    // setup and the test body is skipped.
    void SetUp() override
    {
        TriggerCoreFinishTest::SetUp();
        physicsServices() = PhysicsServices();
        m_physics = std::make_unique<PhysicsManager>();
        m_physics->setDispatcherThreads(0);
        ASSERT_TRUE(m_physics->init());
        registerPhysicsTypes(m_physics.get());
        PhysicsObject::installCollideHooks();
        registerTriggerTypes();
        // Registered a second time, because registerTriggerTypes() has run since the base fixture
        // did it. Coming last keeps NamingAction in the slot.
        registerActionType(AT_SEND_EVENT, [](SceneObject* o) -> Action* { return new NamingAction(o); });
    }
    void TearDown() override
    {
        // The physics objects go first, while the manager they belong to still exists. After that
        // the manager is destroyed and the global pointer to it is cleared, so nothing is left
        // pointing at it.
        root()->removeAll();
        m_physics.reset();
        setObjectPhysicsManager(nullptr);
        physicsServices() = PhysicsServices();
        TriggerCoreFinishTest::TearDown();
    }
    // Makes a physics object from attributes, as a level would. The extents are half sizes: an
    // extent of 0.5 puts the underside 0.5 below the position, which the surface test relies on.
    PhysicsObject* box(const char* name, const char* state, const core::vector3df& at, const core::vector3df& extents,
                       s32 id = -1)
    {
        auto* object = new PhysicsObject(root(), smgr(), id);
        object->drop();
        object->setName(name);
        test::AttributeSetPtr in(createAttributeSet());
        in->addEnum("PhysicsState", state, physicsStateLiterals);
        in->addVector3d("BoxExtents", extents);
        in->addVector3d("Position", at);
        object->deserializeAttributes(in.get());
        return object;
    }
    // A trigger read from text attributes as a level gives them.
    TriggerObject* trigger(const char* name, test::TextAttributes attributes, f32 scale = 1.f)
    {
        auto* t = new TriggerObject(root(), smgr(), 7);
        t->drop();
        t->setName(name);
        test::AttributeSetPtr in(createAttributeSet());
        in->addVector3d("Scale", core::vector3df(scale, scale, scale));
        for (const auto& [key, value] : attributes)
            in->addString(key, value.c_str());
        // The name comes from the literal table, so the text always reads back as AT_SEND_EVENT,
        // the type NamingAction is registered for.
        in->addString("OnTriggerEvent", actionTypeLiterals[AT_SEND_EVENT]);
        t->deserializeAttributes(in.get());
        return t;
    }
    // The simulation finishes before the triggers are updated, so contacts found in this step are
    // seen in the same step. Fetching with true waits for the result.
    void step()
    {
        m_physics->accumulateStep(globalPhysicsStep);
        m_physics->beginSimulation();
        m_physics->fetchSimulation(true);
        countTriggerRunningUpdate();
        setFrameDelta(globalPhysicsStep);
        root()->OnAnimate(0);
    }

    std::unique_ptr<PhysicsManager> m_physics;
};

TEST_F(TriggerCorePhysicsTest, CheckOverlapObjectsCountsWhatIsAlreadyInsideForOneEvaluation)
{
    // Kinematic crates placed inside never enter: only the check finds them.
    PhysicsObject* crate = box("Crate", "Kinematic", core::vector3df(0.f, 0.f, 0.f), core::vector3df(0.5f, 0.5f, 0.5f));
    box("Floor", "Static", core::vector3df(0.f, -1.f, 0.f), core::vector3df(3.f, 0.2f, 3.f));
    box("FarCrate", "Kinematic", core::vector3df(40.f, 0.f, 0.f), core::vector3df(0.5f, 0.5f, 0.5f));
    TriggerObject* zone = trigger("Zone", {{"TriggerCondition", "On Object Inside"},
                                           {"ApplyEventPerObject", "true"}},
                                 4.f);
    registerAll();
    // The shape and the actor are needed before an overlap can be asked for, hence a full step and
    // the two assertions after it.
    step();
    ASSERT_TRUE(zone->hasPhysicsShape());
    ASSERT_NE(crate->getActor(), nullptr);
    const std::size_t before = zone->getContactList().size();

    // Set as an attribute, the way a script sets it; it reads back false and is never written.
    const PropertyRef check = zone->getAttribute("CheckOverlapObjects");
    ASSERT_TRUE(check);
    // Writing the attribute runs the check at once: the contact is in the list before any further
    // step. It acts as a command and holds no state, so it reads back false.
    check.set(true);
    EXPECT_FALSE(check.get<bool>());
    EXPECT_EQ(zone->getContactList().size(), before + 1) << "the crate, not the far one nor the static floor";
    ASSERT_FALSE(zone->getContactList().empty());
    EXPECT_EQ(zone->getContactList().back().object.get(), crate);
    EXPECT_TRUE(zone->getContactList().back().temporary);
    EXPECT_EQ(zone->checkOverlapObjects(), 0) << "an object that is a contact already counts once";
    test::AttributeSetPtr out(createAttributeSet());
    zone->serializeAttributes(out.get());
    EXPECT_FALSE(out->existsAttribute("CheckOverlapObjects"));

    // The evaluation in this step uses the temporary contact and then drops it, which leaves the
    // count where it was before the check.
    step();
    EXPECT_EQ(zone->getContactList().size(), before) << "temporary contacts live for one evaluation";
    EXPECT_NE(std::find(ran.begin(), ran.end(), "for Crate"), ran.end()) << "the crate fired the trigger";

    // With static objects allowed the floor is found too; other condition types ignore the check.
    TriggerObject* statics = trigger("Statics", {{"TriggerCondition", "On Object Inside"},
                                                 {"AllowStaticObjects", "true"}},
                                 4.f);
    TriggerObject* distance = trigger("Distance", {{"TriggerCondition", "On Object Distance"}});
    step();
    // Two are the crate and the floor; the far crate at x = 40 lies outside the zone.
    EXPECT_EQ(statics->checkOverlapObjects(), 2);
    EXPECT_EQ(distance->checkOverlapObjects(), 0);
}

TEST_F(TriggerCorePhysicsTest, TheSurfaceTestLooksUpFromTheObjectsFoot)
{
    // A pond whose surface is at y = 0; objects have their feet at various depths.
    PhysicsObject* pond = box("Pond", "Static", core::vector3df(0.f, 0.f, 0.f), core::vector3df(20.f, 0.1f, 20.f), 60);
    // The water's triangles, as its mesh node would give them: a plane at y = 0.
    scene::IMesh* water = smgr()->getGeometryCreator()->createPlaneMesh(core::dimension2df(40.f, 40.f));
    // The selector gets the pond as its node, so the triangles belong to the pond's place in the
    // level. The references from the two create calls are given back below, while the pond keeps
    // its own to the selector.
    scene::ITriangleSelector* selector = smgr()->createTriangleSelector(water, pond);
    pond->setTriangleSelector(selector);
    selector->drop();
    water->drop();
    struct Case
    {
        const char* name;
        f32 footY;
        bool ocean;
        bool passes;
    } cases[] = {
        {"Wading", -3.f, false, true},  {"Deep", -15.f, false, false}, {"DeepInTheOcean", -15.f, true, true},
        {"Abyss", -60.f, true, false},  {"Above", 2.f, false, false},
    };
    std::vector<PhysicsObject*> objects;
    for (const Case& c : cases)
        objects.push_back(box(c.name, "Kinematic", core::vector3df(30.f, c.footY + 0.5f, 0.f),
                              core::vector3df(0.5f, 0.5f, 0.5f)));
    TriggerObject* zone = trigger("Swim", {{"TriggerCondition", "On Object Inside"},
                                           {"SurfaceRaycastID", test::referenceText(pond)}},
                                 100.f);
    registerAll();
    step();
    ASSERT_EQ(zone->getSurfaceObject(), pond);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        pond->setMaterialOverride(cases[i].ocean ? MO_OCEAN : MO_DEFAULT);
        // Measured straight below the pond's middle, whatever the object's own x.
        objects[i]->setPosition(core::vector3df(0.f, cases[i].footY + 0.5f, 0.f));
        objects[i]->updateAbsolutePosition();
        EXPECT_EQ(zone->passesSurfaceTest(objects[i]), cases[i].passes) << cases[i].name;
        objects[i]->setPosition(core::vector3df(30.f, cases[i].footY + 0.5f, 0.f));
        objects[i]->updateAbsolutePosition();
    }

    // A character is measured from its foot point, not from its box.
    core::vector3df characterFoot(0.f, -30.f, 0.f);
    triggerServices().getFootPoint = [&](SceneObject* object, core::vector3df& foot) {
        // Answers for the first object only; false sends the others back to the foot of their box.
        if (object != objects[0])
            return false;
        foot = characterFoot;
        return true;
    };
    pond->setMaterialOverride(MO_DEFAULT);
    // The box's foot is now at -3, which passed before. With the given foot point at -30 the test
    // must fail, so the box is clearly not used, and moving just that point to -2 makes it pass.
    objects[0]->setPosition(core::vector3df(0.f, -2.5f, 0.f));
    objects[0]->updateAbsolutePosition();
    EXPECT_FALSE(zone->passesSurfaceTest(objects[0]));
    characterFoot.Y = -2.f;
    EXPECT_TRUE(zone->passesSurfaceTest(objects[0]));

    // The inside condition counts only the objects that pass: each fires once, the deep one never.
    triggerServices().getFootPoint = nullptr;
    TriggerObject* swimmers = trigger("Swimmers", {{"TriggerCondition", "On Object Inside"},
                                                   {"ApplyEventPerObject", "true"},
                                                   {"SurfaceRaycastID", test::referenceText(pond)}},
                                      100.f);
    // Lets the new trigger start before it has contacts. The list is cleared afterwards, so the
    // counts cover just the two objects added by hand.
    step();
    ran.clear();
    for (std::size_t i : {0u, 1u}) {
        objects[i]->setPosition(core::vector3df(0.f, cases[i].footY + 0.5f, 0.f));
        objects[i]->updateAbsolutePosition();
        swimmers->addContact(objects[i], objects[i]->getAbsolutePosition());
    }
    step();
    // A second step with the same contacts shows that an object which already fired does not fire
    // again.
    step();
    EXPECT_EQ(std::count(ran.begin(), ran.end(), "for Wading"), 1);
    EXPECT_EQ(std::count(ran.begin(), ran.end(), "for Deep"), 0);

    // Objects that are no physics objects and triggers without a surface let everything pass.
    EXPECT_TRUE(zone->passesSurfaceTest(addObject(nullptr, 90)));
    TriggerObject* plain = trigger("Plain", {{"TriggerCondition", "On Object Inside"}});
    step();
    // The deep object failed the test of the pond's zone; it passes here because this trigger
    // names no surface.
    EXPECT_TRUE(plain->passesSurfaceTest(objects[1]));
}

TEST_F(TriggerCorePhysicsTest, ADistanceCentreOutOfTheWorldMeasuresAsFarAway)
{
    PhysicsObject* post = box("Post", "Static", core::vector3df(0.f, 0.f, 0.f), core::vector3df(0.5f, 0.5f, 0.5f), 40);
    auto* cls = addClass(nullptr, 3);
    PhysicsObject* innerPost = nullptr;
    {
        // Built by hand because box() hangs its objects on the root. Below the class object it can
        // be named as "3.41", the instance first and then the object inside it.
        innerPost = new PhysicsObject(cls, smgr(), 41);
        innerPost->drop();
        test::AttributeSetPtr in(createAttributeSet());
        in->addEnum("PhysicsState", "Static", physicsStateLiterals);
        in->addVector3d("BoxExtents", core::vector3df(0.5f, 0.5f, 0.5f));
        innerPost->deserializeAttributes(in.get());
    }
    SceneObject* ball = addObject(nullptr, 42);
    ball->setPosition(core::vector3df(2.f, 0.f, 0.f));
    registerAll();
    bool classShown = true;
    sceneServices().isClassShown = [&](SceneObject*) { return classShown; };

    struct Case
    {
        const char* centre;
        bool postVisible;
        bool shown;
        bool met;
    } cases[] = {
        {"40", true, true, true},
        {"40", false, true, false},
        {"3.41", true, true, true},
        {"3.41", true, false, false},
    };
    for (const Case& c : cases) {
        post->setVisible(c.postVisible);
        classShown = c.shown;
        TriggerObject* near = trigger("Near", {{"TriggerCondition", "On Object Distance"},
                                               {"AttributeAction", "Is Condition"},
                                               {"CenterObjectIDs", c.centre},
                                               {"CompareObjectIDs", "42"},
                                               {"DistanceRangeEnd", "5"}});
        step();
        step();
        EXPECT_EQ(near->getCondition()->isMet(), c.met) << c.centre << " visible " << c.postVisible;
        // Removed before the next row changes what is visible, so that row starts with a fresh
        // trigger and no earlier measure.
        near->remove();
    }
    (void)innerPost;
}

} // namespace
