/*
 * Gives character tests a fixture that builds characters, behaviours and trigger groups in a scene
 * and moves them on one tick at a time. While a test runs, the send-event action type is bound to
 * an action that only notes a name in one shared list, so a test can read which event objects ran
 * and in what order. The tag services point at the fixture's own registry for the same span. Both
 * bindings are process-wide, so SetUp makes them and TearDown takes them away again.
 */
#pragma once
// Characters with behaviours below them, read from attribute sets as a level gives them, run
// frame by frame on a hand-stepped clock: each frame counts a running update, animates the
// scene and fires the running tick, in the order the game does.
#include "CharacterTestSupport.h"
#include "common/FrameClock.h"

#include "characters/BehaviorSettings.h"
#include "characters/CharacterBehaviorObject.h"
#include "characters/CharacterStateMachine.h"
#include "core/Random.h"
#include "core/log/Log.h"
#include "scene/SceneServices.h"
#include "triggers/Action.h"
#include "triggers/TriggerEventObject.h"
#include "triggers/TriggerSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace chartest {

// The names of the event objects whose action ran, in order.
inline std::vector<std::string>& actionRuns()
{
    // One list for the whole process, shared by the source files that include this header. It
    // outlives a test, which is why SetUp clears it.
    static std::vector<std::string> runs;
    return runs;
}

class RecordingAction : public Action
{
public:
    // Sets the type index by hand so the action reports the type it is registered under.
    explicit RecordingAction(SceneObject* owner) : Action(owner) { m_typeIndex = AT_SEND_EVENT; }
    void execute(TriggerEventInfo& /*event*/) override
    {
        // The event object's name wins and the owner is the fallback. With neither, an empty name
        // is still pushed, so the run is counted.
        SceneObject* who = getEventObject() ? getEventObject() : getOwner();
        actionRuns().push_back(who ? who->getName() : "");
    }
};

// What the game echoed to standard output while it lived (log lines included).
class EchoedLines
{
public:
    // googletest allows one capture of standard output at a time, so two of these must not live
    // together.
    EchoedLines() { testing::internal::CaptureStdout(); }
    ~EchoedLines()
    {
        // Ends a capture nobody took; left open, it would swallow later output and abort the next
        // capture.
        if (!m_taken)
            testing::internal::GetCapturedStdout();
    }
    // A copy would end the same capture a second time.
    EchoedLines(const EchoedLines&) = delete;
    EchoedLines& operator=(const EchoedLines&) = delete;
    const std::string& take()
    {
        // Fetching the text also ends the capture, so later calls return the stored text and miss
        // what was printed after the first.
        if (!m_taken)
            m_text = testing::internal::GetCapturedStdout();
        m_taken = true;
        return m_text;
    }
    static int count(const std::string& text, const std::string& piece)
    {
        int n = 0;
        // The search resumes one character after each hit, so overlapping matches count: "aa" is
        // found twice in "aaa".
        for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
            ++n;
        return n;
    }

private:
    bool m_taken = false;
    std::string m_text;
};

class BehaviorFixture : public CharacterFixture
{
protected:
    void SetUp() override
    {
        CharacterFixture::SetUp();
        // Stagger and the update counter are static state that a previous test may have left set.
        CharacterBehaviorObject::leaveStagger();
        resetTriggerUpdateCounter();
        // A fixed seed makes random choices repeat from run to run.
        seedRandom(7);
        triggerLoggingEnabled = false;
        actionRuns().clear();
        registerActionType(AT_SEND_EVENT, [](SceneObject* o) -> Action* { return new RecordingAction(o); });
        SceneServices& s = sceneServices();
        s.addToTagList = [this](SceneObject* object, irr::s32 tag, SceneObject*) {
            m_registry.addToTagList(object, tag);
        };
        s.removeFromTagList = [this](SceneObject* object, irr::s32 tag, SceneObject*) {
            m_registry.removeFromTagList(object, tag);
        };
    }
    void TearDown() override
    {
        // These two lambdas hold a pointer to this fixture, so they must be gone before it is
        // destroyed.
        sceneServices().addToTagList = nullptr;
        sceneServices().removeFromTagList = nullptr;
        registerActionType(AT_SEND_EVENT, nullptr);
        triggerLoggingEnabled = false;
        CharacterFixture::TearDown();
        CharacterBehaviorObject::leaveStagger();
    }

    CharacterObject* addCharacter(const char* name, const irr::core::vector3df& at = {})
    {
        return loadCharacter([&](irr::io::IAttributes* a) {
            a->addString("Name", name);
            a->addVector3d("Position", at);
        });
    }
    CharacterBehaviorObject* addBehavior(irr::scene::ISceneNode* parent, const char* name,
                                         const std::function<void(irr::io::IAttributes*)>& fill = {})
    {
        auto* behavior = new CharacterBehaviorObject(parent, smgr(), -1);
        // The parent took its own reference on construction, so this gives up ours; a null parent
        // would leave the node deleted here.
        behavior->drop();
        irr::io::IAttributes* a = device()->getFileSystem()->createEmptyAttributes(driver());
        m_attributes.push_back(a);
        a->addString("Name", name);
        if (fill)
            fill(a);
        behavior->deserializeAttributes(a);
        return behavior;
    }
    // An "Enter" or "Exit" group with one event object named after the group.
    TriggerEventObject* addGroup(CharacterBehaviorObject* behavior, const char* groupName, const char* eventName)
    {
        auto* group = new SceneObject(behavior, smgr(), -1);
        group->drop();
        group->setName(groupName);
        auto* event = new TriggerEventObject(group, smgr(), -1);
        event->drop();
        event->setName(eventName);
        event->setOnTriggerEvent(AT_SEND_EVENT);
        return event;
    }
    SceneObject* addTagged(const char* tags, const irr::core::vector3df& at)
    {
        auto* object = new SceneObject(smgr()->getRootSceneNode(), smgr(), -1);
        object->drop();
        object->setTags(tags);
        object->setPosition(at);
        // setPosition changes only the relative position. Without this, a distance check before
        // the first frame would still measure from the old absolute one.
        object->updateAbsolutePosition();
        return object;
    }
    // One running tick of the game.
    void frame(float seconds)
    {
        m_clock.setFrameDelta(seconds);
        countTriggerRunningUpdate();
        // Animating updates absolute positions down the tree, so handlers of the running tick
        // below see where things stand in this frame.
        smgr()->getRootSceneNode()->OnAnimate(runState().getTimeMs());
        runState().runningTick.fire();
    }
    // Null while the character has not entered a behaviour.
    static CharacterBehaviorObject* running(CharacterObject* character) { return character->getRunningBehavior(); }

    test::FrameClock m_clock;
};

} // namespace chartest
