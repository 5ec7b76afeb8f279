/*
 * Drives the developer tools, a command line on F4 and a level browser on F8, through key events,
 * GUI events and direct runCommand calls. The fixture is the device's event receiver: it keeps log
 * lines for the checks and passes the rest to the input manager. Choosing a level only queues
 * events, so tests read the queue and process it just when they need a level in place. Hooks
 * record triggers, dialogue lines and quit requests, and a tick has to run before a key press
 * takes effect.
 */
#include "levels/DeveloperTools.h"

#include "core/DeviceAccess.h"
#include "gui/GUIFixture.h"
#include "levels/LevelBrowser.h"
#include "levels/LevelEvent.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/SaveManager.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectFactory.h"

#include <IGUIEditBox.h>
#include <IGUIEnvironment.h>
#include <IGUIListBox.h>
#include <ILogger.h>
#include <ISceneManager.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace irr;

namespace {

// What the name Strawberry resolves to in the fixture's lookup. Inventory counts are kept under
// this path, not under the short name.
constexpr const char* kStrawberry = "Content/Definitions/Items/Strawberry.xml";

// A level with a plain object (id 10, tagged "Dry") and the level's information (id 30).
const char* const kPanelLevel = R"(<?xml version="1.0"?>
<irr_scene>
<node type="LevelInfo"><attributes><string name="Name" value="Info" /><int name="Id" value="30" />
<float name="WindSpeed" value="2.5" /></attributes></node>
<node type="SceneObject"><attributes><string name="Name" value="Crate" /><int name="Id" value="10" />
<string name="Tags" value="Dry" /></attributes></node>
</irr_scene>
)";

// Builds the save manager, the level manager and the tools by hand over the GUI fixture, each
// after the ones it depends on.
class DeveloperPanelTest : public test::GUITest, public IEventReceiver
{
protected:
    void SetUp() override
    {
        GUITest::SetUp();
        (new SceneObjectFactory(smgr()))->drop();
        // Lets messages of information level through as well, so that OnEvent gets to keep them.
        device()->getLogger()->setLogLevel(ELL_INFORMATION);
        // From here on events reach the fixture before the input manager; TearDown gives the role
        // back.
        device()->setEventReceiver(this);
        setGameDevice(device());

        m_saves = std::make_unique<SaveManager>(tmp().file("saves"));
        m_saves->init();
        m_levels = std::make_unique<LevelManager>();
        m_levels->init();
        // The two managers refer to each other, so they can be joined only once both exist.
        m_levels->setSaveManager(m_saves.get());
        m_saves->setLevelManager(m_levels.get());

        DeveloperServices& services = developerServices();
        services.runTrigger = [this](const std::string& reference) {
            triggers.push_back(reference);
            return true;
        };
        services.playDialogueLine = [this](const std::string& character, int line) {
            lines.emplace_back(character, line);
            return true;
        };
        // Knows a single definition. The empty string for other names means that there is none,
        // which the inventory command must refuse.
        services.findDefinitionPath = [](const std::string& name) {
            return name == "Strawberry" ? std::string(kStrawberry) : std::string();
        };
        services.requestQuit = [this] { ++quits; };
        m_tools = std::make_unique<DeveloperTools>(*m_levels);
    }
    void TearDown() override
    {
        // The tools go first because they were built on the level manager. The hooks are emptied
        // next, as they capture this fixture, and the scene is cleared while the device is still
        // there.
        m_tools.reset();
        developerServices() = DeveloperServices{};
        m_levels.reset();
        m_saves.reset();
        smgr()->clear();
        setGameDevice(nullptr);
        // The device must not be left with a receiver that is about to be destroyed.
        device()->setEventReceiver(m_input.get());
        GUITest::TearDown();
    }
    // Log lines are kept; everything else goes on to the input manager, as in the game.
    bool OnEvent(const SEvent& event) override
    {
        if (event.EventType == EET_LOG_TEXT_EVENT) {
            log.push_back(event.LogEvent.Text);
            // Returning true marks the line as handled, so the engine's logger does not print it
            // as well.
            return true;
        }
        return m_input->OnEvent(event);
    }

