// What a physics object writes and when, what it makes of older level keys, and what its
// copies keep.
#include "PhysicsBodyFixture.h"

#include "content/scene/LevelSerializer.h"
#include "content/scene/SceneLoading.h"
#include "core/DeviceAccess.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/SceneObjectFactory.h"
#include "scene/SceneServices.h"
#include "scene/SubLevelObject.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace irr;

namespace {

using PhysicsObjectAttributesTest = phystest::PhysicsBodyFixture;

// Each case fills in a few attributes, loads an object from them, writes the object out again and
// looks up names in the result. Only the presence of a name is tested here, not its value, and a
// name in neither list is not checked.
TEST_F(PhysicsObjectAttributesTest, EachSettingIsWrittenUnderItsCondition)
{
    struct Case
    {
        const char* what;
        // Adds the case's own settings to the attribute set that the object is then loaded from.
        std::function<void(io::IAttributes*)> fill;
        // Chooses between the two ways of writing: for the editor, which shows applicable settings
        // even at their defaults, or for a level, which leaves many defaults out.
        bool forEditor;
        std::vector<const char*> written, left;
    };
    const Case cases[] = {
        {"a box keeps its extents, not its radius or height",
         [](io::IAttributes* a) {
             // Radius and height are given on purpose: they must be dropped because the bound is a
             // box, not because nobody set them.
             a->addFloat("Radius", 3);
             a->addFloat("Height", 4);
             a->addVector3d("BoxExtents", core::vector3df(1, 2, 3));
         },
         false,
         {"BoundType", "BoxExtents"},
         {"Radius", "Height", "ColMeshFileName"}},
        {"a capsule keeps radius and height",
         [](io::IAttributes* a) {
             // The roles are turned round here: the extents are given and must stay out, while
             // radius and height must appear though this fill does not name them.
             a->addEnum("BoundType", "Capsule", boundTypeLiterals);
             a->addVector3d("BoxExtents", core::vector3df(1, 2, 3));
         },
         false,
         {"Radius", "Height"},
         {"BoxExtents"}},
        {"a mesh bound keeps its collision mesh",
         [](io::IAttributes* a) {
             a->addEnum("BoundType", "Convex", boundTypeLiterals);
             a->addString("ColMeshFileName", "Content/Meshes/Rock.obj");
         },
         false,
         {"ColMeshFileName"},
         {"BoxExtents"}},
        {"the editor sees defaults, not settings that do not apply",
         [](io::IAttributes*) {},
         true,
         {"CastShadow", "ClipObject", "MaterialOverride", "CollisionAlignment", "IsPickable", "ResetIfHeight",
          "TurnDynamicOnTouch", "SoundMaterial01"},
         {"TouchForceRequired", "ClipTransparent", "ResetHeight", "ReflectMapPath", "SplatMapPath", "DefinitionPath",
          "TransitionSpeed", "AnimFPS", "SauceMapPath2"}},
        {"a level leaves defaults out",
         [](io::IAttributes*) {},
         false,
         {"MeshFileName"},
         {"CastShadow", "MaterialOverride", "IsPickable", "ResetIfHeight", "HighlightColor", "AlphaOverride",
          "CustomBounds", "SoundColEvent"}},
        {"a reset rule brings its values",
         [](io::IAttributes* a) {
             // Each rule brings only the values it needs: the player rule a distance and a time,
             // the spawn rule a distance. The height and rest rules are not set, so their values
             // stay out, and a plain respawn needs no override position.
             a->addEnum("ResetIfDistFromSpawn", "Respawn", resetRuleLiterals);
             a->addEnum("ResetIfDistFromPlayer", "Respawn", resetRuleLiterals);
         },
         false,
         {"ResetIfDistFromSpawn", "DistanceFromSpawn", "DistanceFromPlayer", "SecondsAwayFromPlayer"},
         {"ResetHeight", "SecondsAtRest", "RespawnOverridePosition", "RespawnCheckpointPosition"}},
        {"a jump to a position brings the override and, in run mode, the checkpoint",
         [](io::IAttributes* a) { a->addEnum("ResetIfHeight", "Jump to Position", resetRuleLiterals); },
         false,
         {"ResetHeight", "RespawnOverridePosition", "RespawnOverridePosID", "RespawnCheckpointPosition",
          "RespawnCheckpointRotation"},
         {}},
        {"river water brings its maps and its mesh even without a body",
         [](io::IAttributes* a) {
             // With no bound the body settings fall away, yet the collision mesh name stays,
             // because the river material needs it for itself.
             a->addEnum("BoundType", "None", boundTypeLiterals);
             a->addEnum("MaterialOverride", "River", materialOverrideLiterals);
         },
         false,
         {"ReflectMapPath", "WaterFoamPath", "ColMeshFileName"},
         {"PhysicsState", "Mass", "IsPickable", "FurFlowMapPath"}},
        {"terrain brings its splat and sound materials",
         [](io::IAttributes* a) { a->addEnum("MaterialOverride", "Terrain", materialOverrideLiterals); },
         false,
         {"SplatMapPath", "SplatBaseDistanceScale", "SoundMaterial02", "SoundMaterial04"},
         {"WindIntensity", "VertexFadeHeightStart"}},
        {"a pickable object keeps its definition; colours count by red, green and blue",
         [](io::IAttributes* a) {
             a->addBool("IsPickable", true);
             a->addString("DefinitionPath", "Content/Definitions/Lantern.xml");
             // SColor takes alpha first and SColorf takes it last, so all three colours here are
             // black with alphas of 0, 0.5 and 255. Black leaves the highlight and sauce colours
             // out, even at alpha 0.5, whereas a black outline is written.
             a->addColor("HighlightColor", video::SColor(0, 0, 0, 0));
             a->addColorf("SauceColor", video::SColorf(0, 0, 0, 0.5f));
             a->addColor("OutlineColor", video::SColor(255, 0, 0, 0));
         },
         false,
         {"IsPickable", "DefinitionPath", "OutlineColor"},
         {"HighlightColor", "SauceColor"}},
        {"a moving object keeps its sounds; clip settings follow each other",
         [](io::IAttributes* a) {
             a->addEnum("PhysicsState", "Dynamic", physicsStateLiterals);
             a->addString("SoundColEvent", "event:/Crate/Hit");
             // Turning clipping off, away from its default, is what brings ClipTransparent along.
             // In the editor case above ClipObject is at its default and ClipTransparent stays
             // out.
             a->addBool("ClipObject", false);
             a->addBox3d("CustomBounds", core::aabbox3df(-1, -1, -1, 1, 1, 1));
         },
         false,
         {"SoundColEvent", "ClipObject", "ClipTransparent", "CustomBounds"},
         {"SoundOnDynamicEvent"}},
        {"a still object's sounds stay out",
         [](io::IAttributes* a) { a->addString("SoundColEvent", "event:/Crate/Hit"); },
         true,
         {},
         {"SoundColEvent", "SoundOnDynamicEvent"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhysicsObject* object = load(c.fill);
        io::IAttributes* out = attributes();
        io::SAttributeReadWriteOptions options;
        options.Flags = io::EARWF_FOR_EDITOR;
        // The options carry the editor flag in every round, but are passed only for editor cases;
        // a null pointer means writing for a level.
        object->serializeAttributes(out, c.forEditor ? &options : nullptr);
        for (const char* name : c.written)
            EXPECT_TRUE(out->existsAttribute(name)) << name;
        for (const char* name : c.left)
            EXPECT_FALSE(out->existsAttribute(name)) << name;
        // The object leaves the scene before the next case, so the cases do not meet each other's
        // bodies.
        object->remove();
    }

    // Outside run mode the collidable switch and the checkpoint stay out.
    runState().runtimeActive = false;
    // The same rule as in the jump case above, which did write the checkpoint, so run mode is the
    // only thing that differs.
    PhysicsObject* editorObject =
        load([](io::IAttributes* a) { a->addEnum("ResetIfHeight", "Jump to Position", resetRuleLiterals); });
    io::IAttributes* out = attributes();
    // No options are passed, so what is missing below is missing because of the run state and not
    // because of the editor flag.
    editorObject->serializeAttributes(out);
    EXPECT_FALSE(out->existsAttribute("IsCollidable"));
    EXPECT_FALSE(out->existsAttribute("RespawnCheckpointPosition"));
    EXPECT_TRUE(out->existsAttribute("RespawnOverridePosition"));
}

TEST_F(PhysicsObjectAttributesTest, EverySettingComesBackAsItWasWritten)
{
    // Settings at their defaults can be left out when writing and would then go untested. The
    // values here therefore move away from the defaults, and switches such as pickable, terrain
    // and the rest rule are set so that the settings depending on them are written too.
    PhysicsObject* source = load([](io::IAttributes* a) {
        a->addString("Name", "Everything");
        a->addEnum("BoundType", "Convex", boundTypeLiterals);
        a->addString("ColMeshFileName", "Content/Meshes/Rock.obj");
        a->addEnum("PhysicsState", "Dynamic", physicsStateLiterals);
        a->addBool("VisibleInSublevelOnly", true);
        a->addBox3d("CustomBounds", core::aabbox3df(-1, -2, -3, 1, 2, 3));
        a->addBool("IsPickable", true);
        a->addString("DefinitionPath", "Content/Definitions/Lantern.xml");
        a->addBool("IsHighlighted", true);
        a->addColor("HighlightColor", video::SColor(255, 10, 20, 30));
        a->addColor("OutlineColor", video::SColor(128, 1, 2, 3));
        a->addBool("DrawSheen", true);
        a->addEnum("CharacterVisionBlock", "Blocks Vision", characterVisionBlockLiterals);
        a->addString("MeshFileName", "Content/Meshes/Rock.obj");
        a->addEnum("MaterialOverride", "Terrain", materialOverrideLiterals);
        a->addString("SplatMapPath", "Content/Meshes/TerraceSplat.png");
        a->addFloat("SplatBaseTextureScale", 0.5f);
        a->addFloat("AlphaOverride", 0.5f);
        a->addFloat("UseRimShading", 0.25f);
        a->addColorf("SauceColor", video::SColorf(0.1f, 0.2f, 0.3f, 1));
        a->addString("WindMapPath", "Content/Textures/Demo/Leaf.dds");
        // Shadow casting is on by default, so only false leaves a trace in the written set.
        a->addBool("CastShadow", false);
        a->addBool("ClipObject", false);
        a->addBool("ClipTransparent", false);
        a->addBool("RenderTopLayer", true);
        a->addEnum("CollisionAlignment", "AlignMeshToCenter", collisionAlignmentLiterals);
        a->addString("ObstacleNavMesh", "Box");
        a->addString("CenterMassObjectID", "12");
        a->addString("SoundColEvent", "event:/Rock/Hit");
        a->addString("SoundOnDynamicEvent", "event:/Rock/Roll");
        a->addEnum("SoundMaterial01", "Rock", soundMaterialLiterals);
        a->addEnum("SoundMaterial03", "Snow", soundMaterialLiterals);
        a->addEnum("SoundMaterialOverride", "Ice", soundMaterialLiterals);
        a->addEnum("ResetIfAtRest", "Jump to Position", resetRuleLiterals);
        a->addFloat("SecondsAtRest", 4);
        a->addBool("ResetAsKinematic", true);
        a->addVector3d("RespawnOverridePosition", core::vector3df(1, 2, 3));
        a->addString("RespawnOverridePosID", "7");
    });
    io::IAttributes* first = attributes();
    source->serializeAttributes(first);
    PhysicsObject* copy = load([](io::IAttributes*) {});
    // The written set is read into a freshly loaded object, so a setting that is lost on the way
    // shows up as a difference in the second writing.
    copy->deserializeAttributes(first);
    io::IAttributes* second = attributes();
    copy->serializeAttributes(second);
    // The counts are asserted first because the loop below uses one index for both sets.
    ASSERT_EQ(first->getAttributeCount(), second->getAttributeCount());
    for (u32 i = 0; i < first->getAttributeCount(); ++i) {
        SCOPED_TRACE(first->getAttributeName(i));
        // Names are compared by position, so the order of writing has to be the same as well.
        EXPECT_STREQ(first->getAttributeName(i), second->getAttributeName(i));
        EXPECT_EQ(first->getAttributeAsString(i), second->getAttributeAsString(i));
    }
    // Two sets that agree could both have lost a setting, so one enum is also checked by value,
    // and one through the object itself.
    EXPECT_EQ(first->getAttributeAsString("SoundMaterial01"), "Rock");
    EXPECT_EQ(copy->getMaterialOverride(), MO_TERRAIN);
    // Without a checkpoint in the set, the checkpoint is the override.
    EXPECT_EQ(copy->getRespawnCheckpointPosition(), core::vector3df(1, 2, 3));

    // Through a baked binary level and the game's loader, every kind of value holds.
    copy->remove();
    (new SceneObjectFactory(smgr()))->drop();
    registerPhysicsTypes(m_physics.get());
    // The loader finds the device through this shared pointer, which is withdrawn again at the end
    // of the test.
    setGameDevice(device());
    const std::string baked = (tmp().path() / "Everything.irrblvl").string();
    // The last argument selects the binary form. A result of 0 means nothing was saved, and then
    // there is no point in loading.
    ASSERT_GT(LevelSerializer(smgr()).saveScene(baked.c_str(), nullptr, true), 0u);
    // The source also bears the name looked up below. Emptying the scene first makes sure that the
    // object found is the one read from the file.
    smgr()->getRootSceneNode()->removeAll();
    ASSERT_TRUE(loadScene(baked.c_str()));
    auto* loaded = dynamic_cast<PhysicsObject*>(smgr()->getSceneNodeFromName("Everything"));
    ASSERT_NE(loaded, nullptr);
    io::IAttributes* third = attributes();
    loaded->serializeAttributes(third);
    ASSERT_EQ(first->getAttributeCount(), third->getAttributeCount());
    // The reloaded object is compared with the very first writing, so a loss anywhere along save,
    // bake and load shows here, under the name of the setting.
    for (u32 i = 0; i < first->getAttributeCount(); ++i) {
        SCOPED_TRACE(first->getAttributeName(i));
        EXPECT_EQ(first->getAttributeAsString(i), third->getAttributeAsString(i));
    }
    // The scene is emptied while the device is still set, and only then is the shared pointer
    // cleared.
    smgr()->clear();
    setGameDevice(nullptr);
}

TEST_F(PhysicsObjectAttributesTest, OlderKeysAndEmptyWaterMapsGetTheirMeaning)
{
    struct Case
    {
        // Either an older switch such as IsRiver or the present material enum; both must end in
        // the same kind of material value.
        std::function<void(io::IAttributes*)> fill;
        MaterialOverride material;
        // The paths expected after loading. Water materials get standard maps where the level
        // gives none, and other materials keep empty paths.
        const char *reflect, *foam;
    };
    const Case cases[] = {
        {[](io::IAttributes* a) { a->addBool("IsRiver", true); }, MO_RIVER, "Content/Models/FX/SceneReflect_Forest.dds",
         "Content/FX/WaterFoam.dds"},
        {[](io::IAttributes* a) { a->addEnum("MaterialOverride", "Ocean", materialOverrideLiterals); }, MO_OCEAN,
         "Content/Models/FX/SceneReflect_Clouds.dds", "Content/FX/OceanFoam.dds"},
        {[](io::IAttributes* a) {
             a->addEnum("MaterialOverride", "Frozen", materialOverrideLiterals);
             // A map that the level names is kept and only the empty one is filled in: the
             // reflection stays Content/Ice.dds while the foam gets its standard path.
             a->addString("ReflectMapPath", "Content/Ice.dds");
         },
         MO_FROZEN, "Content/Ice.dds", "Content/FX/OceanFoam.dds"},
        // The last switch that is on wins; the splat map beats the light map.
        {[](io::IAttributes* a) {
             // The river switch is on but loses to wind, so no water maps are filled in either.
             // IsReflective is present but off, and a switch that is off does not count.
             a->addBool("IsRiver", true);
             a->addBool("UseWind", true);
             a->addBool("IsReflective", false);
         },
         MO_WIND, "", ""},
        {[](io::IAttributes* a) {
             // Both switches are on, so this settles precedence; the next case shows that the
             // light map switch works when it stands alone.
             a->addBool("UseSplatMap", true);
             a->addBool("UseLightMap", true);
         },
         MO_TERRAIN, "", ""},
        {[](io::IAttributes* a) { a->addBool("UseLightMap", true); }, MO_LIGHT_MAP, "", ""},
    };
    for (const Case& c : cases) {
        PhysicsObject* object = load(c.fill);
        EXPECT_EQ(object->getMaterialOverride(), c.material);
        EXPECT_STREQ(object->getReflectMapPath(), c.reflect);
        EXPECT_STREQ(object->getWaterFoamPath(), c.foam);
        object->remove();
    }
}

TEST_F(PhysicsObjectAttributesTest, ReadingSetsWhatRunModeDecides)
{
    // What a character may see through: moving bodies let it, still ones block it.
    struct Vision
    {
        // The literal of the physics state, looked up by name when the attribute is added.
        const char* state;
        // Whether a touch turns the body dynamic. The kinematic row sets it, and that body counts
        // as a moving one.
        bool touch;
        CharacterVisionBlock expected;
    };
    for (const Vision& v : {Vision{"Dynamic", false, CVB_ALLOWS_VISION}, Vision{"Kinematic", true, CVB_ALLOWS_VISION},
                            Vision{"Static", false, CVB_BLOCKS_VISION}}) {
        // The lambda captures the row by reference, which holds because the object is loaded
        // within this call.
        PhysicsObject* object = load([&](io::IAttributes* a) {
            a->addEnum("PhysicsState", v.state, physicsStateLiterals);
            a->addBool("TurnDynamicOnTouch", v.touch);
        });
        EXPECT_EQ(object->getCharacterVisionBlock(), v.expected) << v.state;
        object->remove();
    }
    // A checkpoint read in run mode is the object's own.
    PhysicsObject* saved = load([](io::IAttributes* a) {
        // Override and checkpoint are given different values, so the position read back tells
        // which of them was used.
        a->addVector3d("RespawnOverridePosition", core::vector3df(1, 2, 3));
        a->addVector3d("RespawnCheckpointPosition", core::vector3df(4, 5, 6));
    });
    EXPECT_TRUE(saved->isCheckpointPoseLoaded());
    EXPECT_EQ(saved->getRespawnCheckpointPosition(), core::vector3df(4, 5, 6));
    // A look that only shows in its sub-level has no body there.
    auto* subLevel = new SubLevelObject(smgr()->getRootSceneNode(), smgr());
    // The root node keeps the sub-level alive, and it serves as the parent of the next object.
    subLevel->drop();
    // The last argument puts the object under the sub-level. Reading then turns its bound to none,
    // so no actor is made.
    PhysicsObject* inside = load([](io::IAttributes* a) { a->addBool("VisibleInSublevelOnly", true); }, {}, subLevel);
    EXPECT_EQ(inside->getBoundType(), BT_NONE);
    EXPECT_EQ(inside->getActor(), nullptr);
    // The same setting under the ordinary parent keeps its body, which shows that the parent
    // decides and not the flag alone.
    PhysicsObject* outside = load([](io::IAttributes* a) { a->addBool("VisibleInSublevelOnly", true); });
    EXPECT_NE(outside->getActor(), nullptr);
    // Settings a file leaves out come back to their defaults.
    saved->getAttribute("CastShadow").set(false);
    // An empty set stands for a file that names no settings. Reading it must bring CastShadow back
    // to true and not leave the false set just before.
    io::IAttributes* empty = attributes();
    saved->deserializeAttributes(empty);
    EXPECT_TRUE(saved->getCastShadow());
}

TEST_F(PhysicsObjectAttributesTest, ARunModeCopyLeavesTheDefinitionBehind)
{
    io::IAttributes* definition = attributes();
    definition->addString("Label", "Lantern");
    // The lookup answers for this one path and gives null for any other, which the end of the test
    // relies on. It holds a bare pointer to this test's attributes.
    sceneServices().getDefinitionAttributes = [definition](const c8* path) {
        return std::string(path) == "Content/Definitions/Lantern.xml" ? definition : nullptr;
    };
    // Both the run mode and the editor object are loaded from this, so their copies differ only by
    // the run state.
    auto fill = [](io::IAttributes* a) {
        a->addBool("IsPickable", true);
        a->addString("DefinitionPath", "Content/Definitions/Lantern.xml");
        a->addEnum("ResetIfHeight", "Respawn", resetRuleLiterals);
        a->addFloat("ResetHeight", -20.0f);
        // Set to something other than 0 so that the copy's body can show whether damping was
        // carried over.
        a->addFloat("LinearDamping", 0.5f);
        a->addEnum("PhysicsState", "Dynamic", physicsStateLiterals);
    };
    PhysicsObject* lantern = load(fill);
    EXPECT_EQ(lantern->getDefinitionAttributes(), definition);
    EXPECT_EQ(lantern->getDefinitionPath(), "Content/Definitions/Lantern.xml");

    // In run mode a clone takes over settings such as pickable, the reset rule and the physics
    // state, but not the definition path.
    auto* copy = static_cast<PhysicsObject*>(lantern->clone());
    EXPECT_STREQ(copy->getOwnDefinitionPath(), "");
    // The copy must not point at the definition shared by path, or a change made through one
    // object would show in the other.
    EXPECT_NE(copy->getDefinitionAttributes(), definition);
    EXPECT_TRUE(copy->getIsPickable());
    // Rule 0 is the height rule, the only one the fill sets.
    EXPECT_EQ(copy->getResetRule(0), RR_RESPAWN);
    EXPECT_EQ(copy->getPhysicsState(), PS_DYNAMIC);
    // The copy needs a body of its own before its damping can be read.
    ASSERT_NE(copy->getRigidDynamic(), nullptr);
    // The source was loaded with 0.5, so an exact 0 here shows that the copy's body started from
    // the default.
    EXPECT_EQ(copy->getRigidDynamic()->getLinearDamping(), 0.0f); // damping is not copied

    // The editor's copy reads what the source writes, definition included.
    runState().runtimeActive = false;
    // A new object is loaded after the switch, so loading as well as cloning takes place outside
    // run mode.
    PhysicsObject* editorLantern = load(fill);
    auto* editorCopy = static_cast<PhysicsObject*>(editorLantern->clone());
    EXPECT_STREQ(editorCopy->getOwnDefinitionPath(), "Content/Definitions/Lantern.xml");
    EXPECT_EQ(editorCopy->getDefinitionAttributes(), definition);

    // An unknown definition leaves the object with the ordinary answer.
    lantern->setDefinitionPath("Content/Definitions/Missing.xml");
    // Setting the path looks the definition up afresh, and a null answer replaces the earlier
    // definition instead of leaving it in place.
    EXPECT_EQ(lantern->getDefinitionAttributes(), nullptr);
    // The services outlive this test, so the lookup is taken out before the attributes it points
    // to can go away.
    sceneServices().getDefinitionAttributes = nullptr;
}

} // namespace
