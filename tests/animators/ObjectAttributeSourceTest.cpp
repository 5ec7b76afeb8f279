// Object Attribute variables that copy a field of another object's material or an attribute of
// one of its animators, reached through the hooks the animator types fill.
#include "AnimatorTestLevel.h"

#include "animators/AnimatorRoot.h"
#include "animators/AnimatorTypes.h"
#include "animators/MotionAnimators.h"
#include "scene/VariableObject.h"

#include <ISceneManager.h>
#include <SMaterial.h>
#include <gtest/gtest.h>

#include <string>

using namespace irr;

namespace {

// A scene object with two materials of its own.
class MaterialObject : public SceneObject
{
public:
    // The two materials differ in shininess and in Lighting, so a value read through the wrong
    // index shows up. The second keeps the engine's defaults for Lighting and ZBuffer, which read
    // as 1 in the cases below.
    MaterialObject(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id) : SceneObject(parent, manager, id)
    {
        m_materials[0].Shininess = 5.f;
        m_materials[0].Lighting = false;
        m_materials[1].Shininess = 40.f;
        m_materials[1].DiffuseColor = video::SColor(255, 255, 0, 0);
    }
    u32 getMaterialCount() const override { return 2; }
    // An index out of range falls back to the first material, so a careless read of index 2 would
    // give 5, not a crash. The expected -1 for that index therefore shows that the variable checks
    // the material count itself.
    video::SMaterial& getMaterial(u32 i) override { return m_materials[i < 2 ? i : 0]; }

private:
    video::SMaterial m_materials[2];
};

// The fixture builds one source object with id 20 that carries two animators, and each test adds
// variables that point at it. The tests run a variable by calling OnAnimate directly, not by
// stepping the level.
class ObjectAttributeSourceTest : public test::AnimatorTestLevel
{
protected:
    void SetUp() override
    {
        AnimatorTestLevel::SetUp();
        registerStandardAnimatorTypes();
        m_source = new MaterialObject(root(), smgr(), 20);
        // The parent took its own reference in the constructor, so giving up the creator's leaves
        // the node alive in the scene and m_source valid.
        m_source->drop();
        // An engine animator first: it carries no id and must be passed over.
        scene::ISceneNodeAnimator* engine = smgr()->createRotationAnimator(core::vector3df(0.f, 1.f, 0.f));
        m_source->addAnimator(engine);
        engine->drop();
        scene::ISceneNodeAnimator* circle = createFlyCircleAnimator(m_source, smgr());
        // The id is set here and again as "ID" in the attribute set, with the same number, so
        // loading the radius leaves the animator findable under 7.
        animatorRootCast(circle)->setID(7);
        test::AttributeSetPtr set(createAttributeSet());
        set->addFloat("Radius", 2.5f);
        set->addInt("ID", 7);
        circle->deserializeAttributes(set.get());
        attach(m_source, circle);
        registerAll();
    }
    // The variable is configured by loading an attribute set, the same path a saved level takes,
    // so the enum names and keys are tested too. The source is always object 20; the index means a
    // material slot or an animator id, depending on the category.
    VariableObject* addVariable(const c8* category, s32 index, const c8* name, const c8* type, const c8* valueType)
    {
        // Ids start at 101, clear of the source's 20 and of the 300 used for the copy.
        auto* v = new VariableObject(root(), smgr(), ++m_nextId);
        v->drop();
        test::AttributeSetPtr set(createAttributeSet());
        set->addEnum("VariableObjectType", "Object Attribute", nullptr);
        set->addEnum("VariableType", valueType, nullptr);
        set->addString("ObjectID", "20");
        set->addEnum("AttributeCategory", category, nullptr);
        set->addInt("AttributeIndex", index);
        set->addString("AttributeName", name);
        set->addString("AttributeType", type);
        v->deserializeAttributes(set.get());
        return v;
    }

