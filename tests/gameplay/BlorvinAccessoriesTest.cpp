/*
 * Loads resident characters from generated class files and checks how their body parts,
 * accessories, seam patches and meshes follow from the definition and from the content files
 * present. A test writes its models and definition keys first, loads the resident, then calls the
 * body methods directly instead of waiting for frames. Results that have no public getter are
 * read, and slots and the resident index are set, through the access class. Checks on part nodes
 * need the body to be rebuilt beforehand, and accessories have to be applied before that rebuild
 * to show up in it.
 */
#include "BlorvinBodyTestAccess.h"

#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/SaveManager.h"

#include <IAnimatedMeshSceneNode.h>
#include <IMeshCache.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace irr;
using Access = BlorvinBodyTestAccess;

namespace {

// The smallest usable mesh: three vertices and one face, whose indices count from 1 as OBJ
// requires.
constexpr const char* kTriangleObj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

// Returns one complete line, so keys are combined by adding the strings together. The value is not
// escaped.
std::string key(const std::string& name, const std::string& value)
{
    return "<Attribute type=\"string\" name=\"" + name + "\" value=\"" + value + "\" />\n";
}

} // namespace

class BlorvinAccessoriesTest : public test::ResidentLevelTest
{
protected:
    // Needs to run before the code that looks for the file. The path is also noted in the base
    // fixture's file list.
    void writeContent(const std::string& path, const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << text;
        m_files.push_back(path);
    }
    BlorvinObject* loadWith(const std::string& file, const test::ResidentClassSpec& spec)
    {
        BlorvinObject* resident = loadResidentLevel(writeResidentClass(file, spec), spec.name);
        // A fatal assertion cannot be used in a function that returns a value, so this one just
        // reports; callers assert on the result again before using it.
        EXPECT_NE(resident, nullptr);
        return resident;
    }
    // The old parts are removed first so that the new body is made from the present accessories
    // and files, with nothing carried over.
    static void rebuild(BlorvinObject& resident)
    {
        resident.removeBodyParts();
        resident.buildBodyParts();
    }
};

// The definition's accessory list: entries up to the first missing AccessoryPath, slot names
// matched exactly, refused paths skipped; saving is paused meanwhile and left as it was.
TEST_F(BlorvinAccessoriesTest, AccessoryListFromTheDefinition)
{
    const std::string hat = "Content/Models/Blorvin/Accessories/TopHat.obj";
    const std::string crown = "Content/Models/Blorvin/Accessories/Crown.obj";
    struct Case
    {
        // Also becomes part of the class file's name, so the cases do not share a file.
        const char* name;
        std::string keys;
        // The slots expected in the accessory list, in list order.
        std::vector<int> slots;
    };
    // In the first case there is no AccessoryPath2, so reading stops there and the crown under
    // number 3 is not reached, leaving slot 11 for Head. In RefusedPath the first entry exists but
    // is rejected; that skips it without ending the list, so the crown at Nose, slot 0, becomes
    // the first entry.
    const Case cases[] = {
        {"GapEndsTheList",
         key("AccessoryPath1", hat) + key("AccessoryPart1", "Head") + key("AccessoryPath3", crown)
             + key("AccessoryPart3", "Nose"),
         {11}},
        {"LowerCaseSlot", key("AccessoryPath1", hat) + key("AccessoryPart1", "head"), {}},
        {"TwoInOrder",
         key("AccessoryPath1", hat) + key("AccessoryPart1", "HornLeft") + key("AccessoryPath2", crown)
             + key("AccessoryPart2", "Body"),
         {13, 14}},
        {"RefusedPath",
         key("AccessoryPath1", "../Outside/Hat.obj") + key("AccessoryPart1", "Head") + key("AccessoryPath2", crown)
             + key("AccessoryPart2", "Nose"),
         {0}},
        {"NoKeys", key("Category", "Resident"), {}},
    };
    SaveManager* saves = levelInfoManager() ? levelInfoManager()->getSaveManager() : nullptr;
    ASSERT_NE(saves, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ResidentClassSpec spec;
        spec.definitionKeys = c.keys;
        BlorvinObject* r = loadWith(std::string("Accessories") + c.name, spec);
        ASSERT_NE(r, nullptr);
        // The list is applied twice, once for each state of the saving switch. The count checked
        // afterwards therefore also shows that a second call replaces the list and does not add to
        // it.
        for (bool savingBefore : {true, false}) {
            saves->setSavingEnabled(savingBefore);
            r->applyAccessories();
            EXPECT_EQ(saves->isSavingEnabled(), savingBefore);
        }
        ASSERT_EQ(Access::accessoryCount(*r), static_cast<int>(c.slots.size()));
        for (size_t i = 0; i < c.slots.size(); ++i)
            EXPECT_EQ(Access::accessorySlot(*r, static_cast<int>(i)), c.slots[i]);
        // The hat comes first in the cases with entries, except where its path was refused; that
        // case is recognised by slot 0 and has the crown.
        if (!c.slots.empty())
            EXPECT_EQ(Access::accessoryPath(*r, 0), c.slots[0] == 0 ? crown : hat);
        // The last pass left saving off, so it is turned on again before the next case loads its
        // level.
        saves->setSavingEnabled(true);
    }
}

