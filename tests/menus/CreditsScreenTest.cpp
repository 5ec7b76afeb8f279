// The rolling credits: how the file's blocks are laid out (name columns, gaps, pictures and
// their hide flags), the steady float scroll that always ends, speeding up and closing.
#include "menus/CreditsScreen.h"

#include "common/LogLines.h"
#include "common/TempDir.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "gui/GUIFixture.h"
#include "gui/GUIFreeTypeText.h"
#include "input/InputActionMap.h"
#include "levels/LevelManager.h"
#include "levels/SaveFile.h"
#include "levels/SaveManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace irr;

namespace {

// Reads the real credits file by its relative path, so the result depends on the working
// directory. It checks that the parser finds the kinds of block which the layout tests below build
// by hand.
TEST(CreditsFileTest, TheShippedCreditsHoldATeamAVoiceAndAHideablePicture)
{
    const std::string bytes = test::TempDir::read(CreditsScreen::kCreditsPath);
    ASSERT_FALSE(bytes.empty()) << "run from the repository root";
    const std::vector<CreditBlock> blocks = parseCredits(bytes, CreditsScreen::kCreditsPath);
    // True as soon as one block passes the given test; the position of the block in the file does
    // not matter.
    auto has = [&](auto test) { return std::any_of(blocks.begin(), blocks.end(), test); };
    EXPECT_TRUE(
        has([](const CreditBlock& b) { return b.kind == CreditBlock::Kind::Credit && b.nameList.size() == 12; }));
    EXPECT_TRUE(has([](const CreditBlock& b) { return b.kind == CreditBlock::Kind::Voice && !b.names.empty(); }));
    // Looks for a picture block with exactly one hide flag and one path that is not empty.
    EXPECT_TRUE(has([](const CreditBlock& b) {
        return b.kind == CreditBlock::Kind::Image && b.hideIf.size() == 1 && b.paths.size() == 1 && !b.paths[0].empty();
    }));
}

// Gives each test a save manager in a temporary folder, a level manager that uses it, and known
// keys for confirm and back. The screen receives the level manager, and through the saves behind
// it a test can set the flags that hide pictures.
class CreditsScreenTest : public test::GUITest
{
protected:
    void SetUp() override
    {
        GUITest::SetUp();
        setGameDevice(device());
        // Shared run state, so TearDown sets it back to false.
        runState().runtimeActive = true;
        saves = std::make_unique<SaveManager>(folder.file("saves") + "/");
        saves->init();
        levels = std::make_unique<LevelManager>();
        levels->init();
        levels->setSaveManager(saves.get());
        // After the clearing, Return and Escape are the only bindings in this map, so a key
        // pressed in a test has one known meaning.
        map().clearBindings();
        map().addBinding(InputActionMap::MENU_CONFIRM, InputBinding(&keyboard(), 0, KEY_RETURN));
        map().addBinding(InputActionMap::MENU_BACK, InputBinding(&keyboard(), 0, KEY_ESCAPE));
    }
    void TearDown() override
    {
        // The level manager was given a raw pointer to the save manager, so it has to go first.
        levels.reset();
        saves.reset();
        runState().runtimeActive = false;
        setGameDevice(nullptr);
        GUITest::TearDown();
    }
    InputActionMap& map() { return *m_input->getActionMap(0, 0); }

