#include "core/attributes/AttributeSet.h"
#include "core/util/TextUtils.h"
#include "scene/ObjectReference.h"
#include "scene/PropertyDescriptor.h"
#include "scene/SceneObject.h"
#include "scene/SceneServices.h"

#include "common/NullDeviceTest.h"

#include <ISceneManager.h>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace irr;

namespace {

const c8* const kModes[] = {"idle", "walk", "run", nullptr};
const c8* const kNine[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", nullptr};

// An object with one attribute of every value kind, bound in the ways classes bind them.
class Probe : public SceneObject
{
public:
    Probe(scene::ISceneNode* parent, scene::ISceneManager* manager) : SceneObject(parent, manager, -1, SOT_MARKER)
    {
        Probe::registerAttributes();
    }

    s32 getCount() const { return count; }
    void setCount(s32 v) { count = v; ++countSets; }
    s32 getMode() const { return mode; }
    void setMode(s32 v) { mode = v; }
    const wchar_t* getWide() const { return wide.c_str(); }
    void setWide(const wchar_t* v) { wide = v; }
    video::SColorf getGlow() const { return glow; }
    void setGlow(const video::SColorf& v) { glow = v; }
    const core::vector2df& getOffset() const { return offset; }
    void setOffset(const core::vector2df& v) { offset = v; }
    core::dimension2du getSize() const { return size; }
    void setSize(const core::dimension2du& v) { size = v; }
    const c8* getFilter() const { return filter.c_str(); }
    void setFilter(const c8* v) { filter = v; }
    const c8* getFile() const { return file.c_str(); }
    void setFile(const c8* v) { file = v; }
    void setOnly(const c8* v) { only = v; }

    void registerAttributes() override
    {
        void* self = static_cast<Probe*>(this);
        static PropertyTemplate countT, modeT, wideT, glowT, offsetT, sizeT, filterT, fileT, onlyT;
        if (countT.isUnbound())
            countT.setIntAccessors(PropertyGetter<s32>(this, &Probe::getCount), PropertySetter<s32>(this, &Probe::setCount));
        declareAttribute("Count", countT, &count, self);
        declareAttribute("Speed", PVK_FLOAT, &speed, self);
        declareAttribute("Label", PVK_STRING, &label, self);
        if (wideT.isUnbound())
            wideT.setStringWAccessors(PropertyGetter<const wchar_t*>(this, &Probe::getWide), PropertySetter<const wchar_t*>(this, &Probe::setWide));
        declareAttribute("Wide", wideT, nullptr, self);
        declareAttribute("Armed", PVK_BOOL, &armed, self);
        if (modeT.isUnbound())
            modeT.setIntAccessors(PropertyGetter<s32>(this, &Probe::getMode), PropertySetter<s32>(this, &Probe::setMode));
        PropertyDescriptor& m = declareAttribute("Mode", modeT, nullptr, self);
        m.valueKind = m.writeKind = PVK_ENUM;
        m.enumLiterals = kModes;
        PropertyDescriptor& level = declareAttribute("Level", PVK_ENUM, &level_, self);
        level.enumLiterals = kNine;
        declareAttribute("Tint", PVK_COLOR, &tint, self);
        if (glowT.isUnbound())
            glowT.setColorfAccessors(PropertyGetter<video::SColorf>(this, &Probe::getGlow), PropertySetter<video::SColorf>(this, &Probe::setGlow));
        declareAttribute("Glow", glowT, nullptr, self);
        if (offsetT.isUnbound())
            offsetT.setVector2dAccessors(PropertyGetter<core::vector2df>(this, &Probe::getOffset), PropertySetter<core::vector2df>(this, &Probe::setOffset));
        declareAttribute("Offset", offsetT, nullptr, self);
        declareAttribute("Target", PVK_VECTOR3D, &target, self);
        declareAttribute("Bounds", PVK_BOX3D, &bounds, self);
        if (sizeT.isUnbound())
            sizeT.setDimension2dAccessors(PropertyGetter<core::dimension2du>(this, &Probe::getSize), PropertySetter<core::dimension2du>(this, &Probe::setSize));
        declareAttribute("Size", sizeT, nullptr, self);
        if (filterT.isUnbound())
            filterT.setStringAccessors(PropertyGetter<const c8*>(this, &Probe::getFilter), PropertySetter<const c8*>(this, &Probe::setFilter));
        PropertyDescriptor& f = declareAttribute("Filter", filterT, nullptr, self);
        f.valueKind = f.writeKind = PVK_EXPRESSION;
        if (fileT.isUnbound())
            fileT.setStringAccessors(PropertyGetter<const c8*>(this, &Probe::getFile), PropertySetter<const c8*>(this, &Probe::setFile));
        PropertyDescriptor& p = declareAttribute("File", fileT, nullptr, self);
        p.valueKind = p.writeKind = PVK_PATH;
        declareAttribute("Link", PVK_IDS, &link, self);
        if (onlyT.isUnbound())
            onlyT.setStringSetter(PropertySetter<const c8*>(this, &Probe::setOnly));
        declareAttribute("Only", onlyT, nullptr, self);
    }

    void writeSpecialAttribute(const c8* name, io::IAttributes* out, io::SAttributeReadWriteOptions*) const override
    {
        out->addString(name, "special");
    }

    s32 count = 0;
    s32 countSets = 0;
    f32 speed = 0;
    core::stringc label;
    core::stringw wide;
    bool armed = false;
    s32 mode = 0;
    s32 level_ = 0;
    video::SColor tint{0};
    video::SColorf glow{0, 0, 0, 0};
    core::vector2df offset;
    core::vector3df target;
    core::aabbox3df bounds{0, 0, 0, 0, 0, 0};
    core::dimension2du size;
    core::stringc filter;
    core::stringc file;
    core::stringc only;
    ObjectReference link;
};

class PropertyBindingTest : public test::NullDeviceTest
{
protected:
    void SetUp() override
    {
        test::NullDeviceTest::SetUp();
        sceneServices() = SceneServices();
    }
    Probe* make()
    {
        auto* probe = new Probe(smgr()->getRootSceneNode(), smgr());
        probe->drop();
        return probe;
    }
    void fill(Probe* p)
    {
        p->setCount(7);
        p->speed = 2.5f;
        p->label = "Crate";
        p->wide = L"Kiste ü";
        p->armed = true;
        p->mode = 2;
        p->level_ = 8;
        p->tint = video::SColor(0x80112233);
        p->glow = video::SColorf(0.5f, 0.25f, 1.f, 1.f);
        p->offset = core::vector2df(3, -4);
        p->target = core::vector3df(1, 2, 3);
        p->bounds = core::aabbox3df(-1, -2, -3, 1, 2, 3);
        p->size = core::dimension2du(64, 32);
        p->filter = "door & !locked";
        p->file = "Content/Levels/Camp.irr";
        p->link.parse("@Camp/Fire");
    }
};

} // namespace

TEST_F(PropertyBindingTest, EveryValueKindWritesAndReadsBack)
{
    Probe* source = make();
    fill(source);
    AttributeSet* set = createAttributeSet();
    source->writeAttributes(set, nullptr);

    EXPECT_FALSE(set->existsAttribute("Only")) << "a setter-only attribute without a field writes nothing";
    struct Kind
    {
        const char* name;
        const char* kind;
    };
    const Kind kinds[] = {{"Count", "int"}, {"Speed", "float"}, {"Label", "string"}, {"Wide", "string"},
                          {"Armed", "bool"}, {"Mode", "enum"}, {"Tint", "color"}, {"Glow", "colorf"},
                          {"Offset", "vector2d"}, {"Target", "vector3d"}, {"Bounds", "box3d"},
                          {"Size", "dimension2d"}, {"Filter", "expression"}, {"File", "path"}, {"Link", "ids"}};
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        EXPECT_STREQ(set->getKindName(set->findAttribute(k.name)), k.kind);
    }
    EXPECT_STREQ(set->getAttributeAsString("Mode").c_str(), "run");
    EXPECT_STREQ(set->getAttributeAsString("Link").c_str(), "@Camp/Fire");