// The seam patches show where a replaced limb meets the body.
TEST_F(BlorvinAccessoriesTest, PatchesShowAtReplacedLimbs)
{
    // Each patch gets a model before the resident is loaded and built, so there are patch nodes to
    // show or hide.
    for (const char* patch : seamPatchNames) {
        const std::string path = residenttest::rigModel(std::string(patch) + ".x");
        residenttest::cachePartMesh(smgr(), path, "Blorvin_Spine_02SHJnt", 3);
        m_files.push_back(path);
    }
    BlorvinObject* r = loadWith("Patches", test::ResidentClassSpec());
    ASSERT_NE(r, nullptr);
    rebuild(*r);
    // Replaced slots go in, and the names of the visible patches come out in the order of
    // seamPatchNames.
    struct Case
    {
        std::vector<int> replaced;
        std::vector<const char*> shown;
    };
    // Slots 3 and 5 are the upper and lower right arm. Replacing just 5 leaves a seam at the
    // elbow, and just 3 leaves seams at shoulder and elbow. With both replaced the new halves meet
    // each other, so the shoulder patch alone remains. The left arm (4, 6) and the legs (7 and 9,
    // 8 and 10) follow the same pattern, with hip and knee.
    const Case cases[] = {
        {{}, {}},
        {{3, 5}, {"RArmPatch"}},
        {{5}, {"RUpperElbowPatch"}},
        {{3}, {"RArmPatch", "RLowerElbowPatch"}},
        {{4, 6, 8}, {"LArmPatch", "LLowerKneePatch", "LHipPatch"}},
        {{9}, {"RUpperKneePatch"}},
        {{7, 9, 10}, {"LUpperKneePatch", "RHipPatch"}},
    };
    for (const Case& c : cases) {
        // The cases share one resident, so the slots of the previous case are cleared first.
        for (int slot = 0; slot < BPS_COUNT; ++slot)
            Access::part(*r, slot).definitionPath = "";
        // A definition path in the slot is what marks it as replaced; no part is loaded for it
        // here.
        for (int slot : c.replaced)
            Access::part(*r, slot).definitionPath = "Content/Definitions/Bugs/Beetle.xml";
        r->updatePatchVisibility();
        std::vector<const char*> shown;
        for (int i = 0; i < BlorvinObject::kPatchCount; ++i)
            if (r->getPatch(i)->isVisible())
                shown.push_back(seamPatchNames[i]);
        EXPECT_EQ(shown.size(), c.shown.size());
        // The loop is bounded by both lists, so a wrong count is reported above without reading
        // past the shorter one.
        for (size_t i = 0; i < shown.size() && i < c.shown.size(); ++i)
            EXPECT_STREQ(shown[i], c.shown[i]);
    }
}

