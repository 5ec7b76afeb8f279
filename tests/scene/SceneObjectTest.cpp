/*
 * Exercises scene objects on a null device: serialisation, visibility, cloning, class membership,
 * loaded state and tags. Objects reach registries through a process-wide set of hooks; tests put
 * lambdas there that record calls or supply answers. Those lambdas refer to locals of the test, so
 * the fixture replaces the whole set before and after each test. Tag ids are also shared by the
 * process, so expected ids are mostly looked up by name, and id lists are sorted before they are
 * compared.
 */
#include "scene/SceneObject.h"
#include "core/attributes/AttributeSet.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/SceneObjectFactory.h"
#include "scene/SceneServices.h"
#include "scene/Tags.h"

#include "common/FrameClock.h"
#include "common/NullDeviceTest.h"

#include <ISceneManager.h>
#include <ISceneNodeAnimator.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <thread>

using namespace irr;

namespace {

class CountingAnimator : public scene::ISceneNodeAnimator
{
public:
    void animateNode(scene::ISceneNode*, u32) override { ++calls; }
    // No test here clones a node that carries this animator, so there is nothing to copy.
    scene::ISceneNodeAnimator* createClone(scene::ISceneNode*, scene::ISceneManager*) override { return nullptr; }
    int calls = 0;
};

// Stands in for a class instance until that class exists: only its type id matters here.
class FakeClass : public SceneObject
{
public:
    FakeClass(scene::ISceneNode* parent, scene::ISceneManager* manager) : SceneObject(parent, manager, -1, SOT_CLASS) {}
    scene::ESCENE_NODE_TYPE getType() const override { return static_cast<scene::ESCENE_NODE_TYPE>(SOT_CLASS); }
};

// Differs from a plain object by its type id alone, which is enough to give it one more attribute.
class Marker : public SceneObject
{
public:
    Marker(scene::ISceneNode* parent, scene::ISceneManager* manager) : SceneObject(parent, manager, -1, SOT_MARKER) {}
    scene::ESCENE_NODE_TYPE getType() const override { return static_cast<scene::ESCENE_NODE_TYPE>(SOT_MARKER); }
};

class RegisterCounter : public SceneObject
{
public:
    using SceneObject::SceneObject;
    // Does not call the base, so the count is the number of times the parent passed registration
    // on.
    void OnRegisterSceneNode() override { ++registrations; }
    int registrations = 0;
};

class SceneObjectTest : public test::NullDeviceTest
{
protected:
    void SetUp() override
    {
        test::NullDeviceTest::SetUp();
        sceneServices() = SceneServices();
    }
    // The test's locals are already gone when this runs. The hooks that refer to them are cleared
    // before the device and its scene are torn down, so that objects destroyed there cannot call
    // into dead locals.
    void TearDown() override
    {
        sceneServices() = SceneServices();
        // The flag belongs to the process, not to the fixture; left up, it would change how later
        // tests clone objects.
        runState().runtimeActive = false;
        test::NullDeviceTest::TearDown();
    }
    // Without a parent the object goes under the root. The parent holds the remaining reference
    // after the drop, so tests never free these objects themselves.
    template <typename T = SceneObject>
    T* make(scene::ISceneNode* parent = nullptr)
    {
        T* node = new T(parent ? parent : smgr()->getRootSceneNode(), smgr());
        node->drop();
        return node;
    }
    // Keeps the order of the set, so comparing the result checks the order of writing as well as
    // the selection.
    std::vector<std::string> names(io::IAttributes* set)
    {
        std::vector<std::string> out;
        for (u32 i = 0; i < set->getAttributeCount(); ++i)
            out.push_back(set->getAttributeName(static_cast<s32>(i)));
        return out;
    }
};

} // namespace