    // One tick with the panel update inside it, which is where the tools act on the keys sent
    // before.
    void step()
    {
        beginTick();
        m_tools->updateCommandPanel();
        endTick();
    }
    // Down and up each get a tick of their own. Without the one after the release, a second press
    // of the same key could look like a key that is still held.
    void press(EKEY_CODE code)
    {
        key(code, true);
        step();
        key(code, false);
        step();
    }
    // Opens the panel, types the text and presses Enter.
    void enter(const wchar_t* text)
    {
        // F4 toggles, so pressing it while the panel is open would close it.
        if (!m_tools->isCommandPanelOpen())
            press(KEY_F4);
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_NE(m_tools->getCommandEditBox(), nullptr);
        m_tools->getCommandEditBox()->setText(text);
        press(KEY_RETURN);
    }
    // Really enters the level: the load is queued and the queue worked off, so the objects can be
    // found afterwards.
    void enterLevel()
    {
        const std::string level = tmp().write("Panel.irr", kPanelLevel);
        m_levels->queueLoadLevel(level.c_str(), false, false);
        m_levels->processLevelEvents();
    }
    SceneObject* object(s32 id) { return m_levels->findObjectById(id); }

    // Reads the queue in order without taking anything out, so a test may look at it repeatedly.
    std::vector<LevelEventType> queuedTypes() const
    {
        std::vector<LevelEventType> types;
        for (size_t i = 0; i < m_levels->getQueuedLevelEventCount(); ++i)
            types.push_back(m_levels->getQueuedLevelEvent(i)->getType());
        return types;
    }
    // The path of the first queued load, or an empty string when no load is waiting.
    std::string queuedLoadPath() const
    {
        for (size_t i = 0; i < m_levels->getQueuedLevelEventCount(); ++i)
            if (auto* load = dynamic_cast<const LET_LoadLevel*>(m_levels->getQueuedLevelEvent(i)))
                return load->getPath().c_str();
        return {};
    }
    // Searches all lines kept so far. Where a check is about one command, the log has to be
    // cleared before that command.
    bool logHas(const std::string& part) const
    {
        return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(part) != l.npos; });
    }

    std::unique_ptr<SaveManager> m_saves;
    std::unique_ptr<LevelManager> m_levels;
    std::unique_ptr<DeveloperTools> m_tools;
    std::vector<std::string> log;
    std::vector<std::string> triggers;
    std::vector<std::pair<std::string, int>> lines;
    int quits = 0;
};

// What choosing a level queues, in this order: the old level, its checkpoint and the menus are
// cleared away before the new level loads.
const std::vector<LevelEventType> kFreshLoad = {LevelEventType::UnloadLevel, LevelEventType::ClearCheckpoint,
                                                LevelEventType::ClearMenus, LevelEventType::LoadLevel};

TEST_F(DeveloperPanelTest, F4OpensThePanelAndALevelNameLoadsThatLevelAfresh)
{
    // Any value other than 1 would do; the check for 1 below then shows that the command set it.
    m_levels->setLaunchMode(2);
    press(KEY_F4);
    ASSERT_TRUE(m_tools->isCommandPanelOpen());
    EXPECT_FALSE(m_tools->isGameplayInputEnabled());
    EXPECT_TRUE(env()->hasFocus(m_tools->getCommandEditBox()));
    EXPECT_EQ(m_tools->getCommandEditBox()->getMax(), DeveloperTools::kMaxCommandLength);
    EXPECT_EQ(m_screens->getActiveScreen()->getID(), 12);
    EXPECT_TRUE(m_screens->getActiveScreen()->getLetsGameRun());
    EXPECT_EQ(env()->getSkin()->getColor(gui::EGDC_FOCUSED_EDITABLE), video::SColor(128, 255, 255, 255));

    m_tools->getCommandEditBox()->setText(L"Forest_Inner");
    // The level folder goes in front of the typed name and .irr behind it. The level must exist in
    // the content, because a name without a file queues nothing.
    EXPECT_EQ(m_tools->buildLevelPath(), L"Content/Levels/Forest_Inner.irr");
    press(KEY_RETURN);
    EXPECT_EQ(queuedTypes(), kFreshLoad);
    EXPECT_EQ(queuedLoadPath(), "Content/Levels/Forest_Inner.irr");
    EXPECT_EQ(m_levels->getLaunchMode(), 1);
    // Running a command closes the panel and lifts the block.
    EXPECT_FALSE(m_tools->isCommandPanelOpen());
    EXPECT_TRUE(m_tools->isGameplayInputEnabled());
    EXPECT_EQ(m_screens->getActiveScreen(), nullptr);
    EXPECT_EQ(m_tools->getCommandHistory(), std::vector<std::wstring>{L"Forest_Inner"});

    // F4 again opens and closes the panel without running anything.
    press(KEY_F4);
    press(KEY_F4);
    EXPECT_FALSE(m_tools->isCommandPanelOpen());
    EXPECT_TRUE(m_tools->isGameplayInputEnabled());
    // Still the four events of the first command, as the queue is not processed in this test.
    EXPECT_EQ(m_levels->getQueuedLevelEventCount(), 4u);
}

