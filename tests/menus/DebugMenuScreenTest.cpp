#include "menus/DebugMenuScreen.h"

#include "common/ProcessScope.h"
#include "common/TempDir.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "gui/GUIFixture.h"
#include "gui/GUIMenuButton.h"
#include "levels/DeveloperTools.h"
#include "levels/LevelManager.h"
#include "levels/SaveFile.h"
#include "levels/SaveManager.h"
#include "menus/MenuScreens.h"
#include "triggers/TriggerObject.h"

#include <ISceneManager.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using irr::core::stringc;

// Counts the firings of an Event it is a handler of.
struct Counter
{
    int count = 0;
    void hit() { ++count; }
};

// The debug page over a save manager and a level manager whose content is a scratch folder that
// is the working directory while the test runs.
class DebugMenuScreenTest : public test::GUITest
{
protected:
    void SetUp() override
    {
        GUITest::SetUp();
        // No game device: the page's log lines go to standard output, where the tests read them.
        m_cwd = std::make_unique<test::ScopedWorkingDirectory>(m_content.path());
        saves = std::make_unique<SaveManager>(m_content.file("saves") + "/");
        saves->init();
        saves->setSaveJobsEnabled(false);
        levels = std::make_unique<LevelManager>();
        levels->init();
        levels->setSaveManager(saves.get());
        saves->setLevelManager(levels.get());
        menuServices().levels = levels.get();
        m_screens->getServices().developerMode = [this] { return developer; };
        saves->beforeSave.addHandler(&saveCount, &Counter::hit);
    }
    void TearDown() override
    {
        m_screens->clearAllStacks();
        m_screens->processDeferredDeletes();
        device()->getSceneManager()->getRootSceneNode()->removeAll();
        runState().runtimeActive = false;
        menuServices() = MenuServices();
        levels.reset();
        saves.reset();
        m_cwd.reset();
        setGameDevice(nullptr);
        GUITest::TearDown();
    }

    // A definition file of the scratch content: (type, name, value) attributes.
    void definition(const std::string& path, const std::vector<std::vector<std::string>>& attributes)
    {
        std::string text = "<?xml version=\"1.0\"?>\n<Definition>\n";
        for (const auto& a : attributes)
            text += "\t<Attribute type=\"" + a[0] + "\" name=\"" + a[1] + "\" value=\"" + a[2] + "\" />\n";
        text += "</Definition>\n";
        std::filesystem::create_directories(m_content.path() / std::filesystem::path(path).parent_path());
        m_content.write(path, text);
    }
    // The creature list naming "Content/Definitions/Bugs/<name>.xml" for each name, with each
    // creature's definition (catchable) unless made already.
    void creatureList(const std::vector<std::string>& names)
    {
        std::vector<std::vector<std::string>> rows;
        for (const std::string& name : names) {
            const std::string path = "Content/Definitions/Bugs/" + name + ".xml";
            rows.push_back({"path", name, path});
            if (!std::filesystem::exists(m_content.path() / path))
                definition(path, {{"string", "Category", "Munchkits"}});
        }
        definition("Content/Definitions/Munchkits.xml", rows);
    }

    DebugMenuScreen* openPage()
    {
        auto* page = new DebugMenuScreen(nullptr, env(), true);
        m_screens->pushScreen(page, nullptr);
        page->drop();
        for (int i = 0; i < 30 && !page->isShown(); ++i)
            screenTick(0.05f);
        return page;
    }
    static std::vector<std::wstring> rowTexts(DebugMenuScreen* page)
    {
        std::vector<std::wstring> texts;
        for (irr::s32 i = 0; i < page->getRowCount(); ++i)
            texts.emplace_back(page->getRow(i)->getText());
        return texts;
    }
    GUIMenuButton* row(DebugMenuScreen* page, irr::s32 index)
    {
        return dynamic_cast<GUIMenuButton*>(page->getRow(index));
    }
    TriggerObject* exposedTrigger(const char* name, bool exposed = true)
    {
        auto* trigger =
            new TriggerObject(device()->getSceneManager()->getRootSceneNode(), device()->getSceneManager(), -1);
        trigger->drop();
        trigger->setName(name);
        trigger->setExposedInDebugMenu(exposed);
        return trigger;
    }
    int liveInt(int category, const char* key) const
    {
        AttributeSet* set = saves->getCategory(category);
        return set && set->existsAttribute(key) ? set->getAttributeAsInt(key) : -1;
    }
    stringc blorvinText(const char* resident) const
    {
        stringc text;
        saves->getBlorvinString(resident, text);
        return text;
    }
    bool saveFileExists() const { return std::filesystem::exists(saves->getSlot(saves->getActiveSlot()).savePath); }