TEST_F(SceneObjectTest, PlainObjectsWriteOnlyWhatIsNotDefault)
{
    SceneObject* plain = make();
    EXPECT_EQ(plain->getAttributeCount(), 9u);
    // The extra attribute is the last one, at index 9, after the nine that a plain object has.
    EXPECT_EQ(make<Marker>()->getAttributeCount(), 10u);
    EXPECT_STREQ(make<Marker>()->getAttributeAt(9).name, "AutomaticCulling");

    AttributeSet* file = createAttributeSet();
    io::SAttributeReadWriteOptions forFile;
    forFile.Flags = io::EARWF_FOR_FILE;
    plain->serializeAttributes(file, &forFile);
    // The name, id and tags have not been set on this object, so a write for a file leaves them
    // out.
    EXPECT_EQ(names(file), (std::vector<std::string>{"Position", "Rotation", "Scale", "Visible"}));

    AttributeSet* editor = createAttributeSet();
    io::SAttributeReadWriteOptions forEditor;
    // With the full state asked for, the same untouched object writes those three as well.
    forEditor.Flags = io::EARWF_FOR_EDITOR | EARWF_FULL_STATE;
    plain->serializeAttributes(editor, &forEditor);
    EXPECT_EQ(names(editor),
              (std::vector<std::string>{"Name", "Id", "Position", "Rotation", "Scale", "Tags", "Visible"}));

    plain->setName("Gate");
    plain->setID(12);
    plain->setTags("door");
    AttributeSet* named = createAttributeSet();
    // Once the three values are set, a write for a file gives the same list as the full state did.
    plain->serializeAttributes(named, &forFile);
    EXPECT_EQ(names(named),
              (std::vector<std::string>{"Name", "Id", "Position", "Rotation", "Scale", "Tags", "Visible"}));
    file->drop();
    editor->drop();
    named->drop();
}

TEST_F(SceneObjectTest, BecomingVisibleAnimatesOnceAtOnce)
{
    test::FrameClock clock;
    clock.setTimeMs(1000);
    SceneObject* object = make();
    auto* animator = new CountingAnimator;
    object->addAnimator(animator);
    // The object keeps its own reference, so the pointer stays usable for reading the count.
    animator->drop();
    object->setVisible(false);
    EXPECT_EQ(animator->calls, 0);
    // The switch from hidden to visible runs the animators inside the call, without waiting for
    // the next animation pass.
    object->setVisible(true);
    EXPECT_EQ(animator->calls, 1);
    // The object is already visible, so there is no change and the count stays at 1.
    object->setVisible(true);
    EXPECT_EQ(animator->calls, 1);
    object->setAnimateEnabled(false);
    // Would raise the count to 2 if the switch did not hold back the animators.
    object->OnAnimate(2000);
    EXPECT_EQ(animator->calls, 1);
}

TEST_F(SceneObjectTest, SwitchesStopDrawingAndTransformUpdates)
{
    SceneObject* group = make();
    auto* child = make<RegisterCounter>(group);
    // Called directly, so the result does not depend on a draw of the whole scene.
    group->OnRegisterSceneNode();
    EXPECT_EQ(child->registrations, 1);
    // Only the passing on to children stops. The child's own visibility is untouched, as the last
    // check of this block shows.
    group->setRenderEnabled(false);
    group->OnRegisterSceneNode();
    EXPECT_EQ(child->registrations, 1);
    EXPECT_TRUE(child->isVisible());

    group->setTransformUpdateEnabled(false);
    // The new position is stored but does not reach the absolute transform while updates are off.
    group->setPosition(core::vector3df(3, 0, 0));
    group->updateAbsolutePosition();
    EXPECT_EQ(group->getAbsolutePosition(), core::vector3df(0, 0, 0));
    // The move made in the meantime is not lost: the next update brings it in.
    group->setTransformUpdateEnabled(true);
    group->updateAbsolutePosition();
    EXPECT_EQ(group->getAbsolutePosition(), core::vector3df(3, 0, 0));
}

TEST_F(SceneObjectTest, CloneIdsFollowTheRuntimeFlag)
{
    SceneObject* source = make();
    source->setID(50);
    source->setTags("a, b");
    // Gives the source a child, so the clone can be checked for the subtree too.
    make(source);
    bool& running = runState().runtimeActive;
    running = false;
    // Refers to the flag itself, so one hook serves both halves: it answers 4242 while the flag is
    // down and 0 once it is up.
    sceneServices().registerObjectId = [&](SceneObject*, s32) { return running ? 0 : 4242; };

    scene::ISceneNode* baked = source->clone();
    EXPECT_EQ(baked->getID(), 4242);
    EXPECT_STREQ(static_cast<SceneObject*>(baked)->getTags(), "a, b");
    EXPECT_EQ(baked->getChildren().getSize(), 1u);
    running = true;
    scene::ISceneNode* played = source->clone();
    // With the hook answering 0, the clone keeps the source's id of 50.
    EXPECT_EQ(played->getID(), 50);
    EXPECT_EQ(played->getParent(), source->getParent());
}

