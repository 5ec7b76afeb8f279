// The picked condition over the level's real picker and real Bullet: the camera at the origin
// looks down +Z through the centre of the screen, the player's eye is an object the test moves,
// the HUD is a recorder of crosshair requests with a cursor progress the test sets.
#include "../objects/NodePickFixture.h"

#include "camera/CameraManager.h"
#include "common/FrameClock.h"
#include "core/DeviceAccess.h"
#include "core/attributes/AttributeSet.h"
#include "gameplay/BlorvinObject.h"
#include "gameplay/PickedCondition.h"
#include "gameplay/PlayerObject.h"
#include "gameplay/PlayerServices.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneServices.h"
#include "triggers/Action.h"
#include "triggers/TriggerObject.h"

#include <ICameraSceneNode.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "CountingNew.h"

using namespace irr;
using core::vector3df;

namespace {

// Drives the pick condition through a real scene and checks when it is met, which object it
// reports, which crosshair it asks for and which events it fires. The fixture builds the device,
// picker, box, player and eye, and points the service hooks at its own members. Each test builds a
// trigger from string attributes with makeCondition, then either aims with step or calls update
// directly for the view and raycast actions, and reads the result from the condition, m_cursors,
// m_fired or m_events. Scene objects must have their ids before makeCondition, because that is
// where the registry is rebuilt.
class EyePlayer : public PlayerObject
{
public:
    EyePlayer(scene::ISceneNode* parent, scene::ISceneManager* manager) : PlayerObject(parent, manager) {}
    using PlayerObject::m_cameraObject;
};

// The events the trigger's action received.
class RecordingAction : public Action
{
public:
    // Keeps a reference to the list, not a copy, so the vector must outlive the trigger that owns
    // this action. The fixture passes its own member, and execute appends a copy of each event to
    // it.
    RecordingAction(SceneObject* owner, std::vector<TriggerEventInfo>& events) : Action(owner), m_events(events) {}
    void execute(TriggerEventInfo& event) override { m_events.push_back(event); }

private:
    std::vector<TriggerEventInfo>& m_events;
};

class RecordingTrigger : public TriggerObject
{
public:
    RecordingTrigger(scene::ISceneNode* parent, scene::ISceneManager* manager) : TriggerObject(parent, manager) {}
    // Assigning m_action replaces whatever action the trigger held. makeCondition calls this after
    // reading the attributes, so the recorder is the action left in place.
    void record(std::vector<TriggerEventInfo>& events) { m_action = std::make_unique<RecordingAction>(this, events); }
};

// A target for the trigger's fired event. It counts notifications apart from the action's events,
// so a test can check both routes against the same expected number.
struct Counter
{
    int runs = 0;
    void hit() { ++runs; }
};

using Attributes = std::vector<std::pair<const char*, std::string>>;

// The raw pointers own nothing: each node is dropped right after it is created, so its scene
// parent holds the remaining reference and remove() destroys it. The registry, cursor list and
// progress are members because the service hooks capture this and read them at every call.
class PickedConditionTest : public objtest::NodePickFixture
{
protected:
    static constexpr s32 kBoxId = 10;
    static constexpr s32 kStartId = 20;

    // The base fixture comes first because device(), smgr() and the input exist only after it. The
    // condition type is registered here so that makeCondition can have it created by name from the
    // attributes.
    void SetUp() override
    {
        NodePickFixture::SetUp();
        setGameDevice(device());
        registerPickedCondition();
        sceneServices().getLevelRegistry = [this] { return &m_registry; };
        m_clock.setFrameDelta(0.125f);
        m_pick = picker(false);
        // The player stays out of the scene's animation; its eye is a plain object.
        m_stage = smgr()->addEmptySceneNode();
        m_stage->setVisible(false);
        m_player = new EyePlayer(m_stage, smgr());
        m_player->drop();
        m_eye = new SceneObject(smgr()->getRootSceneNode(), smgr(), -1);
        m_eye->drop();
        // The player's eye is set apart from the camera that aims. Moving m_eye changes the
        // measured reach without changing what the screen centre points at.
        m_player->m_cameraObject.set(m_eye);
        // A unit box whose near face, where the aim meets it, is at z = 10.
        m_box = box(vector3df(0, 0, 10.5f), vector3df(1.f), "Kinematic");
        m_box->setID(kBoxId);
        // Room taken up front keeps the recorder itself from allocating in the allocation test.
        // There the list holds the one request of the last step plus one for each of 20 updates,
        // 21 in all, well below 64.
        m_cursors.reserve(64);
        playerServices().requestCursor = [this](int kind) { m_cursors.push_back(kind); };
        playerServices().getHudCursorProgress = [this] { return m_progress; };
    }
    // The hooks are put back to defaults while the fixture is still alive, since their lambdas
    // capture this. The cameras go first and the base teardown last, so the nodes are let go of
    // while the scene still exists.
    void TearDown() override
    {
        m_cameras.reset();
        playerServices() = PlayerServices();
        sceneServices() = SceneServices();
        m_registry.clear();
        setGameDevice(nullptr);
        NodePickFixture::TearDown();
    }

