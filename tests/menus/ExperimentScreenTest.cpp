// The experiment screen: the resident's feeding history read as plain names, the creatures'
// order, which options it makes (none without the creature catalogue) and its toggle prompt.
#include "menus/ExperimentScreen.h"

#include "gameplay/BlorvinObject.h"
#include "gui/GUIButton.h"
#include "gui/GUIFixture.h"
#include "gui/GUIFreeTypeText.h"
#include "levels/LevelManager.h"
#include "levels/SaveManager.h"
#include "menus/ChangeLimbsScreen.h"
#include "scene/SceneObjectFactory.h"

#include <IAttributes.h>
#include <IFileSystem.h>
#include <ISceneManager.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

using namespace irr;

namespace {

// Splitting happens at the semicolons: "a;;b;" gives a and b, because nothing stands between the
// two middle ones or after the last. Repeats have to survive, since the screen makes one option
// for each.
TEST(ExperimentHistoryTest, PlainNamesOnlyInOrderWithRepeats)
{
    struct Case
    {
        std::string history;
        std::vector<std::string> names;
    };
    // A piece that isn't a plain name is refused whole and the walk goes on behind it. Of the six
    // pieces in the row that begins with Fig, the slashes, the dot and the blank rule out four,
    // while the digit, underscore and hyphen of Snail_2-b pass. A name of 97 letters is too long,
    // yet the Moth after it is still read.
    const Case cases[] = {
        {"a;;b;", {"a", "b"}},
        {"", {}},
        {";;;", {}},
        {"Zapfly;Apple;Zapfly", {"Zapfly", "Apple", "Zapfly"}},
        {"Fig;../Bugs/Fig;Bugs/Fig;Fig.xml;two words;Snail_2-b", {"Fig", "Snail_2-b"}},
        {"..;.;/;Moth", {"Moth"}},
        {std::string(97, 'x') + ";Moth", {"Moth"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.history);
        EXPECT_EQ(ExperimentScreen::splitHistory(c.history.c_str()), c.names);
    }
    // A null history counts as one without names, so callers needn't test the pointer first.
    EXPECT_TRUE(ExperimentScreen::splitHistory(nullptr).empty());
}

TEST(ExperimentHistoryTest, SortsByCodeUnitsShorterFirst)
{
    std::vector<ExperimentEntry> entries;
    for (const wchar_t* name : {L"Abc", L"Ab", L"b", L"B", L"\u00C4rm", L"Zed", L"", L"Ab"})
        entries.push_back({name, name, ""});
    // Code units put capitals before small letters and plain letters before accented ones,
    // whatever the locale: B is 66, Z 90, b 98 and the A with two dots 196. Ab comes before Abc,
    // being its prefix.
    std::stable_sort(entries.begin(), entries.end(), &ExperimentScreen::sortsBefore);
    std::vector<std::wstring> order;
    for (const ExperimentEntry& entry : entries)
        order.push_back(entry.sortName);
    EXPECT_EQ(order, (std::vector<std::wstring>{L"", L"Ab", L"Ab", L"Abc", L"B", L"Zed", L"b", L"\u00C4rm"}));
    // The order must be strict: std::stable_sort needs false for equal names in both directions.
    // Places 1 and 2 hold the two Ab after the sort.
    EXPECT_FALSE(ExperimentScreen::sortsBefore(entries[1], entries[2])); // equal names: neither first
}

class ExperimentScreenTest : public test::GUITest
{
protected:
    void SetUp() override
    {
        GUITest::SetUp();
        (new SceneObjectFactory(smgr()))->drop();
        // The managers get each other's raw pointers, so both have to exist before they are joined
        // and neither may be used once the other is gone.
        saves = std::make_unique<SaveManager>(tmp().file("saves"));
        saves->init();
        levels = std::make_unique<LevelManager>();
        levels->init();
        levels->setSaveManager(saves.get());
        saves->setLevelManager(levels.get());
        // The definitions are read from a content folder of the test's own.
        std::filesystem::create_directories(tmp().path() / "Content/Definitions/Bugs");
        // Kept before the change, as TearDown has to put it back: the working folder belongs to
        // the whole process, and the relative Content paths must resolve inside the temporary one.
        m_savedFolder = std::filesystem::current_path();
        std::filesystem::current_path(tmp().path());
    }
    // The folder goes back first, then the screens go while the managers still stand, and the
    // scene is emptied before the base class takes its turn.
    void TearDown() override
    {
        std::filesystem::current_path(m_savedFolder);
        m_screens.reset();
        levels.reset();
        saves.reset();
        smgr()->clear();
        GUITest::TearDown();
    }

    // The path is relative, so it lands in the test's folder only after SetUp. The folder must
    // exist, since a stream that can't open writes nothing and reports nothing here.
    static void writeDefinition(const std::string& path, const std::string& firstName)
    {
        std::ofstream(path) << "<?xml version=\"1.0\"?>\n<Definition>\n<Attribute type=\"string\" name=\"FirstName\" "
                               "value=\""
                            << firstName << "\" />\n</Definition>\n";
    }
    static void writeCreature(const std::string& stem, const std::string& firstName)
    {
        writeDefinition("Content/Definitions/Bugs/" + stem + ".xml", firstName);
    }

    // The history enters as the BugsHistoryList attribute, through deserializeAttributes. The
    // pointer returned is borrowed and must not be used once TearDown has cleared the scene.
    BlorvinObject* makeResident(const char* history)
    {
        auto* resident = new BlorvinObject(smgr()->getRootSceneNode(), smgr(), 700);
        resident->setName("Tavro");
        resident->drop(); // the scene holds it
        io::IAttributes* attributes = device()->getFileSystem()->createEmptyAttributes();
        attributes->addString("BugsHistoryList", history);
        resident->deserializeAttributes(attributes);
        attributes->drop();
        return resident;
    }
    ExperimentScreen* openScreen(BlorvinObject* resident)
    {
        auto* screen = new ExperimentScreen(nullptr, env(), resident, true);
        screen->drop(); // the GUI holds it
        return screen;
    }
    static std::vector<std::string> optionNames(const ExperimentScreen* screen)
    {
        std::vector<std::string> names;
        for (s32 i = 0; i < screen->getOptionCount(); ++i) {
            EXPECT_EQ(screen->getOption(i)->getID(), i);
            names.emplace_back(screen->getOption(i)->getName());
        }
        return names;
    }

    std::unique_ptr<SaveManager> saves;
    std::unique_ptr<LevelManager> levels;
    std::filesystem::path m_savedFolder;
};

TEST_F(ExperimentScreenTest, OneOptionPerLoadableCreatureInNameOrder)
{
    writeDefinition("Content/Definitions/Munchkits.xml", "Catalogue");
    writeCreature("Zapfly", "Zapfly");
    writeCreature("Moth", "Moth");
    writeCreature("Mothra", "Mothra");
    // Six names go in and four come out: Missing has no file and ../Bugs/Moth isn't a plain name,
    // which leaves Mothra, Zapfly, Moth and Zapfly to be sorted.
    BlorvinObject* resident = makeResident("Mothra;Zapfly;;Missing;../Bugs/Moth;Moth;Zapfly;");
    ASSERT_EQ(resident->getBugsHistoryList(), core::stringc("Mothra;Zapfly;;Missing;../Bugs/Moth;Moth;Zapfly;"));

    ExperimentScreen* screen = openScreen(resident);
    EXPECT_EQ(ExperimentScreen::getInstance(), screen);
    EXPECT_STREQ(screen->getName(), "ExperimentScreen");
    // Shorter first on a common prefix; repeats stay; a missing or refused name makes none.
    EXPECT_EQ(optionNames(screen),
              (std::vector<std::string>{"Content/Definitions/Bugs/Moth.xml", "Content/Definitions/Bugs/Mothra.xml",
                                        "Content/Definitions/Bugs/Zapfly.xml", "Content/Definitions/Bugs/Zapfly.xml"}));
    EXPECT_EQ(core::stringw(screen->getOption(0)->getText()), core::stringw(L"/e[Moth]/e Moth"));
    // The list stands on the right, 300 layout pixels down; the title shows the screen's name.
    EXPECT_EQ(screen->getOption(0)->getRelativePosition().UpperLeftCorner,
              core::position2di(screen->getReferenceWidth() - screen->scaled(500), screen->scaled(300)));
    ASSERT_NE(screen->getTitleText(), nullptr);
    EXPECT_EQ(screen->getTitleText()->getRelativePosition().getWidth(), screen->scaled(420));
    // Without the randomizer unlocked there is no toggle prompt, but there is a back prompt.
    EXPECT_EQ(screen->getActionButton(), nullptr);
    EXPECT_NE(screen->getBackButton(), nullptr);

    // Without a feeding screen choosing a creature opens nothing.
    screen->chooseCreature(dynamic_cast<GUIButton*>(screen->getOption(0)));
    EXPECT_EQ(ChangeLimbsScreen::getInstance(), nullptr);

    screen->remove();
    EXPECT_EQ(ExperimentScreen::getInstance(), nullptr);
}

TEST_F(ExperimentScreenTest, NoCatalogueNoOptions)
{
    writeCreature("Zapfly", "Zapfly");
    ExperimentScreen* screen = openScreen(makeResident("Zapfly;"));
    EXPECT_EQ(screen->getOptionCount(), 0);
    screen->remove();

    // Nor without a resident (its history is then empty).
    writeDefinition("Content/Definitions/Munchkits.xml", "Catalogue");
    // The catalogue now exists, so only the absent resident can explain the empty list.
    ExperimentScreen* empty = openScreen(nullptr);
    EXPECT_EQ(empty->getOptionCount(), 0);
    empty->remove();
}

TEST_F(ExperimentScreenTest, LeavesWhenTheFeedingScreenWentFirst)
{
    struct OrphanedScreen : ExperimentScreen
    {
        using ExperimentScreen::ExperimentScreen;
        // Sets the mark of a screen opened over a feeding screen while no such screen exists,
        // which is the state left when the feeding screen goes first.
        void pretendOverFeedingScreen() { m_overFeedingScreen = true; }
    };
    BlorvinObject* resident = makeResident("");
    auto* screen = new OrphanedScreen(nullptr, env(), resident, true);
    screen->pretendOverFeedingScreen();
    EXPECT_EQ(screen->getResident(), resident);
    // Leaving may take several ticks; 60 is the limit after which the test fails instead of
    // hanging.
    for (int i = 0; i < 60 && !screen->isClosing(); ++i)
        screenTick();
    EXPECT_TRUE(screen->isClosing());
    EXPECT_EQ(screen->getResident(), nullptr);
    screen->remove();
    screen->drop(); // held here: the screen manager lets go of it once closed
}

} // namespace