TEST_F(SceneObjectTest, AHiddenClassHidesItsObjects)
{
    FakeClass* cls = make<FakeClass>();
    // Two levels below the class, so the enclosing class has to be found by walking up and not by
    // looking at the direct parent.
    SceneObject* inside = make(make(cls));
    EXPECT_EQ(inside->getEnclosingClass(), cls);
    bool shown = true;
    // Captures the local by reference, so changing it below changes the answer without installing
    // the hook again.
    sceneServices().isClassShown = [&](SceneObject*) { return shown; };
    EXPECT_TRUE(inside->isTrulyVisible());
    shown = false;
    // Only isTrulyVisible() takes the hook's answer into account; isVisible() looks at the flags
    // of the object and of its class.
    EXPECT_FALSE(inside->isTrulyVisible());
    EXPECT_TRUE(inside->isVisible());
    cls->setVisible(false);
    EXPECT_FALSE(inside->isVisible()) << "the class's own flag counts too";
}

TEST_F(SceneObjectTest, ReparentingMovesRegistriesExceptWhileReading)
{
    FakeClass* first = make<FakeClass>();
    FakeClass* second = make<FakeClass>();
    std::map<SceneObject*, SceneObject*> owner;
    std::vector<std::string> calls;
    // Tests for the entry first, because indexing a map with an unknown key would insert it.
    sceneServices().findOwningClassObject = [&](SceneObject* o) { return owner.count(o) ? owner[o] : nullptr; };
    sceneServices().setOwningClassObject = [&](SceneObject* o, SceneObject* c) { owner[o] = c; };
    sceneServices().removeFromClassRegistry = [&](SceneObject* c, SceneObject*) {
        calls.push_back(c == first ? "-first" : "-second");
    };
    sceneServices().addToClassRegistry = [&](SceneObject* c, SceneObject*) {
        calls.push_back(c == first ? "+first" : "+second");
    };

    SceneObject* object = make();
    object->setParent(first);
    object->setParent(second);
    // Coming from the root there is no old owner, so the first move only adds. The second leaves
    // the old registry before it joins the new one.
    EXPECT_EQ(calls, (std::vector<std::string>{"+first", "-first", "+second"}));
    EXPECT_EQ(object->getEnclosingClass(), second);

    // Re-parenting inside an attribute read (the "Tags"-style setters of loaders) moves nothing.
    struct Reader : SceneObject
    {
        using SceneObject::SceneObject;
        void moveDuringRead(scene::ISceneNode* p)
        {
            // Raises by hand the flag that marks an attribute read, so setParent() runs as it
            // would from a setter during loading.
            m_readingAttributes = true;
            setParent(p);
            m_readingAttributes = false;
        }
    };
    auto* reader = make<Reader>();
    // Removes the three entries from the moves above, so an empty list proves that the reader
    // caused none.
    calls.clear();
    reader->moveDuringRead(first);
    EXPECT_TRUE(calls.empty());
}

TEST_F(SceneObjectTest, ResetToLoadedStateReadsTheLoadedSet)
{
    SceneObject* object = make();
    object->setLoadIndex(3);
    EXPECT_EQ(object->getLoadedAttributes(), nullptr) << "no loaded state known yet";
    AttributeSet* loaded = createAttributeSet();
    loaded->addVector3d("Position", core::vector3df(4, 5, 6));
    loaded->addBool("Visible", true);
    // Not a load index used here, so it also shows whether the hook was called at all.
    s32 askedIndex = -2;
    sceneServices().getPreloadedSceneItem = [&](SceneObject*, s32 index) -> io::IAttributes* {
        askedIndex = index;
        // The test keeps ownership of the set and drops it after the reset.
        return loaded;
    };
    // Any position other than the loaded one will do; the reset has to bring back (4, 5, 6).
    object->setPosition(core::vector3df(0, 0, 0));
    object->resetToLoadedState();
    EXPECT_EQ(askedIndex, 3);
    EXPECT_EQ(object->getPosition(), core::vector3df(4, 5, 6));
    EXPECT_FALSE(object->isResettingToLoadedState());
    loaded->drop();
}