    test::TempDir m_content;
    std::unique_ptr<test::ScopedWorkingDirectory> m_cwd;
    std::unique_ptr<SaveManager> saves;
    std::unique_ptr<LevelManager> levels;
    bool developer = true;
    Counter saveCount;
};

const std::vector<std::wstring> kFixedRows = {L"Level Select", L"Max Out Inventory", L"Transform All Blorvins",
                                              L"Complete Pinned Quest", L"Clear Feeding History"};

// The page is a developer's: without developer mode it refuses to build; with it the five fixed
// rows come first, and the exposed triggers follow only while a level runs, one row for each
// (two of one name make two rows), named after the trigger.
TEST_F(DebugMenuScreenTest, RowsFollowDeveloperModeAndTheRunningLevel)
{
    developer = false;
    EXPECT_EQ(openPage()->getRowCount(), 0);
    m_screens->clearAllStacks();
    m_screens->processDeferredDeletes();

    developer = true;
    runState().runtimeActive = true;
    exposedTrigger("Ring");
    exposedTrigger("Hidden", false);
    exposedTrigger("Ring");
    runState().runtimeActive = false;
    DebugMenuScreen* page = openPage();
    EXPECT_EQ(page->titleText(), L"Debug");
    EXPECT_EQ(rowTexts(page), kFixedRows) << "outside run mode exactly the fixed rows";
    m_screens->clearAllStacks();
    m_screens->processDeferredDeletes();

    runState().runtimeActive = true;
    page = openPage();
    std::vector<std::wstring> expected = kFixedRows;
    expected.insert(expected.end(), {L"Ring", L"Ring"});
    EXPECT_EQ(rowTexts(page), expected);
    EXPECT_STREQ(page->getRow(5)->getName(), "Ring");
}

// Pressing an exposed trigger's row runs every exposed trigger of that name (not a hidden one of
// the same name) and saves after each.
TEST_F(DebugMenuScreenTest, ATriggerRowRunsEveryExposedTriggerOfItsNameAndSavesEachTime)
{
    runState().runtimeActive = true;
    Counter first, second, hidden, other;
    exposedTrigger("Ring")->fired.addHandler(&first, &Counter::hit);
    exposedTrigger("Ring")->fired.addHandler(&second, &Counter::hit);
    exposedTrigger("Ring", false)->fired.addHandler(&hidden, &Counter::hit);
    exposedTrigger("Other")->fired.addHandler(&other, &Counter::hit);
    DebugMenuScreen* page = openPage();
    ASSERT_EQ(page->getRowCount(), 8);

    row(page, 5)->click();
    EXPECT_EQ(first.count, 1);
    EXPECT_EQ(second.count, 1);
    EXPECT_EQ(hidden.count, 0);
    EXPECT_EQ(other.count, 0);
    EXPECT_EQ(saveCount.count, 2);
    EXPECT_TRUE(saveFileExists());
}

// With 20 creatures the twelve residents' diets walk one shuffled order of them nine times over,
// fifteen names each: resident 1 has names 1-15, resident 2 names 16-20 and then 1-10.
TEST_F(DebugMenuScreenTest, TransformAllBlorvinsDealsOneShuffledWalkAcrossTheResidents)
{
    std::vector<std::string> creatures;
    for (int i = 0; i < 20; ++i)
        creatures.push_back("Bug" + std::to_string(i));
    creatureList(creatures);
    // An uncatchable creature is dealt too.
    definition("Content/Definitions/Bugs/Bug7.xml", {{"bool", "Uncatchable", "true"}});

    DebugMenuScreen* page = openPage();
    row(page, 2)->click();

    std::vector<std::string> dealt;
    for (const char* resident : DebugMenuScreen::kResidentNames) {
        const std::string text = blorvinText(resident).c_str();
        std::vector<std::string> names;
        for (size_t start = 0, end; (end = text.find(';', start)) != std::string::npos; start = end + 1)
            names.push_back(text.substr(start, end - start));
        EXPECT_EQ(names.size(), 15u) << resident << ": " << text;
        EXPECT_EQ(text.back(), ';') << resident;
        dealt.insert(dealt.end(), names.begin(), names.end());
    }
    ASSERT_EQ(dealt.size(), 180u);
    const std::set<std::string> firstWalk(dealt.begin(), dealt.begin() + 20);
    EXPECT_EQ(firstWalk, std::set<std::string>(creatures.begin(), creatures.end())) << "a permutation of all";
    for (size_t i = 20; i < dealt.size(); ++i)
        EXPECT_EQ(dealt[i], dealt[i % 20]) << "position " << i;
    EXPECT_EQ(saveCount.count, 1);
    EXPECT_TRUE(saveFileExists());
}

