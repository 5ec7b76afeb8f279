// The baking tool modes, run as a developer runs them: the real program on a copy of the
// content tree, with the tool words in its first argument.
#include "common/ProcessScope.h"
#include "common/TempDir.h"
#include "content/mesh/MeshCacheData.h"
#include "content/mesh/MeshCacheFormat.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A cube in OBJ form, enough for the engine's loader.
constexpr const char* kCubeObj = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                                 "f 1/1 2/2 3/3\nf 1/1 3/3 4/4\n";

// Gives each test its own content tree in a temporary folder and runs the program there as a
// separate process. The tests judge it from outside, by its exit status, its output and the files
// it leaves, so the checkout is not written to and one test's baked files cannot affect another.
class BakingToolsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Tests run from the checkout; the copy keeps the start-up level and one demo level, and
        // none of the class folders under the levels.
        fs::copy("Content", m_tmp.path() / "Content", fs::copy_options::recursive);
        // Together with Sub/A.irr below this leaves three levels to bake, the number the tests'
        // summary lines count on. Keeping another level here changes those totals.
        for (const fs::directory_entry& entry : fs::directory_iterator(m_tmp.path() / "Content/Levels")) {
            const std::string name = entry.path().filename().string();
            if (entry.is_directory())
                fs::remove_all(entry.path());
            else if (name != "MainScreen_Background.irr" && name != "LogicDemo.irr")
                fs::remove(entry.path());
        }
        // Test is a folder the baking is expected to pass over, Sub one it must enter; both get
        // the same valid level, so only the folder makes the difference.
        fs::create_directories(m_tmp.path() / "Content/Levels/Test");
        fs::create_directories(m_tmp.path() / "Content/Levels/Sub");
        fs::copy_file(m_tmp.path() / "Content/Levels/LogicDemo.irr", m_tmp.path() / "Content/Levels/Test/T.irr");
        fs::copy_file(m_tmp.path() / "Content/Levels/LogicDemo.irr", m_tmp.path() / "Content/Levels/Sub/A.irr");
        // Holds .irr in the middle of its name, to show that the ending decides.
        m_tmp.write("Content/Levels/Sub/A.irr.bak", "not a level");
        fs::create_directories(m_tmp.path() / "Content/Models/Baking/dotted.folder");
        // The upper-case extension must still be recognised, and kept as it is in the output name.
        m_tmp.write("Content/Models/Baking/BOX.OBJ", kCubeObj);
        m_tmp.write("Content/Models/Baking/dotted.folder/Inside.obj", kCubeObj);
        m_tmp.write("Content/Models/Baking/README", "a file without an extension");
    }

    // Returns the program's exit status and replaces m_log with this run's output, so logged sees
    // the latest run only. HOME points into the temporary folder to keep the user's own settings
    // out, and the empty DISPLAY leaves no X display to open.
    int run(const char* argument)
    {
        const std::map<std::string, std::string> environment = {
            {"HOME", m_tmp.path().string()}, {"XDG_DATA_HOME", ""}, {"XDG_CONFIG_HOME", ""}, {"DISPLAY", ""}};
        const int status =
            test::runProgram({GAME_EXECUTABLE, argument}, m_tmp.path().string(), environment, m_tmp.file("output.txt"));
        m_log = test::TempDir::read(m_tmp.file("output.txt"));
        return status;
    }
    fs::path content(const std::string& name) const { return m_tmp.path() / "Content" / name; }
    // A plain substring search, so the expected text may be just a part of a line.
    bool logged(const std::string& text) const { return m_log.find(text) != std::string::npos; }

    test::TempDir m_tmp;
    std::string m_log;
};

