// The player-made level list: its order, the preview on the menu level's picture object, the
// delete question, starting a level and the folder check.
#include "menus/WorkshopScreen.h"

#include "common/TestZip.h"
#include "core/DeviceAccess.h"
#include "core/SettingsFolder.h"
#include "gui/DialogBox.h"
#include "gui/GUIFixture.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIMenuOptionCycle.h"
#include "gui/GUITextButton.h"
#include "levels/LevelEvent.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"
#include "levels/Workshop.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectFactory.h"

#include <IFileSystem.h>
#include <IImage.h>
#include <ISceneManager.h>
#include <ITexture.h>
#include <IVideoDriver.h>
#include <IWriteFile.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace irr;

namespace {

using test::makeZip;

// The menu level's picture object: a scene object holding a cube, as a level places a mesh.
std::string menuLevel()
{
    // The cube has to be a child of the scene object, because cubeTexture() reads the material of
    // the preview object's first child.
    return "<?xml version=\"1.0\"?>\n<irr_scene>\n"
           "<node type=\"SceneObject\"><attributes><string name=\"Name\" value=\"Preview\" />"
           "<int name=\"Id\" value=\"15010\" /></attributes>"
           "<node type=\"cube\"><attributes><string name=\"Name\" value=\"PreviewCube\" />"
           "<int name=\"Id\" value=\"15011\" /></attributes></node></node>\n</irr_scene>\n";
}

// Each test starts with the menu level already loaded, so the picture object exists before a
// screen is opened, and with an empty workshop list. That list is global and outlives a test, so
// it is emptied both before and after.
class WorkshopScreenTest : public test::GUITest
{
protected:
    void SetUp() override
    {
        GUITest::SetUp();
        (new SceneObjectFactory(smgr()))->drop();
        // The device and the settings folder are in place before the level manager is created and
        // a level is loaded.
        setGameDevice(device());
        setSettingsFolderOverride(tmp().file("Settings"));
        workshopLevels().clear();
        setWorkshopListSorted(false);
        levels = std::make_unique<LevelManager>();
        levels->init();
        const std::string menu = tmp().write("Menu.irr", menuLevel());
        // Queuing alone loads nothing. processLevelEvents() runs the load here, so the test bodies
        // find the picture object and a queue without this load in it.
        levels->queueLoadLevel(menu.c_str(), false, false);
        levels->processLevelEvents();
    }
    void TearDown() override
    {
        // The teardown runs against the setup: archives and list entries go first, then the level
        // manager, then the scene nodes, and the game device is unset last, so the earlier steps
        // still have it.
        unmountWorkshopArchives();
        workshopLevels().clear();
        levels.reset();
        smgr()->clear();
        setSettingsFolderOverride("");
        setGameDevice(nullptr);
        GUITest::TearDown();
    }

    WorkshopScreen* openScreen()
    {
        // The new screen carries one reference for its creator, and drop() gives it up. The
        // returned pointer is therefore borrowed, and a test ends the screen with remove() or
        // close(), never with another drop().
        auto* screen = new WorkshopScreen(nullptr, env());
        screen->drop(); // the root holds it
        return screen;
    }
    // Entries as a scan of settings files would make them; the screen then lists them.
    void listEntries(WorkshopScreen* screen, const std::vector<WorkshopLevel>& entries)
    {
        // Entries are appended, so a test that wants exactly its own list clears workshopLevels()
        // first. The screen must already be open, since it is asked to rebuild its rows at the
        // end.
        for (const WorkshopLevel& level : entries) {
            WorkshopEntry entry;
            // Only the WorkshopLevel part is assigned. The rest of the entry, such as its row
            // pointer, keeps its initial value until the screen fills it in.
            static_cast<WorkshopLevel&>(entry) = level;
            // Each wide character is narrowed to one char, which keeps the title intact only for
            // plain ASCII titles like those used here.
            entry.levelFolder = "Content/Workshop/" + std::string(level.title.begin(), level.title.end()) + "/";
            workshopLevels().push_back(entry);
        }
        // The list is marked unsorted before the screen is asked to show it, so that the new
        // entries are put in order; the order test checks that the mark is set again afterwards.
        setWorkshopListSorted(false);
        screen->bringListsToFront();
    }
    static WorkshopLevel level(const std::wstring& title, const std::wstring& levelPath = L"",
                               const std::wstring& image = L"")
    {
        // The values are given by position: archive path, level file, picture, title. The level
        // file and the picture may be left empty for tests that do not need them.
        return WorkshopLevel{L"Content/Workshop/" + title + L".zip", levelPath, image, title};
    }
    static std::wstring rowText(GUIMenuOptionCycle* row) { return row->getLabel()->getLabel()->getText(); }