    // A trigger read from a level's attributes with the condition "On Object Picked".
    ObjectPickedCondition* makeCondition(const Attributes& settings)
    {
        auto* trigger = new RecordingTrigger(smgr()->getRootSceneNode(), smgr());
        m_trigger = trigger;
        m_trigger->drop();
        m_trigger->setName("Lever");
        m_trigger->setID(500);
        // The handler points at a fixture member shared by all triggers of a test, so the count
        // runs on from one trigger to the next until a test resets it.
        m_trigger->fired.addHandler(&m_fired, &Counter::hit);
        io::IAttributes* in = attributes();
        in->addString("TriggerCondition", "On Object Picked");
        for (const auto& [name, value] : settings)
            in->addString(name, value.c_str());
        m_trigger->deserializeAttributes(in);
        // Runs at every call, which is how targets made just before it, such as the object with id
        // 30, become known.
        m_registry.rebuildIds(nullptr, smgr()->getRootSceneNode());
        auto* condition = dynamic_cast<ObjectPickedCondition*>(m_trigger->getCondition());
        if (condition)
            condition->start();
        trigger->record(m_events);
        return condition;
    }

    s32 interactAction() { return m_input->getActionMap(0, 0)->findAction("Interact"); }

    // One game frame of aiming at the target, then the condition's update with "Interact"
    // pressed (or not) and the cursors it asked for.
    bool step(ObjectPickedCondition& condition, const vector3df& aim, bool interact = false)
    {
        lookAt(aim);
        frame(false);
        if (interact)
            m_input->getActionMap(0, 0)->markActionTriggered(interactAction());
        m_input->update(0.016f);
        m_clock.setFrameDelta(0.125f);
        m_cursors.clear();
        condition.update();
        return condition.isMet();
    }

    void eyeAt(const vector3df& at)
    {
        m_eye->setPosition(at);
        // setPosition changes only the relative transform. Without this call the absolute position
        // would stay at its old place until the scene next animates.
        m_eye->updateAbsolutePosition();
    }

    // A plain object whose transformed box runs from low to high.
    SceneObject* spanning(const vector3df& low, const vector3df& high, s32 id)
    {
        auto* o = new SceneObject(smgr()->getRootSceneNode(), smgr(), id);
        o->drop();
        o->setPosition((low + high) * 0.5f);
        o->setScale((high - low) * 0.5f);
        o->updateAbsolutePosition();
        return o;
    }

    // Camera 0 at the origin looking along the direction.
    void cameraLooking(const vector3df& direction)
    {
        m_cameras = std::make_unique<CameraManager>(0);
        m_cameras->onLevelLoading();
        scene::ICameraSceneNode* node = m_cameras->getMainCameraNode();
        ASSERT_NE(node, nullptr);
        node->setPosition(vector3df(0, 0, 0));
        node->updateAbsolutePosition();
        node->setTarget(direction);
    }

    // Aiming ahead meets the near face of the box. Aiming away looks 45 degrees up and passes at
    // height 10 where the box reaches only 0.5, so nothing of it is under the picker.
    const vector3df ahead{0, 0, 10};
    const vector3df away{0, 10, 10};