    Probe* copy = make();
    copy->readAttributes(set);
    EXPECT_EQ(copy->count, 7);
    EXPECT_EQ(copy->speed, 2.5f);
    EXPECT_STREQ(copy->label.c_str(), "Crate");
    EXPECT_EQ(copy->wide, core::stringw(L"Kiste ü"));
    EXPECT_TRUE(copy->armed);
    EXPECT_EQ(copy->mode, 2);
    EXPECT_EQ(copy->level_, 8);
    EXPECT_EQ(copy->tint.color, 0x80112233u);
    EXPECT_EQ(copy->glow.b, 1.f);
    EXPECT_EQ(copy->offset, core::vector2df(3, -4));
    EXPECT_EQ(copy->target, core::vector3df(1, 2, 3));
    EXPECT_EQ(copy->bounds, core::aabbox3df(-1, -2, -3, 1, 2, 3));
    EXPECT_EQ(copy->size, core::dimension2du(64, 32));
    EXPECT_STREQ(copy->filter.c_str(), "door & !locked");
    EXPECT_STREQ(copy->file.c_str(), "Content/Levels/Camp.irr");
    EXPECT_STREQ(copy->link.getText(), "@Camp/Fire");
    set->drop();
}

TEST_F(PropertyBindingTest, MissingAttributesLeaveValuesAndFlagsAlone)
{
    Probe* p = make();
    fill(p);
    p->updateAbsolutePosition();
    p->getRelativeTransformation();
    const s32 setsBefore = p->countSets;
    AttributeSet* empty = createAttributeSet();
    p->readAttributes(empty);
    empty->drop();
    EXPECT_EQ(p->countSets, setsBefore);
    EXPECT_EQ(p->count, 7);
    EXPECT_FALSE(p->isRelativeTransformDirty());
    EXPECT_FALSE(p->isAbsoluteTransformDirty());
}

