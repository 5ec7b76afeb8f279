/*
 * Checks what makes a level user-made and what follows from it: a checkpoint file of its own in
 * the workshop folder, a save slot that keeps its place, save variables keyed under the level's
 * folder, and a title taken from the workshop list. The fixture writes three levels into a
 * temporary folder and makes that the working directory; the tests then drive a LevelManager and a
 * SaveManager through loads. The folder of the running user-made level is global state, so the
 * teardown clears it. Two tables cover the classification, once through real loads and once on
 * path text alone.
 */
#include "LevelTestSupport.h"

#include "core/attributes/AttributeSet.h"
#include "core/util/FileUtils.h"
#include "levels/LevelPath.h"
#include "levels/SaveFile.h"
#include "levels/Workshop.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneObject.h"
#include "scene/SceneServices.h"
#include "scene/UserLevelPaths.h"
#include "scene/VariableObject.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace irr;
namespace fs = std::filesystem;

namespace {

// Its place under the workshop folder makes this level user-made in launch mode 1 as well as 3.
constexpr const char* kUserLevel = "Content/Workshop/MyLevel/MyLevel_Main.irr";
// Outside the workshop folder the launch mode decides: shipped in mode 1, user-made in mode 3.
constexpr const char* kStoryLevel = "Content/Levels/Story.irr";

// `extra` goes inside the attributes element unescaped, so it must be well-formed attribute XML;
// the same holds for the names.
std::string variableNode(const char* name, int id, const char* objectType, const char* extra)
{
    return std::string("<node type=\"VariableObject\"><attributes><string name=\"Name\" value=\"") + name
           + "\" /><int name=\"Id\" value=\"" + std::to_string(id)
           + "\" /><enum name=\"VariableType\" value=\"Integer\" /><enum name=\"VariableObjectType\" value=\""
           + objectType + "\" />" + extra + "</attributes></node>\n";
}

// The small level with save-bound variables: one of the level's own, one that asks for the
// achievements and one that counts an inventory item.
std::string userLevelText()
{
    std::string text = test::smallLevel("Room", 10);
    const std::string variables =
        variableNode("Counter", 20, "Save Attribute",
                     "<enum name=\"SaveCategoryType\" value=\"Variables\" />"
                     "<string name=\"SaveAttributeName\" value=\"Counter\" />")
        + variableNode("Gold", 21, "Save Attribute",
                       "<enum name=\"SaveCategoryType\" value=\"Achievements\" />"
                       "<string name=\"SaveAttributeName\" value=\"AllGold\" />")
        + variableNode("Apples", 22, "Inventory",
                       "<string name=\"DefinitionPath\" value=\"Content/Items/Apple.xml\" />");
    // Searching from the end finds the root's closing tag, so the variables become the last
    // children of the scene. Without that tag insert() would throw, since npos lies past the end.
    text.insert(text.rfind("</irr_scene>"), variables);
    return text;
}

// Levels are named as the game names them, relative to the working directory, which is the
// test's folder for the test's length.
class UserLevelTest : public test::LevelFixture
{
protected:
    void SetUp() override
    {
        test::LevelFixture::SetUp();
        // Kept before the switch, because the process has one working directory and later tests
        // need the old one back.
        m_cwd = fs::current_path();
        fs::current_path(tmp().path());
        tmp().write(kUserLevel, userLevelText());
        tmp().write(kStoryLevel, test::smallLevel("Story", 10));
        tmp().write(LevelManager::kInitialLevelPath, test::smallLevel("Menu", 10));
    }
    void TearDown() override
    {
        // The base is torn down while the test's folder is still current. Clearing the folder
        // afterwards keeps a test that ended inside a user-made level from passing that state to
        // the next one.
        test::LevelFixture::TearDown();
        setUserLevelFolder(nullptr);
        fs::current_path(m_cwd);
    }

