// The action that changes how objects animate: animators switched, advanced and reversed by
// id (engine animators, which carry no id, passed over), the missing-id line written once,
// texture animators' frame ranges, animators copied from a source object, and an animated
// mesh's frame loop, blend, looping and speed, from frames or a character's profile.
#include "BehaviorTestSupport.h"
#include "CountingNew.h"
#include "FigureFolderFixture.h"

#include "animators/AnimatorServices.h"
#include "animators/MaterialAnimators.h"
#include "animators/MotionAnimators.h"
#include "characters/ChangeAnimationAction.h"
#include "core/attributes/AttributeSet.h"
#include "scene/AnimatedMeshSceneNode.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerObject.h"

#include <IAnimatedMeshSceneNode.h>
#include <ISceneManager.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace irr;

namespace {

using Pairs = std::vector<std::pair<const char*, std::string>>;

// Builds the action as a level load would: made by type, then filled from attributes. Numbers,
// flags and id lists all go in as text, so the action's own parsing is under test too. The caller
// owns the result.
std::unique_ptr<Action> animationAction(SceneObject* owner, const Pairs& attributes)
{
    AttributeSet* in = createAttributeSet();
    for (const auto& [name, value] : attributes)
        in->addString(name, value.c_str());
    std::unique_ptr<Action> made(createAction(AT_CHANGE_ANIMATION, owner));
    made->deserializeAttributes(in, nullptr);
    in->drop();
    return made;
}

// Runs the action directly, with no trigger around it. The triggering object matters when the
// action lists no targets of its own.
void fire(Action& action, SceneObject* triggering = nullptr)
{
    TriggerEventInfo event;
    event.triggeringObject = triggering;
    action.execute(event);
}

// An animator of the game's own that counts its steps.
class CountingAnimator : public AnimatorRoot
{
public:
    // Starts switched off, so an enabled animator in a test was switched by the action. The id is
    // what "AnimatorIDs" is matched against.
    explicit CountingAnimator(s32 id)
    {
        m_id = id;
        m_enabled = false;
    }
    // Counts whether or not the animator is enabled. The tests that use it run no frames, so a
    // counted step comes from the action itself.
    void animateNode(scene::ISceneNode*, u32) override { ++steps; }
    scene::ISceneNodeAnimator* createClone(scene::ISceneNode*, scene::ISceneManager*) override
    {
        // A clone keeps the id but starts disabled with no steps counted.
        return new CountingAnimator(m_id);
    }
    int steps = 0;
};

// A counting animator whose first step fires an action again, as a script run from an
// animator may.
class RefiringAnimator : public CountingAnimator
{
public:
    using CountingAnimator::CountingAnimator;
    void animateNode(scene::ISceneNode* node, u32 timeMs) override
    {
        CountingAnimator::animateNode(node, timeMs);
        if (Action* again = refire) {
            // Cleared before the nested firing, not after. If that firing stepped this animator
            // again, it would otherwise fire once more, without end.
            refire = nullptr;
            TriggerEventInfo event;
            again->execute(event);
        }
    }
    // Not owned: the action must still be alive when the first step comes. Null makes this a plain
    // counting animator.
    Action* refire = nullptr;
};

// The frame range a texture animator hands its frames.
class RangeFrames : public TextureFrameSource
{
public:
    // The range is written through a pointer because the animator owns this object and the test
    // has no other way to look inside it.
    explicit RangeFrames(core::vector2di* range) : m_range(range) {}
    void load(const c8*) override {}
    void setFrameTime(f32) override {}
    void setFrameRange(s32 first, s32 last) override { *m_range = core::vector2di(first, last); }
    void setReversed(bool) override {}
    void setLooping(bool) override {}
    void play() override {}
    void stop() override {}
    void rewind() override {}
    void update(f32) override {}
    video::ITexture* getCurrentTexture() const override { return nullptr; }
    core::rectf getCurrentUVRect() const override { return {}; }

private:
    core::vector2di* m_range;
};

class ChangeAnimationActionTest : public chartest::BehaviorFixture
{
protected:
    // Targets get a positive id and are looked up after registerIds(); owners that nothing refers
    // to are given -1.
    SceneObject* addNode(const char* name, s32 id)
    {
        auto* node = new SceneObject(smgr()->getRootSceneNode(), smgr(), id);
        node->drop();
        node->setName(name);
        return node;
    }
    // Hands the animator over to the node: addAnimator takes a reference and the drop gives up the
    // creator's. The returned pointer stays good as long as the node keeps the animator.
    template <class A>
    A* attach(scene::ISceneNode* node, A* animator)
    {
        node->addAnimator(animator);
        animator->drop();
        return animator;
    }
};

// Switching on, switching on again and switching off, checked by counting steps. An animator is
// stepped once when its enabled state really changes and left alone when it already has the wanted
// state.
TEST_F(ChangeAnimationActionTest, ListedAnimatorsSwitchOnceAndReverse)
{
    SceneObject* door = addNode("Door", 20);
    SceneObject* gate = addNode("Gate", 21);
    // An engine animator first: it has no id and is passed over.
    scene::ISceneNodeAnimator* stock = smgr()->createRotationAnimator(core::vector3df(0, 1, 0));
    door->addAnimator(stock);
    stock->drop();
    CountingAnimator* hinge = attach(door, new CountingAnimator(5));
    CountingAnimator* latch = attach(door, new CountingAnimator(6));
    CountingAnimator* bell = attach(door, new CountingAnimator(7));
    // Shares id 5 with the door's hinge, so the list of animator ids has to be applied to each
    // target separately.
    CountingAnimator* gateHinge = attach(gate, new CountingAnimator(5));
    registerIds();
    SceneObject* owner = addNode("Opener", -1);

    // The two lists use different separators, a bar with spaces and a comma, and the flags differ
    // in case; both forms must be read.
    std::unique_ptr<Action> open = animationAction(owner, {{"AnimatedObjectIDs", "20 | 21"},
                                                           {"AnimatorIDs", "5,6"},
                                                           {"AnimatorEnabled", "true"},
                                                           {"ReverseAnimation", "True"}});
    fire(*open);
    // A firing that finds its animators already switched allocates nothing.
    const std::size_t before = countedAllocations();
    fire(*open);
    // The count is taken after the first firing, so what a first run may set up is not held
    // against the second.
    EXPECT_EQ(countedAllocations(), before);
    for (CountingAnimator* a : {hinge, latch, gateHinge}) {
        EXPECT_TRUE(a->isEnabled());
        EXPECT_TRUE(a->isReversed());
        EXPECT_EQ(a->steps, 1) << "advanced once when switched, not again while already on";
    }
    // Its id, 7, is not in "5,6".
    EXPECT_FALSE(bell->isEnabled());
    EXPECT_EQ(bell->steps, 0);

    // Names no animator ids and reaches the door's animators through "ApplyToAllAnimators". The
    // gate is not listed, so its hinge is not touched here.
    fire(*animationAction(owner, {{"AnimatedObjectIDs", "20"},
                                  {"ApplyToAllAnimators", "true"},
                                  {"AnimatorEnabled", "false"},
                                  {"ReverseAnimation", "False"}}));
    // One step from switching on and one from switching off make 2; the step is taken in both
    // directions.
    for (CountingAnimator* a : {hinge, latch})
        EXPECT_EQ(a->steps, 2);
    for (CountingAnimator* a : {hinge, latch, bell}) {
        EXPECT_FALSE(a->isEnabled());
        EXPECT_FALSE(a->isReversed());
    }
    EXPECT_EQ(bell->steps, 0) << "already off: left alone";

    // Without targets the object that set the trigger off is the target.
    fire(*animationAction(owner, {{"AnimatorIDs", "5"}, {"AnimatorEnabled", "true"}}), gate);
    EXPECT_TRUE(gateHinge->isEnabled());
}

// The door hinge's first step fires the same action while the outer firing is still walking its
// targets. Whichever firing reaches an animator first switches it, and the other must find it
// done, so the walk cannot depend on state that the nested run overwrites.
TEST_F(ChangeAnimationActionTest, AFiringStartedFromAnAnimatorsStepLeavesTheOuterFiringWhole)
{
    SceneObject* door = addNode("Door", 20);
    SceneObject* gate = addNode("Gate", 21);
    SceneObject* shed = addNode("Shed", 22);
    RefiringAnimator* doorHinge = attach(door, new RefiringAnimator(5));
    CountingAnimator* doorLatch = attach(door, new CountingAnimator(6));
    CountingAnimator* gateHinge = attach(gate, new CountingAnimator(5));
    CountingAnimator* shedHinge = attach(shed, new CountingAnimator(5));
    registerIds();
    std::unique_ptr<Action> open =
        animationAction(addNode("Opener", -1),
                        {{"AnimatedObjectIDs", "20 | 21 | 22"}, {"AnimatorIDs", "5,6"}, {"AnimatorEnabled", "true"}});
    // Set before the firing, since the hinge is the first animator of the first target and steps
    // at once.
    doorHinge->refire = open.get();
    fire(*open);
    // The cast gives the list one element type; RefiringAnimator and CountingAnimator pointers
    // would not deduce together.
    for (CountingAnimator* a : {static_cast<CountingAnimator*>(doorHinge), doorLatch, gateHinge, shedHinge}) {
        EXPECT_TRUE(a->isEnabled());
        // A count of 1 for the door hinge also requires that it was enabled before its step.
        // Otherwise the nested firing would find it still off and step it a second time.
        EXPECT_EQ(a->steps, 1);
    }
}

// Three firings are logged: two of the trigger's own action and one of a separate Frame Change
// action. The door carries no animators, so neither listed id can be found on it.
TEST_F(ChangeAnimationActionTest, AMissingIdIsReportedOnceInTheActionsLife)
{
    addNode("Door", 20);
    registerIds();
    // A trigger that fires the action: one execution line per firing, the action's own.
    auto* opener = new TriggerObject(smgr()->getRootSceneNode(), smgr(), -1);
    opener->drop();
    opener->setName("Opener");
    // Setting the type gives the trigger the action that getAction() returns below, so this has to
    // come first.
    opener->setOnTriggerEvent(AT_CHANGE_ANIMATION);
    AttributeSet* in = createAttributeSet();
    in->addString("AnimatedObjectIDs", "20");
    in->addString("AnimatorIDs", "5,99");
    in->addString("AnimatorEnabled", "true");
    opener->getAction()->deserializeAttributes(in, nullptr);
    in->drop();
    // Asks for the missing id 99 as well, but as a Frame Change, to show that this type adds no
    // report.
    std::unique_ptr<Action> frames = animationAction(
        opener, {{"AnimatedObjectIDs", "20"}, {"AnimationType", "Frame Change"}, {"AnimatorIDs", "99"}});
    // Logging and capture start after both actions are built, so the text holds what the firings
    // wrote.
    triggerLoggingEnabled = true;
    chartest::EchoedLines echoed;
    opener->runTrigger();
    opener->runTrigger();
    fire(*frames);
    // Ends the capture before the checks, so that their failure messages reach the real output.
    const std::string& text = echoed.take();
    triggerLoggingEnabled = false;
    // The report quotes the whole id list as written and names the object by name and id. Two
    // firings give one line.
    EXPECT_EQ(chartest::EchoedLines::count(text, "Could not find one of these animator IDs: 5,99 in Door_20"), 1)
        << text;
    // The shorter text would also match a report about 99 alone, so a total of 1 leaves none for
    // the Frame Change action.
    EXPECT_EQ(chartest::EchoedLines::count(text, "Could not find"), 1) << "Frame Change never reports animators";
    // Two trigger runs and one direct firing make 3.
    EXPECT_EQ(chartest::EchoedLines::count(text, "[Event] (Change Animation) - Animation"), 3) << text;
    // Searches for the title alone, which a line worded differently would also carry. The same
    // total of 3 rules such a line out.
    EXPECT_EQ(chartest::EchoedLines::count(text, "(Change Animation)"), 3) << "no second line from the trigger";
}

TEST_F(ChangeAnimationActionTest, TextureAnimatorsTakeTheFrameRange)
{
    // Starts at a range the action is not asked for, so an untouched value cannot pass for 4 to 9.
    core::vector2di range(-1, -1);
    // Replaces the service that makes a texture animator's frames, so the range lands in the local
    // variable.
    animatorServices().createTextureFrames = [&range] { return std::make_unique<RangeFrames>(&range); };
    SceneObject* sign = addNode("Sign", 22);
    auto* texture = attach(sign, new TextureAnimator());
    texture->setID(3);
    texture->setAnimationFile("Content/Textures/Sign.xml");
    // Another kind of animator with the id keeps its own settings.
    auto* scroll = attach(sign, new UVAnimator());
    scroll->setID(3);
    registerIds();
    fire(*animationAction(addNode("Switch", -1), {{"AnimatedObjectIDs", "22"},
                                                  {"AnimationType", "Texture Animator"},
                                                  {"AnimatorIDs", "3"},
                                                  {"StartFrame", "4"},
                                                  {"EndFrame", "9"}}));
    // The factory refers to a local variable of this test, so it must not stay in the shared
    // services after the test. It is removed after the firing, in case the frames are made that
    // late.
    animatorServices().createTextureFrames = nullptr;
    EXPECT_EQ(range, core::vector2di(4, 9));
}

// One source and three targets, for the three cases: no animator with id 8, an enabled one and a
// disabled one. The speeds differ, 2 at the source and 9 on the targets, so the rotation tells
// whose attributes an animator holds.
TEST_F(ChangeAnimationActionTest, CloneCopiesIntoAbsentOrDisabledAnimatorsOnly)
{
    SceneObject* source = addNode("Source", 30);
    auto* spin = attach(source, new RotationAnimator(core::vector3df(0, 2, 0)));
    spin->setID(8);
    // With the source disabled, an enabled copy shows that the action switches it on and does not
    // just carry the flag over.
    spin->setEnabled(false);
    SceneObject* bare = addNode("Bare", 31);
    SceneObject* busy = addNode("Busy", 32);
    auto* busySpin = attach(busy, new RotationAnimator(core::vector3df(0, 9, 0)));
    // Left enabled, unlike idleSpin below; that is the one difference between the two targets.
    busySpin->setID(8);
    SceneObject* idle = addNode("Idle", 33);
    auto* idleSpin = attach(idle, new RotationAnimator(core::vector3df(0, 9, 0)));
    idleSpin->setID(8);
    idleSpin->setEnabled(false);
    registerIds();

    fire(*animationAction(addNode("Copier", -1), {{"AnimatedObjectIDs", "31 | 32 | 33"},
                                                  {"AnimationType", "Clone Animator"},
                                                  {"AnimatorIDs", "8"},
                                                  {"AnimatorSourceObjectID", "30"}}));
    // Fatal on failure, because the next line reads the first element.
    ASSERT_EQ(bare->getAnimators().size(), 1u);
    auto* copied = dynamic_cast<RotationAnimator*>(*bare->getAnimators().begin());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->getID(), 8);
    EXPECT_EQ(copied->rotation, core::vector3df(0, 2, 0));
    EXPECT_TRUE(copied->isEnabled());
    // Still one animator: the copy was not added beside the existing one either.
    EXPECT_EQ(busy->getAnimators().size(), 1u);
    EXPECT_EQ(busySpin->rotation, core::vector3df(0, 9, 0)) << "an enabled animator keeps its own attributes";
    EXPECT_EQ(idleSpin->rotation, core::vector3df(0, 2, 0)) << "a disabled one takes the source's";
    EXPECT_TRUE(idleSpin->isEnabled());
    EXPECT_FALSE(spin->isEnabled()) << "the source stays as it was";
}