TEST_F(PropertyBindingTest, EnumEdgeCases)
{
    Probe* p = make();
    AttributeSet* set = createAttributeSet();
    set->addEnum("Mode", "sprint", kModes);
    p->getAttribute("Mode")->read(set);
    EXPECT_EQ(p->mode, -1) << "an unknown literal reaches an integer setter as -1";
    set->drop();

    p->getAttribute("Mode")->setString("sprint");
    EXPECT_EQ(p->mode, 0) << "setString stores 0 for an unknown literal";
    p->getAttribute("Mode")->setString("walk");
    EXPECT_EQ(p->mode, 1);
    p->getAttribute("Level")->setString("c");
    EXPECT_EQ(p->level_, 2);

    // The literal look-up is bounded by the table, not by a fixed count.
    p->level_ = 8;
    EXPECT_STREQ(p->getAttribute("Level")->getEnumLiteral(), "i");
    p->level_ = 9;
    EXPECT_STREQ(p->getAttribute("Level")->getEnumLiteral(), "");
    p->mode = -1;
    EXPECT_STREQ(p->getAttribute("Mode")->getEnumLiteral(), "");
    EXPECT_EQ(findStringIndex("run", kModes), 2);
    EXPECT_EQ(findStringIndex("RUN", kModes), -1);
    EXPECT_EQ(findLiteralIndex("RUN", kModes), 0);
    EXPECT_EQ(findStringIndex("run", nullptr), -1);
}

TEST_F(PropertyBindingTest, TypedAccessGoesThroughAccessorsOrFields)
{
    Probe* p = make();
    Probe* other = make();
    fill(p);
    PropertyDescriptor* count = p->getAttribute("Count");
    count->setInt(11);
    EXPECT_EQ(p->count, 11);
    EXPECT_EQ(other->getAttribute("Count")->getInt(), 0) << "shared accessors are retargeted per owner";
    EXPECT_EQ(count->getInt(), 11);
    p->getAttribute("Speed")->setFloat(4.f);
    EXPECT_EQ(p->getAttribute("Speed")->getFloat(), 4.f);
    EXPECT_EQ(p->getAttribute("Wide")->getStringW(), core::stringw(L"Kiste ü"));
    EXPECT_EQ(p->getAttribute("Label")->getStringW(), nullptr);
    EXPECT_STREQ(p->getAttribute("Link")->getString().c_str(), "@Camp/Fire");
    p->getAttribute("Link")->setString("42");
    EXPECT_STREQ(p->link.getText(), "42");
    EXPECT_STREQ(p->getAttribute("Link")->getObjectReference().getText(), "42");
    video::SColor untouched(0x12345678);
    p->getAttribute("Only")->getColor(untouched);
    EXPECT_EQ(untouched.color, 0x12345678u);
    EXPECT_EQ(p->getAttribute("Only")->getVector3d(), core::vector3df(0, 0, 0));
    EXPECT_EQ(p->getAttribute("Only")->getColorf().a, 1.f);
    p->getAttribute("Offset")->setVector2d(core::vector2df(9, 9));
    EXPECT_EQ(p->offset, core::vector2df(9, 9));
    p->getAttribute("Position")->setVector3d(core::vector3df(5, 0, 0));
    EXPECT_EQ(p->getPosition(), core::vector3df(5, 0, 0));

    PropertyDescriptor broken;
    CallbackBase empty;
    broken.getter = &empty;
    broken.getterKind = PAK_INT;
    try {
        broken.getInt();
        FAIL() << "an empty selected accessor must raise";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invoking uninitialized callback.");
    }
}

