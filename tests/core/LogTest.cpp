#include "animators/AnimatorRoot.h"
#include "core/DeviceAccess.h"
#include "core/SettingsFolder.h"
#include "core/log/Log.h"
#include "core/log/LogManager.h"
#include "core/util/NodeLabels.h"
#include "scene/SceneObject.h"

#include "common/NullDeviceTest.h"

#include <IEventReceiver.h>
#include <ILogger.h>
#include <ISceneManager.h>
#include <ISceneNode.h>
#include <IrrlichtDevice.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// A class instance as the level framework makes them: a scene object of the class type.
class ClassInstance : public SceneObject
{
public:
    ClassInstance(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* smgr, irr::s32 id)
        : SceneObject(parent, smgr, id, SOT_CLASS)
    {
    }
    irr::scene::ESCENE_NODE_TYPE getType() const override
    {
        return static_cast<irr::scene::ESCENE_NODE_TYPE>(SOT_CLASS);
    }
};

// Stands in for the InputManager: keeps every log line the engine logger hands over.
struct LineCatcher : irr::IEventReceiver
{
    std::vector<std::string> lines;
    bool OnEvent(const irr::SEvent& event) override
    {
        if (event.EventType != irr::EET_LOG_TEXT_EVENT)
            return false;
        lines.emplace_back(event.LogEvent.Text);
        return true;
    }
};

class LogCallsTest : public test::NullDeviceTest
{
protected:
    void SetUp() override
    {
        NullDeviceTest::SetUp();
        device()->getLogger()->setLogLevel(irr::ELL_INFORMATION);
    }
    void TearDown() override
    {
        setGameDevice(nullptr);
        device()->setEventReceiver(nullptr);
        NullDeviceTest::TearDown();
    }
    void catchLines()
    {
        device()->setEventReceiver(&catcher);
        setGameDevice(device());
    }

    LineCatcher catcher;
};

TEST_F(LogCallsTest, WithoutADeviceLinesGoToStandardOutputUnchanged)
{
    setGameDevice(nullptr);
    testing::internal::CaptureStdout();
    logMessage("ERROR: disk 100% full %s");
    logFormat("value %d", 42);
    logFormatWide(L"wide %ls \u00e9", L"text");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: disk 100% full %s\nvalue 42\nwide text \xC3\xA9\n");
}