// A model is present as a file or as its binary cache; a part loads its accessory first, its
// own model when present, and nothing otherwise.
TEST_F(BlorvinAccessoriesTest, PartModelsAndPresence)
{
    writeContent(residenttest::rigModel("Nose.obj").c_str(), kTriangleObj);
    writeContent(residenttest::rigModel("LHorn.obj").c_str(), kTriangleObj);
    // Just the cache file is written for Hat. Its text is no mesh, which is enough here because
    // presence is about the file existing.
    writeContent(residenttest::rigModel("Hat.objcache").c_str(), "cache");
    writeContent("Content/Models/Blorvin/Accessories/TopHat.obj", kTriangleObj);
    test::ResidentClassSpec spec;
    // Slot 13 gets an accessory as well as its own LHorn model, so the test can show which of the
    // two wins.
    spec.definitionKeys =
        key("AccessoryPath1", "Content/Models/Blorvin/Accessories/TopHat.obj") + key("AccessoryPart1", "HornLeft");
    BlorvinObject* r = loadWith("PartModels", spec);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->isModelPresent(residenttest::rigModel("Nose.obj").c_str()));
    // Hat.obj itself is not written; it counts as present because Hat.objcache is there.
    EXPECT_TRUE(r->isModelPresent(residenttest::rigModel("Hat.obj").c_str()));
    EXPECT_FALSE(r->isModelPresent(residenttest::rigModel("RHorn.obj").c_str()));
    EXPECT_FALSE(r->isModelPresent(""));

    // The order matters: the rebuild takes the accessory for slot 13 from the list filled here.
    r->applyAccessories();
    rebuild(*r);
    EXPECT_STREQ(r->getPartNode(0)->getMeshFileName(), residenttest::rigModel("Nose.obj").c_str());
    EXPECT_NE(r->getPartNode(0)->getMeshNode(), nullptr);
    // The accessory is the slot's own part: it stays although the own model is present too.
    EXPECT_STREQ(r->getPartNode(13)->getMeshFileName(), "Content/Models/Blorvin/Accessories/TopHat.obj");
    // Slot 12 has neither an accessory nor a model file. Its node still exists, with an empty mesh
    // name.
    EXPECT_STREQ(r->getPartNode(12)->getMeshFileName(), "");
}

// Preloading fills the mesh cache with the present part models and the first two accessories.
TEST_F(BlorvinAccessoriesTest, PreloadsPresentModels)
{
    writeContent(residenttest::rigModel("Nose.obj").c_str(), kTriangleObj);
    writeContent("Content/Models/Blorvin/Accessories/Crown.obj", kTriangleObj);
    writeContent("Content/Models/Blorvin/Accessories/Cape.obj", kTriangleObj);
    test::ResidentClassSpec spec;
    // The entry x keeps the list from ending at number 2 and takes the second place, which makes
    // Cape the third accessory although it is the second one with a file.
    spec.definitionKeys = key("AccessoryPath1", "Content/Models/Blorvin/Accessories/Crown.obj")
                          + key("AccessoryPart1", "Head") + key("AccessoryPath2", "x") + key("AccessoryPart2", "Nose")
                          + key("AccessoryPath3", "Content/Models/Blorvin/Accessories/Cape.obj")
                          + key("AccessoryPart3", "Body");
    BlorvinObject* r = loadWith("Preload", spec);
    ASSERT_NE(r, nullptr);
    r->preloadModels();
    scene::IMeshCache* cache = smgr()->getMeshCache();
    EXPECT_NE(cache->getMeshByName(residenttest::rigModel("Nose.obj").c_str()), nullptr);
    EXPECT_NE(cache->getMeshByName("Content/Models/Blorvin/Accessories/Crown.obj"), nullptr);
    // Cape's file is present, so its absence from the cache comes from its place in the list.
    EXPECT_EQ(cache->getMeshByName("Content/Models/Blorvin/Accessories/Cape.obj"), nullptr);
}

// Two residents of one mesh file end with separate meshes: the first one's copy is renamed in
// the cache, so the second loads its own.
TEST_F(BlorvinAccessoriesTest, ResidentsOfOneFileGetSeparateMeshes)
{
    const std::string file = "Content/Models/Blorvin/Statue/Statue.obj";
    writeContent(file, kTriangleObj);
    test::ResidentClassSpec spec;
    spec.mesh = file;
    // The class is written once and loaded twice, so both residents name the same mesh file.
    const std::string cls = writeResidentClass("Statues", spec);
    BlorvinObject* first = loadResidentLevel(cls);
    ASSERT_NE(first, nullptr);
    // Gives null when there is no mesh node or it is of another type; the type is checked before
    // the cast because the cast itself checks nothing.
    auto meshOf = [](BlorvinObject* r) {
        scene::ISceneNode* node = r->getMeshNode();
        return node && node->getType() == scene::ESNT_ANIMATED_MESH
                   ? static_cast<scene::IAnimatedMeshSceneNode*>(node)->getMesh()
                   : nullptr;
    };
    ASSERT_NE(meshOf(first), nullptr);
    first->makeMeshesUnique();
    scene::IMeshCache* cache = smgr()->getMeshCache();
    // The suffix is added to the whole file name, giving Statue.objunique_load. A later lookup of
    // Statue.obj then misses this entry, and the file is loaded afresh.
    EXPECT_STREQ(cache->getMeshName(meshOf(first)).getPath().c_str(), (file + "unique_load").c_str());
    BlorvinObject* second = loadResidentLevel(cls);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(meshOf(second), nullptr);
    EXPECT_NE(meshOf(first), meshOf(second));
}