// Used both as the figure's mesh and as a known good animation path.
constexpr const char* kFigure = "Content/Test/Figure.x";

class ChangeAnimationFramesTest : public chartest::FigureFolderFixture
{
protected:
    void SetUp() override
    {
        // The profile is written for the same figure, so an animation can be asked for by name as
        // well as by frame numbers.
        setUpFolder("change-animation-", kFigure, "Content/Test/FigureProfile.xml",
                    chartest::figureProfileXml(kFigure));
    }
};

// Each case gives a fresh figure one Frame Change and reads the result back from its mesh node.
TEST_F(ChangeAnimationFramesTest, FrameChangeSetsLoopBlendAndSpeed)
{
    struct Case
    {
        Pairs attributes;
        s32 first, last;
        bool loop;
        bool blendOff;
        f32 speed;
    };
    // The first case takes its frames from the named animation and sends no new speed, so the 30
    // set beforehand must survive. The second gives the frames itself and turns on "ChangeFPS", so
    // 12 replaces 30.
    const Case cases[] = {
        {{{"CharAnimationName", "Flinch"}, {"LoopFrames", "True"}, {"BlendTime", "0"}}, 91, 95, true, true, 30.f},
        {{{"StartFrame", "5"},
          {"EndFrame", "25"},
          {"LoopFrames", "False"},
          {"BlendTime", "0.5"},
          {"ChangeFPS", "true"},
          {"NewFPS", "12"}},
         5,
         25,
         false,
         false,
         12.f},
    };
    for (const Case& c : cases) {
        CharacterObject* figure = loadCharacter([](io::IAttributes* a) {
            a->addString("MeshFileName", kFigure);
            a->addInt("Id", 50);
        });
        // The mesh is loaded on demand; the mesh node is read below, and the action needs it to
        // have something to change.
        figure->loadPendingMesh();
        // Repeated in each round because each round has a new figure under id 50.
        registerIds();
        auto* mesh = dynamic_cast<AnimatedMeshSceneNode*>(figure->getMeshNode());
        ASSERT_NE(mesh, nullptr);
        // A known starting speed, against which a case that leaves the speed alone can be checked.
        mesh->setAnimationSpeed(30.f);
        // Copied because the case is const and two common attributes are added to it.
        Pairs attributes = c.attributes;
        attributes.emplace_back("AnimationType", "Frame Change");
        attributes.emplace_back("AnimatedObjectIDs", "50");
        auto* owner = new SceneObject(smgr()->getRootSceneNode(), smgr(), -1);
        owner->drop();
        fire(*animationAction(owner, attributes));
        EXPECT_EQ(mesh->getStartFrame(), c.first);
        EXPECT_EQ(mesh->getEndFrame(), c.last);
        EXPECT_EQ(mesh->getLoopMode(), c.loop);
        EXPECT_FLOAT_EQ(mesh->getAnimationSpeed(), c.speed);
        if (c.blendOff) {
            // A blend time of 0 turns joint blending off altogether.
            EXPECT_EQ(mesh->getJointMode(), scene::EJUOR_NONE);
        } else {
            EXPECT_EQ(mesh->getJointMode(), scene::EJUOR_CONTROL);
            // Half a second is about 500 milliseconds; the tolerance accepts 500 to 502.
            EXPECT_NEAR(static_cast<double>(mesh->getTransitionTimeMs()), 501.0, 1.0);
        }
        // Takes the figure out of the scene so the next round's figure is the one object with id
        // 50.
        figure->remove();
        owner->remove();
    }
}