    // Reads the texture from the cube itself and not from the screen, so a test can compare what
    // is drawn with what the screen says it holds. Null means either no picture object, no child
    // under it, or a material without a texture.
    video::ITexture* cubeTexture() const
    {
        SceneObject* preview = levels->findObjectById(WorkshopScreen::kPreviewObjectId);
        if (!preview || preview->getChildren().empty())
            return nullptr;
        return (*preview->getChildren().begin())->getMaterial(0).getTexture(0);
    }
    // Compares addresses with the driver's own list and never follows the pointer, so it can be
    // asked about a texture that may already be freed.
    bool isLive(const video::ITexture* texture) const
    {
        for (u32 i = 0; i < driver()->getTextureCount(); ++i)
            if (driver()->getTextureByIndex(i) == texture)
                return true;
        return false;
    }
    // Gives the first load event still waiting, or null. The queue owns the event, so the pointer
    // must not be kept past the next processing of events.
    const LET_LoadLevel* queuedLoad() const
    {
        for (size_t i = 0; i < levels->getQueuedLevelEventCount(); ++i)
            if (auto* load = dynamic_cast<const LET_LoadLevel*>(levels->getQueuedLevelEvent(i)))
                return load;
        return nullptr;
    }

    // Held by pointer so that TearDown() can destroy it while the scene and the device still
    // exist.
    std::unique_ptr<LevelManager> levels;
};

TEST_F(WorkshopScreenTest, ListsTitlesFoldedWithAPrefixFirst)
{
    struct Case
    {
        std::vector<std::wstring> titles;
        std::vector<std::wstring> listed;
    };
    // The second case puts a title before the longer ones that begin with it. In the third, '$'
    // comes before the letters, and "b" stays ahead of "B" because it was listed first.
    const Case cases[] = {
        {{L"gamma", L"Alpha", L"beta"}, {L"Alpha", L"beta", L"gamma"}},
        {{L"AC", L"A", L"AB"}, {L"A", L"AB", L"AC"}},
        // Titles equal once folded keep the folder's order.
        {{L"b", L"B", L"a", L"$Num <b>"}, {L"$Num <b>", L"a", L"b", L"B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.listed));
        WorkshopScreen* screen = openScreen();
        // Cleared after the screen is opened, because opening can itself fill the list from the
        // workshop folder.
        workshopLevels().clear();
        std::vector<WorkshopLevel> entries;
        for (const std::wstring& title : c.titles)
            entries.push_back(level(title, L"Content/Workshop/" + title + L"/" + title + L"_Main.irr"));
        listEntries(screen, entries);
        const std::vector<GUIMenuOptionCycle*> rows = screen->getRows();
        ASSERT_EQ(rows.size(), c.listed.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rowText(rows[i]), c.listed[i]);
            // The entries themselves are reordered, not just the rows: row i and entry i must stay
            // the same level, since a row's position is also used as an index into the list.
            EXPECT_EQ(workshopLevels()[i].title, c.listed[i]);
            EXPECT_EQ(workshopLevels()[i].listItem.get(), rows[i]);
            // The row's name carries the level file path, which ties a chosen row to the file it
            // starts.
            EXPECT_EQ(core::stringw(rows[i]->getName()), workshopLevels()[i].levelFilePath.c_str());
            EXPECT_FALSE(rows[i]->getLabel()->getLabel()->isMarkupEnabled()) << "a title is shown as it stands";
        }
        EXPECT_TRUE(isWorkshopListSorted());
        screen->remove();
        EXPECT_EQ(workshopLevels()[0].listItem.get(), nullptr) << "an entry's row reads null once it is gone";
    }
}

TEST_F(WorkshopScreenTest, PreviewSwapsFreeTheOldPictureOnlyOnceTheNewOneIsSet)
{
    // The pictures lie in a mounted folder, as an archive answers its level's names.
    tmp().write("Mount/Content/Workshop/Red/Pic.png", test::pngPicture(2, 1, 200));
    // Both pictures have the same file name, so the folder is mounted with its paths kept (the
    // second flag is false). With paths ignored, Red and Blue could not be told apart.
    tmp().write("Mount/Content/Workshop/Blue/Pic.png", test::pngPicture(2, 1, 40));
    ASSERT_TRUE(fileSystem()->addFileArchive((tmp().file("Mount") + "/").c_str(), true, false, io::EFAT_FOLDER));
    // The white stand-in as the game's content holds it, shared with other screens.
    video::IImage* white = driver()->createImage(video::ECF_A8R8G8B8, core::dimension2du(1, 1));
    // Registered under the path the screen asks for, so the lookup finds this texture and needs no
    // file. The driver keeps the texture, and the source image is released straight after.
    video::ITexture* whiteTexture = driver()->addTexture(WorkshopScreen::kWhitePreviewPath, white);
    white->drop();
    ASSERT_NE(whiteTexture, nullptr);

    // The panel as the menu's level loaded it.
    ASSERT_NE(levels->findObjectById(WorkshopScreen::kPreviewObjectId), nullptr);
    // Scale and texture are noted before the screen opens, because showing a preview changes the
    // panel and close() must bring back exactly these.
    const core::vector3df loadedScale = levels->findObjectById(WorkshopScreen::kPreviewObjectId)->getScale();
    video::ITexture* const loadedTexture = cubeTexture();

    WorkshopScreen* screen = openScreen();
    workshopLevels().clear();
    listEntries(screen, {level(L"Red", L"", L"Content/Workshop/Red/Pic.png"),
                         level(L"Blue", L"", L"Content/Workshop/Blue/Pic.png"),
                         level(L"Green", L"", L"Content/Workshop/Green/Missing.png"),
                         // A level naming a picture of the game's own: shown, never freed.
                         level(L"Plain", L"", L"Content/Models/Editor/White.dds")});
    const std::vector<GUIMenuOptionCycle*> rows = screen->getRows(); // Blue, Green, Plain, Red
    ASSERT_EQ(rows.size(), 4u);
    // Counted before the first preview, so it includes the white picture and the level's own
    // textures but no level picture. Every later count is measured against it.
    const u32 baseCount = driver()->getTextureCount();

    screen->setFocusedElement(rows[3]);
    EXPECT_EQ(screen->getFocusedItem(), rows[3]) << "focus shows the row's preview";
    video::ITexture* red = screen->getPreviewTexture();
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(cubeTexture(), red);
    EXPECT_EQ(driver()->getTextureCount(), baseCount + 1);

    screen->showPreview(rows[3]);
    EXPECT_EQ(screen->getPreviewTexture(), red) << "the same picture again is kept, not freed";
    EXPECT_TRUE(isLive(cubeTexture()));

    struct Step
    {
        size_t row;
        bool ownPicture; // false: the white stand-in
    };
    // The steps go Blue, Green, Red, Plain, Blue, starting from Red. The count over the base is
    // then 1, 0, 1, 0, 1: a picture replaces another without adding up, and a step to white frees
    // the one before.
    for (const Step step : {Step{0, true}, Step{1, false}, Step{3, true}, Step{2, false}, Step{0, true}}) {
        SCOPED_TRACE(step.row);
        screen->showPreview(rows[step.row]);
        video::ITexture* shown = cubeTexture();
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(isLive(shown)) << "the object never draws a freed picture";
        EXPECT_EQ(shown == whiteTexture, !step.ownPicture);
        // While white is on the cube the screen reports no preview texture, because it reports
        // only a picture that it loaded itself and has to free.
        EXPECT_EQ(screen->getPreviewTexture(), step.ownPicture ? shown : nullptr);
        EXPECT_EQ(driver()->getTextureCount(), baseCount + (step.ownPicture ? 1 : 0))
            << "one level picture at a time is kept";
    }
    EXPECT_TRUE(isLive(whiteTexture)) << "the shared white picture is never removed";

    // back() only records where to go. The panel is restored and the preview freed by close().
    screen->back(nullptr);
    EXPECT_EQ(screen->getCloseAction(), "MainMenu");
    SceneObject* panel = levels->findObjectById(WorkshopScreen::kPreviewObjectId);
    ASSERT_NE(panel, nullptr);
    screen->close();
    EXPECT_EQ(cubeTexture(), loadedTexture) << "the panel's own texture is back";
    EXPECT_EQ(panel->getScale(), loadedScale) << "and its own scale: no blank panel over the menu";
    EXPECT_EQ(screen->getPreviewTexture(), nullptr);
    EXPECT_EQ(driver()->getTextureCount(), baseCount) << "back at the menu the preview is dropped";
    EXPECT_TRUE(isLive(whiteTexture));

    // Neither the picture nor the white stand-in: the object shows none, not the freed one.
    screen->showPreview(rows[3]);
    // With Red shown the count is one over the base. Removing white brings it to the base, and the
    // switch to Green, whose file is missing, frees Red as well, which leaves one below.
    driver()->removeTexture(whiteTexture);
    screen->showPreview(rows[1]);
    EXPECT_EQ(cubeTexture(), nullptr);
    EXPECT_EQ(screen->getPreviewTexture(), nullptr);
    EXPECT_EQ(driver()->getTextureCount(), baseCount - 1);
}

TEST_F(WorkshopScreenTest, ChoosingALevelWhoseFileExistsStartsItAsAUserLevel)
{
    WorkshopScreen* screen = openScreen();
    workshopLevels().clear();
    listEntries(screen,
                {level(L"Demo", L"Content/Levels/Demo.irr"), level(L"Gone", L"Content/Workshop/Gone/Gone_Main.irr")});
    const std::vector<GUIMenuOptionCycle*> rows = screen->getRows();
    ASSERT_EQ(rows.size(), 2u);

    // Sorted, Demo is row 0 and Gone is row 1. The missing level is still remembered as the chosen
    // item, but the close action stays empty, so closing would not start it.
    screen->onLevelChosen(rows[1]);
    EXPECT_EQ(screen->getChosenItem(), rows[1]);
    EXPECT_EQ(screen->getCloseAction(), "") << "a level file that is not there starts nothing";

    screen->onLevelChosen(rows[0]);
    EXPECT_EQ(screen->getCloseAction(), "Level");
    // Choosing a level sets only the close action; the load event is looked for after close().
    screen->close();
    const LET_LoadLevel* load = queuedLoad();
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->getPath(), "Content/Levels/Demo.irr");
    EXPECT_EQ(levels->getLaunchMode(), 3);
}

TEST_F(WorkshopScreenTest, TheDeleteQuestionNamesTheLevelAndNoKeepsIt)
{
    WorkshopScreen* screen = openScreen();
    workshopLevels().clear();
    listEntries(screen, {level(L"Beta"), level(L"Alpha")});
    const std::vector<GUIMenuOptionCycle*> rows = screen->getRows();
    ASSERT_EQ(rows.size(), 2u);

    // Beta was listed first but sorts after Alpha, so its index is 1. The event is fired on the
    // row, which also tests that the screen listens to it.
    rows[1]->deleteRequested.fire(rows[1]);
    EXPECT_EQ(screen->getPendingDeleteIndex(), 1);
    auto* box = dynamic_cast<DialogBox*>(m_screens->getActiveScreen());
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->getTitleText(), nullptr);
    const std::wstring question = box->getTitleText()->getText();
    // Only the last six characters are compared, a space, four letters and the question mark, so
    // the wording before the title does not matter.
    EXPECT_EQ(question.substr(question.size() - 6), L" Beta?");
    ASSERT_EQ(box->getOptions().size(), 2u);