    // Wraps the blocks in the root element and writes them under the same file name at each call.
    // Tests therefore pass just the blocks they are about.
    CreditsScreen* openWith(const std::string& body, bool inGame = false)
    {
        const std::string path = folder.write("Credits.xml", "<Credits>" + body + "</Credits>");
        return openPath(path, inGame);
    }
    // No tick runs here, unlike a normal opening, so a test sees the layout before the column has
    // moved. The returned pointer is borrowed: after the drop it is good only as long as the
    // screen is still held elsewhere.
    CreditsScreen* openPath(const std::string& path, bool inGame = false)
    {
        auto* screen = new CreditsScreen(nullptr, env(), inGame, levels.get(), path);
        m_screens->pushScreen(screen, nullptr);
        screen->drop();
        return screen;
    }
    // Collects the direct children of the content with this name, in child order, so index 0 is
    // the first one laid out.
    static std::vector<gui::IGUIElement*> named(CreditsScreen* screen, const char* name)
    {
        std::vector<gui::IGUIElement*> found;
        for (gui::IGUIElement* child : screen->getContent()->getChildren())
            if (std::string(child->getName()) == name)
                found.push_back(child);
        return found;
    }
    // Counts lines whether or not the text ends in a line break: "a\nd\n" and "a\nd" both give 2,
    // and an empty text gives 0.
    static int lines(gui::IGUIElement* text)
    {
        const std::wstring t = text->getText();
        return static_cast<int>(std::count(t.begin(), t.end(), L'\n')) + (t.empty() || t.back() == L'\n' ? 0 : 1);
    }
    void setSave(const char* name, int value)
    {
        SaveAttributeName key(name);
        saves->setIntAttribute(SC_Save, key, value);
    }
    // Ticks until the screen starts closing or the time runs out; the seconds it took.
    float rollUntilClosing(CreditsScreen* screen, float limit, float delta = 0.5f)
    {
        float t = 0.0f;
        while (t < limit && !screen->isClosing()) {
            screenTick(delta);
            t += delta;
        }
        return t;
    }