    MaterialObject* m_source = nullptr;
    s32 m_nextId = 100;
};

TEST_F(ObjectAttributeSourceTest, MaterialFieldsAreCopiedByTheirIndexAndType)
{
    // An expected value of -1 stands for "nothing copied": the index is past the end, negative, or
    // the field is unknown. The others must match the material exactly.
    struct Case
    {
        s32 index;
        const c8* name;
        const c8* type;
        f32 expected;
    } cases[] = {
        {0, "Shininess", "float", 5.f},   {1, "Shininess", "float", 40.f},   {0, "Lighting", "int", 0.f},
        {1, "Lighting", "int", 1.f},      {1, "ZBuffer", "int", 1.f},        {2, "Shininess", "float", -1.f},
        {-1, "Shininess", "float", -1.f}, {0, "NoSuchField", "float", -1.f},
    };
    for (const Case& c : cases) {
        VariableObject* v = addVariable("Material", c.index, c.name, c.type, "Float");
        // The marker is written before the update, so a failed lookup is told apart from a copied
        // 0, as with Lighting on material 0.
        v->setValue(-1.f);
        v->OnAnimate(0);
        EXPECT_FLOAT_EQ(v->getValue(), c.expected) << c.index << " " << c.name;
    }

    // Material 1 is pure red, so byte 255 must arrive as 1.0 and byte 0 as 0.0 once converted to a
    // float colour.
    VariableObject* colour = addVariable("Material", 1, "Diffuse", "colorf", "Color");
    colour->OnAnimate(0);
    EXPECT_FLOAT_EQ(colour->getColorValue().r, 1.f);
    EXPECT_FLOAT_EQ(colour->getColorValue().g, 0.f);

    // The value follows the material while the level runs.
    VariableObject* followed = addVariable("Material", 1, "Shininess", "float", "Float");
    // getMaterial returns a reference, so this changes the source itself after the variable was
    // loaded; a value cached at load time would still be 40.
    m_source->getMaterial(1).Shininess = 12.f;
    followed->OnAnimate(0);
    EXPECT_FLOAT_EQ(followed->getValue(), 12.f);
}

TEST_F(ObjectAttributeSourceTest, AnAnimatorsAttributeIsFoundByItsIdAndCopiedAsText)
{
    // The type is forced to text for animators, whatever the level says.
    VariableObject* radius = addVariable("Animator", 7, "Radius", "float", "String");
    radius->OnAnimate(0);
    // The text is parsed back to a number, so the test does not depend on how many decimals are
    // written.
    EXPECT_FLOAT_EQ(std::stof(radius->getNarrowText()), 2.5f);

    VariableObject* missing = addVariable("Animator", 8, "Radius", "string", "String");
    missing->OnAnimate(0);
    EXPECT_STREQ(missing->getNarrowText(), "") << "no animator carries id 8";
    VariableObject* unknown = addVariable("Animator", 7, "NoSuchAttribute", "string", "String");
    unknown->OnAnimate(0);
    EXPECT_STREQ(unknown->getNarrowText(), "");
}

TEST_F(ObjectAttributeSourceTest, CategoryAndIndexAreWrittenAndReadBack)
{
    VariableObject* v = addVariable("Material", 1, "Shininess", "float", "Float");
    test::AttributeSetPtr out(createAttributeSet());
    v->serializeAttributes(out.get());
    EXPECT_STREQ(out->getAttributeAsString("AttributeCategory").c_str(), "Material");
    EXPECT_EQ(out->getAttributeAsInt("AttributeIndex"), 1);

    // The copy gets its settings from the written set alone, so reading 40 shows that object id,
    // category, index, name and type all survived.
    auto* copy = new VariableObject(root(), smgr(), 300);
    copy->drop();
    copy->deserializeAttributes(out.get());
    copy->OnAnimate(0);
    EXPECT_FLOAT_EQ(copy->getValue(), 40.f);

    // The scene node's own attributes write no index.
    VariableObject* node = addVariable("SceneNode", 3, "Name", "string", "String");
    // A fresh set is needed here: the earlier one already holds an AttributeIndex, which would
    // make the last check fail.
    out.reset(createAttributeSet());
    node->serializeAttributes(out.get());
    EXPECT_STREQ(out->getAttributeAsString("AttributeCategory").c_str(), "SceneNode");
    EXPECT_FALSE(out->existsAttribute("AttributeIndex"));
}

} // namespace