// The swap to the low detail source needs two things at once: the switch turned on and a character
// as target. The cases leave out one, then the other, then neither.
TEST_F(ChangeAnimationFramesTest, LowDetailAssetsSwapACharactersAnimationSource)
{
    // Both meshes are put in the cache ahead of time, so no real mesh file has to be read for
    // them.
    chartest::cacheFigureMesh(smgr(), "Content/Test/Pose.x", 0.25f);
    chartest::cacheFigureMesh(smgr(), "Content/Test/PoseLow.x", 0.5f);
    // The low detail variant also gets a file on disk. It is empty, as the figure itself comes
    // from the cache.
    chartest::writeTextFile(m_folder / "Content/Test/PoseLow.x", "");
    CharacterObject* figure = loadCharacter([](io::IAttributes* a) {
        a->addString("MeshFileName", kFigure);
        a->addInt("Id", 50);
    });
    figure->loadPendingMesh();
    // A plain scene object and not a character, for the case where the switch is on but nothing
    // may be swapped.
    auto* crate = new SceneObject(smgr()->getRootSceneNode(), smgr(), 51);
    crate->drop();
    registerIds();
    auto* owner = new SceneObject(smgr()->getRootSceneNode(), smgr(), -1);
    owner->drop();
    struct Case
    {
        const char* targets;
        bool lowDetail;
        const char* source;
    };
    const Case cases[] = {
        {"50", false, "Content/Test/Pose.x"},
        {"51", true, "Content/Test/Pose.x"},
        {"50", true, "Content/Test/PoseLow.x"},
    };
    for (const Case& c : cases) {
        // Made anew for each case, because a swap rewrites the path held by the action and would
        // carry over into the next.
        std::unique_ptr<Action> made = animationAction(owner, {{"AnimationType", "Frame Change"},
                                                               {"AnimatedObjectIDs", c.targets},
                                                               {"UseAnimationFrom", "Content/Test/Pose.x"}});
        ChangeAnimationAction::setLowDetailAssets(c.lowDetail);
        fire(*made);
        // The switch is static, so it is put back right after the firing and before the check.
        ChangeAnimationAction::setLowDetailAssets(false);
        EXPECT_EQ(std::string(static_cast<ChangeAnimationAction&>(*made).getUseAnimationFrom().c_str()), c.source)
            << c.targets << (c.lowDetail ? " low detail" : "");
    }
}