// No creature to deal, or no creature list at all: no diet changes, a warning, no save.
TEST_F(DebugMenuScreenTest, TransformAllBlorvinsWithoutCreaturesChangesAndSavesNothing)
{
    saves->setBlorvinString("Tavro", "Kept;");
    for (const bool listExists : {false, true}) {
        if (listExists)
            creatureList({});
        testing::internal::CaptureStdout();
        DebugMenuScreen::transformAllBlorvins();
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("Munchkits.xml"), std::string::npos) << log;
        EXPECT_EQ(blorvinText("Tavro"), "Kept;");
        EXPECT_EQ(blorvinText("Quendle"), "");
        EXPECT_EQ(saveCount.count, 0);
    }
}

// The full inventory: a sauce the inventory caps at 5 holds 5, while an item of the Bugs folder
// that is not named holds 99 whatever its cap; of the folder's files a five-character name gets
// an entry and a three-character one does not; creatures are scanned, the catchable ones
// captured, and every resident of the list remembers the catchable creatures as fed. The folders
// are read without the working directory moving, and the slot is saved.
TEST_F(DebugMenuScreenTest, MaxOutInventoryFillsTheSlotRespectingOnlyTheNamedItemsCaps)
{
    creatureList({"Apple", "Fig"});
    definition("Content/Definitions/Bugs/Fig.xml", {{"bool", "Uncatchable", "true"}});
    definition("Content/Definitions/Bugs/Beetle.xml", {{"int", "MaxCount", "3"}});
    definition("Content/Definitions/Tools/Sauce_Ketchup.xml", {{"int", "MaxCount", "5"}});
    definition("Content/Definitions/Tools/Slingshot.xml", {{"int", "MaxCount", "1"}});
    m_content.write("Content/Definitions/Bugs/Fly.x", "five");
    m_content.write("Content/Definitions/Bugs/F.x", "three");
    definition("Content/Definitions/Blorvin.xml", {{"path", "Tavro", "Content/Definitions/Blorvins/Tavro.xml"}});
    const std::filesystem::path before = std::filesystem::current_path();

    DebugMenuScreen* page = openPage();
    row(page, 1)->click();

    EXPECT_EQ(std::filesystem::current_path(), before);
    EXPECT_EQ(liveInt(SC_Inventory, "Content/Definitions/Tools/Sauce_Ketchup.xml"), 5);
    EXPECT_EQ(liveInt(SC_Inventory, "Content/Definitions/Bugs/Beetle.xml"), 99);
    EXPECT_EQ(liveInt(SC_Inventory, "Content/Definitions/Bugs/Fly.x"), 99);
    EXPECT_EQ(liveInt(SC_Inventory, "Content/Definitions/Bugs/F.x"), -1);
    EXPECT_EQ(liveInt(SC_Scanned, "Content/Definitions/Bugs/F.x"), -1);
    EXPECT_EQ(liveInt(SC_Inventory, "Content/Definitions/Tools/Slingshot.xml"), 1);
    EXPECT_EQ(liveInt(SC_Captured, "Content/Definitions/Tools/Slingshot.xml"), 1);
    EXPECT_EQ(liveInt(SC_Inventory, "Content/Definitions/Bugs/Strawberry.xml"), 99) << "named, no definition";
    EXPECT_EQ(liveInt(SC_Scanned, "Content/Definitions/Bugs/Fig.xml"), 1);
    EXPECT_EQ(liveInt(SC_Captured, "Content/Definitions/Bugs/Apple.xml"), 1);
    EXPECT_EQ(liveInt(SC_Scanned, "Content/Definitions/Blorvins/Tavro.xml"), 1);
    EXPECT_EQ(liveInt(SC_Scanned, "Content/Definitions/Levels/Camp.xml"), 1);
    stringc history;
    saves->getBlorvinHistory("Tavro", history);
    EXPECT_EQ(history, "Apple;") << "the uncatchable creature is not fed";
    EXPECT_GE(saveCount.count, 1);
    ASSERT_TRUE(saveFileExists());

    // What was saved is what the slot holds.
    SaveManager reread(m_content.file("saves") + "/");
    reread.init();
    reread.setActiveSlot(saves->getActiveSlot());
    AttributeSet* inventory = reread.getCategory(SC_Inventory);
    ASSERT_NE(inventory, nullptr);
    EXPECT_EQ(inventory->getAttributeAsInt("Content/Definitions/Tools/Sauce_Ketchup.xml"), 5);
    EXPECT_EQ(inventory->getAttributeAsInt("Content/Definitions/Bugs/Beetle.xml"), 99);
}