TEST_F(DeveloperPanelTest, LevelNamesOutsideTheLevelFolderOrMissingQueueNothing)
{
    // A name with a parent step, a leading slash, a drive or an empty piece is refused with a log
    // line. An empty name, or one that merely matches no file, queues nothing and is not logged as
    // refused.
    struct Case
    {
        const wchar_t* name;
        bool logged;
    };
    const Case cases[] = {
        {L"../Secret", true},     {L"/etc/x", true},   {L"C:/Windows/x", true}, {L"Sub/../../x", true},
        {L"Sub//x", true},        {L"a\\..\\b", true}, {L"NoSuchLevel", false}, {L"", false},
        {L"TRIGGER @1.2", false}, // capitals are no trigger command: tried (and missed) as a level
    };
    for (const Case& c : cases) {
        // Emptied for each case, so a refusal logged for one name is not counted for the next.
        log.clear();
        triggers.clear();
        m_tools->runCommand(c.name);
        EXPECT_EQ(m_levels->getQueuedLevelEventCount(), 0u) << c.name;
        EXPECT_EQ(logHas("refused"), c.logged) << c.name;
        EXPECT_TRUE(triggers.empty()) << c.name;
    }
}

TEST_F(DeveloperPanelTest, CommandsAreChosenByTheirWordsInOrder)
{
    enterLevel();
    // Starts from an empty queue, so the later check for no queued events speaks of the commands
    // in this test alone.
    m_levels->deleteLevelEvents();

    m_tools->runCommand(L"trigger @999.1000");
    // The repeated command word is dropped, and only @5 reaches the hook.
    m_tools->runCommand(L"trigger trigger @5");
    EXPECT_EQ(triggers, (std::vector<std::string>{"@999.1000", "@5"}));

    m_tools->runCommand(L"play Marnetta 306");
    // Only the form with exactly a character and a line number plays; one piece more or less does
    // nothing.
    m_tools->runCommand(L"play Marnetta 306 extra");
    m_tools->runCommand(L"play Marnetta");
    EXPECT_EQ(lines, (std::vector<std::pair<std::string, int>>{{"Marnetta", 306}}));

    // Tags on any object by reference; wrong piece counts and unknown objects do nothing.
    m_tools->runCommand(L"tag @10 Wet");
    EXPECT_NE(std::string(object(10)->getTags()).find("Wet"), std::string::npos);
    m_tools->runCommand(L"untag @10 Dry");
    m_tools->runCommand(L"tag @10 Muddy extra");
    m_tools->runCommand(L"tag @77 Muddy");
    const std::string tags = object(10)->getTags();
    EXPECT_NE(tags.find("Wet"), std::string::npos);
    EXPECT_EQ(tags.find("Dry"), std::string::npos);
    EXPECT_EQ(tags.find("Muddy"), std::string::npos);

    // Only a bool attribute changes, and only to "true" or "false".
    struct Case
    {
        const wchar_t* command;
        bool visible;
    };
    // The cases build on each other: "maybe" leaves the false set before it, while the missing
    // value and the capitalised "False" leave the true.
    const Case cases[] = {
        {L"att @10 Visible false", false}, {L"att @10 Visible maybe", false}, {L"att @10 Visible true", true},
        {L"att @10 Visible", true},        {L"att @10 Visible False", true},
    };
    for (const Case& c : cases) {
        m_tools->runCommand(c.command);
        EXPECT_EQ(object(10)->isVisible(), c.visible) << c.command;
    }
    auto* info = dynamic_cast<LevelInfo*>(m_levels->getLevelInfo());
    ASSERT_NE(info, nullptr);
    // The id is asked for and not assumed to be the file's 30; this makes sure it leads back to
    // the same object before a command uses it.
    ASSERT_EQ(object(info->getID()), info);
    m_tools->runCommand(L"att @" + std::to_wstring(info->getID()) + L" WindSpeed true");
    // WindSpeed is a float, so the command must leave the file's 2.5 as it was.
    EXPECT_EQ(info->getAttribute("WindSpeed").get<f32>(), 2.5f);

    // A level name holding a command's word is that command.
    m_tools->runCommand(L"Overtime_Level");
    EXPECT_TRUE(logHas("time command")) << "taken as a time command";
    // With the command's word taken out, "Forest_" is left over and is looked up as the item's
    // name.
    m_tools->runCommand(L"Forest_inventory");
    EXPECT_EQ(m_levels->getQueuedLevelEventCount(), 0u);
    EXPECT_TRUE(logHas("Warning: inventory: no definition named \"Forest_\"")) << "taken as an inventory command";
    // Two trigger, three play, four tag or untag, six att and the last two commands make 17, so
    // those that did nothing are counted too.
    EXPECT_EQ(m_tools->getCommandHistory().size(), 17u) << "every command is remembered";
}