// Bad values are turned down while attributes are read, so no firing is needed. Each refusal must
// leave a usable value behind and name its attribute in the log.
TEST_F(ChangeAnimationFramesTest, BadNumbersAndPathsAreRefused)
{
    auto* owner = new SceneObject(smgr()->getRootSceneNode(), smgr(), -1);
    owner->drop();
    owner->setName("Switch");
    // Starts before the action is built, since the refusals are written during that first read.
    chartest::EchoedLines echoed;
    std::unique_ptr<Action> made = animationAction(owner, {{"AnimationType", "Frame Change"},
                                                           {"UseAnimationFrom", "../../outside.x"},
                                                           {"BlendTime", "-2"},
                                                           {"LoopFrames", "Sometimes"}});
    // A second read into the same action with a single attribute. It shows that an unknown type
    // does not undo the valid one from the first read, and that the values it leaves out stay as
    // they were.
    AttributeSet* again = createAttributeSet();
    again->addString("AnimationType", "Sideways");
    made->deserializeAttributes(again, nullptr);
    again->drop();
    // Taken before the checks, so that their messages are not captured along with the log.
    const std::string& text = echoed.take();
    auto& action = static_cast<ChangeAnimationAction&>(*made);
    EXPECT_TRUE(action.getUseAnimationFrom().empty());
    // The refused -2 leaves 1 second, not a blend of 0 or a negative time.
    EXPECT_FLOAT_EQ(action.getBlendTime(), 1.0f);
    EXPECT_EQ(action.getAnimationType(), CAT_FRAME_CHANGE) << "an unknown type keeps the one read before";
    // For the two words that were not understood, the log must quote the word together with its
    // attribute; for the path and the number the attribute's name is enough.
    for (const char* attribute :
         {"UseAnimationFrom", "BlendTime", "\"Sometimes\" of LoopFrames", "\"Sideways\" of AnimationType"})
        EXPECT_NE(text.find(attribute), std::string::npos) << attribute << " is named in the log: " << text;

    // The counterpart to the refused path: one inside the content folder is kept exactly as
    // written.
    std::unique_ptr<Action> kept =
        animationAction(owner, {{"AnimationType", "Frame Change"}, {"UseAnimationFrom", kFigure}});
    EXPECT_EQ(std::string(static_cast<ChangeAnimationAction&>(*kept).getUseAnimationFrom().c_str()), kFigure);
    // A copy writes and reads the same attributes.
    std::unique_ptr<Action> copy(kept->clone(owner));
    // Reads the path from the copy, so a clone that lost an attribute on the way would show up
    // here.
    EXPECT_EQ(std::string(static_cast<ChangeAnimationAction&>(*copy).getUseAnimationFrom().c_str()), kFigure);
    EXPECT_EQ(static_cast<ChangeAnimationAction&>(*copy).getAnimationType(), CAT_FRAME_CHANGE);
}

} // namespace