// Output names are the source name with an ending added: A.irr gives A.irrblvl and BOX.OBJ gives
// BOX.OBJcache. The names that must not exist, such as A.irr.bakblvl and READMEcache, follow the
// same rule.
TEST_F(BakingToolsTest, BakeAllWritesLevelsAndMeshesButSkipsExcludedFolders)
{
    ASSERT_EQ(run("console-writeBinaryLevelsAll-writeBinaryMeshesAll"), 0) << m_log;
    EXPECT_TRUE(fs::exists(content("Levels/Sub/A.irrblvl"))) << m_log;
    EXPECT_TRUE(fs::exists(content("Levels/LogicDemo.irrblvl")));
    EXPECT_FALSE(fs::exists(content("Levels/Test/T.irrblvl")));
    EXPECT_FALSE(fs::exists(content("Levels/Sub/A.irr.bakblvl")));
    EXPECT_EQ(test::TempDir::read(content("Levels/Sub/A.irr.bak").string()), "not a level");
    EXPECT_TRUE(fs::exists(content("Models/Baking/BOX.OBJcache")));
    EXPECT_TRUE(logged("....Writing Binary Mesh: Content/Models/Baking/BOX.OBJcache"));
    EXPECT_FALSE(fs::exists(content("Models/Baking/dotted.folder/Inside.objcache")));
    EXPECT_FALSE(fs::exists(content("Models/Baking/READMEcache")));
    // No total is given, since it depends on how many meshes the copied content holds.
    EXPECT_TRUE(logged("writeBinaryMeshesAll: ")) << m_log;
    // The three are MainScreen_Background, LogicDemo and Sub/A; Test/T is not counted, even as
    // skipped.
    EXPECT_TRUE(logged("writeBinaryLevelsAll: 3 written, 0 skipped, 0 failed")) << m_log;
    // No temporary file of the atomic writes is left behind.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_tmp.path() / "Content"))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

// The cache names the textures beside the mesh (and the maps beside its diffuse texture), not
// a file of the same name that the source's loader found elsewhere.
TEST_F(BakingToolsTest, ABakedMeshKeepsTheTexturesBesideIt)
{
    // Read from the checkout, as this process does not run in the temporary folder.
    const std::string stone = test::TempDir::read("Content/Textures/Demo/Stone.dds");
    ASSERT_FALSE(stone.empty());
    fs::create_directories(content("Models/Elsewhere"));
    m_tmp.write("Content/Models/Elsewhere/Crate_D.dds", stone);
    m_tmp.write("Content/Models/Baking/Crate_D.dds", stone);
    m_tmp.write("Content/Models/Baking/Crate_N.dds", stone);
    // The material points at the copy in Elsewhere, yet the cache must name the one beside
    // Crate.obj. Crate_N.dds is mentioned nowhere and has to be found from the name Crate_D.dds.
    m_tmp.write("Content/Models/Baking/Crate.mtl", "newmtl Wood\nmap_Kd ../Elsewhere/Crate_D.dds\n");
    m_tmp.write("Content/Models/Baking/Crate.obj", std::string("mtllib Crate.mtl\nusemtl Wood\n") + kCubeObj);
    ASSERT_EQ(run("console-writeBinaryMeshesAll"), 0) << m_log;

    auto layersOf = [](const fs::path& cache) {
        const std::string bytes = test::TempDir::read(cache.string());
        MeshCacheData data;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this lambda
        // returns one.
        EXPECT_TRUE(meshcache::decode(bytes.data(), bytes.size(), cache.string().c_str(), false, data)) << cache;
        std::vector<std::string> names;
        for (const CachedBuffer& buffer : data.buffers)
            for (const CachedTextureLayer& layer : buffer.material.layers)
                names.push_back(layer.name);
        // Drops only the unused layers at the end: Crate_D, Crate_N and two empty names become two
        // names, while an empty one between them would stay and fail the comparison.
        while (!names.empty() && names.back().empty())
            names.pop_back();
        return names;
    };
    EXPECT_EQ(layersOf(content("Models/Baking/Crate.objcache")),
              (std::vector<std::string>{"Content/Models/Baking/Crate_D.dds", "Content/Models/Baking/Crate_N.dds"}));
    EXPECT_TRUE(layersOf(content("Models/Baking/BOX.OBJcache")).empty()) << "a mesh without texture gains none";
}

TEST_F(BakingToolsTest, BakeNewKeepsWhatIsAlreadyBaked)
{
    // The word is no valid level or mesh, so finding it unchanged proves that the file was not
    // written again.
    m_tmp.write("Content/Levels/Sub/A.irrblvl", "old");
    m_tmp.write("Content/Models/Baking/BOX.OBJcache", "old");
    ASSERT_EQ(run("console-writeBinaryLevelsNew+writeBinaryMeshesNew"), 0) << m_log;
    EXPECT_EQ(test::TempDir::read(content("Levels/Sub/A.irrblvl").string()), "old");
    EXPECT_EQ(test::TempDir::read(content("Models/Baking/BOX.OBJcache").string()), "old");
    EXPECT_TRUE(fs::exists(content("Levels/LogicDemo.irrblvl")));
    // Sub/A is the one skipped; LogicDemo and MainScreen_Background are written.
    EXPECT_TRUE(logged("writeBinaryLevelsNew: 2 written, 1 skipped, 0 failed")) << m_log;

    // The next start reads the baked level.
    fs::remove(content("Levels/Sub/A.irrblvl"));
    ASSERT_EQ(run("console-writeBinaryLevelsAll"), 0) << m_log;
    EXPECT_NE(test::TempDir::read(content("Levels/Sub/A.irrblvl").string()), "old");
}

// One bad file must not stop the rest: the good ones are still baked, but the exit status becomes
// 1.
TEST_F(BakingToolsTest, AFileThatFailsIsCountedAndItsOldOutputStays)
{
    m_tmp.write("Content/Models/Baking/Broken.x", "this is no mesh");
    m_tmp.write("Content/Models/Baking/Broken.xcache", "old");
    // A cache that cannot be replaced: a folder stands where it goes.
    m_tmp.write("Content/Models/Baking/Blocked.obj", kCubeObj);
    // The folder inside makes it non-empty, so it can be neither overwritten by a file nor removed
    // by a simple delete.
    fs::create_directories(content("Models/Baking/Blocked.objcache/inside"));
    m_tmp.write("Content/Levels/Sub/Broken.irr", "this is no scene");
    m_tmp.write("Content/Levels/Sub/Broken.irrblvl", "old");

    EXPECT_EQ(run("console-writeBinaryMeshesAll,writeBinaryLevelsAll"), 1) << m_log;
    EXPECT_EQ(test::TempDir::read(content("Models/Baking/Broken.xcache").string()), "old");
    EXPECT_EQ(test::TempDir::read(content("Levels/Sub/Broken.irrblvl").string()), "old");
    EXPECT_TRUE(fs::is_directory(content("Models/Baking/Blocked.objcache")));
    EXPECT_FALSE(logged("Writing Binary Mesh: Content/Models/Baking/Broken.xcache"));
    EXPECT_FALSE(logged("Writing Binary Mesh: Content/Models/Baking/Blocked.objcache"));
    EXPECT_TRUE(logged("ERROR: Could not bake the level Content/Levels/Sub/Broken.irr")) << m_log;
    // The two are Broken.x, which cannot be read as a mesh, and Blocked.obj, which loads but
    // cannot be stored.
    EXPECT_TRUE(logged("2 failed")) << m_log;
    EXPECT_TRUE(logged("writeBinaryLevelsAll: 3 written, 0 skipped, 1 failed")) << m_log;
    // The good files were baked all the same.
    EXPECT_TRUE(fs::exists(content("Models/Baking/BOX.OBJcache")));
    EXPECT_TRUE(fs::exists(content("Levels/Sub/A.irrblvl")));
}

} // namespace