TEST_F(DeveloperPanelTest, TimeSetsTheLevelClockModuloADay)
{
    enterLevel();
    auto* info = dynamic_cast<LevelInfo*>(m_levels->getLevelInfo());
    ASSERT_NE(info, nullptr);

    m_tools->runCommand(L"time 360");
    EXPECT_EQ(info->getGameTimeMinutes(), 360);
    // 1500 is one day of 1440 minutes and 60 more.
    m_tools->runCommand(L"time 1500");
    EXPECT_EQ(info->getGameTimeMinutes(), 60);
    m_tools->runCommand(L"TIME -60"); // capitals: a level name
    EXPECT_EQ(info->getGameTimeMinutes(), 60);
    // Negative times wrap back into the day: -60 + 1440 = 1380.
    m_tools->runCommand(L"time -60");
    EXPECT_EQ(info->getGameTimeMinutes(), 1380);
    // Too large for an int, so it is held at INT_MAX before the day is taken off: 2147483647 %
    // 1440 = 127.
    m_tools->runCommand(L"time 99999999999999999999");
    EXPECT_EQ(info->getGameTimeMinutes(), INT_MAX % 1440);

    // Malformed commands must leave the clock at the value set last and log a warning each.
    for (const wchar_t* bad : {L"time x", L"time", L"time 12x", L"time 1 2"}) {
        log.clear();
        m_tools->runCommand(bad);
        EXPECT_EQ(info->getGameTimeMinutes(), INT_MAX % 1440) << bad;
        EXPECT_TRUE(logHas("Warning: time command")) << bad;
    }
}

TEST_F(DeveloperPanelTest, InventoryAddsSaturatingAndSaves)
{
    m_tools->runCommand(L"inventory Strawberry 99");
    EXPECT_EQ(m_saves->getInventoryCount(kStrawberry), 99) << "a definition's name stands for its path";
    // Without a number, one is added: 99 + 1 = 100.
    m_tools->runCommand(L"inventory Strawberry");
    EXPECT_EQ(m_saves->getInventoryCount(kStrawberry), 100);
    // A name of no definition is refused, not stored and saved as an item.
    m_tools->runCommand(L"inventory Items\\Pear.xml 3");
    // The typed backslash has become a slash, which is why both the lookup and the warning use
    // Items/Pear.xml.
    EXPECT_EQ(m_saves->getInventoryCount("Items/Pear.xml"), 0);
    EXPECT_TRUE(logHas("Warning: inventory: no definition named \"Items/Pear.xml\"; nothing added."));

    // Three pieces only save: an unsaved change survives the revert to the saved copy.
    m_saves->setInventoryCount(kStrawberry, 7);
    m_tools->runCommand(L"inventory Strawberry 1 2");
    // Goes back to the saved copy. The 7 is still there only if the command before it wrote a
    // save, and the count shows that it added nothing.
    m_saves->revertToSaved();
    EXPECT_EQ(m_saves->getInventoryCount(kStrawberry), 7);

    // Room for only five more, so adding 99 must stop at INT_MAX and not wrap to a negative count.
    m_saves->setInventoryCount(kStrawberry, INT_MAX - 5);
    m_tools->runCommand(L"inventory Strawberry 99");
    EXPECT_EQ(m_saves->getInventoryCount(kStrawberry), INT_MAX);
    // Here the typed number itself is too large for an int.
    m_tools->runCommand(L"inventory Strawberry 99999999999999999");
    EXPECT_EQ(m_saves->getInventoryCount(kStrawberry), INT_MAX);
}