TEST_F(SceneObjectTest, WorldPositionAndRotationGoThroughTheParent)
{
    SceneObject* parent = make();
    parent->setPosition(core::vector3df(10, 0, 0));
    parent->setRotation(core::vector3df(0, 90, 0));
    // The child's world values are converted with the parent's absolute transform, which must be
    // current before the child reads them.
    parent->updateAbsolutePosition();
    SceneObject* child = make(parent);
    AttributeSet* in = createAttributeSet();
    // With the parent at x = 10 this lies 5 units away from it along the world's Z axis.
    in->addVector3d("AbsolutePosition", core::vector3df(10, 0, 5));
    in->addVector3d("AbsoluteRotation", core::vector3df(0, 90, 0));
    in->addBool("Visible", true);
    child->deserializeAttributes(in);
    in->drop();
    // The absolute position is already right after the read, without a separate update.
    const core::vector3df world = child->getAbsolutePosition();
    EXPECT_NEAR(world.X, 10, 1e-4);
    EXPECT_NEAR(world.Z, 5, 1e-4);
    // The parent supplies the whole turn: 90 wanted in the world minus 90 from the parent leaves 0
    // for the child.
    EXPECT_NEAR(child->getRotation().Y, 0, 1e-3);
    EXPECT_NEAR(child->getAbsoluteRotation().Y, 90, 1e-3);
}

TEST_F(SceneObjectTest, IteratorListsChildrenFirstAndStopsAtClassInstances)
{
    SceneObject* root = make();
    SceneObject* a = make(root);
    SceneObject* a1 = make(a);
    FakeClass* cls = make<FakeClass>(root);
    // This object must not be listed: the walk names the class instance but does not enter it.
    make(cls);
    std::vector<scene::ISceneNode*> seen;
    SceneObjectIterator it(root);
    while (!it.isDone())
        seen.push_back(it.next());
    // Children come before their parent, and the starting object itself is not part of the list.
    EXPECT_EQ(seen, (std::vector<scene::ISceneNode*>{a1, a, cls}));
    it.reset();
    EXPECT_EQ(it.next(), a1);
}

// ---- tags ---------------------------------------------------------------------------------

class TagTest : public SceneObjectTest
{
protected:
    // Records the notifications, and can set its tags as if they came from a file.
    struct Watcher : SceneObject
    {
        using SceneObject::SceneObject;
        void onTagAdded(s32 id) override { added.push_back(id); }
        void onTagRemoved(s32 id) override { removed.push_back(id); }
        void readTags(const c8* text)
        {
            // While this flag is up the tags are applied and registered, but onTagAdded() is not
            // called.
            m_readingAttributes = true;
            setTags(text);
            m_readingAttributes = false;
        }
        std::vector<s32> added, removed;
    };
};

TEST_F(TagTest, TagIdsAreInternedOnce)
{
    const s32 a = getTagId("tagtest-alpha");
    EXPECT_EQ(getTagId("tagtest-alpha"), a);
    const s32 b = getTagId("tagtest-beta");
    // Ids are handed out in sequence, so the next new name gets the next number.
    EXPECT_EQ(b, a + 1);
    // Names differ by case. This call interns a third name, which is why the count is taken only
    // afterwards.
    EXPECT_NE(getTagId("Tagtest-Alpha"), a);
    const u32 count = getTagCount();
    // The empty name maps to the reserved id 0 and adds no entry.
    EXPECT_EQ(getTagId(""), 0);
    EXPECT_EQ(getTagCount(), count);
    EXPECT_STREQ(getTagName(a), "tagtest-alpha");
    EXPECT_STREQ(getTagName(0), "");
    EXPECT_STREQ(getTagName(100000), "");

    TagRef frozen;
    EXPECT_EQ(frozen.id, TagRef::kNotLookedUp);
    // The first call looks the name up and keeps the id; later calls return it without looking at
    // their argument.
    EXPECT_EQ(frozen.get("tagtest-alpha"), a);
    EXPECT_EQ(frozen.get("ignored once interned"), a);
}

