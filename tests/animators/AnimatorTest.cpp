/*
 * Checks what animators write and read as attributes, how the speed variable scales their step,
 * and how a timed animator waits, rises, loops, stops and leaves its node. SpeedProbe keeps the
 * step it was given, and DistanceProbe adds attributes through a property table. Recorder gathers
 * the notifications of a timed animator so that a test can compare them afterwards. Most tests set
 * a fixed frame length, attach an animator to a node and call OnAnimate by hand, so the expected
 * numbers follow from the count of calls; the time argument stays 0.
 */
#include "animators/Animator.h"
#include "animators/TimedAnimator.h"
#include "core/attributes/AttributeSet.h"
#include "scene/PropertyBinder.h"
#include "scene/VariableObject.h"

#include "scene/ObjectRegistryTestLevel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace irr;

namespace {

struct Drop
{
    // The sets are reference counted, so the pointer gives its reference back instead of deleting
    // the object.
    void operator()(IReferenceCounted* p) const { p->drop(); }
};
using SetPtr = std::unique_ptr<AttributeSet, Drop>;

// An animator class with or without the speed variable.
class SpeedProbe : public Animator
{
public:
    explicit SpeedProbe(bool supportsSpeed) { m_speedReferenceSupported = supportsSpeed; }
    void animateNode(scene::ISceneNode* node, u32 timeMs) override
    {
        // Taken before the base step and kept, because the scaled step cannot be seen from
        // outside.
        lastDelta = getScaledDelta(node);
        Animator::animateNode(node, timeMs);
    }
    scene::ISceneNodeAnimator* createClone(scene::ISceneNode*, scene::ISceneManager*) override
    {
        return new SpeedProbe(m_speedReferenceSupported);
    }
    // No step in these tests is negative, so -1 means that animateNode has not run.
    f32 lastDelta = -1.f;
};

// An animator class with attributes of its own, declared the way animator classes do.
class DistanceProbe : public SpeedProbe
{
public:
    DistanceProbe() : SpeedProbe(true) {}
    const PropertyTable& getPropertyTable() const override { return properties(); }
    static const PropertyTable& properties()
    {
        // The table names the base's table as its parent, which places the base attributes before
        // these two. It is built once, on first use. The class needs no serialize or deserialize
        // methods of its own, because the base reaches the table through getPropertyTable.
        static const PropertyTable table = makePropertyTable<DistanceProbe>(&Animator::properties(), [](auto& t) {
            t.add("Distance", &DistanceProbe::distance);
            t.add("Target", &DistanceProbe::target);
        });
        return table;
    }
    f32 distance = 0.f;
    ObjectReference target;
};

class AnimatorTest : public test::TestLevel
{
protected:
    // The flags choose between the file form, which leaves out a name or speed variable that is
    // not set, and the editor form, which shows them.
    SetPtr write(Animator& a, s32 flags)
    {
        SetPtr set(createAttributeSet());
        io::SAttributeReadWriteOptions options;
        options.Flags = flags;
        a.serializeAttributes(set.get(), &options);
        return set;
    }

    // Records every notification of a timed animator.
    struct Recorder
    {
        std::vector<f32> progress;
        std::vector<f32> senderProgress;
        int stopped = 0, finished = 0, cancelledSeen = 0, steps = 0;
        TimedAnimator* animator = nullptr;
        void onProgress(f32 p) { progress.push_back(p); }
        void onSenderProgress(TimedAnimator*, f32 p) { senderProgress.push_back(p); }
        void onStopped(TimedAnimator* a)
        {
            ++stopped;
            // The flag has to be read inside the notification: it is already cleared when cancel()
            // returns, so a test that looked later would miss it.
            if (a->isCancelled())
                ++cancelledSeen;
        }
        void onFinished() { ++finished; }
        void onStep(TimedAnimator*) { ++steps; }
        void attach(TimedAnimator* a)
        {
            // The handlers hold this recorder's address, so it must stay in place for as long as
            // the animator may notify.
            animator = a;
            a->progressed.addHandler(this, &Recorder::onProgress);
            a->progressedWithSender.addHandler(this, &Recorder::onSenderProgress);
            a->stopped.addHandler(this, &Recorder::onStopped);
            a->finished.addHandler(this, &Recorder::onFinished);
            // The step callback is a single slot that is assigned, while the events above take
            // handlers by adding them.
            a->stepCallback = Callback<TimedAnimator*>(this, &Recorder::onStep);
        }
    };
};

} // namespace