TEST_F(PropertyBindingTest, SkipAndSpecialListsLastOneWrite)
{
    Probe* p = make();
    fill(p);
    AttributeSet* first = createAttributeSet();
    attributeSkipList.push_back("Count");
    attributeSkipList.push_back("Label");
    specialAttributeNames.push_back("Label");
    p->writeAttributes(first, nullptr);
    EXPECT_FALSE(first->existsAttribute("Count"));
    EXPECT_STREQ(first->getAttributeAsString("Label").c_str(), "special");
    EXPECT_TRUE(attributeSkipList.empty());
    EXPECT_TRUE(specialAttributeNames.empty());
    AttributeSet* second = createAttributeSet();
    p->writeAttributes(second, nullptr);
    EXPECT_TRUE(second->existsAttribute("Count"));
    EXPECT_STREQ(second->getAttributeAsString("Label").c_str(), "Crate");

    // A read that uses the skip list leaves those names alone and empties it.
    Probe* q = make();
    attributeSkipList.push_back("Count");
    q->readAttributes(second);
    EXPECT_EQ(q->count, 0);
    EXPECT_STREQ(q->label.c_str(), "Crate");
    EXPECT_TRUE(attributeSkipList.empty());
    first->drop();
    second->drop();
}

TEST_F(PropertyBindingTest, LaterObjectsOfATypeAllocateTheirListOnce)
{
    Probe* first = make();
    Probe* second = make();
    EXPECT_EQ(second->getAttributeCapacity(), first->getAttributeCount());
    EXPECT_EQ(attributeCountHint[SOT_MARKER - 2000], first->getAttributeCount());
}

TEST_F(PropertyBindingTest, AttributeNameChoiceWritesAnEnumOnlyForAKnownName)
{
    Probe* writer = make();
    Probe* other = make();
    AttributeSet* set = createAttributeSet();
    writer->writeAttributeNameChoice(set, "Pick", other, "tArGeT", true);
    writer->writeAttributeNameChoice(set, "Plain", other, "Nonsense", true);
    writer->writeAttributeNameChoice(set, "Off", other, "Target", false);
    EXPECT_EQ(set->getAttributeType("Pick"), io::EAT_ENUM);
    EXPECT_STREQ(set->getAttributeAsString("Pick").c_str(), "Target");
    core::array<core::stringc> literals;
    set->getAttributeEnumerationLiteralsOfEnumeration("Pick", literals);
    ASSERT_EQ(literals.size(), other->getAttributeCount());
    for (u32 i = 1; i < literals.size(); ++i)
        EXPECT_TRUE(literals[i - 1] < literals[i]) << "sorted names";
    EXPECT_EQ(set->getAttributeType("Plain"), io::EAT_STRING);
    EXPECT_STREQ(set->getAttributeAsString("Plain").c_str(), "Nonsense");
    EXPECT_EQ(set->getAttributeType("Off"), io::EAT_STRING);
    set->drop();
}

TEST_F(PropertyBindingTest, AttributesByReferenceOnlyForSceneObjectAttributes)
{
    Probe* p = make();
    EXPECT_EQ(getAttributeByReference(p, "Count", 0), p->getAttribute("Count"));
    EXPECT_EQ(getAttributeByReference(p, "Count", 1), nullptr);
    EXPECT_EQ(getAttributeByReference(p, "Nothing", 0), nullptr);
    EXPECT_EQ(getAttributeByReference(smgr()->addEmptySceneNode(), "Name", 0), nullptr);
    EXPECT_EQ(getAttributeByReference(nullptr, "Name", 0), nullptr);
}

TEST(PropertyCategories, NamesAreKeptOnceAndSorted)
{
    static PropertyCategory reset("6- Reset");
    static PropertyCategory physics("5- Physics Ex");
    static PropertyCategory again("6- Reset");
    const auto& names = propertyCategoryNames();
    ASSERT_GE(names.size(), 2u);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(std::count(names.begin(), names.end(), core::stringc("6- Reset")), 1);
}