// Missing pieces leave their own step out, warned, and the rest happens: without a creature
// list and without a resident list the folders and the named items still fill, and a folder
// outside the content or one that is missing sets nothing.
TEST_F(DebugMenuScreenTest, MaxOutInventoryLeavesOutOnlyTheStepsWhosePiecesAreMissing)
{
    definition("Content/Definitions/Bugs/Beetle.xml", {{"int", "MaxCount", "3"}});
    std::filesystem::create_directories(m_content.path() / "Outside");
    m_content.write("Outside/Secret.xml", "x");

    testing::internal::CaptureStdout();
    DebugMenuScreen::maxOutInventory();
    DebugMenuScreen::setFolderEntries("Outside/", SC_Inventory, 7);
    DebugMenuScreen::setFolderEntries("Content/../Outside/", SC_Inventory, 7);
    DebugMenuScreen::setFolderEntries("Content/Nowhere/", SC_Inventory, 7);
    const std::string log = testing::internal::GetCapturedStdout();

    EXPECT_NE(log.find("Munchkits.xml"), std::string::npos) << log;
    EXPECT_NE(log.find("Blorvin.xml"), std::string::npos) << log;
    EXPECT_NE(log.find("MeetOswy"), std::string::npos) << log;
    EXPECT_NE(log.find("Outside/"), std::string::npos) << log;
    EXPECT_NE(log.find("Content/Nowhere/"), std::string::npos) << log;
    EXPECT_EQ(liveInt(SC_Inventory, "Content/Definitions/Bugs/Beetle.xml"), 99);
    EXPECT_EQ(liveInt(SC_Inventory, "Content/Definitions/Tools/Journal.xml"), 1);
    EXPECT_EQ(liveInt(SC_Inventory, "Outside/Secret.xml"), -1);
    EXPECT_EQ(liveInt(SC_Inventory, "Content/../Outside/Secret.xml"), -1);
    EXPECT_TRUE(saveFileExists());
}

// Level Select asks the developer tools for their browser; without tools nothing breaks.
TEST_F(DebugMenuScreenTest, LevelSelectRequestsTheDeveloperLevelBrowser)
{
    DebugMenuScreen* page = openPage();
    testing::internal::CaptureStdout();
    row(page, 0)->click();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("no developer tools"), std::string::npos);

    // The browser opens in the game's GUI.
    setGameDevice(device());
    levels->enableDeveloperTools(true);
    ASSERT_NE(levels->getDeveloperTools(), nullptr);
    EXPECT_FALSE(levels->getDeveloperTools()->isBrowserOpen());
    DebugMenuScreen::requestLevelBrowser();
    levels->getDeveloperTools()->updateCommandPanel();
    EXPECT_TRUE(levels->getDeveloperTools()->isBrowserOpen());
    levels->getDeveloperTools()->cancelBrowser();
    levels->getDeveloperTools()->updateCommandPanel();
    levels->enableDeveloperTools(false);
}

// Clear Feeding History empties the residents' diets and saves.
TEST_F(DebugMenuScreenTest, ClearFeedingHistoryEmptiesTheDietsAndSaves)
{
    saves->setBlorvinString("Tavro", "Apple;");
    DebugMenuScreen* page = openPage();
    row(page, 4)->click();
    EXPECT_EQ(blorvinText("Tavro"), "");
    EXPECT_EQ(saveCount.count, 1);
}

} // namespace