TEST_F(DeveloperPanelTest, PanelKeysHistoryLengthAndQuit)
{
    press(KEY_F4);
    press(KEY_UP);
    EXPECT_EQ(std::wstring(m_tools->getCommandEditBox()->getText()), L"") << "no history: unchanged";

    // Longer than kMaxCommandLength, so the command is cut before it enters the history.
    const std::wstring longCommand(1500, L'x');
    enter(longCommand.c_str());
    ASSERT_EQ(m_tools->getCommandHistory().size(), 1u);
    EXPECT_EQ(m_tools->getCommandHistory()[0].size(), DeveloperTools::kMaxCommandLength);
    // Goes past the edit box and its own length limit, so runCommand has to cut the text itself.
    m_tools->runCommand(std::wstring(1500, L'y'));
    EXPECT_EQ(m_tools->getCommandHistory().back(), std::wstring(DeveloperTools::kMaxCommandLength, L'y'));

    enter(L"time 360");
    press(KEY_F4);
    press(KEY_UP);
    press(KEY_UP);
    // Two presses leave the newest command in the box, not the older one before it.
    EXPECT_EQ(std::wstring(m_tools->getCommandEditBox()->getText()), L"time 360");

    // Alt stays down through the whole F4 press. The panel is open at this point, so F4 taken
    // alone would close it.
    key(KEY_LMENU, true);
    press(KEY_F4);
    key(KEY_LMENU, false);
    step();
    // Not an exact count, since the press runs two ticks with Alt held.
    EXPECT_GE(quits, 1);
    EXPECT_TRUE(m_tools->isCommandPanelOpen()) << "Alt+F4 quits, it does not close the panel";
}

TEST_F(DeveloperPanelTest, BrowserListsLevelFilesByFolderWithoutMovingTheWorkingDirectory)
{
    const std::filesystem::path root = tmp().path() / "Game";
    // A mix of nested folders, an upper-case extension, a file of another type and two names that
    // the list must leave out.
    for (const char* file : {"Content/Levels/beta.irr", "Content/Levels/Alpha.IRR", "Content/Levels/Notes.txt",
                             "Content/Levels/Sub/Cave.irr", "Content/Levels/Sub/Deeper/Pit.irr",
                             "Content/Levels/a:b.irr", "Content/Levels/x..y.irr"}) {
        std::filesystem::create_directories((root / file).parent_path());
        tmp().write((std::filesystem::path("Game") / file).string(), "<irr_scene/>");
    }
    const std::filesystem::path before = std::filesystem::current_path();
    // Entries come without the level folder and the extension, as they would be typed on the
    // command line. Notes.txt is dropped for its type, a:b and x..y for their names.
    EXPECT_EQ(listLevelFiles(root.string().c_str()),
              (std::vector<std::string>{"Alpha", "beta", "Sub/Cave", "Sub/Deeper/Pit"}));
    // Relative content paths depend on the working directory, so the listing must leave it alone.
    EXPECT_EQ(std::filesystem::current_path(), before);
    EXPECT_TRUE(listLevelFiles((root / "Missing").string().c_str()).empty());
}