    screen->onDeleteRequested(nullptr);
    EXPECT_EQ(screen->getPendingDeleteIndex(), 1) << "no row, no question";

    DialogBoxOption no;
    no.index = 0;
    // Option 0 is the refusal. Any answer ends the question, so the pending index goes back to -1.
    box->optionChosenEvent.fire(&no, box);
    EXPECT_EQ(screen->getPendingDeleteIndex(), -1);
    EXPECT_FALSE(rows[1]->isVisible()) << "the list is rebuilt after any answer";
}

// ---- with the archive code: real archives in the workshop folder ----

class WorkshopFolderTest : public WorkshopScreenTest
{
protected:
    // The base setup comes first because it redirects the settings folder. An empty folder name
    // stops the test here, before anything is created on disk.
    void SetUp() override
    {
        WorkshopScreenTest::SetUp();
        folder = workshopFolder();
        ASSERT_FALSE(folder.empty());
        std::filesystem::create_directories(folder);
    }
    // A small picture as the engine writes it (format by the name's extension).
    std::string picture(const char* name)
    {
        video::IImage* image = driver()->createImage(video::ECF_R8G8B8, core::dimension2du(4, 2));
        image->fill(video::SColor(0xFF2986BC));
        // The memory file writes straight into this string, so it must not be resized until
        // writing is done. The last argument of createMemoryWriteFile() is false because the
        // string, not the file, owns the memory. Afterwards it is cut to the bytes written, or to
        // none on failure.
        std::string bytes(4096, '\0');
        io::IWriteFile* file = fileSystem()->createMemoryWriteFile(bytes.data(), bytes.size(), name, false);
        const bool written = driver()->writeImageToFile(image, file);
        EXPECT_TRUE(written) << name;
        bytes.resize(written ? static_cast<size_t>(file->getPos()) : 0);
        file->drop();
        image->drop();
        return bytes;
    }
    std::string addArchive(const std::string& stem, const std::string& extension = ".zip")
    {
        const std::string path = folder + stem + extension;
        // Inside the archive the files lie under a folder named like the archive: "other" holds
        // other/other_Main.irr and other/WorkshopPreview.jpg.
        const std::string zip = makeZip({{stem + "/" + stem + "_Main.irr", menuLevel()},
                                         {stem + "/WorkshopPreview.jpg", picture("WorkshopPreview.jpg")}});
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a screen can scan it. Binary mode keeps the bytes unchanged.
        std::ofstream(path, std::ios::binary) << zip;
        return path;
    }
    std::string folder;
};

