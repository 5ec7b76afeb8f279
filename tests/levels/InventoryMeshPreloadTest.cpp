// Entering a level loads the meshes of the creatures the save carries, with their textures
// and a loading frame every six meshes; real mesh files on disk, the real mesh cache.
#include "LevelTestSupport.h"

#include "common/ProcessScope.h"
#include "core/attributes/AttributeSet.h"
#include "gui/GUIScreen.h"
#include "gui/ScreenManager.h"
#include "levels/SaveFile.h"

#include <IGUIEnvironment.h>
#include <IMeshCache.h>
#include <SMaterial.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Makes the protected step public, so a test can run it directly without loading a level.
class PreloadLevels : public LevelManager
{
public:
    using LevelManager::ensureLevelObjects;
};

class InventoryMeshPreloadTest : public test::LevelFixture
{
protected:
    void SetUp() override
    {
        LevelFixture::SetUp();
        // Mesh and definition paths are relative to the working directory, so it is moved into the
        // temporary folder for the length of the test.
        m_cwd = std::make_unique<test::ScopedWorkingDirectory>(tmp().path());
        m_saves = std::make_unique<SaveManager>(tmp().file("saves"));
        m_saves->init();
        m_levels = std::make_unique<PreloadLevels>();
        m_levels->init();
        m_levels->setSaveManager(m_saves.get());
        m_saves->setLevelManager(m_levels.get());
        LevelHooks& hooks = m_levels->hooks();
        hooks.renderLoadingFrame = [this] { ++m_frames; };
        // Stores the mesh path and the override joined by a bar, one entry for each material
        // handed over.
        hooks.loadMaterialTextures = [this](irr::video::SMaterial&, const char* meshPath, const char* overrideName) {
            m_textured.push_back(std::string(meshPath) + "|" + overrideName);
        };
    }
    // The level manager goes before the save manager it points to, and the working directory is
    // put back before the base fixture cleans up.
    void TearDown() override
    {
        m_levels.reset();
        m_saves.reset();
        m_cwd.reset();
        LevelFixture::TearDown();
    }

    // The folders have to exist before the file can be written.
    void write(const std::string& path, const std::string& bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(tmp().file(path)).parent_path());
        tmp().write(path, bytes);
    }
    // A creature (or other) definition with the given mesh and texture override, carried count times.
    void carry(const std::string& definition, const std::string& meshPath, int count,
               const std::string& textureOverride = "")
    {
        // An empty mesh path or override leaves its attribute out altogether, so a definition
        // without a mesh differs from one with an empty value.
        std::string body = "<?xml version=\"1.0\"?>\n<Definition>\n";
        if (!meshPath.empty())
            body += "<Attribute type=\"string\" name=\"InventoryMeshPath\" value=\"" + meshPath + "\" />\n";
        if (!textureOverride.empty())
            body += "<Attribute type=\"string\" name=\"TextureOverride\" value=\"" + textureOverride + "\" />\n";
        write(definition, body + "</Definition>\n");
        // A leading "../" is cut from the file's place only, not from the definition.
        // "../Escaped.obj" is written as Escaped.obj inside the temporary folder.
        const std::string mesh = meshPath.rfind("../", 0) == 0 ? meshPath.substr(3) : meshPath;
        if (!mesh.empty())
            write(mesh, "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
        // The save lists carried things by their definition path, with the count as the value. A
        // count of 0 keeps the entry but carries nothing.
        m_saves->getCategory(SC_Inventory)->addInt(definition.c_str(), count);
    }
    irr::u32 meshCount() const { return smgr()->getMeshCache()->getMeshCount(); }
    // The cast holds because SetUp puts a PreloadLevels into m_levels.
    void enter() { static_cast<PreloadLevels*>(m_levels.get())->ensureLevelObjects(); }

    std::unique_ptr<test::ScopedWorkingDirectory> m_cwd;
    int m_frames = 0;
    std::vector<std::string> m_textured;
};

TEST_F(InventoryMeshPreloadTest, CarriedCreaturesMeshesLoadWithTexturesAndFrames)
{
    // Seven creatures are one more than a batch of six, so one loading frame is due and the
    // seventh mesh adds none.
    for (int i = 0; i < 7; ++i)
        carry("Content/Definitions/Bugs/Bug" + std::to_string(i) + ".xml",
              "Content/Models/Bugs/Bug" + std::to_string(i) + ".obj", 1 + i, i == 3 ? "Spotted" : "");
    // Four entries must not load: one with a count of 0, one that is a tool, one without a mesh
    // and one whose path leaves the content folder.
    carry("Content/Definitions/Bugs/Released.xml", "Content/Models/Bugs/Released.obj", 0);
    carry("Content/Definitions/Tools/Net.xml", "Content/Models/Tools/Net.obj", 1);
    carry("Content/Definitions/Bugs/Shapeless.xml", "", 1);
    carry("Content/Definitions/Bugs/Escaped.xml", "../Escaped.obj", 1);

    // Compared as a difference, because the cache may already hold meshes at this point.
    const irr::u32 before = meshCount();
    enter();
    EXPECT_TRUE(logHas("Preloading Munchkits meshes in inventory..."));
    EXPECT_EQ(meshCount() - before, 7u) << "only the carried creatures with a mesh inside the content folder";
    EXPECT_EQ(m_frames, 1) << "one loading frame after six meshes";
    ASSERT_EQ(m_textured.size(), 7u) << "one material each";
    // The entries come in the order the creatures were added, so index 3 is the one with the
    // override.
    EXPECT_EQ(m_textured[3], "Content/Models/Bugs/Bug3.obj|Spotted");
    EXPECT_EQ(m_textured[0], "Content/Models/Bugs/Bug0.obj|");
    EXPECT_TRUE(logHas("../Escaped.obj")) << "the refused path is named";
}

TEST_F(InventoryMeshPreloadTest, NothingLoadsUnderAMenu)
{
    carry("Content/Definitions/Bugs/Bug.xml", "Content/Models/Bugs/Bug.obj", 1);
    irr::gui::IGUIEnvironment* gui = device()->getGUIEnvironment();
    ScreenManager screens(gui);
    screens.init();
    auto* menu = new GUIScreen(gui, gui->getRootGUIElement(), nullptr, -1, irr::core::recti(0, 0, 100, 100));
    // The screen must be on the stack, not merely exist, for the input to belong to the screens.
    // The assertion below makes sure of it before anything is measured.
    screens.pushScreen(menu, nullptr);
    menu->drop();
    ASSERT_TRUE(screens.isInputForScreens());
    const irr::u32 before = meshCount();
    enter();
    EXPECT_EQ(meshCount(), before);
    EXPECT_FALSE(logHas("Preloading Munchkits meshes"));
    // The screen is removed and its deferred delete carried out while the screen manager and the
    // GUI still exist.
    screens.clearAllStacks();
    screens.processDeferredDeletes();
}

TEST_F(InventoryMeshPreloadTest, NothingLoadsOutsideTheRunningGame)
{
    carry("Content/Definitions/Bugs/Bug.xml", "Content/Models/Bugs/Bug.obj", 1);
    // Only this flag differs from the case that loads meshes, and it is set back for whatever runs
    // next.
    runState().runtimeActive = false;
    const irr::u32 before = meshCount();
    enter();
    EXPECT_EQ(meshCount(), before);
    EXPECT_FALSE(logHas("Preloading Munchkits meshes"));
    runState().runtimeActive = true;
}

} // namespace