TEST_F(AnimatorTest, AttributesForFileAndEditor)
{
    SpeedProbe plain(false), speedy(true);
    SetPtr file = write(plain, io::EARWF_FOR_FILE);
    EXPECT_FALSE(file->existsAttribute("Name"));
    EXPECT_FALSE(file->existsAttribute("SpeedVariableID"));
    SetPtr editor = write(plain, io::EARWF_FOR_EDITOR);
    EXPECT_TRUE(editor->existsAttribute("Name"));
    EXPECT_EQ(editor->getAttributeAsString("Name"), "");
    EXPECT_FALSE(editor->existsAttribute("SpeedVariableID")) << "never for classes without it";

    EXPECT_FALSE(write(speedy, io::EARWF_FOR_FILE)->existsAttribute("SpeedVariableID"));
    EXPECT_TRUE(write(speedy, io::EARWF_FOR_EDITOR)->existsAttribute("SpeedVariableID"));
    speedy.getSpeedReference().parse("speed");
    speedy.setName("Spin");
    speedy.setID(4);
    speedy.setReversed(true);
    speedy.setEnabledInEditor(false);
    SetPtr out = write(speedy, io::EARWF_FOR_FILE);
    // The attribute keeps its kind "ids" even when the reference is a name such as "speed" and not
    // a number.
    EXPECT_STREQ(out->getKindName(out->findAttribute("SpeedVariableID")), "ids");

    SpeedProbe copy(true);
    copy.deserializeAttributes(out.get());
    EXPECT_STREQ(copy.getName(), "Spin");
    EXPECT_EQ(copy.getID(), 4);
    EXPECT_TRUE(copy.isReversed());
    EXPECT_FALSE(copy.isEnabledInEditor());
    EXPECT_STREQ(copy.getSpeedReference().getText(), "speed");

    // Without "Reversed" the flag stays; "ID" and "Enabled" are always taken.
    SetPtr partial(createAttributeSet());
    copy.deserializeAttributes(partial.get());
    EXPECT_TRUE(copy.isReversed());
    EXPECT_EQ(copy.getID(), 0);
    EXPECT_FALSE(copy.isEnabled());
    EXPECT_FALSE(copy.getSpeedReference().isSet()) << "a set without it clears the speed variable";
}

TEST_F(AnimatorTest, AClassWritesItsAttributesAfterTheBase)
{
    DistanceProbe probe;
    probe.setName("Walk");
    probe.distance = 4.5f;
    probe.target.parse("@2.7");
    SetPtr out = write(probe, io::EARWF_FOR_FILE);
    std::vector<std::string> names;
    for (u32 i = 0; i < out->getAttributeCount(); ++i)
        names.push_back(out->getAttributeName(static_cast<s32>(i)));
    // "SpeedVariableID" is absent although DistanceProbe supports it, because it is not set and
    // this is the file form.
    EXPECT_EQ(names,
              (std::vector<std::string>{"Name", "ID", "Enabled", "Reversed", "EnabledInEditor", "Distance", "Target"}));

    DistanceProbe copy;
    copy.deserializeAttributes(out.get());
    EXPECT_EQ(copy.distance, 4.5f);
    EXPECT_STREQ(copy.target.getText(), "@2.7");
    EXPECT_STREQ(copy.getName(), "Walk");
}

TEST_F(AnimatorTest, SpeedVariableScalesTheStep)
{
    setFrameDelta(0.5f);
    SceneObject* node = addObject(nullptr, 1);
    auto* speed = new VariableObject(root(), smgr(), 50);
    // The root node was given as the parent and keeps the variable alive from here on.
    speed->drop();
    speed->setValue(2.f);
    registerAll();

    auto* probe = new SpeedProbe(true);
    node->addAnimator(probe);
    probe->drop();
    probe->getSpeedReference().parse("50");
    node->OnAnimate(0);
    // The frame of 0.5 s times the variable's value 2 gives a step of 1.
    EXPECT_FLOAT_EQ(probe->lastDelta, 1.f);
    speed->setValue(0.f);
    node->OnAnimate(0);
    EXPECT_FLOAT_EQ(probe->lastDelta, 0.f) << "speed 0 freezes";

    speed->remove();
    node->OnAnimate(0);
    EXPECT_FLOAT_EQ(probe->lastDelta, 0.5f) << "a gone variable falls back to the plain step";
    // The step that found the variable gone also reset the reference, so its text is now "0" and
    // no longer "50".
    EXPECT_STREQ(probe->getSpeedReference().getText(), "0");
}