TEST_F(WorkshopFolderTest, ListsArchivesStartsOneAndDeletesOnlyOnYes)
{
    // The upper-case extension checks that archives are found whatever the case of ".zip".
    const std::string mine = addArchive("MyLevel", ".ZIP");
    const std::string other = addArchive("other");
    WorkshopScreen* screen = openScreen();
    std::vector<GUIMenuOptionCycle*> rows = screen->getRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rowText(rows[0]), L"MyLevel");
    EXPECT_STREQ(rows[0]->getName(), "Content/Workshop/MyLevel/MyLevel_Main.irr");

    screen->showPreview(rows[0]);
    ASSERT_NE(screen->getPreviewTexture(), nullptr) << "the picture is read from inside the archive";
    EXPECT_EQ(cubeTexture(), screen->getPreviewTexture());

    screen->onLevelChosen(rows[0]);
    EXPECT_EQ(screen->getCloseAction(), "Level") << "the level is found inside its archive";

    DialogBoxOption no;
    no.index = 0;
    DialogBoxOption yes;
    yes.index = 1;
    screen->onDeleteRequested(rows[1]);
    // The answer is handed over directly, without a dialog box. The rows are rebuilt after it, so
    // the next request takes its row from getRows() again and not from the old vector.
    screen->onDeleteAnswered(&no, nullptr);
    EXPECT_TRUE(std::filesystem::exists(other));
    ASSERT_EQ(screen->getRows().size(), 2u);

    screen->onDeleteRequested(screen->getRows()[1]);
    screen->onDeleteAnswered(&yes, nullptr);
    EXPECT_FALSE(std::filesystem::exists(other));
    EXPECT_TRUE(std::filesystem::exists(mine));
    ASSERT_EQ(screen->getRows().size(), 1u);
    EXPECT_EQ(rowText(screen->getRows()[0]), L"MyLevel");
}

