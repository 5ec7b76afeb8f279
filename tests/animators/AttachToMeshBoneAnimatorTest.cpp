/*
 * Tests an animator that places a node at a joint of its parent's skinned mesh. The fixture swaps
 * the skeleton services for lambdas that answer from its own members, so the tests need no real
 * skeleton. A test adds a figure and a node, attaches the animator and runs a step, which hooks
 * the skeleton; the node moves later, when fireSkeleton calls the stored handlers or a test calls
 * reattach or onEnable. The fixture keeps the look-up count, the live hooks and the released ones,
 * and TearDown must empty the scene before it resets the services.
 */
#include "animators/AttachToMeshBoneAnimator.h"
#include "animators/AnimatorServices.h"
#include "animators/AnimatorTypes.h"
#include "core/attributes/AttributeSet.h"
#include "scene/SceneObjectTypes.h"

#include "AnimatorTestLevel.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace irr;

namespace {

using test::TypedObject;

// Euler angles name one turn in more than one way: compare the turns.
bool sameTurn(const core::vector3df& a, const core::vector3df& b)
{
    // Both angle triples become rotation matrices, compared element by element within 0.001, so
    // (0, 0, 0) and (360, 0, 0) count as equal.
    core::matrix4 ma, mb;
    ma.setRotationDegrees(a);
    mb.setRotationDegrees(b);
    return ma.equals(mb, 1e-3f);
}

// A skinned figure with the joints Root, Spine and Head; Head stands at (0, 10, 0), pitched
// 30 and turned 90.
class AttachToMeshBoneTest : public test::AnimatorTestLevel
{
protected:
    void SetUp() override
    {
        AnimatorTestLevel::SetUp();
        registerStandardAnimatorTypes();
        // The rotation fills the upper 3x3 part of the matrix and the translation its last row, so
        // neither call disturbs the other.
        head.setRotationDegrees(core::vector3df(30, 90, 0));
        head.setTranslation(core::vector3df(0, 10, 0));
        AnimatorServices& s = animatorServices();
        // Reads the member at each call, so a test can change jointCount after SetUp.
        s.getSkinningJointCount = [this](SceneObject*) { return jointCount; };
        s.findJoint = [this](SceneObject*, const c8* name) {
            // Counted before the search, so a miss counts too: "Neck" adds one and returns -1.
            ++lookups;
            const std::string joints[] = {"Root", "Spine", "Head"};
            for (s32 i = 0; i < 3; ++i)
                if (joints[i] == name)
                    return i;
            return -1;
        };
        s.getJointWorldMatrix = [this](SceneObject*, u32 joint, core::matrix4& world) {
            // Root and Spine answer with the identity matrix; joint 2, Head, is the one whose pose
            // shows in a node's transform.
            world = joint == 2 ? head : core::matrix4();
            return true;
        };
        s.hookSkeleton = [this](SceneObject* object, std::function<void()> handler) -> void* {
            // The counter is raised first, so tokens start at 1 and the first hook does not get a
            // null pointer. The pointer is just the map key in disguise and must not be
            // dereferenced.
            hooks[++nextToken] = {object, std::move(handler)};
            return reinterpret_cast<void*>(nextToken);
        };
        s.unhookSkeleton = [this](SceneObject* object, void* token) {
            // The object is recorded even when it is null, and the token alone finds the entry to
            // erase.
            unhooked.push_back(object);
            hooks.erase(reinterpret_cast<std::uintptr_t>(token));
        };
    }
    void TearDown() override
    {
        root()->removeAll(); // animators unhook while the fakes still stand
        // The services outlive the fixture and their lambdas hold its address, so they are
        // replaced before the fixture is destroyed.
        animatorServices() = AnimatorServices();
        AnimatorTestLevel::TearDown();
    }
    SceneObject* addFigure(s32 id)
    {
        // The parent took its own reference in the constructor, so after the drop the figure lives
        // until it is removed from the scene.
        auto* o = new TypedObject(root(), smgr(), id, SOT_PHYSICS);
        o->drop();
        return o;
    }
    // The figure poses its skeleton: every hook runs.
    void fireSkeleton()
    {
        // A handler must not unhook itself here: erasing the current entry would invalidate the
        // loop's iterator.
        for (auto& entry : hooks)
            entry.second.second();
    }