    SceneObject* byId(s32 id)
    {
        // Looks in the registry of the level loaded now, so the tests ask again after a load or
        // restart instead of holding on to a pointer.
        ObjectRegistry* level = sceneServices().getLevelRegistry();
        return level ? level->findObjectById(id, 0) : nullptr;
    }
    // Null for an unknown id and for an object of another type alike.
    VariableObject* variable(s32 id) { return dynamic_cast<VariableObject*>(byId(id)); }

    // A slot that stands in the story level, resumable from its checkpoint at 33 seconds.
    void placeSlotInStory()
    {
        // Has to run before a user-made level starts, since these setters change nothing while one
        // runs.
        m_saves->setAutoSavePath(kStoryLevel);
        m_saves->setAutoSaveTime(33.0f);
        m_saves->setAutoSaveExists(true);
    }
    // Takes the manager as a parameter so that the live one and one read back from disk pass the
    // same check.
    void expectSlotInStory(const SaveManager& saves, const char* when)
    {
        EXPECT_TRUE(saves.hasAutoSave()) << when;
        EXPECT_EQ(saves.getAutoSavePath(), kStoryLevel) << when;
        EXPECT_FLOAT_EQ(saves.getAutoSaveTime(), 33.0f) << when;
    }

    fs::path m_cwd;
};

TEST_F(UserLevelTest, ItsCheckpointGoesToItsOwnFileAndTheSlotKeepsItsPlace)
{
    LevelManager& levels = makeLevels(true);
    placeSlotInStory();
    // Read while no user-made level runs, so it is the slot's own file; the path is compared again
    // at the menu.
    const std::string slotCheckpoint = m_saves->getCheckpointPath().c_str();

    // Started as the workshop screen starts it: launch mode 3, the checkpoint discarded.
    levels.setLaunchMode(LevelManager::kUserLevelLaunchMode);
    levels.loadLevel(kUserLevel, false, true, true);
    ASSERT_NE(byId(10), nullptr);
    EXPECT_TRUE(levels.isUserLevel());
    expectSlotInStory(*m_saves, "after the start");
    const std::string own = workshopFolder() + "MyLevel_Checkpoint.irrblvl";
    EXPECT_EQ(levels.getCheckpointPath(), own.c_str());

    byId(10)->setPosition(core::vector3df(5.0f, 6.0f, 7.0f));
    // The request is only queued here. The file appears during processLevelEvents(), so the checks
    // on it come after that call.
    ASSERT_TRUE(levels.queueSaveCheckpoint(byId(12)));
    levels.processLevelEvents();
    EXPECT_FALSE(levels.isSavingCheckpoint());
    EXPECT_TRUE(fs::is_regular_file(own));
    EXPECT_FALSE(fs::exists(slotCheckpoint)) << "the slot's checkpoint is never written";
    expectSlotInStory(*m_saves, "after the checkpoint");

    // What the end of a level does to the slot changes nothing while a user-made level runs.
    m_saves->setAutoSaveExists(false);
    m_saves->setAutoSavePath(kUserLevel);
    m_saves->setAutoSavePathAndTime(kUserLevel);
    m_saves->setAutoSaveTime(1.0f);
    expectSlotInStory(*m_saves, "after the level's end");

    // Moved off the saved position, so that 5, 6, 7 after the restart can come only from the
    // checkpoint.
    byId(10)->setPosition(core::vector3df(-1.0f, -1.0f, -1.0f));
    levels.queueRestartFromCheckpoint();
    levels.processLevelEvents();
    ASSERT_NE(byId(10), nullptr);
    EXPECT_EQ(byId(10)->getPosition(), core::vector3df(5.0f, 6.0f, 7.0f));
    EXPECT_TRUE(levels.isLoadedFromCheckpoint());
    // The level keeps its own path even though its state was read from the checkpoint file.
    EXPECT_EQ(levels.getLevelPath(), kUserLevel);

    // Back at the menu: the slot answers again, and what is on disk still resumes the story.
    levels.loadLevel(LevelManager::kInitialLevelPath, false, false, true);
    EXPECT_FALSE(levels.isUserLevel()) << "the menu's level is never a user-made level";
    EXPECT_EQ(levels.getCheckpointPath(), slotCheckpoint.c_str());
    m_saves->save();
    // A second manager on the same folder shares no memory with the first, so its answers come
    // from the file.
    SaveManager reread(tmp().file("saves"));
    reread.init();
    expectSlotInStory(reread, "read back");
}

TEST_F(UserLevelTest, ItsVariablesAreKeyedUnderItsFolderAndNoOtherCategoryChanges)
{
    LevelManager& levels = makeLevels(true);
    // Both values are set before the level loads, so that a write from the level which reached
    // them would show.
    m_saves->getCategory(SC_Variables)->addInt("Counter", 7);
    m_saves->setInventoryCount("Content/Items/Apple.xml", 2);

    // Under "Content/Workshop/" a level is a user-made one whatever started it.
    levels.loadLevel(kUserLevel, false, true, true);
    ASSERT_TRUE(levels.isUserLevel());
    ASSERT_NE(variable(20), nullptr);
    // Three writes, one kept: 3 is stored under the folder's key beside the game's 7, while the
    // achievement is dropped and the apple count stays 2 instead of becoming 40.
    variable(20)->setValue(3.0f);
    variable(21)->setValue(1.0f);
    variable(22)->setValue(40.0f);

    AttributeSet* variables = m_saves->getCategory(SC_Variables);
    EXPECT_EQ(variables->getAttributeAsInt("Counter"), 7) << "the game's variable of that name";
    EXPECT_EQ(variables->getAttributeAsInt("Content/Workshop/MyLevel/Counter"), 3);
    EXPECT_EQ(variable(20)->getValue(), 3.0f) << "read back under its key";
    // Looked for under the plain and the prefixed name, since a write redirected to the folder's
    // key would be just as wrong here.
    EXPECT_FALSE(m_saves->getCategory(SC_Achievements)->existsAttribute("AllGold"));
    EXPECT_FALSE(m_saves->getCategory(SC_Achievements)->existsAttribute("Content/Workshop/MyLevel/AllGold"));
    EXPECT_EQ(m_saves->getInventoryCount("Content/Items/Apple.xml"), 2);

    // The game's own level reads the game's variable.
    levels.loadLevel(kStoryLevel, false, true, true);
    EXPECT_FALSE(levels.isUserLevel());
    EXPECT_EQ(userLevelFolder(), nullptr);
}

TEST_F(UserLevelTest, WhichLevelsAreUserMadeAndWhatTheirPathsMayName)
{
    struct Case
    {
        const char* path;
        int launchMode;
        bool userLevel;
        // What userLevelFolder() must give; null when the level is not user-made, which
        // EXPECT_STREQ compares without reading it.
        const char* folder;
    };
    // The workshop folder wins in any letter case, mode 3 turns even the story level user-made,
    // and the menu's level stays the game's own. "WorkshopOld" begins with the same letters but is
    // another folder.
    const Case cases[] = {
        {kUserLevel, 1, true, "Content/Workshop/MyLevel/"},
        {"content/WORKSHOP/Other/Other_Main.irr", 1, true, "content/WORKSHOP/Other/"},
        {kStoryLevel, 1, false, nullptr},
        {kStoryLevel, 3, true, "Content/Levels/"},
        {LevelManager::kInitialLevelPath, 3, false, nullptr},
        {"Content/WorkshopOld/Old_Main.irr", 1, false, nullptr},
    };
    LevelManager& levels = makeLevels(true);
    for (const Case& c : cases) {
        // Written under the case's own spelling, because file names on Linux are case-sensitive
        // and the load must find it.
        tmp().write(c.path, test::smallLevel("Any", 10));
        levels.setLaunchMode(c.launchMode);
        levels.loadLevel(c.path, false, true, true);
        ASSERT_EQ(levels.getLevelPath(), c.path);
        EXPECT_EQ(levels.isUserLevel(), c.userLevel) << c.path << " in mode " << c.launchMode;
        EXPECT_EQ(sceneServices().isUserLevel(), c.userLevel) << c.path;
        EXPECT_STREQ(userLevelFolder(), c.folder) << c.path << ": as the level path spells it";
        // A path of the level's own, outside "Content/", passes only for a user-made level.
        EXPECT_EQ(isAllowedLevelPath("Textures/Wall.dds", c.path, "TexturePath"), c.userLevel) << c.path;
        // Climbing out of the folder is refused for both kinds of level.
        EXPECT_FALSE(isAllowedLevelPath("../Settings/Settings.xml", c.path, "TexturePath")) << c.path;
    }
}

TEST_F(UserLevelTest, APathIsReadOnceForItsOriginFolderAndCheckpointFile)
{
    struct Case
    {
        const char* path;
        int launchMode;
        LevelOrigin origin;
        bool test;
        const char* folder;
        const char* checkpointName; // under the workshop folder; "" for none
    };
    // The last row names the workshop folder without a file, which is not enough to make a level
    // user-made.
    const Case cases[] = {
        {LevelManager::kInitialLevelPath, LevelManager::kUserLevelLaunchMode, LevelOrigin::Menu, false, "", ""},
        {kStoryLevel, 1, LevelOrigin::Shipped, false, "", ""},
        {"Content/Levels/Prototypes/Jump.irr", 1, LevelOrigin::Shipped, true, "", ""},
        // One checkpoint per archive: named by the workshop folder, whatever the file.
        {"content\\WORKSHOP\\Keep\\Tower_TEST.irr", 1, LevelOrigin::UserMade, true, "content\\WORKSHOP\\Keep\\",
         "Keep_Checkpoint.irrblvl"},
        // Outside a workshop folder of its own, the file's folder and stem serve.
        {"Content/Workshop/Loose.irr", 1, LevelOrigin::UserMade, false, "Content/Workshop/",
         "Loose_Checkpoint.irrblvl"},
        {kStoryLevel, LevelManager::kUserLevelLaunchMode, LevelOrigin::UserMade, false, "Content/Levels/",
         "Story_Checkpoint.irrblvl"},
        {"Content/Workshop/", 1, LevelOrigin::Shipped, false, "", ""},
    };
    for (const Case& c : cases) {
        // Works on the path and launch mode alone: no level is loaded, and several of these files
        // do not exist.
        const LevelPath level = classifyLevelPath(c.path, c.launchMode);
        EXPECT_EQ(level.path, c.path);
        EXPECT_EQ(level.origin, c.origin) << c.path << " in mode " << c.launchMode;
        EXPECT_EQ(level.test, c.test) << c.path;
        EXPECT_STREQ(level.userFolder.c_str(), c.folder) << c.path;
        // A level without a checkpoint file must give an empty path, not the bare workshop folder.
        const std::string checkpoint = *c.checkpointName ? workshopFolder() + c.checkpointName : "";
        EXPECT_EQ(level.checkpointFile.c_str(), checkpoint) << c.path;
    }
}

TEST_F(UserLevelTest, ItsTitleComesFromItsWorkshopEntryElseItsFileName)
{
    LevelManager& levels = makeLevels(false);
    levels.setLaunchMode(LevelManager::kUserLevelLaunchMode);
    levels.loadLevel(kUserLevel, false, true, true);
    // With no entry in the list the title is the file's stem, its underscore turned into a space.
    EXPECT_EQ(levels.getCurrentLevelTitle(), L"MyLevel Main");

    WorkshopEntry entry;
    entry.levelFilePath = L"content/workshop/mylevel/mylevel_main.irr";
    entry.title = L"Moonlit Yard";
    // The list is global, and the title is looked up at each call, so the entry counts without a
    // reload. It is cleared below because this fixture's teardown leaves the list alone.
    workshopLevels().push_back(entry);
    EXPECT_EQ(levels.getCurrentLevelTitle(), L"Moonlit Yard") << "found with the letters folded";
    workshopLevels().clear();
}

} // namespace