TEST_F(DeveloperPanelTest, BrowserChoosesOrCancelsBesideAnOpenCommandPanel)
{
    press(KEY_F4);
    press(KEY_F8);
    ASSERT_TRUE(m_tools->isBrowserOpen());
    gui::IGUIListBox* list = m_tools->getBrowserList();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(env()->hasFocus(list));
    EXPECT_FALSE(m_tools->isGameplayInputEnabled());
    // The row depends on which levels the content holds, so it is searched for by name; -1 means
    // not found.
    s32 forest = -1;
    for (u32 i = 0; i < list->getItemCount(); ++i)
        if (std::wstring(list->getListItem(i)) == L"Forest_Inner")
            forest = static_cast<s32>(i);
    ASSERT_GE(forest, 0) << "the game's own levels are listed";
    list->setSelected(forest);
    // With the browser open, the path comes from the selected row and not from the empty command
    // line.
    EXPECT_EQ(m_tools->buildLevelPath(), L"Content/Levels/Forest_Inner.irr");

    // Enter chooses: the browser goes, the command panel keeps its line and the block.
    press(KEY_RETURN);
    EXPECT_FALSE(m_tools->isBrowserOpen());
    EXPECT_EQ(queuedLoadPath(), "Content/Levels/Forest_Inner.irr");
    EXPECT_EQ(queuedTypes(), kFreshLoad);
    ASSERT_TRUE(m_tools->isCommandPanelOpen());
    ASSERT_NE(m_tools->getCommandEditBox(), nullptr);
    EXPECT_FALSE(m_tools->isGameplayInputEnabled()) << "the command panel is still open";

    // A double click on the list chooses too; Escape cancels.
    m_levels->deleteLevelEvents();
    press(KEY_F8);
    // Closing the browser took its list box away, so the new one must be fetched. The row number
    // still holds, as the level files are the same.
    list = m_tools->getBrowserList();
    list->setSelected(forest);
    SEvent click{};
    click.EventType = EET_MOUSE_INPUT_EVENT;
    click.MouseInput.Event = EMIE_LMOUSE_DOUBLE_CLICK;
    // The centre of the list, so that the click counts as one on it.
    click.MouseInput.X = list->getAbsolutePosition().getCenter().X;
    click.MouseInput.Y = list->getAbsolutePosition().getCenter().Y;
    // The click goes straight to the tools, and the step after it lets the choice take effect.
    m_tools->onGuiEvent(click);
    step();
    EXPECT_FALSE(m_tools->isBrowserOpen());
    EXPECT_EQ(queuedLoadPath(), "Content/Levels/Forest_Inner.irr");

    m_levels->deleteLevelEvents();
    press(KEY_F8);
    press(KEY_ESCAPE);
    EXPECT_FALSE(m_tools->isBrowserOpen());
    EXPECT_EQ(m_levels->getQueuedLevelEventCount(), 0u);
    // Escape closes the browser alone; the command panel is still open and keeps gameplay input
    // blocked.
    EXPECT_FALSE(m_tools->isGameplayInputEnabled());

    // The panel still runs commands; with both closed gameplay is free again.
    enter(L"time 360");
    EXPECT_FALSE(m_tools->isCommandPanelOpen());
    EXPECT_TRUE(m_tools->isGameplayInputEnabled());
    EXPECT_EQ(m_screens->getActiveScreen(), nullptr);
}

TEST_F(DeveloperPanelTest, ClosingTheBrowserWindowCancelsAndARequestOpensIt)
{
    // The request is only noted here; the browser opens in the next tick.
    m_tools->requestBrowser();
    step();
    ASSERT_TRUE(m_tools->isBrowserOpen());
    EXPECT_FALSE(m_tools->isGameplayInputEnabled());

    // The window's close button: the window goes at once, the screen at the next tick.
    gui::IGUIElement* window = m_tools->getBrowserList()->getParent();
    SEvent closed{};
    closed.EventType = EET_GUI_EVENT;
    closed.GUIEvent.Caller = window;
    closed.GUIEvent.EventType = gui::EGET_ELEMENT_CLOSED;
    // The engine reports the close first and removes the window afterwards, so the test keeps to
    // that order.
    m_tools->onGuiEvent(closed);
    window->remove();
    // Between the removal and the next tick the browser has no list, so the getter must give null
    // and the level path must be empty.
    EXPECT_EQ(m_tools->getBrowserList(), nullptr);
    EXPECT_EQ(m_tools->buildLevelPath(), L"");
    step();
    EXPECT_FALSE(m_tools->isBrowserOpen());
    EXPECT_TRUE(m_tools->isGameplayInputEnabled());
    EXPECT_EQ(m_screens->getActiveScreen(), nullptr);
    EXPECT_EQ(m_levels->getQueuedLevelEventCount(), 0u);
}

} // namespace