TEST_F(LogCallsTest, WithADeviceLinesGoThroughTheEngineLogger)
{
    catchLines();
    testing::internal::CaptureStdout();
    logMessage("plain");
    logFormat("formatted %s %d", "x", 7);
    logFormatWide(L"wide %d", 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(catcher.lines, (std::vector<std::string>{"plain", "formatted x 7", "wide 3"}));
}

TEST_F(LogCallsTest, ConcatJoinsBothPartsWhateverTheirLength)
{
    catchLines();
    const std::string oneChar = "a";
    const std::string long300(300, 'b');
    const std::string part100(100, 'c');
    const std::string part150(150, 'd');
    struct Case { const char* first; const char* second; std::string expected; };
    const Case cases[] = {
        {oneChar.c_str(), long300.c_str(), oneChar + long300},
        {part100.c_str(), part150.c_str(), part100 + part150},
        {nullptr, "second only", "second only"},
        {"first only", nullptr, "first only"},
        {nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        catcher.lines.clear();
        logConcat(c.first, c.second);
        ASSERT_EQ(catcher.lines.size(), 1u);
        EXPECT_EQ(catcher.lines[0], c.expected);
    }
    catcher.lines.clear();
    logConcatWide("prefix ", L"ascii wide");
    logConcat("prefix ", "ascii wide");
    std::wstring longWide(400, L'w');
    logConcatWide(nullptr, longWide.c_str());
    ASSERT_EQ(catcher.lines.size(), 3u);
    EXPECT_EQ(catcher.lines[0], catcher.lines[1]);
    EXPECT_EQ(catcher.lines[2], std::string(400, 'w'));
}

TEST_F(LogCallsTest, FormattedLinesStopAtTheirBuffer)
{
    catchLines();
    const std::string huge(5000, 'z');
    logFormat("%s", huge.c_str());
    ASSERT_EQ(catcher.lines.size(), 1u);
    EXPECT_EQ(catcher.lines[0], std::string(1023, 'z'));
}

// A named scene object with an id, inside two class instances.
class LogWithObjectTest : public test::NullDeviceTest
{
protected:
    void SetUp() override
    {
        NullDeviceTest::SetUp();
        setSettingsFolderOverride(tmp().file("Settings"));
        SceneObject* outer = new ClassInstance(smgr()->getRootSceneNode(), smgr(), 4);
        SceneObject* inner = new ClassInstance(outer, smgr(), 9);
        door = new SceneObject(inner, smgr(), 12);
        door->setName("Door");
        outer->drop();
        inner->drop();
        door->drop(); // the scene root keeps them
    }
    void TearDown() override
    {
        setSettingsFolderOverride("");
        triggerLoggingEnabled = false;
        NullDeviceTest::TearDown();
    }
    // Runs the calls with a LogManager in place; answers what was echoed and the log file.
    std::pair<std::string, std::string> run(const std::function<void()>& calls)
    {
        testing::internal::CaptureStdout();
        {
            LogManager log(fileSystem(), "VERSION");
            calls();
        }
        const std::string echoed = testing::internal::GetCapturedStdout();
        const std::string all = test::TempDir::read(tmp().file("Settings/Log.txt"));
        const std::size_t at = all.rfind("VERSION\r\n\r\n");
        return {echoed, at == std::string::npos ? std::string() : all.substr(at + 11)};
    }

    irr::scene::ISceneNode* door = nullptr;
};

TEST_F(LogWithObjectTest, TriggerLinesNameTheObjectAndStayOutOfTheFile)
{
    const std::string expected = "[Trigger] opened  -->Door_@4.9.12";
    for (bool logTriggers : {false, true}) {
        triggerLoggingEnabled = logTriggers;
        auto [echoed, file] = run([this] { logWithObject("[Trigger] opened", door, true); });
        EXPECT_EQ(file, "") << logTriggers;
        EXPECT_EQ(echoed, logTriggers ? expected + "\n" : "") << logTriggers;
    }
}

TEST_F(LogWithObjectTest, OrdinaryLinesAreWrittenAndEchoed)
{
    irr::scene::ISceneNode* unnamed = smgr()->addEmptySceneNode(nullptr, 0);
    auto [echoed, file] = run([&] {
        logWithObject("Plain", unnamed, true);
        logWithObject("No object", nullptr, true);
        logWithObject("Flag off", door, false);
    });
    // The engine's own factory names no types: an unnamed node shows empty parentheses.
    EXPECT_EQ(echoed, "Plain  -->()\nNo object\nFlag off\n");
    EXPECT_NE(file.find("] Plain  -->()\r\n"), std::string::npos) << file;
    EXPECT_NE(file.find("] No object\r\n"), std::string::npos);
    EXPECT_NE(file.find("] Flag off\r\n"), std::string::npos);
}

// An animator of the game's own with a chosen id and switch.
class SwitchAnimator : public AnimatorRoot
{
public:
    SwitchAnimator(irr::s32 id, bool enabled)
    {
        setID(id);
        setEnabled(enabled);
    }
    void animateNode(irr::scene::ISceneNode*, irr::u32) override {}
    irr::scene::ISceneNodeAnimator* createClone(irr::scene::ISceneNode*, irr::scene::ISceneManager*) override
    {
        return nullptr;
    }
};

TEST_F(LogCallsTest, AnimatorSwitchIsFoundByIdFirstMatchWinning)
{
    irr::scene::ISceneNode* node = device()->getSceneManager()->addEmptySceneNode();
    // An engine animator first: it has no id and is passed over.
    irr::scene::ISceneNodeAnimator* engine = device()->getSceneManager()->createRotationAnimator({0, 1, 0});
    node->addAnimator(engine);
    engine->drop();
    for (auto [id, enabled] : {std::pair{5, false}, std::pair{5, true}, std::pair{6, true}}) {
        SwitchAnimator* animator = new SwitchAnimator(id, enabled);
        node->addAnimator(animator);
        animator->drop();
    }
    EXPECT_FALSE(isAnimatorEnabledById(node, 5)); // the first of the two with id 5
    EXPECT_TRUE(isAnimatorEnabledById(node, 6));
    EXPECT_FALSE(isAnimatorEnabledById(node, 7));
    EXPECT_FALSE(isAnimatorEnabledById(nullptr, 5));
}

TEST(FiniteVectorTest, NanAndInfinityAreNotFinite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float snan = std::numeric_limits<float>::signaling_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case { irr::core::vector3df v; bool finite; };
    const Case cases[] = {
        {{1.0f, -2.5f, 1e30f}, true}, {{nan, 0, 0}, false}, {{0, snan, 0}, false},
        {{0, 0, -inf}, false}, {{inf, 0, 0}, false}, {{0, 0, 0}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isFiniteVector(c.v), c.finite) << c.v.X << " " << c.v.Y << " " << c.v.Z;
}

} // namespace
