// The pool's passes after a level load: their order, run mode, and the user interface's
// textures that reach the driver's cache (on the null driver, from the repository's Content).
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "core/jobs/WorkerPool.h"

#include "common/NullDeviceTest.h"

#include <IEventReceiver.h>
#include <IFileSystem.h>
#include <ILogger.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace irr;

namespace {

struct LogCapture : IEventReceiver
{
    std::vector<std::string> lines;
    bool OnEvent(const SEvent& event) override
    {
        if (event.EventType == EET_LOG_TEXT_EVENT)
            lines.emplace_back(event.LogEvent.Text);
        return event.EventType == EET_LOG_TEXT_EVENT;
    }
    int count(const std::string& part) const
    {
        int n = 0;
        for (const std::string& line : lines)
            n += line.find(part) != std::string::npos;
        return n;
    }
};

class WorkerPoolLevelPassesTest : public test::NullDeviceTest
{
protected:
    void SetUp() override
    {
        test::NullDeviceTest::SetUp();
        device()->getLogger()->setLogLevel(ELL_INFORMATION);
        device()->setEventReceiver(&m_log);
        setGameDevice(device());
    }
    void TearDown() override
    {
        runState().runtimeActive = false;
        setGameDevice(nullptr);
        device()->setEventReceiver(nullptr);
        test::NullDeviceTest::TearDown();
    }
    // The driver keeps its textures by absolute path.
    bool cached(const char* path) { return driver()->findTexture(fileSystem()->getAbsolutePath(path)) != nullptr; }

    LogCapture m_log;
};

TEST_F(WorkerPoolLevelPassesTest, ScenePassesRunInOrderOnlyInRunMode)
{
    WorkerPool pool;
    std::vector<std::string> ran;
    pool.levelPasses.mergeInstancedObjects = [&ran] { ran.push_back("merge"); };
    pool.levelPasses.collapseEmptyGroups = [&ran] { ran.push_back("collapse"); };
    pool.levelPasses.markRenderSubtrees = [&ran] { ran.push_back("mark"); };
    pool.levelPasses.loadJournalStaticTextures = [&ran] { ran.push_back("journal"); };

    struct Case
    {
        bool runMode;
        bool userInterface;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {true, true, {"merge", "collapse", "mark", "journal"}},
        // The level baker: the scene stays as the file has it; the textures still load.
        {false, true, {"journal"}},
        // The title's background level: its scene is readied, the textures wait.
        {true, false, {"merge", "collapse", "mark"}},
    };
    for (const Case& c : cases) {
        ran.clear();
        runState().runtimeActive = c.runMode;
        pool.preloadForLevel(c.userInterface);
        EXPECT_EQ(ran, c.expected) << "run mode " << c.runMode << ", user interface " << c.userInterface;
    }
    EXPECT_EQ(m_log.count("Preloading some UI textures..."), 2);
    EXPECT_EQ(m_log.count("... preloading UI textures complete."), 2);
}

TEST_F(WorkerPoolLevelPassesTest, OnlyUserInterfaceTexturesThatExistAreAskedFor)
{
    WorkerPool pool;
    pool.preloadUiTextures();
    // Two of the fixed list that the content has; most of the list is not made yet, and the
    // driver would log each missing one again on every level load.
    EXPECT_TRUE(cached("Content/Screens/Buttons/BackButton1.png"));
    EXPECT_TRUE(cached("Content/Screens/Objects/ListUpButton.png"));
    EXPECT_EQ(m_log.count("Could not open file"), 0);
}

TEST_F(WorkerPoolLevelPassesTest, EmojiStickersLoadFromTheirDefinitionButItsPathAndUnsafePaths)
{
    WorkerPool pool;
    AttributeSet* emoji = createAttributeSet();
    // As the definition cache keeps it: its own path first (a texture here, to show that the
    // first attribute is never asked for), then the stickers.
    emoji->addString("Path", "Content/Screens/Buttons/SettingMeter.png");
    emoji->addString("Plain", "Content/Screens/Buttons/SettingNext.png");
    emoji->addString("Up", "../Content/Screens/Buttons/SettingPrevious.png");
    emoji->addString("Absolute", "/tmp/Outside.png");
    emoji->addString("Empty", "");
    std::vector<std::string> asked;
    pool.levelPasses.findDefinition = [&](const char* path) -> io::IAttributes* {
        asked.emplace_back(path);
        return emoji;
    };
    pool.preloadUiTextures();
    EXPECT_EQ(asked, std::vector<std::string>{"Content/Definitions/Emoji.xml"});
    EXPECT_FALSE(cached("Content/Screens/Buttons/SettingMeter.png"));
    EXPECT_TRUE(cached("Content/Screens/Buttons/SettingNext.png"));
    EXPECT_FALSE(cached("../Content/Screens/Buttons/SettingPrevious.png"));
    EXPECT_EQ(m_log.count("refused"), 2);
    EXPECT_EQ(m_log.count("Could not open file"), 0);
    emoji->drop();
}

TEST_F(WorkerPoolLevelPassesTest, WithoutADriverNothingIsLoaded)
{
    WorkerPool pool;
    setGameDevice(nullptr);
    bool journal = false;
    pool.levelPasses.loadJournalStaticTextures = [&journal] { journal = true; };
    pool.preloadUiTextures();
    EXPECT_FALSE(journal);
    EXPECT_EQ(m_log.count("Preloading"), 0);
}

} // namespace
