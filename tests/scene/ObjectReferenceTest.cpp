/*
 * Checks how object references are parsed from text, resolved in a tree of nested class instances,
 * cached, rewritten and pooled. The fixture repeats ids 12 and 7 in different places, so the
 * object that comes back tells which id space was searched. Resolution starts from a context node
 * and may pass through class instances or variables on its way to an object. Parsing and pooling
 * are tested without a level, and the pool tests clear the shared pools before and after their
 * work.
 */
#include "scene/ObjectReference.h"
#include "scene/ObjectRegistry.h"
#include "scene/VariableObject.h"

#include "scene/ObjectRegistryTestLevel.h"

#include <gtest/gtest.h>

#include <thread>

using namespace irr;
using test::TestClassObject;

namespace {

// level: 12 (plain), 3 = class { 5 = class { 12, 7 }, 7 }, 40 (plain)
class ObjectReferenceTest : public test::TestLevel
{
protected:
    void SetUp() override
    {
        TestLevel::SetUp();
        m_levelTwelve = addObject(nullptr, 12);
        m_outer = addClass(nullptr, 3);
        m_inner = addClass(m_outer, 5);
        m_innerTwelve = addObject(m_inner, 12);
        m_innerSeven = addObject(m_inner, 7);
        m_outerSeven = addObject(m_outer, 7);
        m_plain = addObject(nullptr, 40);
        // Registration comes last so that it covers the whole tree built above.
        registerAll();
    }

    // Each call builds a new reference, so no cached result carries over from one lookup to the
    // next. A filter of 0 accepts plain objects and class instances alike.
    SceneObject* resolve(const char* text, scene::ISceneNode* context, s32 filter = 0)
    {
        ObjectReference reference(text);
        return resolveObjectReference(context, reference, filter);
    }

    SceneObject* m_levelTwelve = nullptr;
    TestClassObject* m_outer = nullptr;
    TestClassObject* m_inner = nullptr;
    SceneObject* m_innerTwelve = nullptr;
    SceneObject* m_innerSeven = nullptr;
    SceneObject* m_outerSeven = nullptr;
    SceneObject* m_plain = nullptr;
};

} // namespace

TEST(ObjectReferenceParse, TextFormsSetTheirFlags)
{
    struct Case
    {
        const char* text;
        bool isSet, isNone, rooted, hasName, cacheable, singleName;
        // One bit for each part that reads "class", with the first part in the lowest bit: in
        // "3.class" it is the second part, which gives 2.
        u8 classParts;
        // A part that is not a number holds the id 0, so the ids stay in step with the parts.
        std::vector<s32> ids;
    };
    // "0" is none and the empty text is neither set nor none; neither counts as set. Empty parts
    // are skipped, so "@3..5." yields 3 and 5. "class" counts as a name part yet stays cacheable,
    // while a variable name such as "target" does not. "-4" is not read as a number but as a
    // single name.
    const Case cases[] = {
        {"0", false, true, false, false, true, false, 0, {0}},
        {"", false, false, false, false, true, false, 0, {}},
        {"12", true, false, false, false, true, false, 0, {12}},
        {"3.5.12", true, false, false, false, true, false, 0, {3, 5, 12}},
        {"@3..5.", true, false, true, false, true, false, 0, {3, 5}},
        {"class", true, false, false, true, true, true, 1, {0}},
        {"3.class", true, false, false, true, true, false, 2, {3, 0}},
        {"target", true, false, false, true, false, true, 0, {0}},
        {"1.2.3.4.5.6.7.8.class", true, false, false, true, true, false, 0, {1, 2, 3, 4, 5, 6, 7, 8, 0}},
        {"-4", true, false, false, true, false, true, 0, {0}},
    };
    for (const Case& c : cases) {
        ObjectReference r(c.text);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(r.isSet(), c.isSet);
        EXPECT_EQ(r.isNone(), c.isNone);
        EXPECT_EQ(r.isRooted(), c.rooted);
        EXPECT_EQ(r.hasNamePart(), c.hasName);
        EXPECT_EQ(r.isCacheable(), c.cacheable);
        EXPECT_EQ(r.isSingleName(), c.singleName);
        EXPECT_EQ(r.getClassParts(), c.classParts);
        // The loop below indexes both lists, so a different size has to end the test here.
        ASSERT_EQ(r.getParsedIds().size(), c.ids.size());
        for (u32 i = 0; i < c.ids.size(); ++i)
            EXPECT_EQ(r.getParsedIds()[i], c.ids[i]);
        EXPECT_STREQ(r.getText(), c.text);
    }
}

