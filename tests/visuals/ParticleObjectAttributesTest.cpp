/*
 * Checks how a particle object reads its settings from an attribute set, writes them back and
 * hands them to its emitter. The usual path is to fill a set, read it into a fresh object in the
 * scene, then look at the settings or at what a second set receives when the object writes.
 * Writing has two modes, for a file and for the editor, and they differ in which default values
 * are left out. Some tests switch on the global runtime flag, which changes what a read and a
 * write do; the fixture clears it again.
 */
#include "animators/Easing.h"
#include "common/NullDeviceTest.h"
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "core/attributes/AttributeXml.h"
#include "visuals/ParticleEmitters.h"
#include "visuals/ParticleObject.h"
#include "visuals/ParticleSystemNode.h"

#include <IAttributes.h>
#include <ISceneManager.h>

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace irr;
using core::vector2df;
using core::vector3df;

namespace {

// Reaches the object's emitter slot, so the setters can be watched on a live emitter without a build.
class ObservedParticleObject : public ParticleObject
{
public:
    using ParticleObject::ParticleObject;
    // Takes no reference: the test keeps its own, and has to detach the emitter with a null
    // pointer before dropping it.
    void attachEmitter(ParticleEmitter* emitter, s32 emitterType)
    {
        m_emitter = emitter;
        m_emitterType = emitterType;
    }
};

// Helpers that make an object, read a set into a new one and write one out. The scene owns the
// objects, so tests pass plain pointers around.
class ParticleObjectAttributesTest : public test::NullDeviceTest
{
protected:
    // The flag is global. Clearing it here covers tests that leave early through a failed
    // assertion, so the next test does not start in a run.
    void TearDown() override
    {
        runState().runtimeActive = false;
        test::NullDeviceTest::TearDown();
    }

    ObservedParticleObject* make()
    {
        auto* object = new ObservedParticleObject(smgr()->getRootSceneNode(), smgr(), -1);
        object->drop(); // the scene graph holds it
        return object;
    }

    // Each read gets an object of its own, so the result shows the defaults plus the given
    // attributes and nothing left from an earlier read.
    ObservedParticleObject* read(AttributeSet& in)
    {
        ObservedParticleObject* object = make();
        object->deserializeAttributes(&in);
        return object;
    }