TEST_F(TagTest, SetTagsNormalisesAndNotifiesChanges)
{
    auto* object = make<Watcher>();
    // Empty entries disappear and the blanks around names are replaced by one separator form, ",
    // ".
    object->setTags(",a ,, b,  c");
    EXPECT_STREQ(object->getTags(), "a, b, c");
    std::vector<s32> ids = {getTagId("a"), getTagId("b"), getTagId("c")};
    // The object keeps its ids in ascending order, which need not be the order of the names in the
    // text.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(object->getTagIds(), ids);
    EXPECT_EQ(object->added.size(), 3u);

    object->added.clear();
    object->setTags("a, b, c");
    EXPECT_TRUE(object->added.empty());
    // Only the difference is notified: a and b stay, so c alone is reported as removed.
    object->setTags("a, b");
    EXPECT_TRUE(object->added.empty());
    EXPECT_EQ(object->removed, (std::vector<s32>{getTagId("c")}));

    std::vector<std::pair<SceneObject*, s32>> listed;
    // Installed after the first object got its tags, so the list holds only what the next object
    // registers.
    sceneServices().addToTagList = [&](SceneObject* o, s32 id, SceneObject*) { listed.emplace_back(o, id); };
    auto* loading = make<Watcher>();
    loading->readTags("door");
    EXPECT_EQ(listed.size(), 1u) << "registries learn tags read from a file";
    EXPECT_TRUE(loading->added.empty()) << "but nothing is notified while reading";
}

TEST_F(TagTest, AddAndRemoveCompareWholeNames)
{
    SceneObject* object = make();
    object->setTags("door");
    object->addTags("doorway");
    // New tags go in front of the old ones.
    EXPECT_STREQ(object->getTags(), "doorway, door") << "a name containing an old tag keeps the old tag";
    EXPECT_TRUE(object->hasTag(getTagId("door")));
    // Adding a tag that is already there moves it to the front and does not repeat it.
    object->addTags("door");
    EXPECT_STREQ(object->getTags(), "door, doorway");

    object->setTags("a, b, c");
    object->removeTags("b");
    EXPECT_STREQ(object->getTags(), "a, c");
    object->setTags("a, b, c");
    object->removeTags("c");
    // Removing the last name leaves the separator behind. The text is therefore no exact measure
    // of the tags, and the ids are compared as well.
    EXPECT_STREQ(object->getTags(), "a, b, ");
    std::vector<s32> ab = {getTagId("a"), getTagId("b")};
    std::sort(ab.begin(), ab.end());
    EXPECT_EQ(object->getTagIds(), ab);
    object->removeTags("zzz-not-carried");
    EXPECT_EQ(object->getTagIds(), ab) << "a tag the object does not carry changes no tag";
}

TEST_F(TagTest, HasTagUsesMasksBelow128AndTheArrayAbove)
{
    SceneObject* object = make();
    // Appends bare ids that need no interned name. They fall into the three ranges: below 64, 64
    // to 127, and 128 upwards.
    object->appendTagId(5);
    object->appendTagId(70);
    object->appendTagId(130);
    EXPECT_TRUE(object->hasTag(5));
    EXPECT_TRUE(object->hasTag(70));
    EXPECT_TRUE(object->hasTag(130));
    EXPECT_FALSE(object->hasTag(6));
    EXPECT_FALSE(object->hasTag(131));
    EXPECT_EQ(object->getTagMaskLow(), std::uint64_t(1) << 5);
    // The second mask starts at id 64, so 70 sets bit 70 - 64 = 6. The id 130 is in neither mask.
    EXPECT_EQ(object->getTagMaskHigh(), std::uint64_t(1) << 6);
    SceneObject* copy = make();
    copy->copyTagIds(object);
    EXPECT_TRUE(copy->hasTag(130));
    EXPECT_TRUE(copy->hasTag(70));
}