    // Declared before the managers and so destroyed after them, which keeps the folder there while
    // they exist.
    test::TempDir folder;
    std::unique_ptr<SaveManager> saves;
    std::unique_ptr<LevelManager> levels;
};

TEST_F(CreditsScreenTest, TenNamesMakeOneColumnElevenMakeThree)
{
    // A names attribute and the number of lines expected in each column, from left to right.
    struct Case
    {
        const char* names;
        std::vector<int> columnLines;
    } cases[] = {
        {"a,b,c,d,e,f,g,h,i,j", {10}}, {"a,b,c,d,e,f,g,h,i,j,k", {4, 4, 3}}, {"a,,b,", {2}}, // empty pieces are dropped
    };
    // Names are dealt out row by row. Eleven names over three columns make three full rows and a
    // last row of two, hence 4, 4 and 3 lines.
    for (const Case& c : cases) {
        CreditsScreen* screen = openWith(std::string("<Credit names=\"") + c.names + "\"/>");
        const std::vector<gui::IGUIElement*> columns = named(screen, "NamesText");
        ASSERT_EQ(columns.size(), c.columnLines.size()) << c.names;
        for (std::size_t i = 0; i < columns.size(); ++i)
            EXPECT_EQ(lines(columns[i]), c.columnLines[i]) << c.names << " column " << i;
        // The outer columns sit 450 scaled units to either side of the middle one. Reading every
        // third name, the first column holds a, d, g and j.
        if (columns.size() == 3) {
            EXPECT_EQ(columns[0]->getRelativePosition().UpperLeftCorner.X, -screen->scaled(450));
            EXPECT_EQ(columns[1]->getRelativePosition().UpperLeftCorner.X, 0);
            EXPECT_EQ(columns[2]->getRelativePosition().UpperLeftCorner.X, screen->scaled(450));
            EXPECT_EQ(std::wstring(columns[0]->getText()), L"a\nd\ng\nj\n");
        }
        // Takes the screen off before the next case opens its own.
        m_screens->popScreen(screen, true);
    }
}

TEST_F(CreditsScreenTest, OnlyATitledBlockLeavesAGapAndTheLastGapIsNotCounted)
{
    // Neither block has a title, so the voice line must start exactly where the names end.
    CreditsScreen* plain = openWith("<Credit names=\"a,b\"/><Voice character=\"Keeper\" names=\"Ana\"/>");
    auto* names = dynamic_cast<GUIFreeTypeText*>(named(plain, "NamesText").at(0));
    ASSERT_NE(names, nullptr);
    auto* actor = named(plain, "ActorText").at(0);
    EXPECT_EQ(actor->getRelativePosition().UpperLeftCorner.Y, names->getTextHeight()) << "no title: no gap";
    // The actor's name starts 30 scaled units to the right of the middle of the screen.
    EXPECT_EQ(actor->getRelativePosition().UpperLeftCorner.X,
              plain->getRelativePosition().getWidth() / 2 + plain->scaled(30));
    m_screens->popScreen(plain, true);

    CreditsScreen* titled = openWith("<Credit title=\"Art\" names=\"a,b\"/><Voice character=\"K\" names=\"A\"/>");
    auto* title = dynamic_cast<GUIFreeTypeText*>(named(titled, "TitleText").at(0));
    names = dynamic_cast<GUIFreeTypeText*>(named(titled, "NamesText").at(0));
    ASSERT_TRUE(title && names);
    const s32 afterBlock = title->getTextHeight() + names->getTextHeight();
    // Checks that there is some gap after the titled block without fixing its size.
    EXPECT_GT(named(titled, "ActorText").at(0)->getRelativePosition().UpperLeftCorner.Y, afterBlock);
    m_screens->popScreen(titled, true);

    CreditsScreen* last = openWith("<Credit title=\"Art\" names=\"a,b\"/>");
    title = dynamic_cast<GUIFreeTypeText*>(named(last, "TitleText").at(0));
    names = dynamic_cast<GUIFreeTypeText*>(named(last, "NamesText").at(0));
    // The same titled block on its own: the total is title plus names, with no gap below them.
    EXPECT_EQ(last->getTotalHeight(), title->getTextHeight() + names->getTextHeight());
    m_screens->popScreen(last, true);

    // A voice line after a titled block ends the column: its own height is kept whole.
    CreditsScreen* voice = openWith("<Credit title=\"Art\" names=\"a\"/><Voice character=\"K\" names=\"A\"/>");
    // The total height must end at the bottom edge of the voice line. Had the gap of the block
    // above been taken off at the end, the total would come out too short.
    gui::IGUIElement* actor2 = named(voice, "ActorText").at(0);
    EXPECT_EQ(voice->getTotalHeight(), actor2->getRelativePosition().UpperLeftCorner.Y
                                           + dynamic_cast<GUIFreeTypeText*>(actor2)->getTextHeight());
}

TEST_F(CreditsScreenTest, HideFlagsChooseWhichPicturesShowAndWhere)
{
    const std::string two = "path=\"Content/One.dds,Content/Two.dds\" width=\"200\" height=\"100\"";
    // The values a and b go into the save attributes "A" and "B" before the screen opens. The
    // length of "sides" is also the number of pictures expected.
    struct Case
    {
        const char* what;
        std::string image;
        int a, b;
        std::vector<int> sides; // each shown picture: -1 moved left, 0 centred, 1 moved right
    } cases[] = {
        {"one name, clear", "<Image " + two + " hideIf=\"A\"/>", 0, 0, {0, 0}},
        {"one name, set", "<Image " + two + " hideIf=\"A\"/>", 1, 0, {}},
        {"two names, clear", "<Image " + two + " hideIf=\"A,B\"/>", 0, 0, {-1, 1}},
        {"two names, second set", "<Image " + two + " hideIf=\"A,B\"/>", 0, 1, {0}},
        {"no names", "<Image " + two + "/>", 1, 1, {0, 0}},
        {"hidden in the menu", "<Image " + two + " hideInMenu=\"1\"/>", 0, 0, {}},
    };
    for (const Case& c : cases) {
        // Both flags are written in every round, so no value is left over from the case before.
        setSave("A", c.a);
        setSave("B", c.b);
        CreditsScreen* screen = openWith(c.image);
        const std::vector<gui::IGUIElement*> pictures = named(screen, "CreditsImage");
        ASSERT_EQ(pictures.size(), c.sides.size()) << c.what;
        const s32 w = screen->scaled(200);
        // The left edge of a picture that stands alone in the middle; the checks below measure
        // from here.
        const s32 centred = (screen->getRelativePosition().getWidth() - w) / 2;
        // At a scale of 1 the offset is 50 + 200 / 2 = 150. The left edges are then 300 apart, and
        // with pictures 200 wide 100 remain between them.
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            // Side by side: each moved by 50 and half its width, a gap of twice 50 between them.
            EXPECT_EQ(pictures[i]->getRelativePosition().UpperLeftCorner.X - centred,
                      c.sides[i] * (screen->scaled(50) + w / 2))
                << c.what << " picture " << i;
            EXPECT_EQ(pictures[i]->getRelativePosition().getWidth(), w);
        }
        // Two pictures of one block share a row, so the height counts once: 100 scaled, not 200. A
        // block with no picture shown takes no height.
        EXPECT_EQ(screen->getTotalHeight(), c.sides.empty() ? 0 : screen->scaled(100)) << c.what;
        m_screens->popScreen(screen, true);
    }
    // Opened during play, "hideInMenu" does not apply.
    CreditsScreen* inGame = openWith("<Image " + two + " hideInMenu=\"1\" cropHeight=\"40\"/>", true);
    EXPECT_EQ(named(inGame, "CreditsImage").size(), 2u);
    // The crop height of 40 takes the place of the picture's height of 100 in the column.
    EXPECT_EQ(inGame->getTotalHeight(), inGame->scaled(40));
}