    test::FrameClock m_clock;
    ObjectRegistry m_registry;
    NodePickObject* m_pick = nullptr;
    scene::ISceneNode* m_stage = nullptr;
    EyePlayer* m_player = nullptr;
    SceneObject* m_eye = nullptr;
    PhysicsObject* m_box = nullptr;
    TriggerObject* m_trigger = nullptr;
    Counter m_fired;
    std::vector<TriggerEventInfo> m_events;
    std::vector<int> m_cursors;
    // The default stands for a finished hold, so tests that don't care about the HUD are never
    // held back by it.
    float m_progress = 1.0f;
    std::unique_ptr<CameraManager> m_cameras;
};

TEST_F(PickedConditionTest, OnPickedWithInteractionNeedsThePressTheHudHoldAndReach)
{
    struct Case
    {
        const char* what;
        bool aim, press;
        float progress;
        const char* maxDistance;
        const char* cursorStyle;
        bool blockInteract;
        bool met;
        std::vector<int> cursors;
    };
    // The eye stays at the origin, 10 units from the near face, so a limit of 5 refuses and 15
    // accepts, while "0" sets no limit. A press needs progress above zero: 0.5 is enough, 0 is
    // not, though the crosshair is the same. Kind 6 belongs to "Pick Up" and 5 to "Talk"; an
    // object that is aimed at but out of reach or blocked gets kind 1, and no object gets no
    // request.
    const Case cases[] = {
        {"aimed at, no press", true, false, 1.f, "0", "Pick Up", false, false, {6}},
        {"pressed while aimed at", true, true, 0.5f, "0", "Pick Up", false, true, {6}},
        {"pressed, the HUD's hold not started", true, true, 0.f, "0", "Pick Up", false, false, {6}},
        {"pressed, aimed elsewhere", false, true, 1.f, "0", "Pick Up", false, false, {}},
        {"pressed out of reach", true, true, 1.f, "5", "Pick Up", false, false, {1}},
        {"pressed within reach", true, true, 1.f, "15", "Pick Up", false, true, {6}},
        {"the cursor style is the level's", true, true, 1.f, "0", "Talk", false, true, {5}},
        {"Interact blocked", true, true, 1.f, "0", "Pick Up", true, false, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ObjectPickedCondition* condition = makeCondition({{"PhysicsObjectIDs", std::to_string(kBoxId)},
                                                          {"PickAction", "On Picked"},
                                                          {"InteractRequired", "true"},
                                                          {"CursorStyle", c.cursorStyle},
                                                          {"MaxPickDistance", c.maxDistance}});
        ASSERT_NE(condition, nullptr);
        m_progress = c.progress;
        // The block is set before step, which still marks the action as triggered. The case shows
        // that the block wins over the press. clearBlocks below keeps it from leaking into the
        // next case.
        if (c.blockInteract)
            m_input->getActionMap(0, 0)->setActionBlocked(interactAction(), false);
        EXPECT_EQ(step(*condition, c.aim ? ahead : away, c.press), c.met);
        EXPECT_EQ(m_cursors, c.cursors);
        EXPECT_EQ(condition->getTriggeringObject(), c.met ? m_box : nullptr);
        m_input->getActionMap(0, 0)->clearBlocks();
        m_trigger->remove();
    }
}

TEST_F(PickedConditionTest, PickEdgesHoldOneFrameAndDropsNeedNamedObjects)
{
    struct Case
    {
        const char* what;
        const char* ids;
        const char* action;
        std::vector<vector3df> aims;
        std::vector<bool> met;
    };
    // The cases keep the pointer from c_str(), so this string must live as long as the table. Its
    // name hides the fixture's box() helper inside this test.
    const std::string box = std::to_string(kBoxId);
    // An "On" action is met for a single frame at a change, an "Is" action for as long as the
    // state lasts. With away, ahead, ahead, away, ahead, "On Picked" is met at the second and
    // fifth frames only. Each case gets a new condition, so no edge carries over from the case
    // before.
    const Case cases[] = {
        {"On Picked without interaction: the frame the aim arrives",
         box.c_str(),
         "On Picked",
         {away, ahead, ahead, away, ahead},
         {false, true, false, false, true}},
        {"On Dropped of the named box: the frame the aim leaves",
         box.c_str(),
         "On Dropped",
         {ahead, ahead, away, away},
         {false, false, true, false}},
        {"On Dropped of whatever is under the picker never sees the drop",
         "",
         "On Dropped",
         {ahead, away, away},
         {false, false, false}},
        {"Is Dropped of whatever is under the picker always holds",
         "",
         "Is Dropped",
         {ahead, away, ahead},
         {true, true, true}},
        {"Is Dropped of the named box holds while it is not aimed at",
         box.c_str(),
         "Is Dropped",
         {ahead, away, ahead},
         {false, true, false}},
        {"Is Picked without interaction",
         box.c_str(),
         "Is Picked",
         {away, ahead, ahead, away},
         {false, true, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ObjectPickedCondition* condition =
            makeCondition({{"PhysicsObjectIDs", c.ids}, {"PickAction", c.action}, {"InteractRequired", "false"}});
        ASSERT_NE(condition, nullptr);
        std::vector<bool> met;
        for (const vector3df& aim : c.aims)
            met.push_back(step(*condition, aim));
        EXPECT_EQ(met, c.met);
        EXPECT_TRUE(m_cursors.empty()) << "no crosshair without an interaction";
        m_trigger->remove();
    }

    // Without a picker nothing is picked or dropped.
    ObjectPickedCondition* condition = makeCondition({{"PickAction", "Is Dropped"}, {"InteractRequired", "false"}});
    // "Is Dropped" without ids was met for this same aim in the table above, so the false result
    // below comes from the missing picker alone. m_pick must not be used after this.
    m_pick->remove();
    EXPECT_FALSE(step(*condition, ahead));
}

TEST_F(PickedConditionTest, IsPickedStaysMetForTheLeniencyAfterTheAimLeaves)
{
    // Frames of 1/8 s: the clock runs from the first held frame, so one frame on the box leaves
    // three more of grace, whether the box is named or is whatever lies under the picker.
    ObjectPickedCondition* condition = nullptr;
    for (const std::string& ids : {std::to_string(kBoxId), std::string()}) {
        SCOPED_TRACE(ids);
        condition = makeCondition({{"PhysicsObjectIDs", ids},
                                   {"PickAction", "Is Picked"},
                                   {"InteractRequired", "false"},
                                   {"LeniencyDuration", "0.5"}});
        ASSERT_NE(condition, nullptr);
        std::vector<bool> met;
        // With a delta of 0.125 and a leniency of 0.5 there are 0.5 / 0.125 = 4 met frames in all:
        // the one on the box and three aimed away. The fifth and sixth away frames would be past
        // the end, and the fourth already is.
        for (const vector3df& aim : {away, ahead, away, away, away, away, away})
            met.push_back(step(*condition, aim));
        EXPECT_EQ(met, (std::vector<bool>{false, true, true, true, true, false, false}));
        EXPECT_EQ(condition->getHeldObject(), nullptr);
    }

    // A trigger gone inactive ends the grace at once.
    EXPECT_TRUE(step(*condition, ahead));
    condition->onTriggerInactive();
    EXPECT_FALSE(step(*condition, away));

    // A held object that goes is not followed, and the others named get no grace from it.
    PhysicsObject* other = box(vector3df(3, 0, 10.5f), vector3df(1.f), "Kinematic");
    other->setID(kBoxId + 1);
    condition = makeCondition({{"PhysicsObjectIDs", std::to_string(kBoxId) + "|" + std::to_string(kBoxId + 1)},
                               {"PickAction", "Is Picked"},
                               {"InteractRequired", "false"},
                               {"LeniencyDuration", "0.5"}});
    EXPECT_TRUE(step(*condition, ahead));
    EXPECT_EQ(condition->getHeldObject(), m_box);
    EXPECT_TRUE(step(*condition, away));
    EXPECT_EQ(condition->getTriggeringObject(), m_box) << "only the held box is kept picked";
    // Only two of the four grace frames, 0.25 s of 0.5, are used up by now. The condition would
    // still be met if it weren't for the removal, which also clears the held object rather than
    // leaving a stale pointer.
    m_box->remove();
    EXPECT_EQ(condition->getHeldObject(), nullptr);
    EXPECT_FALSE(step(*condition, away));
}

TEST_F(PickedConditionTest, ThePickDistanceIsMeasuredFromTheEyeToThePickPoint)
{
    // The pick point is on the near face of the box, at (0, 0, 10).
    struct Case
    {
        const char* what;
        vector3df eye;
        const char* min;
        bool cylinder;
        bool met;
    };
    // With a limit of 3, the cylinder measures the horizontal distance and lets the point lie far
    // below the eye, but not far above it. The sphere takes the straight distance: for the eye at
    // (0, 5, 8) that is the root of 4 + 25, about 5.4, so the same eye passes the cylinder and
    // fails the sphere. In the last case the point is 0.5 away, under the minimum of 1.
    const Case cases[] = {
        {"cylinder: 2 across, 5 below the eye", {0, 5, 8}, "0", true, true},
        {"cylinder: 2 across, 5 above the eye", {0, -5, 8}, "0", true, false},
        {"cylinder: 2.9 across", {0, 0, 7.1f}, "0", true, true},
        {"cylinder: 3.5 across", {0, 0, 6.5f}, "0", true, false},
        {"sphere: 2 across, 5 below", {0, 5, 8}, "0", false, false},
        {"sphere: 2 away", {0, 0, 8}, "0", false, true},
        {"closer than the least distance", {0, 0, 9.5f}, "1", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ObjectPickedCondition* condition = makeCondition({{"PickAction", "Is Picked"},
                                                          {"InteractRequired", "false"},
                                                          {"MaxPickDistance", "3"},
                                                          {"MinPickDistance", c.min},
                                                          {"UseThrowDistanceCylinder", c.cylinder ? "true" : "false"}});
        eyeAt(c.eye);
        EXPECT_EQ(step(*condition, ahead), c.met);
        // Guards the premise of the table: if the pick point were not at depth 10, the distances
        // worked out from it would mean nothing.
        EXPECT_NEAR(m_pick->getPickPosition().Z, 10.f, 0.01f);
        m_trigger->remove();
    }
}

TEST_F(PickedConditionTest, TheViewConeMeasuresAnglesFromCameraZero)
{
    const float rad = 0.017453292f;
    // Yaw turns away from +Z towards +X and pitch lifts towards +Y, at a distance of 10. For 20
    // and 5 degrees this gives about (3.41, 0.87, 9.36).
    auto at = [&](float yawDegrees, float pitchDegrees) {
        return vector3df(std::sin(yawDegrees * rad) * std::cos(pitchDegrees * rad), std::sin(pitchDegrees * rad),
                         std::cos(yawDegrees * rad) * std::cos(pitchDegrees * rad))
               * 10.f;
    };
    cameraLooking(vector3df(0, 0, 1));
    struct Case
    {
        const char* what;
        vector3df position;
        const char* coneY;
        bool met;
    };
    // The cone angle counts from the axis to one side: at a setting of 30, 20 degrees passes,
    // which it would not if 30 were the full width. Once a height is given, the vertical angle is
    // tested by itself, so 15 up fails against 10 even though it is well within 30.
    const Case cases[] = {
        {"20 degrees off the axis", at(20, 0), "0", true},
        {"40 degrees off the axis", at(40, 0), "0", false},
        {"20 across, 5 up, in a 10 degree height", at(20, 5), "10", true},
        {"0 across, 15 up, in a 10 degree height", at(0, 15), "10", false},
        {"40 across, 0 up, in a 10 degree height", at(40, 0), "10", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The target is made before the condition so that the registry rebuild finds id 30, and it
        // is removed at the end of the case so that the next one has that id to itself.
        SceneObject* target = spanning(c.position - vector3df(0.1f), c.position + vector3df(0.1f), 30);
        ObjectPickedCondition* condition = makeCondition({{"PhysicsObjectIDs", "30"},
                                                          {"PickAction", "Is In View"},
                                                          {"VisionConeAngle", "30"},
                                                          {"VisionConeAngleY", c.coneY}});
        condition->update();
        EXPECT_EQ(condition->isMet(), c.met);
        EXPECT_EQ(condition->getTriggeringObject(), nullptr) << "a plain object is no physics object";
        m_trigger->remove();
        target->remove();
    }
}

TEST_F(PickedConditionTest, AResidentIsSeenByItsTop)
{
    cameraLooking(vector3df(0, 0, 1));
    auto* resident = new BlorvinObject(smgr()->getRootSceneNode(), smgr(), 40);
    resident->drop();
    resident->setControllerExtents(vector3df(1, 6, 1));
    resident->updateAbsolutePosition();
    // The offset from origin to top is measured rather than assumed. Subtracting it from (0, 0,
    // 10) below puts the top exactly on the view axis.
    const vector3df rise = resident->getTopPosition() - resident->getAbsolutePosition();
    // A rise above 2 at depth 10 puts the origin more than atan(0.2), about 11.3 degrees, below
    // the axis. That is outside the cone of 10, so a test by origin would fail and only one by the
    // top can pass.
    ASSERT_GT(rise.Y, 2.f) << "the top is well above the origin";
    // The top dead ahead at 10; the origin more than 10 degrees below it.
    resident->setPosition(vector3df(0, 0, 10) - rise);
    resident->updateAbsolutePosition();
    ObjectPickedCondition* condition =
        makeCondition({{"PhysicsObjectIDs", "40"}, {"PickAction", "Is In View"}, {"VisionConeAngle", "10"}});
    condition->update();
    EXPECT_TRUE(condition->isMet());
    EXPECT_EQ(condition->getTriggeringObject(), resident);
}

TEST_F(PickedConditionTest, AnObjectDeadAheadIsInView)
{
    // Along this line the unit direction's dot product with itself rounds to just above 1.
    const vector3df position(2.59f, 0.f, 10.f);
    cameraLooking(position);
    spanning(position - vector3df(0.1f), position + vector3df(0.1f), 30);
    for (const char* coneY : {"0", "10"}) {
        SCOPED_TRACE(coneY);
        ObjectPickedCondition* condition = makeCondition({{"PhysicsObjectIDs", "30"},
                                                          {"PickAction", "Is In View"},
                                                          {"VisionConeAngle", "1"},
                                                          {"VisionConeAngleY", coneY}});
        condition->update();
        EXPECT_TRUE(condition->isMet());
        m_trigger->remove();
    }
}

TEST_F(PickedConditionTest, TheScreenTestWantsTheCentreOrMostCornersOnScreen)
{
    // Corners are placed by where they land on screen: K turns a depth and a screen offset into
    // a world offset for the fixture's camera (72 degrees high, the screen's aspect).
    const float w = static_cast<float>(m_screen.X), h = static_cast<float>(m_screen.Y);
    // This is the focal length in pixels. PI / 2.5 is 72 degrees, half of it is 36, and half the
    // screen height over tan(36) gives about 0.69 h. A point at a given depth then lands
    // depth-independent pixels away once its offset is multiplied by depth / k.
    const float k = (h / 2.f) / std::tan(core::PI / 2.5f / 2.f);
    auto across = [&](float screenOffset, float depth) { return screenOffset * depth / k; };
    struct Case
    {
        const char* what;
        vector3df low, high;
        bool met;
    };
    // Near face at depth 10, far face at 15. x0 lands at 0.94 w near and 0.79 w far (right of the
    // central half), x1 at 1.1 w near (off) and 0.9 w far; y1 like x1 upwards.
    const float x0 = across(0.44f * w, 10.f), x1 = across(0.6f * w, 10.f);
    const float y1Off = across(0.6f * h, 10.f), y1On = across(0.2f * h, 10.f);
    // The first box loses only its two near corners at x1, which leaves six. Raising the top to
    // y1Off also loses the near corner at x0, which leaves five, one too few. Neither has a corner
    // in the central half, since x0 lands no nearer than 0.79 w. The box behind the camera would
    // project near the centre if the sign of its depth were ignored.
    const Case cases[] = {
        {"six corners on screen", {x0, 0.f, 10.f}, {x1, y1On, 15.f}, true},
        {"five corners on screen", {x0, 0.f, 10.f}, {x1, y1Off, 15.f}, false},
        {"a corner in the central half, the rest off screen", {0.f, 0.f, 10.f}, {100.f, 100.f, 12.f}, true},
        {"behind the camera", {-1.f, -1.f, -12.f}, {1.f, 1.f, -10.f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneObject* target = spanning(c.low, c.high, 30);
        // A cone angle of zero is what selects the screen test in place of the angle test. No
        // camera manager is set up here, so the fixture's own camera does the projecting.
        ObjectPickedCondition* condition =
            makeCondition({{"PhysicsObjectIDs", "30"}, {"PickAction", "Is In View"}, {"VisionConeAngle", "0"}});
        condition->update();
        EXPECT_EQ(condition->isMet(), c.met);
        m_trigger->remove();
        target->remove();
    }
}

TEST_F(PickedConditionTest, TheRaycastSeesTheTargetUnlessSomethingIsInTheWay)
{
    SceneObject* start = spanning(vector3df(-0.1f), vector3df(0.1f), kStartId);
    const std::string startId = std::to_string(kStartId);
    // A start object with a body of its own, which the ray leaves from inside.
    PhysicsObject* post = box(vector3df(6, 0, 10.5f), vector3df(2.f), "Static");
    post->setID(kStartId + 1);
    const std::string postId = std::to_string(kStartId + 1);
    struct Case
    {
        const char* what;
        const char* startObject;
        const char* requiredTags;
        const char* targetTags;
        bool obstacle;
        bool met;
    };
    // The ids come from strings declared above, which must outlive the table. "99" belongs to no
    // object, and it gives the same result as naming none: no ray, so the condition is not met. In
    // the last two cases the line is clear and only the target's tags decide.
    const Case cases[] = {
        {"a clear line", startId.c_str(), "", "", false, true},
        {"an obstacle between", startId.c_str(), "", "", true, false},
        {"no start object", "", "", "", false, false},
        {"a start object that is not there", "99", "", "", false, false},
        {"from inside the start object's own body", postId.c_str(), "", "", false, true},
        {"the target has the required tag", startId.c_str(), "Seen", "Seen", false, true},
        {"the target lacks the required tag", startId.c_str(), "Seen", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // At depth 5 it spans 4.5 to 5.5, right across the line to the target. It is removed at
        // the end of its case, as it would otherwise block the later ones.
        PhysicsObject* obstacle = c.obstacle ? box(vector3df(0, 0, 5), vector3df(1.f), "Static") : nullptr;
        m_box->setTags(c.targetTags);
        ObjectPickedCondition* condition = makeCondition({{"PhysicsObjectIDs", std::to_string(kBoxId)},
                                                          {"PickAction", "Is In Raycast"},
                                                          {"StartObjectID", c.startObject},
                                                          {"RaycastRequiredTags", c.requiredTags}});
        tick(1.0f);
        condition->update();
        EXPECT_EQ(condition->isMet(), c.met);
        EXPECT_EQ(condition->getTriggeringObject(), c.met ? m_box : nullptr);
        m_trigger->remove();
        if (obstacle)
            obstacle->remove();
    }
    start->remove();
}

TEST_F(PickedConditionTest, EachAcceptedObjectFiresTheTriggerWhenAskedPerObject)
{
    struct Case
    {
        const char* action;
        int runs;
    };
    // Three frames aimed at the box after one aimed away: a press-free pick fires on arrival,
    // a hold at every update it holds.
    for (const Case& c : {Case{"On Picked", 1}, Case{"Is Picked", 3}}) {
        SCOPED_TRACE(c.action);
        // The count and the event list belong to the fixture and outlast a trigger, so both start
        // afresh for each action.
        m_fired.runs = 0;
        ObjectPickedCondition* condition = makeCondition({{"PhysicsObjectIDs", std::to_string(kBoxId)},
                                                          {"PickAction", c.action},
                                                          {"InteractRequired", "false"},
                                                          {"ApplyEventPerObject", "true"}});
        m_events.clear();
        for (const vector3df& aim : {away, ahead, ahead, ahead})
            step(*condition, aim);
        EXPECT_EQ(m_fired.runs, c.runs);
        // Fatal, because the lines below index the first event and an empty list would make that
        // undefined.
        ASSERT_EQ(m_events.size(), static_cast<size_t>(c.runs));
        // The event carries the box and its body's place, not the point the aim met.
        EXPECT_EQ(m_events[0].triggeringObject, m_box);
        EXPECT_TRUE(m_events[0].position.equals(vector3df(0, 0, 10.5f), 0.001f));
        EXPECT_EQ(m_events[0].normal, vector3df(0, 1, 0));
        EXPECT_EQ(m_events[0].delayTimer, -1.f);
        m_trigger->remove();
    }
}

TEST_F(PickedConditionTest, ASteadyUpdateAllocatesNothing)
{
    ObjectPickedCondition* condition = makeCondition({{"PhysicsObjectIDs", std::to_string(kBoxId)},
                                                      {"PickAction", "Is Picked"},
                                                      {"InteractRequired", "true"},
                                                      {"MaxPickDistance", "20"}});
    // Two full steps come first, so storage that is filled on first use is in place before
    // counting starts. The counted loop then calls update alone, leaving the aim unchanged and the
    // cost of frames and input out of the figure.
    step(*condition, ahead, true);
    step(*condition, ahead, true);
    SKIP_WITHOUT_ALLOCATION_COUNTING();
    const std::size_t before = countedAllocations();
    for (int i = 0; i < 20; ++i)
        condition->update();
    EXPECT_EQ(countedAllocations() - before, 0u);
}

TEST_F(PickedConditionTest, NonFiniteNumbersAreRefusedAndNamed)
{
    const char* const names[] = {"MinPickDistance", "MaxPickDistance", "VisionConeAngle", "VisionConeAngleY",
                                 "LeniencyDuration"};
    for (const char* name : names) {
        for (const char* bad : {"nan", "inf"}) {
            SCOPED_TRACE(std::string(name) + " " + bad);
            ObjectPickedCondition* condition = makeCondition({{"PickAction", "Is Picked"},
                                                              {"MinPickDistance", "1"},
                                                              {"MaxPickDistance", "2"},
                                                              {"VisionConeAngle", "3"},
                                                              {"VisionConeAngleY", "4"},
                                                              {"LeniencyDuration", "5"}});
            // The second set holds nothing but the bad value. The distances and cone angles it
            // leaves out keep their first values, while a missing leniency falls back to 0. A
            // refused leniency is different: it counts as present, so the old 5 stands.
            io::IAttributes* in = attributes();
            in->addFloat(name, std::string(bad) == "nan" ? std::numeric_limits<float>::quiet_NaN()
                                                         : std::numeric_limits<float>::infinity());
            // The capture covers the one call whose warning is checked. It has to be ended before
            // the next round begins, since stdout can be captured only once at a time.
            testing::internal::CaptureStdout();
            condition->deserializeAttributes(in, nullptr);
            const std::string log = testing::internal::GetCapturedStdout();
            EXPECT_EQ(condition->getMinPickDistance(), 1.f);
            EXPECT_EQ(condition->getMaxPickDistance(), 2.f);
            EXPECT_EQ(condition->getVisionConeAngle(), 3.f);
            EXPECT_EQ(condition->getVisionConeAngleY(), 4.f);
            if (std::string(name) != "LeniencyDuration")
                EXPECT_EQ(condition->getLeniencyDuration(), 0.f) << "a set without it means none";
            else
                EXPECT_EQ(condition->getLeniencyDuration(), 5.f);
            // The prefix is built from the name and id that makeCondition gives the trigger, so
            // changing either there changes the expected text here.
            EXPECT_NE(log.find("Warning: Lever_500: attribute \"" + std::string(name) + "\" is not a finite"),
                      std::string::npos)
                << log;
            m_trigger->remove();
        }
    }
}

TEST_F(PickedConditionTest, UnknownLiteralsAreRefusedAndNamed)
{
    // Both settings start from known values that differ from the refused ones. Kind 5 is the one
    // for "Talk", so seeing it afterwards shows that the unknown style left the old one alone.
    ObjectPickedCondition* condition = makeCondition({{"PickAction", "Is Dropped"}, {"CursorStyle", "Talk"}});
    io::IAttributes* in = attributes();
    in->addString("PickAction", "Is Held");
    in->addString("CursorStyle", "Hand");
    testing::internal::CaptureStdout();
    condition->deserializeAttributes(in, nullptr);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(condition->getPickAction(), PA_IS_DROPPED);
    EXPECT_EQ(condition->getCursorKind(), 5);
    EXPECT_NE(log.find("Warning: unknown \"PickAction\" \"Is Held\"; the old value stands.  -->Lever"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Warning: unknown \"CursorStyle\" \"Hand\""), std::string::npos) << log;
}

TEST_F(PickedConditionTest, ACopyKeepsTheSettingsAndTheActionNameIsFoundWithoutCase)
{
    ObjectPickedCondition* condition = makeCondition({{"PhysicsObjectIDs", std::to_string(kBoxId)},
                                                      {"PickAction", "Is Picked"},
                                                      {"SelectionRequired", "true"},
                                                      {"PlayerActionName", "jump"},
                                                      {"CursorStyle", "Grappler"},
                                                      {"MaxPickDistance", "7"},
                                                      {"LeniencyDuration", "0.25"}});
    ASSERT_NE(condition, nullptr);
    // The lookup by exact spelling fails at first, yet the name written out below is the map's
    // own, and the copy ends up with a valid index for it.
    EXPECT_EQ(condition->getActionIndex(), -1) << "the map's own spelling is \"Jump\"";

    AttributeSet* out = createAttributeSet();
    condition->serializeAttributes(out, nullptr);
    EXPECT_EQ(std::string(out->getAttributeAsString("PlayerActionName").c_str()), "Jump");
    EXPECT_FALSE(out->existsAttribute("VisionConeAngle")) << "only for the view test";
    // The set came from a create function, so this test holds a reference and must release it.
    out->drop();

    // The clone belongs to this pointer, not to the trigger, and goes at the end of the test while
    // the trigger it was made for still exists.
    std::unique_ptr<Condition> copy(condition->clone(m_trigger));
    auto* picked = dynamic_cast<ObjectPickedCondition*>(copy.get());
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(picked->getPickAction(), PA_IS_PICKED);
    // The settings above name "SelectionRequired", not "InteractRequired", so this also shows that
    // the first is read into the same flag.
    EXPECT_TRUE(picked->getInteractRequired());
    EXPECT_EQ(picked->getActionIndex(), m_input->getActionMap(0, 0)->findAction("Jump"));
    EXPECT_EQ(picked->getCursorKind(), 7);
    EXPECT_EQ(picked->getMaxPickDistance(), 7.f);
    EXPECT_EQ(picked->getLeniencyDuration(), 0.25f);

    // The trigger reaches the bound distances by name, as a change-attribute action does.
    EXPECT_TRUE(static_cast<bool>(m_trigger->getAttribute("MaxPickDistance")));
}

} // namespace