    core::matrix4 head;
    u32 jointCount = 3;
    int lookups = 0;
    std::uintptr_t nextToken = 0;
    // Live hooks by token; an entry goes when its token is unhooked, so the size is the number
    // still outstanding.
    std::map<std::uintptr_t, std::pair<SceneObject*, std::function<void()>>> hooks;
    // The object given with each unhook, in call order.
    std::vector<SceneObject*> unhooked;
};

TEST_F(AttachToMeshBoneTest, FollowsTheJointOnTheAxesItMay)
{
    struct Case
    {
        const char* name;
        const c8* positionAxes;
        const c8* rotationAxes;
        // An excluded position axis keeps the node's value: with "Y" the height stays 2. An
        // excluded rotation axis becomes 0 instead: with "xz" the joint's (30, 90, 0) gives (0,
        // 90, 0), not the node's roll of 5. With all three excluded the node keeps (0, 0, 5).
        core::vector3df position, rotation;
    };
    // The node starts at (1, 2, 3), rolled 5.
    const Case cases[] = {
        {"everything", "", "", {0, 10, 0}, {30, 90, 0}},
        {"height kept", "Y", "", {0, 2, 0}, {30, 90, 0}},
        {"x and z excluded: the joint's heading only", "", "xz", {0, 10, 0}, {0, 90, 0}},
        {"x, y and z excluded: its own rotation", "", "x,y,Z", {0, 10, 0}, {0, 0, 5}},
    };
    for (const Case& c : cases) {
        addFigure(2);
        SceneObject* node = addObject(nullptr, 1);
        node->setPosition(core::vector3df(1, 2, 3));
        node->setRotation(core::vector3df(0, 0, 5));
        node->updateAbsolutePosition();
        registerAll();
        auto* a = attach(node, new AttachToMeshBoneAnimator());
        test::AttributeSetPtr in(createAttributeSet());
        in->addBool("Enabled", true);
        in->addString("ParentID", "2");
        in->addString("JointName", "Head");
        in->addString("ExcludePositionAxes", c.positionAxes);
        in->addString("ExcludeRotationAxes", c.rotationAxes);
        a->deserializeAttributes(in.get());
        run(node, 1, 0.1f);
        EXPECT_TRUE(a->isHooked()) << c.name;
        EXPECT_TRUE(node->getPosition().equals(core::vector3df(1, 2, 3)))
            << c.name << ": the step itself moves nothing";
        fireSkeleton();
        EXPECT_TRUE(node->getPosition().equals(c.position, 1e-3f)) << c.name;
        const core::vector3df r = node->getRotation();
        EXPECT_TRUE(sameTurn(r, c.rotation)) << c.name << ": " << r.X << " " << r.Y << " " << r.Z;
        // Clears the figure and the node, so the next case can use the ids 2 and 1 again.
        root()->removeAll();
    }
}

TEST_F(AttachToMeshBoneTest, AJointNameIsLookedUpOnceAndAgainWhenItChanges)
{
    addFigure(2);
    SceneObject* node = addObject(nullptr, 1);
    registerAll();
    auto* a = attach(node, new AttachToMeshBoneAnimator());
    a->parentId.parse("2");
    a->jointName = "Neck";
    run(node, 1, 0.1f);
    for (int i = 0; i < 3; ++i)
        fireSkeleton();
    a->reattach();
    // Three skeleton updates and a reattach all wanted Neck, yet the failed search ran once: the
    // miss is remembered until the settings change.
    EXPECT_EQ(lookups, 1);
    int errors = 0;
    for (const std::string& line : log())
        errors += line.find("ERROR: Joint name does not exist: Neck") != std::string::npos;
    EXPECT_EQ(errors, 1);
    EXPECT_STREQ(a->parentId.getText(), "0") << "in the game the parent is not looked up again";

    test::AttributeSetPtr in(createAttributeSet());
    in->addBool("Enabled", true);
    in->addString("ParentID", "2");
    in->addString("JointName", "Head");
    a->deserializeAttributes(in.get());
    a->reattach();
    EXPECT_EQ(a->getJointIndex(), 2);
    EXPECT_TRUE(node->getPosition().equals(core::vector3df(0, 10, 0), 1e-3f));

    // A found joint is looked up anew when the name changes.
    in->setAttribute("JointName", "Spine");
    a->deserializeAttributes(in.get());
    a->reattach();
    EXPECT_EQ(a->getJointIndex(), 1);
    // One look-up each for Neck, Head and Spine; reading the settings again does not lose count of
    // earlier ones.
    EXPECT_EQ(lookups, 3);
}

// Each case breaks one condition and keeps the other two, so a failure points at the check
// concerned.
TEST_F(AttachToMeshBoneTest, NothingMovesWithoutAUsableJoint)
{
    struct Case
    {
        const char* name;
        const c8* joint;
        u32 jointCount;
        bool parentIsPhysics;
    };
    const Case cases[] = {
        {"a one-letter name is never looked up", "H", 3, true},
        {"a mesh without skinning joints", "Head", 0, true},
        {"a parent that is no physics object", "Head", 3, false},
    };
    for (const Case& c : cases) {
        lookups = 0;
        jointCount = c.jointCount;
        if (c.parentIsPhysics)
            addFigure(2);
        else
            addObject(nullptr, 2);
        SceneObject* node = addObject(nullptr, 1);
        registerAll();
        auto* a = attach(node, new AttachToMeshBoneAnimator());
        a->parentId.parse("2");
        a->jointName = c.joint;
        run(node, 1, 0.1f);
        fireSkeleton();
        // Asks directly as well, so the zero count does not depend on a hook having fired.
        a->reattach();
        EXPECT_EQ(lookups, 0) << c.name;
        // The node starts at the origin and Head would lift it to (0, 10, 0), so a zero position
        // means no pose was applied.
        EXPECT_TRUE(node->getPosition().equals(core::vector3df())) << c.name;
        root()->removeAll();
    }
}

TEST_F(AttachToMeshBoneTest, TheHookGoesWithTheAnimatorWhicheverGoesFirst)
{
    SceneObject* figure = addFigure(2);
    SceneObject* node = addObject(nullptr, 1);
    registerAll();
    auto* a = attach(node, new AttachToMeshBoneAnimator());
    a->parentId.parse("2");
    a->jointName = "Head";
    run(node, 3, 0.1f);
    EXPECT_EQ(hooks.size(), 1u) << "hooked once";
    // The node held the reference that attach left, so a must not be used after this call.
    node->removeAnimator(a);
    EXPECT_TRUE(hooks.empty());
    ASSERT_EQ(unhooked.size(), 1u);
    EXPECT_EQ(unhooked[0], figure);

    // The figure goes first: the hook's record is freed without its Event.
    auto* b = attach(node, new AttachToMeshBoneAnimator());
    b->parentId.parse("2");
    b->jointName = "Head";
    run(node, 1, 0.1f);
    ASSERT_EQ(hooks.size(), 1u);
    // The animator must forget the figure when it goes: the later unhook passes null for the
    // object, and the token still releases the record.
    figure->remove();
    node->removeAnimator(b);
    ASSERT_EQ(unhooked.size(), 2u);
    EXPECT_EQ(unhooked[1], nullptr);
    EXPECT_TRUE(hooks.empty());
}

TEST_F(AttachToMeshBoneTest, TheEditorChoosesAmongTheParentsJoints)
{
    animatorServices().getJointNames = [](SceneObject*, std::vector<core::stringc>& names) {
        names = {"Root", "Spine", "Head"};
        return true;
    };
    struct Case
    {
        const c8* joint;
        bool forEditor;
        bool choice;
        const c8* value;
    };
    const Case cases[] = {
        {"spine", true, true, "Spine"}, // case does not matter; the value is the joint's index 1
        {"", true, true, "Root"},
        {"Tail", true, false, "Tail"}, // a name the mesh lacks stays a text
        {"spine", false, false, "spine"},
    };
    addFigure(2);
    SceneObject* node = addObject(nullptr, 1);
    registerAll();
    auto* a = attach(node, new AttachToMeshBoneAnimator());
    a->parentId.parse("2");
    run(node, 1, 0.1f); // the node is known from the first step
    for (const Case& c : cases) {
        a->jointName = c.joint;
        io::SAttributeReadWriteOptions options;
        options.Flags = c.forEditor ? io::EARWF_FOR_EDITOR : 0;
        test::AttributeSetPtr out(createAttributeSet());
        a->serializeAttributes(out.get(), &options);
        const s32 index = out->findAttribute("JointName");
        // findAttribute gives -1 for a missing name, and the index is used below, so the case
        // stops here.
        ASSERT_GE(index, 0) << c.joint;
        EXPECT_EQ(out->getAttributeType(index) == io::EAT_ENUM, c.choice) << c.joint;
        EXPECT_STREQ(out->getAttributeAsString(index).c_str(), c.value) << c.joint;
        if (c.choice) {
            core::array<core::stringc> literals;
            out->getAttributeEnumerationLiteralsOfEnumeration(index, literals);
            ASSERT_EQ(literals.size(), 3u);
            EXPECT_STREQ(literals[1].c_str(), "Spine");
        }
    }
}

TEST_F(AttachToMeshBoneTest, SwitchingOnPlacesAtOnceAndResidentsHearOfTheNode)
{
    std::vector<std::pair<SceneObject*, SceneObject*>> worn;
    animatorServices().attachMeshNode = [&](SceneObject* parent, SceneObject* attached) {
        worn.emplace_back(parent, attached);
    };
    SceneObject* figure = addFigure(2);
    SceneObject* hat = addFigure(1);
    registerAll();
    auto* a = attach(hat, new AttachToMeshBoneAnimator());
    a->parentId.parse("2");
    a->jointName = "Head";
    run(hat, 2, 0.1f);
    ASSERT_EQ(worn.size(), 1u) << "handed over once, with the hook";
    EXPECT_EQ(worn[0].first, figure);
    EXPECT_EQ(worn[0].second, hat);

    // A level loading blocks the game: no skeleton update comes, switching on places at once.
    hat->setPosition(core::vector3df(7, 7, 7));
    hat->updateAbsolutePosition();
    a->setEnabled(false);
    a->onEnable();
    EXPECT_TRUE(hat->getPosition().equals(core::vector3df(7, 7, 7))) << "not while off";
    a->setEnabled(true);
    a->onEnable();
    // No fireSkeleton comes before this check, so onEnable itself did the placing.
    EXPECT_TRUE(hat->getPosition().equals(core::vector3df(0, 10, 0), 1e-3f));

    m_runtime = false; // the editor: no hook, nothing handed over
    SceneObject* scarf = addFigure(3);
    auto* b = attach(scarf, new AttachToMeshBoneAnimator());
    b->parentId.parse("2");
    b->jointName = "Head";
    run(scarf, 1, 0.1f);
    EXPECT_FALSE(b->isHooked());
    EXPECT_EQ(worn.size(), 1u);
}

} // namespace