TEST_F(WorkshopFolderTest, AnArchiveDroppedInWhileOpenIsListedWithinASecond)
{
    addArchive("First");
    WorkshopScreen* screen = openScreen();
    m_screens->pushScreen(screen, nullptr);
    screenTick();
    ASSERT_EQ(screen->getRows().size(), 1u);

    addArchive("Second");
    // Advances in quarter seconds, so 2.0 gives eight steps and 1.25 gives five. OnPostRender() is
    // called by hand after each tick.
    auto tickFor = [&](float seconds) {
        for (float t = 0.0f; t < seconds; t += 0.25f) {
            screenTick(0.25f);
            screen->OnPostRender(0);
        }
    };
    // While the level fade covers the screen the folder is not looked at.
    levels->getLoadingScreen()->setTransitionProgress(1.0f);
    // Two seconds is well past the one-second check, so the unchanged row count shows that the
    // fade holds the check back and not that too little time has passed.
    tickFor(2.0f);
    EXPECT_EQ(screen->getRows().size(), 1u);

    levels->getLoadingScreen()->setTransitionProgress(0.0f);
    tickFor(1.25f);
    ASSERT_EQ(screen->getRows().size(), 2u);
    EXPECT_EQ(rowText(screen->getRows()[1]), L"Second");
}

} // namespace