// Two of the three paths must be refused without losing the third, which still gets its picture.
TEST_F(CreditsScreenTest, ARefusedPicturePathIsSkippedAndLogged)
{
    test::CaughtLog log(device());
    // On Linux "ContEnt/" is another folder than "Content/".
    CreditsScreen* screen =
        openWith("<Image path=\"../Outside.dds,ContEnt/Outside.dds,Content/In.dds\" width=\"10\" height=\"10\"/>");
    const std::vector<gui::IGUIElement*> pictures = named(screen, "CreditsImage");
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_TRUE(log.contains("../Outside.dds")) << log.text();
    EXPECT_TRUE(log.contains("ContEnt/Outside.dds")) << log.text();
    // More ticks after opening show that the refusals are logged once and not again on each
    // update. The count below stays at 2, one line for each refused path.
    screenTick();
    screenTick();
    EXPECT_EQ(std::count_if(log.lines().begin(), log.lines().end(),
                            [](const std::string& line) { return line.find("Outside") != std::string::npos; }),
              2);
}

TEST_F(CreditsScreenTest, AnEmptyColumnStillRollsByInAbout210SecondsAndCloses)
{
    // No file: nothing to show, and the screen's height alone is the distance.
    CreditsScreen* screen = openPath(folder.file("Missing.xml"));
    EXPECT_EQ(screen->getTotalHeight(), 0);
    EXPECT_GT(screen->getScrollSpeed(), 0.0f);
    // The limit of 400 seconds lies well above the expected 210, so a screen that never closes
    // fails the check instead of looping forever.
    const float took = rollUntilClosing(screen, 400.0f);
    EXPECT_NEAR(took, 210.0f, 2.0f);
    EXPECT_TRUE(screen->isClosing());
}