    // The flag decides how much is written: the editor gets values that a file leaves out while
    // they are at their defaults.
    static std::unique_ptr<AttributeSet> write(const ParticleObject* object, bool forEditor)
    {
        auto out = std::make_unique<AttributeSet>();
        io::SAttributeReadWriteOptions options;
        options.Flags = forEditor ? io::EARWF_FOR_EDITOR : io::EARWF_FOR_FILE;
        object->serializeAttributes(out.get(), &options);
        return out;
    }
};

// Every attribute as "name=value" in write order: two objects with equal settings write equal lists.
std::vector<std::string> flatten(io::IAttributes& set)
{
    std::vector<std::string> lines;
    // Values are compared as text and types are not part of the line, so a test that cares about
    // the type has to check it separately.
    for (u32 i = 0; i < set.getAttributeCount(); ++i)
        lines.push_back(std::string(set.getAttributeName(static_cast<s32>(i))) + "="
                        + set.getAttributeAsString(static_cast<s32>(i)).c_str());
    return lines;
}

TEST_F(ParticleObjectAttributesTest, BoundAttributesFollowTheBaseTableInOrder)
{
    const PropertyTable& base = SceneObject::properties();
    const PropertyTable& table = ParticleObject::properties();
    const char* expected[] = {"MinStartSize",
                              "MaxStartSize",
                              "StartDirection",
                              "DirectionNoise",
                              "SineAmplitude",
                              "SinePeriod",
                              "ParticlesPerSecond",
                              "ParticlesPerDistance",
                              "MinStartColor",
                              "MaxStartColor",
                              "MinLifeTime",
                              "MaxLifeTime",
                              "MaxAngleDegrees",
                              "StartRotation",
                              "BurstSpawn",
                              "DepthFade",
                              "AnimFilePath",
                              "FramesPerSecond",
                              "Loop",
                              "TrailParticleSystemID",
                              "DeathParticleSystemID",
                              "PostRenderParticleSystemID",
                              "GlobalParticles",
                              "TransformDirection",
                              "AddNodeVelocity",
                              "RotationSpeed",
                              "IgnoreCameraY",
                              "RotateToVelocity",
                              "ScaleVelocityBySize"};
    // An assertion, not an expectation: the loop below indexes past the base table and must not
    // run on a shorter one.
    ASSERT_EQ(table.size(), base.size() + 29);
    for (u32 i = 0; i < 29; ++i)
        EXPECT_STREQ(table[base.size() + i].name, expected[i]);
    // Offsets into the list above: 0 is MinStartSize, 6 ParticlesPerSecond, 16 AnimFilePath and 19
    // TrailParticleSystemID. The value kind tells plain text from a path or an id reference.
    EXPECT_EQ(table[base.size()].valueKind, PVK_VECTOR2D);
    EXPECT_EQ(table[base.size() + 6].valueKind, PVK_DIMENSION2D);
    EXPECT_EQ(table[base.size() + 16].valueKind, PVK_PATH);
    EXPECT_EQ(table[base.size() + 19].valueKind, PVK_IDS);
}

TEST_F(ParticleObjectAttributesTest, BoundAttributesReachTheSettings)
{
    AttributeSet in;
    in.addVector2d("MinStartSize", vector2df(3, 4));
    // Given the wrong way round on purpose: the larger number comes first, and the settings must
    // still end with minimum 10 and maximum 50.
    in.addDimension2d("ParticlesPerSecond", core::dimension2du(50, 10));
    in.addFloat("SinePeriod", -2.0f); // stored; the affector then moves nothing
    in.addString("TrailParticleSystemID", "@7");
    // The setting is unsigned, so a plain conversion of -5 would give a life of over four billion
    // milliseconds.
    in.addInt("MinLifeTime", -5);
    in.addFloat("DepthFade", 0.25f);
    ParticleObject* object = read(in);
    const ParticleSettings& s = object->getSettings();
    EXPECT_EQ(s.minStartSize, core::dimension2df(3, 4));
    EXPECT_EQ(s.minParticlesPerSecond, 10u); // kept ordered
    EXPECT_EQ(s.maxParticlesPerSecond, 50u);
    EXPECT_FLOAT_EQ(s.sinePeriod, -2.0f);
    EXPECT_STREQ(s.trailParticleSystemId.getText(), "@7");
    EXPECT_EQ(s.minLifeTime, 0u); // negative lives read 0
    EXPECT_FLOAT_EQ(s.depthFade, 0.25f);
}

// Needs the object's build (buildParticleSystem) to make the node and its emitter.
TEST_F(ParticleObjectAttributesTest, PointAloneBuildsAnEmitterWithTheDefaults)
{
    AttributeSet in;
    in.addEnum("EmitterType", "Point", particleEmitterTypeLiterals);
    ParticleObject* object = read(in);
    EXPECT_EQ(object->getEmitterType(), PET_POINT);
    ASSERT_NE(object->getParticleSystemNode(), nullptr);
    ParticleEmitter* emitter = object->getEmitter();
    ASSERT_NE(emitter, nullptr);
    // Nothing but the kind was given, so these numbers are the object's defaults after their way
    // through the build to the emitter.
    EXPECT_EQ(emitter->getMinParticlesPerSecond(), 30u);
    EXPECT_EQ(emitter->getMaxParticlesPerSecond(), 40u);
    EXPECT_EQ(emitter->getMinLifeTime(), 800u);
    EXPECT_EQ(emitter->getMaxLifeTime(), 1000u);
    EXPECT_EQ(emitter->getMinStartColor(), video::SColor(0xFFFFFFFF));
    // The object stores its direction per second and the emitter takes it per millisecond: 10
    // becomes 0.01.
    EXPECT_TRUE(emitter->getDirection().equals(vector3df(0, 0.01f, 0)));

    AttributeSet none;
    ParticleObject* bare = read(none);
    // Without a kind the type stays -1. The node is still made, but it has no emitter, so code
    // that asks for the emitter must expect null.
    EXPECT_EQ(bare->getEmitterType(), -1);
    ASSERT_NE(bare->getParticleSystemNode(), nullptr);
    EXPECT_EQ(bare->getEmitter(), nullptr);
}

TEST_F(ParticleObjectAttributesTest, LegacyNamesAndTheirReplacements)
{
    // Both steps are plain function pointers, so the lambdas in the table cannot capture anything;
    // the set and the object come in as arguments.
    struct Case
    {
        const char* what;
        void (*fill)(AttributeSet&);
        void (*check)(const ParticleObject&);
    };
    // Each row pairs old attribute names, alone or beside their newer forms, with the setting they
    // must lead to. "Direction" is per millisecond and the setting per second, so 0.01 is stored
    // as 10.
    const Case cases[] = {
        {"DepthSort alone", [](AttributeSet& s) { s.addBool("DepthSort", true); },
         [](const ParticleObject& o) { EXPECT_EQ(o.getSettings().sortType, PST_DEPTH); }},
        {"DepthSort then SortType None",
         [](AttributeSet& s) {
             // With both names present the newer one decides, even when it says None.
             s.addBool("DepthSort", true);
             s.addEnum("SortType", "None", particleSortTypeLiterals);
         },
         [](const ParticleObject& o) { EXPECT_EQ(o.getSettings().sortType, PST_NONE); }},
        {"SortType Youngest", [](AttributeSet& s) { s.addEnum("SortType", "Youngest", particleSortTypeLiterals); },
         [](const ParticleObject& o) { EXPECT_EQ(o.getSettings().sortType, PST_YOUNGEST); }},
        {"FadeOut with MinLifeTime 800",
         [](AttributeSet& s) {
             // The old switch carries no time of its own; with a shortest life of 800 ms it leads
             // to a fade of 200 ms.
             s.addInt("MinLifeTime", 800);
             s.addBool("FadeOut", true);
         },
         [](const ParticleObject& o) { EXPECT_EQ(o.getSettings().fadeOutTime, 200u); }},
        {"FadeOut and FadeOutTime 50",
         [](AttributeSet& s) {
             // An explicit fade time beats the one derived from the old switch: 50 stays 50 and
             // does not become 200.
             s.addInt("MinLifeTime", 800);
             s.addBool("FadeOut", true);
             s.addInt("FadeOutTime", 50);
         },
         [](const ParticleObject& o) { EXPECT_EQ(o.getSettings().fadeOutTime, 50u); }},
        {"Direction per millisecond", [](AttributeSet& s) { s.addVector3d("Direction", vector3df(0, 0.01f, 0)); },
         [](const ParticleObject& o) { EXPECT_TRUE(o.getSettings().startDirection.equals(vector3df(0, 10, 0))); }},
        {"Face Up then FaceCamera false",
         [](AttributeSet& s) {
             // Here the old name has the last word: a false "FaceCamera" clears the facing that
             // "Face" had set.
             s.addEnum("Face", "Up", particleFaceLiterals);
             s.addBool("FaceCamera", false);
         },
         [](const ParticleObject& o) { EXPECT_EQ(o.getSettings().face, PF_NONE); }},
        {"FaceNormal true", [](AttributeSet& s) { s.addBool("FaceNormal", true); },
         [](const ParticleObject& o) { EXPECT_EQ(o.getSettings().face, PF_NORMAL); }},
        {"ScaleOverTime", [](AttributeSet& s) { s.addBool("ScaleOverTime", true); },
         [](const ParticleObject& o) { EXPECT_EQ(o.getSettings().scaleType, PSCT_SIZE_OVER_TIME); }},
        {"ScaleInEaseTime without ScaleInEaseType", [](AttributeSet& s) { s.addInt("ScaleInEaseTime", 250); },
         [](const ParticleObject& o) {
             // An ease time without a type switches the type to 2, so the time does not stay
             // without effect.
             EXPECT_EQ(o.getSettings().scaleInEaseTime, 250u);
             EXPECT_EQ(o.getSettings().scaleInEaseType, 2);
         }},
        {"legacy rates in the wrong order",
         [](AttributeSet& s) {
             // The old pair is put in order just as the combined attribute is: 90 and 20 end as
             // minimum 20 and maximum 90.
             s.addInt("MinParticlesPerSecond", 90);
             s.addInt("MaxParticlesPerSecond", 20);
         },
         [](const ParticleObject& o) {
             EXPECT_EQ(o.getSettings().minParticlesPerSecond, 20u);
             EXPECT_EQ(o.getSettings().maxParticlesPerSecond, 90u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new set and a new object for each row keep one case from colouring the next.
        AttributeSet in;
        c.fill(in);
        c.check(*read(in));
    }
    // Legacy names are never written.
    AttributeSet in;
    in.addBool("DepthSort", true);
    in.addBool("FadeOut", true);
    in.addVector3d("Direction", vector3df(0, 0.02f, 0));
    // Written for the editor, which also gets defaults. A name missing here is therefore missing
    // for good and not just left out for being at its default.
    std::unique_ptr<AttributeSet> out = write(read(in), true);
    for (const char* name : {"DepthSort", "FadeOut", "Direction", "FaceCamera", "ScaleOverTime",
                             "MinParticlesPerSecond", "MaxParticlesPerSecond"})
        EXPECT_FALSE(out->existsAttribute(name)) << name;
    // The value comes back as the literal's text; wrapping one side in a string compares the
    // characters and not the pointers.
    EXPECT_EQ(out->getAttributeAsEnumeration("SortType"), std::string("Depth"));
}

TEST_F(ParticleObjectAttributesTest, EmitterKindAttributesAndTheirDefaults)
{
    // A second read without the attribute resets it to the kind's default.
    ParticleObject* box = make();
    AttributeSet first;
    first.addEnum("EmitterType", "Box", particleEmitterTypeLiterals);
    first.addVector3d("Box", vector3df(1, 2, 3));
    // The same object is read twice here, unlike in the other cases, because the point is what the
    // second read does to the first one's value.
    box->deserializeAttributes(&first);
    EXPECT_EQ(box->getSettings().box, vector3df(1, 2, 3));
    AttributeSet second;
    second.addEnum("EmitterType", "Box", particleEmitterTypeLiterals);
    box->deserializeAttributes(&second);
    // The box (1, 2, 3) is not carried over: an attribute that is absent means the kind's default,
    // not "leave as it is".
    EXPECT_EQ(box->getSettings().box, vector3df(3, 3, 3));

    AttributeSet spline;
    spline.addEnum("EmitterType", "Spline", particleEmitterTypeLiterals);
    // The default radius depends on the kind, so a spline gets 0.5 without any radius in the set.
    EXPECT_FLOAT_EQ(read(spline)->getSettings().radius, 0.5f);

    AttributeSet ring;
    ring.addEnum("EmitterType", "Ring", particleEmitterTypeLiterals);
    ring.addVector3d("Center", vector3df(4, 5, 6));
    std::unique_ptr<AttributeSet> ringOut = write(read(ring), false);
    EXPECT_EQ(ringOut->getAttributeAsVector3d("Center"), vector3df(4, 5, 6));
    // A kind writes its own attributes, also those the set never gave, and none that belong to
    // another kind.
    EXPECT_TRUE(ringOut->existsAttribute("RingThickness"));
    EXPECT_FALSE(ringOut->existsAttribute("Box"));

    AttributeSet cylinder;
    cylinder.addEnum("EmitterType", "Cylinder", particleEmitterTypeLiterals);
    cylinder.addVector3d("Center", vector3df(4, 5, 6));
    ParticleObject* cyl = read(cylinder);
    // A cylinder has no use for a centre: the given one is neither stored nor written back.
    EXPECT_EQ(cyl->getSettings().center, vector3df(0, 0, 0));
    std::unique_ptr<AttributeSet> cylOut = write(cyl, false);
    EXPECT_FALSE(cylOut->existsAttribute("Center"));
    EXPECT_EQ(cylOut->getAttributeAsVector3d("Normal"), vector3df(0, 1, 0));

    // "BoxScale" as one float for all three axes; written back as a vector.
    AttributeSet node;
    node.addEnum("EmitterType", "Node", particleEmitterTypeLiterals);
    node.addFloat("BoxScale", 2.0f);
    node.addExpression("EmitterObjectIDs", "#Cart");
    node.addString("RequiredTags", "Smoky");
    ParticleObject* nodeObject = read(node);
    EXPECT_EQ(nodeObject->getSettings().boxScale, vector3df(2, 2, 2));
    EXPECT_EQ(nodeObject->getEmitterObjectIdsText(), core::stringc("#Cart"));
    std::unique_ptr<AttributeSet> nodeOut = write(nodeObject, false);
    const s32 index = nodeOut->findAttribute("BoxScale");
    // The index must be valid before the type is asked for; a missing attribute gives a negative
    // one.
    ASSERT_GE(index, 0);
    // One float went in and filled all three axes; a vector comes out, so the form of the
    // attribute changes with the first save.
    EXPECT_EQ(nodeOut->getAttributeType(index), io::EAT_VECTOR3D);
    // The text must keep its kind as an expression. Written as a plain string it would look the
    // same in a text comparison.
    EXPECT_EQ(nodeOut->getTextKind(nodeOut->findAttribute("EmitterObjectIDs")), TextKind::Expression);
    EXPECT_STREQ(nodeOut->getAttributeAsString("RequiredTags").c_str(), "Smoky");

    // Mesh kinds: the path for Mesh, the reference for Animated Mesh.
    AttributeSet mesh;
    mesh.addEnum("EmitterType", "Animated Mesh", particleEmitterTypeLiterals);
    // Both the reference and the path are given, and the kind picks one: an animated mesh keeps
    // the reference, and the path does not come back out.
    mesh.addString("MeshObjectID", "@12");
    mesh.addString("MeshFilePath", "Content/Models/Rock.obj");
    std::unique_ptr<AttributeSet> meshOut = write(read(mesh), false);
    EXPECT_EQ(meshOut->getTextKind(meshOut->findAttribute("MeshObjectID")), TextKind::Ids);
    EXPECT_STREQ(meshOut->getAttributeAsString("MeshObjectID").c_str(), "@12");
    EXPECT_FALSE(meshOut->existsAttribute("MeshFilePath"));
}

TEST_F(ParticleObjectAttributesTest, PhysicsValuesOnlyWithUsePhysics)
{
    AttributeSet in;
    // This switch opens the whole group: the values after it count only because it is present and
    // true.
    in.addBool("UsePhysics", true);
    in.addFloat("LinearDamping", 0.7f);
    in.addFloat("Mass", 3.0f);
    in.addBool("IsFluid", true);
    in.addFloat("Viscosity", 12.0f);
    std::unique_ptr<AttributeSet> out = write(read(in), false);
    EXPECT_TRUE(out->getAttributeAsBool("UsePhysics"));
    EXPECT_FLOAT_EQ(out->getAttributeAsFloat("LinearDamping"), 0.7f);
    EXPECT_FLOAT_EQ(out->getAttributeAsFloat("Mass"), 3.0f);
    EXPECT_FLOAT_EQ(out->getAttributeAsFloat("Viscosity"), 12.0f);
    // Stiffness was not given. Once physics is on, the group is written with its defaults too,
    // here 45.
    EXPECT_FLOAT_EQ(out->getAttributeAsFloat("Stiffness"), 45.0f);

    // Read back into a fresh object: the same values.
    ParticleObject* copy = read(*out);
    EXPECT_TRUE(copy->getUsePhysics());
    // Compares the full lists and not single values, so an attribute that is written but not read
    // back shows up as a difference.
    EXPECT_EQ(flatten(*write(copy, false)), flatten(*out));

    // Without UsePhysics the physics values are neither read nor written.
    AttributeSet plain;
    // The damping is set without the switch, so it must be dropped on the read and cannot turn up
    // in the output.
    plain.addFloat("LinearDamping", 0.9f);
    ParticleObject* plainObject = read(plain);
    std::unique_ptr<AttributeSet> plainOut = write(plainObject, false);
    for (const char* name : {"UsePhysics", "LinearDamping", "Mass", "IsFluid", "CollisionRadius"})
        EXPECT_FALSE(plainOut->existsAttribute(name)) << name;
    EXPECT_FALSE(write(plainObject, true)->getAttributeAsBool("UsePhysics"));
    // A read without UsePhysics leaves it as it was.
    copy->deserializeAttributes(plainOut.get());
    EXPECT_TRUE(copy->getUsePhysics());
}

TEST_F(ParticleObjectAttributesTest, EditorWritesDefaultsAFileLeavesOut)
{
    struct Case
    {
        const char* emitter;
        float addNodeVelocity;
        // Whether the attribute is expected in a file and in what the editor gets, for the kind
        // and value of the row.
        bool inFile, inEditor;
    };
    // A point emitter never writes the value, not even at 2. A node emitter shows it to the editor
    // at any value, but puts it in a file only when it is not zero.
    const Case cases[] = {
        {"Point", 0.0f, false, false},
        {"Point", 2.0f, false, false},
        {"Node", 0.0f, false, true},
        {"Node", 2.0f, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.emitter) + " " + std::to_string(c.addNodeVelocity));
        AttributeSet in;
        in.addEnum("EmitterType", c.emitter, particleEmitterTypeLiterals);
        in.addFloat("AddNodeVelocity", c.addNodeVelocity);
        ParticleObject* object = read(in);
        // Both modes write the same object, so the flag is the only thing that can make the
        // results differ.
        EXPECT_EQ(write(object, false)->existsAttribute("AddNodeVelocity"), c.inFile);
        EXPECT_EQ(write(object, true)->existsAttribute("AddNodeVelocity"), c.inEditor);
    }

    ParticleObject* object = make();
    // Nothing was read into this object, so all its values are defaults; what the two sets differ
    // in is exactly what a file leaves out.
    std::unique_ptr<AttributeSet> file = write(object, false);
    std::unique_ptr<AttributeSet> editor = write(object, true);
    for (const char* name : {"IgnoreCameraY", "AnimFilePath", "FramesPerSecond", "Loop", "UsePhysics"}) {
        EXPECT_FALSE(file->existsAttribute(name)) << name;
        EXPECT_TRUE(editor->existsAttribute(name)) << name;
    }
    EXPECT_EQ(editor->getTextKind(editor->findAttribute("AnimFilePath")), TextKind::Path);
    // Away from their defaults they reach the file too.
    AttributeSet changed;
    // The same names again, now each with a value other than its default.
    changed.addBool("IgnoreCameraY", true);
    changed.addFloat("FramesPerSecond", 12.0f);
    changed.addBool("Loop", false);
    changed.addString("AnimFilePath", "Content/Particles/Flame.xml");
    std::unique_ptr<AttributeSet> changedFile = write(read(changed), false);
    for (const char* name : {"IgnoreCameraY", "AnimFilePath", "FramesPerSecond", "Loop"})
        EXPECT_TRUE(changedFile->existsAttribute(name)) << name;
}

TEST_F(ParticleObjectAttributesTest, RuntimeVisibilityAndTimer)
{
    // Set before the read, because visibility wishes and the running timer are part of the state
    // of a run.
    runState().runtimeActive = true;
    AttributeSet in;
    in.addEnum("EmitterType", "Point", particleEmitterTypeLiterals);
    in.addBool("DesiredVisible", false);
    in.addFloat("DurationTimer", 3.0f);
    // A negative current timer stands for one that has not started; it is filled from the
    // duration, so 3 is expected below.
    in.addFloat("CurrentTimer", -1.0f);
    ParticleObject* object = read(in);
    EXPECT_FALSE(object->isDesiredVisible());
    EXPECT_FLOAT_EQ(object->getCurrentTimer(), 3.0f);
    // During a run the read leaves the settings marked as pending on the object.
    EXPECT_TRUE(object->isSettingsPending());
    std::unique_ptr<AttributeSet> out = write(object, false);
    EXPECT_FALSE(out->getAttributeAsBool("DesiredVisible"));
    EXPECT_FLOAT_EQ(out->getAttributeAsFloat("CurrentTimer"), 3.0f);

    // Without "DesiredVisible" the object's visibility is wanted; a hidden object never is.
    AttributeSet hidden;
    hidden.addBool("Visible", false);
    // The wish to be visible is given, yet the object itself is hidden, and that decides.
    hidden.addBool("DesiredVisible", true);
    EXPECT_FALSE(read(hidden)->isDesiredVisible());
    AttributeSet plain;
    EXPECT_TRUE(read(plain)->isDesiredVisible());

    // Outside the run neither is written.
    runState().runtimeActive = false;
    // The same object as above, written again with only the runtime flag changed, so the two
    // missing names are due to the flag alone.
    std::unique_ptr<AttributeSet> baked = write(object, false);
    EXPECT_FALSE(baked->existsAttribute("DesiredVisible"));
    EXPECT_FALSE(baked->existsAttribute("CurrentTimer"));
}

// Needs the object's build: the replaced node goes to the deletion queue, its material and
// drawn-by-parent flag move to the new one; a read wanting the object hidden stops emission
// but leaves it visible, so the live particles die out.
TEST_F(ParticleObjectAttributesTest, RuntimeReadReplacesTheNode)
{
    runState().runtimeActive = true;
    AttributeSet in;
    in.addEnum("EmitterType", "Point", particleEmitterTypeLiterals);
    ParticleObject* object = read(in);
    // Kept to compare with the node after the second read.
    ParticleSystemNode* first = object->getParticleSystemNode();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(object->getEmitter(), nullptr);
    EXPECT_EQ(object->getEmitter()->getMaxParticlesPerSecond(), 40u);
    // Two marks on the old node, set by hand, so that finding them on the new one proves they were
    // carried over and are not defaults.
    first->setDrawnByParent(true);
    first->getMaterial(0).MaterialTypeParam2 = 0.5f;
    object->deserializeAttributes(&in);
    ParticleSystemNode* second = object->getParticleSystemNode();
    ASSERT_NE(second, nullptr);
    // The old node is still alive at this point, so the new one cannot have got the same address
    // by chance.
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->isDrawnByParent());
    EXPECT_FLOAT_EQ(second->getMaterial(0).MaterialTypeParam2, 0.5f);
    EXPECT_EQ(first->getParent(), object); // still there until the queue runs
    // Irrlicht clears its deletion queue while drawing the scene; this is the moment the old node
    // leaves its parent.
    smgr()->drawAll();
    // The old pointer may dangle from here on; it is only compared and never followed.
    for (scene::ISceneNode* child : object->getChildren())
        EXPECT_NE(child, first);

    AttributeSet stop;
    stop.addEnum("EmitterType", "Point", particleEmitterTypeLiterals);
    stop.addBool("DesiredVisible", false);
    // The emitter had a top rate of 40; after this read it is there but its rate is 0, while the
    // object's own visible flag stays on.
    object->deserializeAttributes(&stop);
    EXPECT_TRUE(object->getVisibleFlag());
    ASSERT_NE(object->getEmitter(), nullptr);
    EXPECT_EQ(object->getEmitter()->getMaxParticlesPerSecond(), 0u);
}

TEST_F(ParticleObjectAttributesTest, BadValuesKeepTheOldOnes)
{
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    const f32 inf = std::numeric_limits<f32>::infinity();
    AttributeSet in;
    in.addFloat("SineAmplitude", nan);
    in.addVector3d("StartDirection", vector3df(0, inf, 0));
    // One bad component is enough to refuse the whole value: the good second number, 1, is not
    // taken either.
    in.addVector2d("MaxStartSize", vector2df(nan, 1));
    in.addVector2d("StartRotation", vector2df(inf, 1));
    in.addVector3d("Gravity", vector3df(nan, 0, 0));
    in.addFloat("DurationTimer", inf);
    // A path that climbs out with "..", like the absolute one below, is refused and the setting
    // stays empty.
    in.addString("AnimFilePath", "../../outside.xml");
    // The mesh kind is needed here, since the mesh path is read for that kind; with another kind
    // an empty path would prove nothing.
    in.addEnum("EmitterType", "Mesh", particleEmitterTypeLiterals);
    in.addString("MeshFilePath", "/etc/passwd");
    in.addEnum("Face", "Sideways", particleFaceLiterals);
    ParticleObject* object = read(in);
    // A default-constructed set of settings serves as the yardstick, so the test keeps working
    // when a default changes.
    const ParticleSettings defaults;
    const ParticleSettings& s = object->getSettings();
    EXPECT_FLOAT_EQ(s.sineAmplitude, defaults.sineAmplitude);
    EXPECT_EQ(s.startDirection, defaults.startDirection);
    EXPECT_EQ(s.maxStartSize, defaults.maxStartSize);
    EXPECT_EQ(s.startRotation, defaults.startRotation);
    EXPECT_EQ(s.gravity, defaults.gravity);
    EXPECT_FLOAT_EQ(object->getDurationTimer(), 0.0f);
    EXPECT_TRUE(s.animFilePath.empty());
    EXPECT_TRUE(s.meshFilePath.empty());
    EXPECT_EQ(s.face, defaults.face);

    // A literal outside the list leaves the object without an emitter kind.
    AttributeSet unknown;
    unknown.addEnum("EmitterType", "Volcano", particleEmitterTypeLiterals);
    EXPECT_EQ(read(unknown)->getEmitterType(), -1);
}

TEST_F(ParticleObjectAttributesTest, SettersReachALiveEmitter)
{
    ObservedParticleObject* object = make();
    // Starts with one reference, the test's own. It has to last until the emitter is detached at
    // the end.
    auto* emitter = new ParticlePointEmitter();
    object->attachEmitter(emitter, PET_POINT);

    // Ten units a second reach the emitter as 0.01 per millisecond.
    object->setStartDirection(vector3df(10, 0, 0));
    EXPECT_TRUE(emitter->getDirection().equals(vector3df(0.01f, 0, 0)));
    object->setMinStartSize(core::dimension2df(3, 4)); // the stored size, not its negation
    EXPECT_EQ(emitter->getMinStartSize(), core::dimension2df(3, 4));
    object->setMaxLifeTime(700);
    EXPECT_EQ(emitter->getMaxLifeTime(), 700u);
    // The default shortest life is 800, above the new maximum of 700, so the pair has to be
    // brought back into order.
    EXPECT_LE(emitter->getMinLifeTime(), emitter->getMaxLifeTime());
    // Larger number first again: the emitter must get 5 as the minimum and 80 as the maximum.
    object->setParticlesPerSecond(core::dimension2du(80, 5));
    EXPECT_EQ(emitter->getMinParticlesPerSecond(), 5u);
    EXPECT_EQ(emitter->getMaxParticlesPerSecond(), 80u);
    object->setParticlesPerDistance(vector2df(2, 3));
    EXPECT_EQ(emitter->getParticlesPerDistance(), vector2df(2, 3));

    struct Rotation
    {
        vector2df given, stored;
    };
    // Two equal angles other than zero are moved one degree apart, so 5 and 5 become 5 and 6. Zero
    // and zero means no rotation and stays, and 5 to 5.5 is already a range.
    for (const Rotation& r : {Rotation{{5, 5}, {5, 6}}, Rotation{{0, 0}, {0, 0}}, Rotation{{5, 5.5f}, {5, 5.5f}}}) {
        object->setStartRotation(r.given);
        EXPECT_EQ(object->getStartRotation(), r.stored);
        EXPECT_EQ(emitter->getStartRotation(), r.stored);
    }

    // Hidden: rates and distances are only stored, showing applies them.
    object->SceneObject::setVisible(false);
    object->setParticlesPerSecond(core::dimension2du(1, 2));
    object->setParticlesPerDistance(vector2df(7, 8));
    EXPECT_EQ(object->getParticlesPerSecond(), core::dimension2du(1, 2));
    // The emitter still has the numbers from before the object was hidden, while the object
    // already answers with the new ones.
    EXPECT_EQ(emitter->getMaxParticlesPerSecond(), 80u);
    EXPECT_EQ(emitter->getParticlesPerDistance(), vector2df(2, 3));

    // Detached first, so the object is not left with a pointer to an emitter that the next line
    // may delete.
    object->attachEmitter(nullptr, PET_POINT);
    emitter->drop();
}

TEST_F(ParticleObjectAttributesTest, LevelFileRoundTrip)
{
    AttributeSet in;
    in.addString("Name", "Sparks");
    in.addEnum("EmitterType", "Sphere", particleEmitterTypeLiterals);
    in.addEnum("BlendType", "Additive", particleBlendTypeLiterals);
    // Enumerations travel through the file as their literals, so each needs its matching list on
    // both the write and the read.
    in.addEnum("SortType", "Depth", particleSortTypeLiterals);
    in.addEnum("Face", "Up", particleFaceLiterals);
    in.addEnum("ScaleType", "Easing", particleScaleTypeLiterals);
    in.addEnum("ScaleInEaseCurve", "Bounce", easeTypeLiterals);
    in.addInt("ScaleInEaseTime", 120);
    in.addFloat("ScaleOutEndSize", 0.5f);
    in.addVector3d("Gravity", vector3df(0, -9.8f, 0));
    in.addInt("GravityFullEffectMS", 400);
    in.addVector3d("Center", vector3df(1, 2, 3));
    in.addFloat("Radius", 7.5f);
    in.addBool("HasAttractPoint", true);
    // An id reference and a fixed point are both given; the round trip has to keep the two side by
    // side.
    in.addString("AttractPointID", "@3");
    in.addVector3d("AttractPoint", vector3df(0, 5, 0));
    in.addVector3d("PivotRotationSpeed", vector3df(0, 90, 0));
    in.addFloat("DurationTimer", 2.5f);
    in.addBool("Prewarm", true);
    in.addVector2d("MaxStartSize", vector2df(2, 3));
    in.addColor("MinStartColor", video::SColor(255, 200, 100, 50));
    in.addDimension2d("ParticlesPerSecond", core::dimension2du(15, 25));
    in.addVector2d("StartRotation", vector2df(-30, 30));
    in.addString("DeathParticleSystemID", "@9");
    in.addFloat("RotationSpeed", 45.0f);
    in.addBool("GlobalParticles", false);
    ParticleObject* source = read(in);

    std::unique_ptr<AttributeSet> out = write(source, false);
    // The file goes to the fixture's temporary directory, so the test leaves nothing in the source
    // tree.
    const std::string path = tmp().file("particles.xml");
    ASSERT_TRUE(saveAttributeFile(path, *out));
    std::unique_ptr<AttributeSet> loaded(loadAttributeFile(path));
    // Loading can give null; the check has to stop the test before the set is read from.
    ASSERT_NE(loaded, nullptr);
    ParticleObject* copy = read(*loaded);
    // The copy is written in the same mode as the source. Equal lists mean that no attribute was
    // lost, added, moved or changed in its text on the way through the file.
    EXPECT_EQ(flatten(*write(copy, false)), flatten(*out));
    EXPECT_EQ(copy->getBlendType(), PBT_ADDITIVE);
    // Checked on the settings as well, because the lists would also match if source and copy had
    // dropped the same value.
    EXPECT_EQ(copy->getSettings().scaleInEaseCurve, source->getSettings().scaleInEaseCurve);
    EXPECT_STREQ(copy->getSettings().attractPointId.getText(), "@3");
}

} // namespace