// Named residents' special cases: headwear, and the side hair that a new head hides.
TEST_F(BlorvinAccessoriesTest, NamedResidentCases)
{
    BlorvinObject* r = loadWith("Named", test::ResidentClassSpec());
    ASSERT_NE(r, nullptr);
    // The side hair cases below change the visibility of part node 12, so the parts have to exist.
    rebuild(*r);
    // Just the index changes between the checks, so the answer depends on who the resident is and
    // not on the parts worn.
    const std::pair<int, bool> headwear[] = {{RI_QUENDLE, true}, {RI_KELPIN, true}, {RI_HODRICK, true},
                                             {RI_TAVRO, false},  {RI_OSWY, false},  {RI_NONE, false}};
    for (const auto& [index, expected] : headwear) {
        Access::setResidentIndex(*r, index);
        EXPECT_EQ(r->hasHeadwear(), expected) << index;
    }

    const char* side = "Content/Models/Blorvin/Accessories/MarnettaHairSide.obj";
    const char* top = "Content/Models/Blorvin/Accessories/MarnettaHairTop.obj";
    struct Case
    {
        int resident, slot, body;
        const char* model;
        const char* headDefinition;
        bool hornHidden;
    };
    // The first row is the one that hides the horn. Each later row changes one condition: the new
    // model is the top hair itself, the head already has the top hair, the slot is not the head,
    // the body is not 0, or the resident is someone else.
    const Case cases[] = {
        {RI_MARNETTA, 11, 0, "Content/Models/Bugs/Beetle/BeetleHat.obj", "", true},
        {RI_MARNETTA, 11, 0, top, "", false},
        {RI_MARNETTA, 11, 0, "Content/Models/Bugs/Beetle/BeetleHat.obj", top, false},
        {RI_MARNETTA, 12, 0, "Content/Models/Bugs/Beetle/BeetleHat.obj", "", false},
        {RI_MARNETTA, 11, 1, "Content/Models/Bugs/Beetle/BeetleHat.obj", "", false},
        {RI_TAVRO, 11, 0, "Content/Models/Bugs/Beetle/BeetleHat.obj", "", false},
    };
    for (const Case& c : cases) {
        Access::setResidentIndex(*r, c.resident);
        Access::part(*r, 12).definitionPath = side;
        Access::part(*r, 11).definitionPath = c.headDefinition;
        // An earlier case may have hidden the part, so it starts out visible each time.
        r->getPartNode(12)->setVisible(true);
        PartTransform record;
        record.body = c.body;
        record.modelPath = c.model;
        r->updateSideHair(&record, c.slot);
        EXPECT_EQ(!r->getPartNode(12)->isVisible(), c.hornHidden) << c.resident << " " << c.slot << " " << c.model;
    }
}

// The sauce shading reaches the nose part with the resident's switch.
TEST_F(BlorvinAccessoriesTest, NoseFollowsTheSauceShading)
{
    BlorvinObject* r = loadWith("Sauce", test::ResidentClassSpec());
    ASSERT_NE(r, nullptr);
    // The nose is a part node, so it has to be built before the switch can reach it.
    rebuild(*r);
    PhysicsObject* nose = r->getPartNode(0);
    ASSERT_NE(nose, nullptr);
    // The switch is set on the resident alone and then turned back, so the nose has to follow in
    // both directions.
    r->setAltShaderVariant(true);
    EXPECT_TRUE(r->getAltShaderVariant());
    EXPECT_TRUE(nose->getAltShaderVariant());
    r->setAltShaderVariant(false);
    EXPECT_FALSE(nose->getAltShaderVariant());
}
