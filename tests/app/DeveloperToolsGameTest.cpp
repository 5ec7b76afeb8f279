// The developer tools in the whole windowless game, reached as a developer reaches them: by keys
// posted through the engine device on the fixed-step clock. Without developer mode there are no
// tools and none of their keys acts; with it Shift+Pause turns the overlay on, after which period
// fast-forwards, comma freezes, Home logs shared object ids, F4 takes a level's name and F8
// browses the levels.
#include "PlayedLevelGame.h"
#include "app/Game.h"
#include "camera/CameraManager.h"
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "levels/DeveloperTools.h"
#include "levels/LevelManager.h"
#include "levels/SaveFile.h"
#include "levels/SaveManager.h"

#include <ICameraSceneNode.h>
#include <IGUIEditBox.h>
#include <IGUIListBox.h>
#include <ISceneManager.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <fstream>
#include <string>
#include <utility>

#include <unistd.h>

namespace {

constexpr const char* kTypedLevel = "Content/Levels/Forest_Inner.irr";
constexpr const char* kMultipleIds = "ERROR: Multiple IDs (";

std::size_t countOf(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class DeveloperToolsGameTest : public test::PlayedLevelGameTest
{
protected:
    void TearDown() override
    {
        test::PlayedLevelGameTest::TearDown();
        runState().developerOverlay = false;
        game.setCommandLine("game ");
        std::remove(m_twinsLevel.c_str());
    }
    // A room with the player in which two objects share id 1000 and three share 1001 (a level
    // under "Content/Levels/", as typed and browsed names must be, named by the process).
    void enterTwinsLevel(bool developer)
    {
        m_twinsName = "DeveloperTwins_p" + std::to_string(static_cast<long>(getpid()));
        m_twinsLevel = "Content/Levels/" + m_twinsName + ".irr";
        std::ofstream file(m_twinsLevel);
        file
            << "<?xml version=\"1.0\"?>\n<irr_scene>\n"
               "<node type=\"LevelInfo\"><attributes><string name=\"Name\" value=\"TwinsInfo\" />"
               "<string name=\"InitialCameraID\" value=\"50.1000\" /></attributes></node>\n"
               "<node type=\"ClassObject\"><attributes><string name=\"Name\" value=\"PlayerStart\" />"
               "<int name=\"Id\" value=\"50\" /><path name=\"SubLevelFileName\" value=\"Content/Classes/Player.irr\" />"
               "</attributes></node>\n"
               "<node type=\"PhysicsObject\"><attributes><string name=\"Name\" value=\"Ground\" />"
               "<int name=\"Id\" value=\"100\" /><vector3d name=\"Position\" value=\"0, -0.5, 0\" />"
               "<enum name=\"BoundType\" value=\"Box\" /><vector3d name=\"BoxExtents\" value=\"40, 1, 40\" />"
               "<enum name=\"PhysicsState\" value=\"Static\" /></attributes></node>\n";
        const struct
        {
            const char* name;
            int id;
        } twins[] = {{"TwinA", 1000}, {"TwinB", 1000}, {"TripletA", 1001}, {"TripletB", 1001}, {"TripletC", 1001},
                     {"Unnamed0", 0}, {"Unnamed1", 0}, {"Loose0", -1},     {"Loose1", -1}};
        for (const auto& twin : twins)
            file << "<node type=\"SceneObject\"><attributes><string name=\"Name\" value=\"" << twin.name
                 << "\" /><int name=\"Id\" value=\"" << twin.id << "\" /></attributes></node>\n";
        file << "</irr_scene>\n";
        file.close();
        game.setCommandLine("game ");
        enterLevel(m_twinsLevel.c_str(),
                   std::string("<bool name=\"Debug_DeveloperTools\" value=\"") + (developer ? "true" : "false")
                       + "\" />\n",
                   66);
        // Whole frames: the keyboard takes events between a drawn frame and the next update.
        seconds(0.1);
    }
    static LevelManager* levels() { return game.getLevelManager(); }
    static DeveloperTools* tools() { return levels()->getDeveloperTools(); }
    static void post(irr::EKEY_CODE key, bool down, wchar_t character = 0, bool shift = false)
    {
        irr::SEvent event{};
        event.EventType = irr::EET_KEY_INPUT_EVENT;
        event.KeyInput.Key = key;
        event.KeyInput.Char = character;
        event.KeyInput.Shift = shift;
        event.KeyInput.PressedDown = down;
        game.getDevice()->postEventFromUser(event);
    }
    // Pause with left Shift held, its events flagged with Shift as the window system flags them.
    void shiftPause()
    {
        post(irr::KEY_LSHIFT, true, 0, true);
        seconds(0.05);
        post(irr::KEY_PAUSE, true, 0, true);
        seconds(0.05);
        post(irr::KEY_PAUSE, false, 0, true);
        seconds(0.05);
        post(irr::KEY_LSHIFT, false);
        seconds(0.05);
    }
    // Holds the key for the seconds given and reads what holding it gave before it is let go.
    template <typename Read>
    auto whileHeld(irr::EKEY_CODE key, double held, Read read)
    {
        post(key, true);
        seconds(held);
        auto value = read();
        post(key, false);
        seconds(0.05);
        return value;
    }
    // Letters, digits, "_" and blanks, typed as the window system gives them: each key with its
    // character.
    void type(const std::wstring& text)
    {
        for (wchar_t c : text) {
            irr::EKEY_CODE key = irr::KEY_SPACE;
            if (std::iswalpha(c))
                key = static_cast<irr::EKEY_CODE>(irr::KEY_KEY_A + (std::towupper(c) - L'A'));
            else if (std::iswdigit(c))
                key = static_cast<irr::EKEY_CODE>(irr::KEY_KEY_0 + (c - L'0'));
            else if (c == L'_')
                key = irr::KEY_MINUS;
            const bool shift = std::iswupper(c) || c == L'_';
            post(key, true, c, shift);
            post(key, false, c, shift);
        }
        seconds(0.05);
    }
    // What the game printed from here on, up to the next call.
    std::string printedSince(std::size_t& mark)
    {
        printed();
        testing::internal::CaptureStdout();
        m_capturing = true;
        const std::string since = m_printed.substr(mark);
        mark = m_printed.size();
        return since;
    }
    // Waits for the level to load, then runs whole frames (for the keys to come).
    bool reached(const std::string& level)
    {
        const bool loaded = stepUntil(
            [&] {
                return levels()->getLevelPath() == level.c_str() && !levels()->isLoading()
                       && !levels()->isLevelChangePending();
            },
            30.0);
        seconds(0.1);
        return loaded;
    }

    std::string m_twinsName;
    std::string m_twinsLevel;
};

// A player's game: no tools, and the overlay toggle, the time keys, Home and the panels' keys
// change nothing.
TEST_F(DeveloperToolsGameTest, WithoutDeveloperModeNoToolsExistAndNoKeyActs)
{
    enterTwinsLevel(false);
    ASSERT_FALSE(game.isDeveloperMode());
    EXPECT_EQ(tools(), nullptr) << "no tools object (no skin change, no handler) for a player";

    std::size_t mark = 0;
    printedSince(mark);
    const float speed = game.getTimeScale();
    EXPECT_EQ(whileHeld(irr::KEY_PERIOD, 0.3, [] { return game.getTimeScale(); }), speed) << "period";
    EXPECT_FALSE(levels()->isDebugTimeScaleActive());
    EXPECT_EQ(whileHeld(irr::KEY_COMMA, 0.3, [] { return game.getTimeScale(); }), speed) << "comma";
    tap(irr::KEY_HOME);
    tap(irr::KEY_F4);
    type(L"Forest_Inner");
    tap(irr::KEY_RETURN);
    tap(irr::KEY_F8);
    tap(irr::KEY_RETURN);
    seconds(0.5);
    EXPECT_EQ(countOf(printedSince(mark), kMultipleIds), 0u) << "Home";
    EXPECT_EQ(std::string(levels()->getLevelPath().c_str()), m_twinsLevel) << "F4 and a level's name, F8 and Enter";
    EXPECT_FALSE(levels()->isLevelChangePending());
    // Last, as Pause pauses a player's game.
    shiftPause();
    EXPECT_FALSE(runState().developerOverlay) << "Shift+Pause";
}

// The overlay is off at start and gates every hotkey; once on, period runs 16 times faster
// while held, comma freezes until period is tapped, and Home names each object that shares an
// id once (never ids 0 and -1); off again, the keys are dead once more.
TEST_F(DeveloperToolsGameTest, ShiftPauseGatesTheTimeKeysAndTheIdCheck)
{
    enterTwinsLevel(true);
    ASSERT_TRUE(game.isDeveloperMode());
    ASSERT_NE(tools(), nullptr);
    EXPECT_FALSE(runState().developerOverlay) << "off at start";

    std::size_t mark = 0;
    printedSince(mark);
    const float speed = game.getTimeScale();
    EXPECT_EQ(whileHeld(irr::KEY_PERIOD, 0.3, [] { return game.getTimeScale(); }), speed) << "overlay off";
    tap(irr::KEY_HOME);
    EXPECT_EQ(countOf(printedSince(mark), kMultipleIds), 0u) << "overlay off";

    shiftPause();
    ASSERT_TRUE(runState().developerOverlay);
    EXPECT_TRUE(game.isWorldRunning()) << "Shift+Pause is the overlay's chord and opens no pause menu";

    const auto fastForward = whileHeld(
        irr::KEY_PERIOD, 0.3, [] { return std::make_pair(game.getTimeScale(), levels()->isDebugTimeScaleActive()); });
    EXPECT_FLOAT_EQ(fastForward.first, 16.0f * speed);
    EXPECT_TRUE(fastForward.second) << "the level manager's fast-forward flag";
    seconds(0.1);
    EXPECT_FLOAT_EQ(game.getTimeScale(), speed) << "letting period go";
    EXPECT_FALSE(levels()->isDebugTimeScaleActive());

    const float frozen = whileHeld(irr::KEY_COMMA, 0.3, [] { return game.getTimeScale(); });
    EXPECT_NEAR(frozen, 1.0e-10f * speed, 1.0e-12f);
    seconds(0.2);
    EXPECT_TRUE(tools()->isFrozen()) << "stays frozen after comma is let go";
    tap(irr::KEY_PERIOD);
    seconds(0.1);
    EXPECT_FALSE(tools()->isFrozen()) << "period resumes";
    EXPECT_FLOAT_EQ(game.getTimeScale(), speed);

    tap(irr::KEY_HOME);
    const std::string log = printedSince(mark);
    EXPECT_EQ(countOf(log, kMultipleIds), 5u);
    for (const char* line :
         {"(1) detected: 1000", "(2) detected: 1000", "(1) detected: 1001", "(2) detected: 1001", "(3) detected: 1001"})
        EXPECT_EQ(countOf(log, line), 1u) << line;
    EXPECT_EQ(countOf(log, "detected: 0"), 0u);
    EXPECT_EQ(countOf(log, "detected: -1"), 0u);

    shiftPause();
    EXPECT_FALSE(runState().developerOverlay);
    tap(irr::KEY_HOME);
    EXPECT_EQ(countOf(printedSince(mark), kMultipleIds), 0u) << "overlay off again";
}

// F4 opens the command line over the running game and blocks gameplay; a level's name and Enter
// load it as a fresh start. F8 opens the level browser; Enter on a listed level loads it. Each
// closes its panel and lifts its block.
TEST_F(DeveloperToolsGameTest, ALevelTypedAfterF4OrChosenAfterF8Loads)
{
    enterTwinsLevel(true);
    ASSERT_NE(tools(), nullptr);
    shiftPause();
    ASSERT_TRUE(runState().developerOverlay);

    tap(irr::KEY_F4);
    ASSERT_TRUE(tools()->isCommandPanelOpen());
    EXPECT_FALSE(tools()->isGameplayInputEnabled()) << "the panel has the keyboard";
    type(L"Forest_Inner");
    ASSERT_NE(tools()->getCommandEditBox(), nullptr);
    EXPECT_STREQ(tools()->getCommandEditBox()->getText(), L"Forest_Inner") << "typed into the focused edit box";
    tap(irr::KEY_RETURN);
    ASSERT_TRUE(reached(kTypedLevel)) << levels()->getLevelPath().c_str();
    EXPECT_EQ(levels()->getLaunchMode(), 1);
    EXPECT_FALSE(tools()->isCommandPanelOpen());
    EXPECT_TRUE(tools()->isGameplayInputEnabled());
    ASSERT_FALSE(tools()->getCommandHistory().empty());
    EXPECT_EQ(tools()->getCommandHistory().back(), L"Forest_Inner");

    // The forest holds a strawberry: its definition's name, typed as its file is spelt, adds to
    // the pack under the definition's path; a name of no definition adds nothing.
    SaveManager* saves = game.getSaveManager();
    ASSERT_NE(saves, nullptr);
    const char* strawberry = "Content/Definitions/Bugs/Strawberry.xml";
    const int before = saves->getInventoryCount(strawberry);
    for (const wchar_t* command : {L"inventory Strawberry 3", L"inventory Strawbery 2"}) {
        tap(irr::KEY_F4);
        type(command);
        tap(irr::KEY_RETURN);
    }
    EXPECT_EQ(saves->getInventoryCount(strawberry), before + 3);
    AttributeSet* pack = saves->getCategory(SC_Inventory);
    ASSERT_NE(pack, nullptr);
    for (const char* junk : {"Strawberry", "Strawbery"})
        EXPECT_FALSE(pack->existsAttribute(junk)) << junk;

    tap(irr::KEY_F8);
    ASSERT_TRUE(tools()->isBrowserOpen());
    EXPECT_FALSE(tools()->isGameplayInputEnabled());
    irr::gui::IGUIListBox* list = tools()->getBrowserList();
    ASSERT_NE(list, nullptr);
    const std::wstring wanted(m_twinsName.begin(), m_twinsName.end());
    irr::s32 found = -1;
    for (irr::u32 i = 0; i < list->getItemCount() && found < 0; ++i)
        if (std::wcsstr(list->getListItem(i), wanted.c_str()))
            found = static_cast<irr::s32>(i);
    ASSERT_GE(found, 0) << "the browser lists the levels under Content/Levels/";
    list->setSelected(found);
    tap(irr::KEY_RETURN);
    ASSERT_TRUE(reached(m_twinsLevel)) << levels()->getLevelPath().c_str();
    EXPECT_FALSE(tools()->isBrowserOpen());
    EXPECT_TRUE(tools()->isGameplayInputEnabled());
    EXPECT_TRUE(runState().developerOverlay) << "the overlay outlives the loads";
}

} // namespace

// Shift+F1 with the free camera on starts the level again with the player's prefab where the
// free camera was; the next plain F1 starts it at the level's own place once more.
TEST_F(DeveloperToolsGameTest, ShiftF1StartsTheLevelAgainWhereTheFreeCameraIs)
{
    enterTwinsLevel(true);
    shiftPause();
    ASSERT_TRUE(runState().developerOverlay);
    auto playerStart = [] {
        irr::scene::ISceneNode* start = test::find("PlayerStart");
        return start ? start->getAbsolutePosition() : irr::core::vector3df(-999.0f);
    };
    const irr::core::vector3df levelStart = playerStart();
    ASSERT_FALSE(player()->getAttribute("StartedFromCamera").get<bool>());

    tap(irr::KEY_F9);
    ASSERT_TRUE(CameraManager::forPlayer(0)->isFreeCameraOn()) << "F9 hands the view to the free camera";
    // The free camera flies ahead and up, away from where the level puts the player.
    post(irr::KEY_UP, true);
    post(irr::KEY_KEY_E, true);
    seconds(1.0);
    post(irr::KEY_UP, false);
    post(irr::KEY_KEY_E, false);
    seconds(0.1);
    irr::scene::ICameraSceneNode* camera = game.getSceneManager()->getActiveCamera();
    const irr::core::vector3df flown = camera->getAbsolutePosition();
    ASSERT_GT(flown.getDistanceFrom(levelStart), 3.0f) << "the free camera moved";

    post(irr::KEY_LSHIFT, true, 0, true);
    seconds(0.05);
    post(irr::KEY_F1, true, 0, true);
    seconds(0.05);
    post(irr::KEY_F1, false, 0, true);
    post(irr::KEY_LSHIFT, false);
    ASSERT_TRUE(reached(m_twinsLevel));
    ASSERT_NE(player(), nullptr);
    EXPECT_TRUE(player()->getAttribute("StartedFromCamera").get<bool>());
    EXPECT_LT(playerStart().getDistanceFrom(flown), 0.01f) << "the prefab stands where the free camera was";
    // The player falls from there; across the ground it stays under the camera's place.
    const irr::core::vector3df body = player()->getAbsolutePosition();
    EXPECT_LT(irr::core::vector2df(body.X - flown.X, body.Z - flown.Z).getLength(), 0.5f) << "and the player in it";
    EXPECT_FALSE(levels()->isStartFromCamera()) << "the stored camera serves one start";

    tap(irr::KEY_F1);
    ASSERT_TRUE(reached(m_twinsLevel));
    EXPECT_FALSE(player()->getAttribute("StartedFromCamera").get<bool>());
    EXPECT_LT(playerStart().getDistanceFrom(levelStart), 0.01f) << "a plain restart starts at the level's place";
}