TEST_F(CreditsScreenTest, ASmallColumnOnASmallScreenStillEnds)
{
    // 100 pixels of screen and column: the speed stays above zero.
    runState().screenHeight = 50;
    CreditsScreen* screen = openWith("<Image path=\"Content/In.dds\" width=\"10\" height=\"50\"/>");
    const float speed = screen->getScrollSpeed();
    // The distance is the screen's height plus the column's, covered in 210 seconds. For 100
    // pixels that is about 0.48 a second, which whole-number arithmetic would cut to 0, and the
    // credits would then stand still.
    EXPECT_NEAR(speed, static_cast<float>(screen->getReferenceHeight() + screen->getTotalHeight()) / 210.0f, 1e-4f);
    EXPECT_GT(speed, 0.0f);
    // At this speed one pixel takes about 2.1 seconds, so rounding by a pixel or two at the end
    // shifts the time by seconds. That is why the tolerance is wider than for the empty column.
    EXPECT_NEAR(rollUntilClosing(screen, 400.0f), 210.0f, 6.0f) << "the last pixels of a slow column";
}

TEST_F(CreditsScreenTest, ConfirmSpeedsUpTwentyFoldAndBackClosesOnceShown)
{
    CreditsScreen* screen = openWith("<Credit title=\"Art\" names=\"a,b,c\"/>");
    for (int i = 0; i < 5; ++i)
        screenTick(0.1f); // the intro ends
    // The measurements and the back key below count on the screen being fully shown.
    ASSERT_TRUE(screen->isShown());
    const float speed = screen->getScrollSpeed();
    float before = screen->getScrollY();
    screenTick(0.1f);
    // The scroll position falls as the column moves up, so the earlier value minus the later one
    // is the distance covered.
    EXPECT_NEAR(before - screen->getScrollY(), speed * 0.1f, 1e-3f);

    key(KEY_RETURN, true);
    before = screen->getScrollY();
    screenTick(0.1f);
    EXPECT_NEAR(before - screen->getScrollY(), speed * 0.1f * 20.0f, 1e-2f) << "confirm held";
    key(KEY_RETURN, false);
    // One tick passes after the release before measuring, so the next difference comes wholly from
    // the normal speed.
    screenTick(0.1f);
    before = screen->getScrollY();
    screenTick(0.1f);
    EXPECT_NEAR(before - screen->getScrollY(), speed * 0.1f, 1e-3f) << "released";
    // The element sits on whole pixels, while the screen keeps the fraction in its float. Slow
    // steps of less than a pixel therefore add up instead of being lost.
    EXPECT_EQ(screen->getContent()->getRelativePosition().UpperLeftCorner.Y, static_cast<s32>(screen->getScrollY()));

    EXPECT_FALSE(screen->isClosing());
    // Escape is held over one tick, since the screen reads the press during its update.
    key(KEY_ESCAPE, true);
    screenTick(0.1f);
    key(KEY_ESCAPE, false);
    EXPECT_TRUE(screen->isClosing());
    // Ten ticks of 0.1 make one second for the outro.
    for (int i = 0; i < 10; ++i)
        screenTick(0.1f);
    EXPECT_EQ(m_screens->getActiveScreen(), nullptr) << "the outro ended and the screen went";
}

TEST_F(CreditsScreenTest, InGameNeitherSpeedsUpNorCloses)
{
    CreditsScreen* screen = openWith("<Credit names=\"a\"/>", true);
    EXPECT_TRUE(screen->isInGame());
    for (int i = 0; i < 5; ++i)
        screenTick(0.1f);
    const float speed = screen->getScrollSpeed();
    // Both keys are held during the measured tick, and the column must still move at its normal
    // speed.
    key(KEY_RETURN, true);
    key(KEY_ESCAPE, true);
    const float before = screen->getScrollY();
    screenTick(0.1f);
    EXPECT_NEAR(before - screen->getScrollY(), speed * 0.1f, 1e-3f);
    key(KEY_RETURN, false);
    key(KEY_ESCAPE, false);
    // Runs to the full 400 seconds, long after the column has left the screen, because in play
    // nothing may start the closing.
    rollUntilClosing(screen, 400.0f);
    EXPECT_FALSE(screen->isClosing()) << "scrolled out during play, it stays";
}

} // namespace