TEST(ObjectReferenceParse, SetIdPathJoinsIdsAndKeepsParts)
{
    ObjectReference r("a.b");
    core::array<s32> ids;
    // An empty path is written as "0", which reads as none.
    r.setIdPath(ids);
    EXPECT_STREQ(r.getText(), "0");
    EXPECT_TRUE(r.isNone());
    ids.push_back(3);
    ids.push_back(9);
    r.setIdPath(ids);
    EXPECT_STREQ(r.getText(), "3.9");
    EXPECT_TRUE(r.isSet());
    // The name flag follows the new ids, although the two parts of "a.b" are still counted below.
    EXPECT_FALSE(r.hasNamePart());
    EXPECT_EQ(r.getPartCount(), 2u) << "the parts stay as they were";
}

TEST_F(ObjectReferenceTest, NoneResolvesToNothing)
{
    ObjectReference r("0");
    EXPECT_FALSE(r.isSet());
    EXPECT_EQ(r.resolve(m_innerSeven, 0), nullptr);
    EXPECT_EQ(resolve("0", m_innerSeven), nullptr);
}

TEST_F(ObjectReferenceTest, ResolutionDependsOnTheContext)
{
    struct Case
    {
        const char* text;
        scene::ISceneNode* context;
        SceneObject* expected;
    };
    // A path is walked one class at a time: "3.5.12" finds class 3, looks up 5 among its ids, then
    // 12 inside that class. Without "@" the walk begins in the context's own class, so "5.12"
    // works from m_outerSeven, which sits in class 3. With "@" it begins at the level, wherever
    // the context is.
    const Case cases[] = {
        {"12", m_innerSeven, m_innerTwelve}, // inside the instance: its own id space
        {"12", m_plain, m_levelTwelve},      // outside any instance: level-wide
        {"12", nullptr, m_levelTwelve},      // no context: level-wide
        {"7", m_outer, m_outerSeven},        // the class itself starts the search
        {"7", m_inner, m_innerSeven},
        {"@3.5.12", m_plain, m_innerTwelve}, // rooted: the same from anywhere
        {"@3.5.12", m_innerSeven, m_innerTwelve},
        {"@3.7", m_innerTwelve, m_outerSeven},
        {"3.5.12", m_plain, m_innerTwelve},    // an unrooted path from outside walks level-wide
        {"5.12", m_outerSeven, m_innerTwelve}, // a path from inside the outer class
        {"40.12", m_plain, nullptr},           // 40 is no class
        {"3.99", m_plain, nullptr},
        {"class", m_innerSeven, m_inner},
        {"class", m_inner, m_inner}, // from the instance itself
        {"class", m_outerSeven, m_outer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(resolve(c.text, c.context), c.expected);
    }
}

TEST_F(ObjectReferenceTest, TypeFilterRejectsOtherTypes)
{
    EXPECT_EQ(resolve("3", m_plain, SOT_CLASS), m_outer);
    // Id 40 is registered, so the null comes from the filter and not from a failed lookup.
    EXPECT_EQ(resolve("40", m_plain, SOT_CLASS), nullptr);
    EXPECT_EQ(resolve("3", m_plain, SOT_SUB_LEVEL), m_outer) << "a class instance derives from the sub-level";
}

TEST_F(ObjectReferenceTest, SetObjectWritesTheRootedPath)
{
    ObjectReference r;
    // The path is built from the enclosing classes, 3 and 5, followed by the object's own id, and
    // the object goes straight into the cache.
    r.setObject(m_innerTwelve);
    EXPECT_STREQ(r.getText(), "@3.5.12");
    EXPECT_TRUE(r.isRooted());
    EXPECT_EQ(r.getCachedObject(), m_innerTwelve);
    EXPECT_EQ(r.resolve(m_plain, 0), m_innerTwelve);

    SceneObject* unnamed = addObject(nullptr, 0);
    ObjectReference keep("40");
    // Id 0 cannot be expressed as a reference, so the call changes nothing in the text.
    keep.setObject(unnamed);
    EXPECT_STREQ(keep.getText(), "40") << "an object without id leaves the text";
}

TEST_F(ObjectReferenceTest, CachedObjectIsNotTrustedAfterItIsGone)
{
    ObjectReference r("40");
    // The rest of the test depends on a filled cache, hence the ASSERT.
    ASSERT_EQ(r.resolve(m_levelTwelve, 0), m_plain);
    EXPECT_EQ(r.getCachedObject(), m_plain);
    m_plain->remove(); // the last reference: the object is destroyed
    // The object is gone, so the fixture's pointer must not be used again.
    m_plain = nullptr;
    EXPECT_EQ(r.getCachedObject(), nullptr);
    EXPECT_EQ(r.resolve(m_levelTwelve, 0), nullptr) << "the registry entry went with the object";
}

TEST_F(ObjectReferenceTest, ANumericReferenceAnswersFromItsCache)
{
    ObjectReference r("40");
    ASSERT_EQ(r.resolve(m_levelTwelve, 0), m_plain);
    // Re-registering id 40 elsewhere does not reach a cached numeric reference...
    m_level.unregisterId(m_plain);
    // Id 40 can no longer be found in the registry, so getting m_plain back proves that the cache
    // answered. The call after it changes the filter, which forces a new lookup, and that one
    // misses.
    EXPECT_EQ(r.resolve(m_levelTwelve, 0), m_plain);
    // ...until the context or the filter changes.
    EXPECT_EQ(r.resolve(m_levelTwelve, SOT_SCENE_OBJECT), nullptr);
}

TEST_F(ObjectReferenceTest, ANameFollowsTheVariableEachTime)
{
    auto* variable = new VariableObject(root(), smgr(), 900);
    // The root node holds the variable from its construction on, so the creation reference can go.
    variable->drop();
    variable->setName("target");
    variable->setObjectValue(m_plain);
    variable->OnAnimate(0); // joins the level's variable list

    ObjectReference r("target");
    // The name leads to the variable and the variable's value to the object, so the value is read
    // again on each call.
    EXPECT_EQ(r.resolve(m_levelTwelve, 0), m_plain);
    variable->setObjectValue(m_levelTwelve);
    EXPECT_EQ(r.resolve(m_levelTwelve, 0), m_levelTwelve);
    EXPECT_EQ(r.getCachedObject(), variable) << "the variable is cached, not its value";

    ObjectReference path("3.target");
    EXPECT_FALSE(path.isCacheable());
    variable->setObjectValue(m_innerTwelve); // "@3.5.12": a rooted value replaces the ids before it
    EXPECT_EQ(path.resolve(m_plain, 0), m_innerTwelve);

    // Id 3 alone would find m_outer, so the null shows that the part before the unknown name is
    // not used by itself.
    ObjectReference missing("3.nothing");
    EXPECT_EQ(missing.resolve(m_plain, 0), nullptr) << "an unknown name empties the whole path";
}

TEST_F(ObjectReferenceTest, VariablesNamingEachOtherEndInNothing)
{
    auto* a = new VariableObject(root(), smgr(), 901);
    a->drop();
    a->setName("a");
    // The variable's value is a reference to its own name. Following it has to stop with null
    // instead of going round forever, both for the bare name and for a path that contains it.
    a->setObjectReferenceValue(ObjectReference("a"));
    a->OnAnimate(0);
    ObjectReference r("a");
    EXPECT_EQ(r.resolve(m_plain, 0), nullptr);
    ObjectReference path("3.a");
    EXPECT_EQ(path.resolve(m_plain, 0), nullptr);
}

TEST_F(ObjectReferenceTest, ClassPartBeyondTheEighthIsAName)
{
    ObjectReference r("1.2.3.4.5.6.7.8.class");
    // The ninth part would need a ninth bit, which a u8 does not have, so it is not marked as a
    // class part and is treated as an ordinary name.
    EXPECT_EQ(r.getClassParts(), 0);
    EXPECT_EQ(r.resolve(m_innerSeven, 0), nullptr);
}

TEST_F(ObjectReferenceTest, LevelWideMissIsReportedOnceQuietFormsNever)
{
    // Each call uses a new reference, so the memory of what was already reported lies outside the
    // reference.
    EXPECT_EQ(resolve("77", m_plain), nullptr);
    EXPECT_EQ(resolve("77", m_plain), nullptr);
    ASSERT_EQ(log().size(), 1u);
    EXPECT_EQ(log()[0], "ERROR: Could not find SceneNode ID: 77  -->()_@40") << "named after the asking object";
    EXPECT_EQ(findObjectByIdFromQuiet(m_plain, 78, 0), nullptr);
    EXPECT_EQ(log().size(), 1u);
    // The class registry misses without a word and the level-wide search then reports, which adds
    // exactly one line.
    EXPECT_EQ(resolve("99", m_innerSeven), nullptr) << "inside a class, then level-wide";
    EXPECT_EQ(log().size(), 2u);
    EXPECT_EQ(findObjectByIdFrom(m_innerSeven, 12, 0), m_innerTwelve);
}

TEST(ObjectReferencePools, ReleasingTwiceKeepsOneEntry)
{
    // The pools are shared by the whole process, so entries left by other tests would upset the
    // counts.
    clearReferencePools();
    ObjectReference* r = acquireObjectReference();
    r->parse("1.2.3");
    releaseObjectReference(r);
    // A second entry for the same pointer would later hand one object to two owners, so the
    // repeated release must be ignored.
    releaseObjectReference(r);
    EXPECT_EQ(getPooledReferenceCount(), 1u);
    EXPECT_EQ(getPooledStringCount(), 3u) << "its parts went back to the string pool";
    EXPECT_EQ(acquireObjectReference(), r);
    // A reference from the pool comes back blank, without the "1.2.3" it held before.
    EXPECT_STREQ(r->getText(), "");
    releaseObjectReference(r);

    setReferencePooling(false);
    ObjectReference* fresh = acquireObjectReference();
    // With pooling off, an entry that is already in the pool is still handed out; only the release
    // behaves differently.
    EXPECT_EQ(fresh, r);
    releaseObjectReference(fresh); // deleted, not pooled
    EXPECT_EQ(getPooledReferenceCount(), 0u);
    // The switch is shared too, so it is turned on again for later tests.
    setReferencePooling(true);
    clearReferencePools();
    EXPECT_EQ(getPooledStringCount(), 0u);
}

TEST(ObjectReferencePools, ThreadsShareThePoolsSafely)
{
    clearReferencePools();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 2000; ++i) {
                ObjectReference* r = acquireObjectReference();
                // The two texts have three parts and two parts, so the threads keep moving
                // different numbers of strings through the string pool.
                r->parse(i % 2 ? "3.5.12" : "@7.8");
                releaseObjectReference(r);
            }
        });
    for (std::thread& t : threads)
        t.join();
    // Each thread holds one reference at a time, so four objects at most are ever needed. There
    // can be fewer when the threads do not overlap.
    EXPECT_LE(getPooledReferenceCount(), 4u);
    clearReferencePools();
}