TEST_F(AnimatorTest, TimedAnimatorWaitsThenRises)
{
    setFrameDelta(0.25f);
    SceneObject* node = addObject(nullptr, 1);
    auto* timed = new TimedAnimator(node, 2.f, 7);
    node->addAnimator(timed);
    timed->drop();
    Recorder r;
    r.attach(timed);
    timed->setStartDelay(1.f);
    node->OnAnimate(0);
    EXPECT_TRUE(r.progress.empty()) << "a new timed animator waits to be enabled";

    timed->setEnabled(true);
    // The delay takes 1 / 0.25 = 4 steps and the rise 2 / 0.25 = 8, so 14 steps reach the end. The
    // animator disables itself there, and the steps left over must not notify again.
    for (int i = 0; i < 14; ++i)
        node->OnAnimate(0);
    // Guards the indexing below: the test stops here if too few notifications came.
    ASSERT_GE(r.progress.size(), 6u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(r.progress[i], 0.f) << "step " << i;
    // The first step after the delay: 0.25 s of a 2 s duration is 0.125.
    EXPECT_FLOAT_EQ(r.progress[4], 0.125f);
    EXPECT_EQ(r.progress.back(), 1.f);
    EXPECT_EQ(r.finished, 1);
    EXPECT_EQ(r.stopped, 1);
    EXPECT_EQ(r.cancelledSeen, 0);
    EXPECT_EQ(r.senderProgress, r.progress);
    // The step callback runs once for each progress notification, those of the delay included.
    EXPECT_EQ(r.steps, static_cast<int>(r.progress.size()));
    EXPECT_FALSE(timed->isEnabled());
    EXPECT_EQ(timed->getElapsed(), 0.f);
    EXPECT_EQ(node->getAnimators().getSize(), 1u) << "stays attached without remove-when-finished";
}

TEST_F(AnimatorTest, LoopingNeverFinishes)
{
    setFrameDelta(0.3f);
    SceneObject* node = addObject(nullptr, 1);
    auto* timed = new TimedAnimator(node, 1.f, 1);
    node->addAnimator(timed);
    timed->drop();
    Recorder r;
    r.attach(timed);
    timed->setLoop(true);
    timed->setEnabled(true);
    // Twenty steps of 0.3 s make 6 s against a duration of 1 s, enough for several rounds.
    for (int i = 0; i < 20; ++i)
        node->OnAnimate(0);
    EXPECT_EQ(r.finished, 0);
    bool wrapped = false;
    // Within a round progress does not fall, so a value below the one before it marks the start of
    // a new round.
    for (size_t i = 1; i < r.progress.size(); ++i)
        wrapped |= r.progress[i] < r.progress[i - 1];
    EXPECT_TRUE(wrapped);
}

TEST_F(AnimatorTest, CancelAndRemoval)
{
    setFrameDelta(0.1f);
    SceneObject* node = addObject(nullptr, 1);
    auto* timed = new TimedAnimator(node, 1.f, 9);
    node->addAnimator(timed);
    timed->drop();
    Recorder r;
    r.attach(timed);
    timed->cancel();
    EXPECT_EQ(r.stopped, 0) << "cancelling a disabled animator does nothing";

    timed->setEnabled(true);
    node->OnAnimate(0);
    timed->cancel();
    // One step of 0.1 s had brought progress to about 0.1. cancel() does the whole ending at once,
    // without another OnAnimate: progress goes to 1, and both the stopped and finished events
    // fire.
    EXPECT_EQ(r.progress.back(), 1.f);
    EXPECT_EQ(r.cancelledSeen, 1);
    EXPECT_EQ(r.finished, 1);
    EXPECT_FALSE(timed->isCancelled());

    // Zero duration with remove-when-finished: stops and leaves its node in its first step.
    auto* brief = new TimedAnimator(node, 0.f, 3);
    // The test keeps its own reference this time, since the node lets go of the animator during
    // the step and its id is still read afterwards.
    node->addAnimator(brief);
    Recorder b;
    b.attach(brief);
    brief->setRemoveWhenFinished(true);
    brief->setEnabled(true);
    node->OnAnimate(0);
    EXPECT_EQ(b.finished, 1);
    // Leaving the node also resets the id, from 3 to -1.
    EXPECT_EQ(brief->getID(), -1);
    EXPECT_EQ(node->getAnimators().getSize(), 1u);
    brief->drop();

    // A removal asked for while removals are held waits for the next step.
    timed->markForRemoval();
    timed->setEnabled(true);
    setAnimatorRemovalAllowed(false);
    node->OnAnimate(0);
    EXPECT_EQ(node->getAnimators().getSize(), 1u);
    setAnimatorRemovalAllowed(true);
    // The node held the last reference the test knows of, so timed must not be used after this
    // step.
    node->OnAnimate(0);
    EXPECT_EQ(node->getAnimators().getSize(), 0u);
}

TEST_F(AnimatorTest, HandlerMayRemoveItsAnimatorDuringTheStep)
{
    setFrameDelta(0.1f);
    SceneObject* node = addObject(nullptr, 1);
    auto* timed = new TimedAnimator(node, 1.f, 1);
    node->addAnimator(timed);
    timed->drop();
    struct Remover
    {
        scene::ISceneNode* node;
        TimedAnimator* animator;
        // Removes the animator from inside its own notification. The test has already dropped its
        // reference, so the node's is given up while the animator's step is still running.
        void onProgress(f32) { node->removeAnimator(animator); }
    } remover{node, timed};
    timed->progressed.addHandler(&remover, &Remover::onProgress);
    timed->setEnabled(true);
    node->OnAnimate(0); // the animator lives until its step is over
    EXPECT_EQ(node->getAnimators().getSize(), 0u);
}

TEST_F(AnimatorTest, CloneKeepsDurationAndId)
{
    auto* timed = new TimedAnimator(nullptr, 3.f, 12);
    timed->setLoop(true);
    // With a null node the copy is attached to nothing, so the test owns it and drops it beside
    // the original.
    auto* copy = static_cast<TimedAnimator*>(timed->createClone(nullptr, nullptr));
    EXPECT_EQ(copy->getDuration(), 3.f);
    EXPECT_EQ(copy->getID(), 12);
    EXPECT_FALSE(copy->isEnabled());
    copy->drop();
    timed->drop();
}