TEST_F(TagTest, ParseTagListSkipsReferencesOnRequest)
{
    const std::vector<s32> all = parseTagList(" @Camp/Fire , #7,, 12ab, door ", false);
    // The empty entry between the two commas is dropped and four names remain, references
    // included.
    EXPECT_EQ(all.size(), 4u);
    // Entries starting with "@", "#" or a digit count as references, so "12ab" is skipped although
    // letters follow the digits.
    EXPECT_EQ(parseTagList("@Camp/Fire,#7,12ab,door", true), (std::vector<s32>{getTagId("door")}));
    EXPECT_TRUE(parseTagList(" , ,, ", false).empty());
    // Whole names are compared, so "bb" stays. Taking out the last name leaves its separator.
    EXPECT_STREQ(removeTagFromText("a, bb, b", "b").c_str(), "a, bb, ");
}

TEST_F(TagTest, ParseTagListReadsBlanksAndDoubleBarsAsBefore)
{
    // Blanks go before "||" is read as "|", taken from the left: three bars stay two.
    EXPECT_EQ(parseTagList(" fire | | ice ,\tc|||d\r\n", false),
              (std::vector<s32>{getTagId("fire|ice"), getTagId("c||d")}));
    EXPECT_EQ(splitTagText("a||b, c"), (std::vector<core::stringc>{"a||b", "c"})) << "splitting keeps the bars";

    // A name longer than the scanner's own buffer, with blanks and a doubled bar past its end.
    std::string name;
    for (int i = 0; i < 300; ++i)
        name += static_cast<char>('a' + i % 26);
    // The bar sits behind 130 letters, so the name is 301 characters long.
    name.insert(130, "|");
    std::string spaced;
    for (size_t i = 0; i < name.size(); ++i) {
        // Doubles the bar and adds a blank after every seventh character. Parsing has to undo both
        // and arrive at the same name.
        spaced += name[i] == '|' ? std::string("||") : std::string(1, name[i]);
        if (i % 7 == 0)
            spaced += ' ';
    }
    const std::vector<s32> ids = parseTagList((spaced + ", x").c_str(), false);
    // Stops here on a wrong count, since both entries are indexed below.
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_STREQ(getTagName(ids[0]), name.c_str());
    EXPECT_EQ(ids[1], getTagId("x"));
}

TEST_F(TagTest, SetTagsMayBeGivenPartOfItsOwnText)
{
    SceneObject* object = make();
    object->setTags("a, b, c");
    // Skips "a, " and passes a pointer into the object's own text. The setter has to take what it
    // needs from the argument before it replaces that text.
    object->setTags(object->getTags() + 3);
    EXPECT_STREQ(object->getTags(), "b, c");
    std::vector<s32> bc = {getTagId("b"), getTagId("c")};
    std::sort(bc.begin(), bc.end());
    EXPECT_EQ(object->getTagIds(), bc);
}

TEST(TagIds, ThreadsInterningTheSameNamesAgreeOnTheirIds)
{
    constexpr int kThreads = 4;
    constexpr int kNames = 200;
    // One row per thread: each writes only to its own, so the results need no lock.
    std::vector<std::vector<s32>> seen(kThreads, std::vector<s32>(kNames));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &seen] {
            // Each thread walks the names from another starting point, so new names race.
            for (int k = 0; k < kNames; ++k) {
                // The threads start at names 0, 37, 74 and 111 and wrap round at 200, so each name
                // is asked for once per thread.
                const int n = (k + t * 37) % kNames;
                seen[t][n] = getTagId(("tag-thread-" + std::to_string(n)).c_str());
            }
        });
    // The rows may be read only after the threads that write them have ended.
    for (std::thread& thread : threads)
        thread.join();
    std::vector<s32> ids = seen[0];
    for (int t = 1; t < kThreads; ++t)
        EXPECT_EQ(seen[t], ids);
    for (int n = 0; n < kNames; ++n)
        EXPECT_EQ(getTagName(ids[n]), "tag-thread-" + std::to_string(n));
    // Sorting brings equal ids next to each other. It comes after the name check, which needs
    // ids[n] to belong to name n.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "one id per name";
}