TEST_F(ObjectReferenceTest, SetIdsNamesOneIdOrAnIdInsideAnInstance)
{
    struct Row
    {
        s32 first, second;
        const char* text;
        bool isSet, isNone;
        std::vector<s32> ids;
        SceneObject* expected; // seen from the plain object at the level
    };
    // A second id of 0 means there is none, so {40, 0} is written as "40". A negative id is kept
    // in the text and the ids but counts as neither set nor none.
    const Row rows[] = {
        {40, 0, "40", true, false, {40}, m_plain},
        {3, 7, "3.7", true, false, {3, 7}, m_outerSeven},
        {3, 99, "3.99", true, false, {3, 99}, nullptr},
        {0, 0, "0", false, true, {0}, nullptr},
        {-4, 0, "-4", false, false, {-4}, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // Starting from three name parts shows that setIds drops them: the part count must be 0
        // afterwards, whereas setIdPath leaves the parts alone.
        ObjectReference r("a.b.c");
        r.setIds(row.first, row.second);
        EXPECT_STREQ(r.getText(), row.text);
        EXPECT_EQ(r.isSet(), row.isSet);
        EXPECT_EQ(r.isNone(), row.isNone);
        EXPECT_FALSE(r.hasNamePart());
        EXPECT_EQ(r.getPartCount(), 0u);
        ASSERT_EQ(r.getIds().size(), row.ids.size());
        for (u32 i = 0; i < row.ids.size(); ++i)
            EXPECT_EQ(r.getIds()[i], row.ids[i]);
        // The ids run as the text reads, so the reference and a copy made from its text
        // name the same object.
        ObjectReference copy(r.getText());
        EXPECT_EQ(r.resolve(m_plain, 0), row.expected);
        EXPECT_EQ(copy.resolve(m_plain, 0), row.expected);
    }
}

TEST_F(ObjectReferenceTest, SetIdsKeepsAReferenceThatAlreadyNamesTheId)
{
    ObjectReference r;
    r.setIds(40);
    ASSERT_EQ(r.resolve(m_levelTwelve, 0), m_plain);
    r.setIds(40);
    EXPECT_EQ(r.getCachedObject(), m_plain) << "nothing changed, the cache stays";
    r.setIds(40, 12);
    EXPECT_EQ(r.getCachedObject(), nullptr) << "a new path starts with an empty cache";
    EXPECT_STREQ(r.getText(), "40.12");
    r.setIds(3);
    // The second id of 0 makes this the same single id as the call before, so the text is "3" and
    // not "3.0".
    r.setIds(3, 0);
    EXPECT_STREQ(r.getText(), "3");
    EXPECT_EQ(r.resolve(m_plain, SOT_CLASS), m_outer);
}
