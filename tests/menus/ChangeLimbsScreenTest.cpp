// The limb selection: marker rows, the cursor's moves between markers on a made-up layout, the
// first hovered part, and the screen itself (hidden menu, icon text, which slots it offers).
#include "menus/ChangeLimbsScreen.h"

#include "menus/ExperimentScreen.h"
#include "menus/FeedingScreen.h"
#include "menus/MenuScreens.h"

#include "gameplay/BlorvinObject.h"
#include "gui/GUIFixture.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIMenuList.h"
#include "levels/LevelManager.h"
#include "levels/SaveFile.h"
#include "levels/SaveManager.h"
#include "scene/SceneObjectFactory.h"

#include <ISceneCollisionManager.h>
#include <ISceneManager.h>
#include <gtest/gtest.h>

#include <memory>
#include <string_view>
#include <vector>

using namespace irr;

namespace {

using Layout = ChangeLimbsScreen::MarkerLayout;
using Facts = ChangeLimbsScreen::PartFacts;

// A resident seen from the front: right-hand slots left of the middle (x 500).
Layout residentLayout()
{
    Layout layout;
    // Indexed by slot. The left and right limbs mirror each other about 500, such as 400 and 600,
    // so a move from a marker in the middle often finds two equally near. Those ties are wanted:
    // they show that the lower slot wins.
    const int x[15] = {500, 470, 500, 400, 600, 380, 620, 460, 540, 455, 545, 500, 450, 550, 500};
    for (int slot = 0; slot < 15; ++slot) {
        layout.x[static_cast<size_t>(slot)] = x[slot];
        // Both teeth share one marker, placed under the left tooth's slot, so the right one is not
        // offered.
        layout.selectable[static_cast<size_t>(slot)] = slot != BPS_TEETH_RIGHT;
    }
    return layout;
}

// Rows count upwards from the lower legs, 0, to the head, 6. Horns lie in rows 5 and 6 and the
// body in 2 and 3, so partRow picks one by direction: moving up gives 5 for a horn and 3 for the
// body, otherwise 6 and 2. rowOf ignores the direction and gives a fixed row, 5 and 3.
TEST(ChangeLimbsRowsTest, TwoRowSlotsDependOnTheDirection)
{
    struct Case
    {
        int slot, direction, row, counted;
    };
    const Case cases[] = {
        {BPS_NOSE, 1, 5, 5},           {BPS_TEETH_LEFT, -1, 4, 4},
        {BPS_UPPER_ARM_LEFT, 1, 3, 3}, {BPS_LOWER_ARM_RIGHT, 1, 2, 2},
        {BPS_UPPER_LEG_LEFT, 1, 1, 1}, {BPS_LOWER_LEG_LEFT, -1, 0, 0},
        {BPS_HEAD, 1, 6, 6},           {BPS_HORN_LEFT, 1, 5, 5},
        {BPS_HORN_RIGHT, 0, 6, 5},     {BPS_HORN_RIGHT, -1, 6, 5},
        {BPS_BODY, 1, 3, 3},           {BPS_BODY, -1, 2, 3},
        {BPS_BODY, 0, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        EXPECT_EQ(ChangeLimbsScreen::partRow(c.slot, c.direction), c.row);
        EXPECT_EQ(ChangeLimbsScreen::rowOf(c.slot), c.counted);
    }
    EXPECT_TRUE(ChangeLimbsScreen::isPartInRow(BPS_HORN_LEFT, 5));
    EXPECT_TRUE(ChangeLimbsScreen::isPartInRow(BPS_HORN_LEFT, 6));
    EXPECT_TRUE(ChangeLimbsScreen::isPartInRow(BPS_BODY, 2));
    EXPECT_TRUE(ChangeLimbsScreen::isPartInRow(BPS_BODY, 3));
    EXPECT_FALSE(ChangeLimbsScreen::isPartInRow(BPS_BODY, 4));
    EXPECT_FALSE(ChangeLimbsScreen::isPartInRow(BPS_HEAD, 5));
    // Slots run from 0 to 14. A slot outside them lies in no row, and the -1 that stands for no
    // hovered part gives row -1 and not a real one.
    EXPECT_FALSE(ChangeLimbsScreen::isPartInRow(15, 0));
    EXPECT_EQ(ChangeLimbsScreen::rowOf(-1), -1);
}

TEST(ChangeLimbsNavigationTest, UpAndDownFindTheNearestMarkerOfTheNextRowWithOne)
{
    struct Case
    {
        const char* what;
        int hovered, direction, expected;
        // Alters the standard layout for one row of the table; null leaves it as it is. A lambda
        // that captures nothing converts to this plain function pointer. With the body moved to
        // 510, for example, the left leg is 10 nearer and the right leg 10 further away, which
        // breaks the tie.
        void (*change)(Layout&);
    };
    const Case cases[] = {
        // Row 2 (where the body also lies) is skipped: the upper legs are equally near, the
        // lower slot wins.
        {"down from the body", BPS_BODY, -1, BPS_UPPER_LEG_RIGHT, nullptr},
        {"down from the body, nearer the left leg", BPS_BODY, -1, BPS_UPPER_LEG_LEFT,
         [](Layout& l) { l.x[BPS_BODY] = 510; }},
        {"up from the head: there is no row above", BPS_HEAD, 1, BPS_HEAD, nullptr},
        {"down from the head: the nose between the horns", BPS_HEAD, -1, BPS_NOSE, nullptr},
        {"up from a horn: the head", BPS_HORN_LEFT, 1, BPS_HEAD, nullptr},
        {"down from a horn: the teeth", BPS_HORN_LEFT, -1, BPS_TEETH_LEFT, nullptr},
        {"up from the left lower leg", BPS_LOWER_LEG_LEFT, 1, BPS_UPPER_LEG_LEFT, nullptr},
        {"up from the body: the teeth", BPS_BODY, 1, BPS_TEETH_LEFT, nullptr},
        // The right tooth is never a candidate, even offered and nearest.
        {"down from the nose past the right tooth", BPS_NOSE, -1, BPS_TEETH_LEFT,
         [](Layout& l) {
             // The right tooth is offered and lies straight below the nose at 500, while the left
             // one is 30 away. It still loses, so it is left out by its slot and not by its flag
             // or its distance.
             l.selectable[BPS_TEETH_RIGHT] = true;
             l.x[BPS_TEETH_RIGHT] = 500;
             l.x[BPS_TEETH_LEFT] = 530;
         }},
        {"up from a leg over unselectable arms: the body's lower row", BPS_UPPER_LEG_LEFT, 1, BPS_BODY,
         [](Layout& l) { l.selectable[BPS_LOWER_ARM_RIGHT] = l.selectable[BPS_LOWER_ARM_LEFT] = false; }},
        {"down from the teeth over an empty row 3", BPS_TEETH_LEFT, -1, BPS_LOWER_ARM_RIGHT,
         [](Layout& l) {
             // With row 3 empty the search goes on to row 2. The body is gone from there as well,
             // which leaves the two lower arms, equally far from the teeth, and the right one has
             // the lower slot.
             l.selectable[BPS_UPPER_ARM_RIGHT] = l.selectable[BPS_UPPER_ARM_LEFT] = l.selectable[BPS_BODY] = false;
         }},
        {"nothing selectable below", BPS_UPPER_LEG_LEFT, -1, BPS_UPPER_LEG_LEFT,
         [](Layout& l) { l.selectable[BPS_LOWER_LEG_RIGHT] = l.selectable[BPS_LOWER_LEG_LEFT] = false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh layout, so one case's changes cannot reach the next.
        Layout layout = residentLayout();
        if (c.change)
            c.change(layout);
        // When no marker is found the hovered slot itself comes back, so a caller can take the
        // result without a check for failure.
        EXPECT_EQ(ChangeLimbsScreen::findVerticalNeighbour(c.hovered, c.direction, layout), c.expected);
    }
}

TEST(ChangeLimbsNavigationTest, LeftAndRightStayInTheRowAndTakeTheNearestStrictlyBeside)
{
    struct Case
    {
        const char* what;
        // The row is passed in because the slot alone does not settle it. From the body, right
        // leads to the left upper arm's row or the left lower arm's, depending on whether the body
        // counts as row 3 or 2. Direction -1 means a smaller x and 1 a larger one.
        int hovered, row, direction, expected;
        void (*change)(Layout&);
    };
    const Case cases[] = {
        {"left from the left upper arm: the body", BPS_UPPER_ARM_LEFT, 3, -1, BPS_BODY, nullptr},
        {"right from the right upper arm: the body", BPS_UPPER_ARM_RIGHT, 3, 1, BPS_BODY, nullptr},
        {"right from the rightmost: stays", BPS_UPPER_ARM_LEFT, 3, 1, BPS_UPPER_ARM_LEFT, nullptr},
        {"the body counted in row 2", BPS_BODY, 2, 1, BPS_LOWER_ARM_LEFT, nullptr},
        {"same x is not beside", BPS_NOSE, 5, 1, BPS_HORN_LEFT, [](Layout& l) { l.x[BPS_HORN_RIGHT] = 500; }},
        {"equal distance: the lower slot", BPS_BODY, 3, -1, BPS_UPPER_ARM_RIGHT,
         [](Layout& l) {
             // Both arms now lie 50 to the left of the body, so only the order of the slots can
             // decide.
             l.x[BPS_UPPER_ARM_LEFT] = 450;
             l.x[BPS_UPPER_ARM_RIGHT] = 450;
         }},
        {"an unselectable neighbour is passed over", BPS_UPPER_ARM_LEFT, 3, -1, BPS_UPPER_ARM_RIGHT,
         [](Layout& l) { l.selectable[BPS_BODY] = false; }},
        {"a horn in the head's row", BPS_HEAD, 6, -1, BPS_HORN_RIGHT, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Layout layout = residentLayout();
        if (c.change)
            c.change(layout);
        EXPECT_EQ(ChangeLimbsScreen::findHorizontalNeighbour(c.hovered, c.row, c.direction, layout), c.expected);
    }
}

// The order is: a requested part, then one not yet transformed, then the caller's choice, then the
// nose, and -1 when nothing can be selected. Each block below takes away the reason for the rule
// before it.
TEST(ChangeLimbsNavigationTest, FirstPartFollowsTheRulesInOrder)
{
    auto allSelectable = [] {
        Facts facts;
        facts.selectable.fill(true);
        facts.selectable[BPS_TEETH_RIGHT] = false;
        return facts;
    };
    // Counts how often the fallback is asked, to show that it is called only once the earlier
    // rules have found nothing.
    int asked = 0;
    auto choice = [&asked](int slot) {
        return [&asked, slot] {
            ++asked;
            return slot;
        };
    };

    Facts requested = allSelectable();
    // No part is transformed, so the second rule would have an answer too; the requested leg has
    // to come before it.
    requested.requested[BPS_LOWER_LEG_LEFT] = true;
    EXPECT_EQ(ChangeLimbsScreen::chooseInitialPart(requested, choice(BPS_HEAD)), BPS_LOWER_LEG_LEFT);

    Facts fresh = allSelectable();
    // With the nose already transformed the teeth are next, and only the left tooth may stand for
    // them.
    fresh.transformed[BPS_NOSE] = true;
    fresh.selectable[BPS_TEETH_RIGHT] = true; // offered by mistake: still never chosen
    EXPECT_EQ(ChangeLimbsScreen::chooseInitialPart(fresh, choice(BPS_HEAD)), BPS_TEETH_LEFT);
    EXPECT_EQ(asked, 0);

    Facts full = allSelectable();
    // With each part transformed the second rule finds none, so the callback is asked for the
    // first time.
    full.transformed.fill(true);
    EXPECT_EQ(ChangeLimbsScreen::chooseInitialPart(full, choice(BPS_HORN_LEFT)), BPS_HORN_LEFT);
    EXPECT_EQ(asked, 1);
    // A choice of -1 counts as no choice. The nose is then taken although it is transformed, and a
    // null callback ends the same way.
    EXPECT_EQ(ChangeLimbsScreen::chooseInitialPart(full, choice(-1)), BPS_NOSE);
    EXPECT_EQ(ChangeLimbsScreen::chooseInitialPart(full, nullptr), BPS_NOSE);

    // Fresh facts have nothing selectable, so even the nose is not offered as a last resort.
    EXPECT_EQ(ChangeLimbsScreen::chooseInitialPart(Facts{}, nullptr), -1);
}

// The screen with its leg-only flag and facts open to the test.
class TestLimbsScreen : public ChangeLimbsScreen
{
public:
    using ChangeLimbsScreen::ChangeLimbsScreen;
    void setLegOnly(bool legOnly) { m_legOnlyMode = legOnly; }
    using ChangeLimbsScreen::readPartFacts;
    // Sets the flag directly, so a test can have the screen believe it lies over a feeding screen
    // when there is none.
    void pretendOverFeedingScreen() { m_overFeedingScreen = true; }
};

// A feeding screen given its resident after the fact, with the markers built for it.
class StagedFeedingScreen : public FeedingScreen
{
public:
    using FeedingScreen::FeedingScreen;
    void stage(BlorvinObject* resident)
    {
        // The resident has to be set before the markers are built, because they are built for it.
        m_resident.set(resident);
        buildMarkers();
    }
};

// Gives the limb selection what it reads in the game: a save manager and a level manager that know
// each other, reached through the menu services. The helpers create residents and screens and drop
// their own reference at once, so the pointers they return stay valid only while the scene or the
// GUI holds the object.
class ChangeLimbsScreenTest : public test::GUITest
{
protected:
    void SetUp() override
    {
        GUITest::SetUp();
        (new SceneObjectFactory(smgr()))->drop();
        saves = std::make_unique<SaveManager>(tmp().file("saves"));
        saves->init();
        levels = std::make_unique<LevelManager>();
        levels->init();
        // The managers refer to each other by plain pointer, so both have to exist before they are
        // linked, and TearDown has to take them down together.
        levels->setSaveManager(saves.get());
        saves->setLevelManager(levels.get());
        menuServices().levels = levels.get();
    }
    void TearDown() override
    {
        // The services are emptied first, as they hold a plain pointer to the level manager. The
        // screens go next, while both managers still exist, and the scene is cleared before the
        // base takes the device down.
        menuServices() = MenuServices();
        m_screens.reset();
        levels.reset();
        saves.reset();
        smgr()->clear();
        GUITest::TearDown();
    }

    BlorvinObject* makeResident()
    {
        auto* resident = new BlorvinObject(smgr()->getRootSceneNode(), smgr(), 700);
        resident->setName("Tavro");
        resident->drop(); // the scene holds it
        return resident;
    }
    StagedFeedingScreen* makeFeeding(BlorvinObject* resident)
    {
        auto* feeding = new StagedFeedingScreen(root(), env(), 0, true);
        feeding->drop(); // the GUI holds it
        feeding->stage(resident);
        return feeding;
    }
    // Ticks until the screen's intro is over (the feeding screen's takes a second).
    void showScreen(GUIScreen* screen)
    {
        // The limit of 120 ticks keeps a screen that never finishes its intro from hanging the
        // test.
        for (int i = 0; i < 120 && !screen->isShown(); ++i)
            screenTick();
        // An ASSERT inside a helper leaves only the helper. The calling test goes on, with the
        // failure recorded.
        ASSERT_TRUE(screen->isShown());
    }
    // Collects the visible markers in slot order, so the lists compared with it have to be in
    // ascending order too. Slots without a marker are passed over.
    static std::vector<int> shownMarkers(const FeedingScreen* feeding)
    {
        std::vector<int> shown;
        for (int slot = 0; slot < 15; ++slot)
            if (feeding->getPartMarker(slot) && feeding->getPartMarker(slot)->isVisible())
                shown.push_back(slot);
        return shown;
    }

    TestLimbsScreen* makeLimbs(BlorvinObject* resident, const char* creature)
    {
        auto* screen = new TestLimbsScreen(nullptr, env(), resident, creature, true);
        screen->drop(); // the GUI holds it
        return screen;
    }

    std::unique_ptr<SaveManager> saves;
    std::unique_ptr<LevelManager> levels;
};

TEST_F(ChangeLimbsScreenTest, HidesItsMenuAndNamesTheCreatureByItsIcon)
{
    TestLimbsScreen* screen = makeLimbs(nullptr, "Content/Definitions/Bugs/Zapfly.xml");
    // The instance pointer follows the screen's life: it is set by the construction in makeLimbs
    // and null again after remove, which lets go of the last reference.
    EXPECT_EQ(ChangeLimbsScreen::getInstance(), screen);
    EXPECT_STREQ(screen->getName(), "ChangeLimbsScreen");
    // The icon name is the definition's file name without folder and extension: Zapfly.xml becomes
    // [Zapfly] between the two markers.
    EXPECT_EQ(screen->getIconText(), core::stringw(L"/e[Zapfly]/e "));
    EXPECT_FALSE(screen->isSelectMode());
    ASSERT_NE(screen->getOptionList(), nullptr);
    // The list is hidden by its place and not by removing it. It has to exist, but its lower edge
    // lies above the top of the window; the title is treated the same way.
    EXPECT_LT(screen->getOptionList()->getRelativePosition().LowerRightCorner.Y, 0);
    ASSERT_NE(screen->getTitleText(), nullptr);
    EXPECT_LT(screen->getTitleText()->getRelativePosition().LowerRightCorner.Y, 0);
    EXPECT_TRUE(screen->isPauseForbidden());
    EXPECT_TRUE(screen->getLetsGameRun());
    EXPECT_TRUE(screen->isInGame());
    // No resident: nothing to choose.
    for (int slot = 0; slot < 15; ++slot)
        EXPECT_FALSE(screen->isPartSelectable(slot)) << slot;

    screen->remove();
    EXPECT_EQ(ChangeLimbsScreen::getInstance(), nullptr);
}

TEST_F(ChangeLimbsScreenTest, PlaceholderRowsOnlyWithTheResidentsHistoryCategory)
{
    // Without a save manager there is no history category to read, so no rows are made. The second
    // half links the manager again and gets five.
    levels->setSaveManager(nullptr);
    TestLimbsScreen* without = makeLimbs(nullptr, "");
    EXPECT_EQ(without->getOptionCount(), 0);
    EXPECT_TRUE(without->getIconText().empty());
    without->remove();

    levels->setSaveManager(saves.get());
    // Makes sure the category is there, so that the five rows below depend on it and not on the
    // link alone.
    ASSERT_NE(saves->getCategory(SC_BlorvinHistory), nullptr);
    TestLimbsScreen* with = makeLimbs(nullptr, "");
    EXPECT_EQ(with->getOptionCount(), 5);
    with->remove();
}

TEST_F(ChangeLimbsScreenTest, LegOnlySelectModeOffersAndStartsOnTheLeftLowerLeg)
{
    auto* resident = new BlorvinObject(smgr()->getRootSceneNode(), smgr(), 700);
    resident->setName("Tavro");
    resident->drop(); // the scene holds it
    TestLimbsScreen* screen = makeLimbs(resident, "Content/Definitions/Bugs/Zapfly.xml");
    screen->setSelectMode(true);
    screen->setLegOnly(true);
    // Loops over all fifteen slots, so this also fails when a second limb is offered beside the
    // leg.
    for (int slot = 0; slot < 15; ++slot)
        EXPECT_EQ(screen->isPartSelectable(slot), slot == ChangeLimbsScreen::kLegOnlySlot) << slot;

    const Facts facts = screen->readPartFacts();
    for (int slot = 0; slot < 15; ++slot)
        EXPECT_EQ(facts.requested[static_cast<size_t>(slot)], slot == ChangeLimbsScreen::kLegOnlySlot) << slot;
    // The callback offers the head, but in this mode the leg counts as requested, and that rule
    // comes first.
    EXPECT_EQ(ChangeLimbsScreen::chooseInitialPart(facts, [] { return BPS_HEAD; }), ChangeLimbsScreen::kLegOnlySlot);

    // Out of select mode the resident's unlocked limbs count, never the right tooth.
    screen->setSelectMode(false);
    EXPECT_FALSE(screen->isPartSelectable(BPS_TEETH_RIGHT));
    // Slot 15 is one past the last. It has to be refused and not used as an index.
    EXPECT_FALSE(screen->isPartSelectable(15));
    screen->remove();
}

TEST_F(ChangeLimbsScreenTest, MarkersShowOnlyWhileALimbSelectionIsShownAndWhatItOffers)
{
    // Marker places are 3D positions projected onto the screen, so the scene needs a camera before
    // any marker is drawn.
    smgr()->addCameraSceneNode(nullptr, core::vector3df(0, 1, -4), core::vector3df(0, 1, 0));
    BlorvinObject* resident = makeResident();
    StagedFeedingScreen* feeding = makeFeeding(resident);
    for (int slot = 0; slot < 15; ++slot)
        ASSERT_NE(feeding->getPartMarker(slot), nullptr) << slot;
    ASSERT_NE(feeding->getMarkerCursor(), nullptr);
    ASSERT_NE(feeding->getLimbTextBox(), nullptr);

    feeding->drawMarkers();
    EXPECT_TRUE(shownMarkers(feeding).empty()) << "no limb selection";
    // The cursor waits at x -1000, off the screen, while no part is hovered.
    EXPECT_EQ(feeding->getCursorTarget().X, -1000);

    TestLimbsScreen* limbs = makeLimbs(resident, "Content/Definitions/Bugs/Zapfly.xml");
    limbs->setSelectMode(true);
    limbs->setLegOnly(true);
    // The selection screen exists now but its intro is not over. Markers depend on it being shown,
    // so this draw still has to hide all of them.
    feeding->drawMarkers();
    EXPECT_TRUE(shownMarkers(feeding).empty()) << "not shown yet";
    showScreen(limbs);

    feeding->drawMarkers();
    EXPECT_EQ(shownMarkers(feeding), std::vector<int>{ChangeLimbsScreen::kLegOnlySlot});
    // The leg is what the quest step asks for: a yellow ring on a full-size marker.
    GUIImage* leg = feeding->getPartMarker(ChangeLimbsScreen::kLegOnlySlot);
    EXPECT_EQ(leg->getRelativePosition().getWidth(), feeding->scaled(30));
    GUIImage* ring = nullptr;
    // The ring is a child of the marker, found by its name. The cast gives null if that child is
    // not an image, which the check below catches.
    for (gui::IGUIElement* child : leg->getChildren())
        if (std::string_view(child->getName()) == "Top")
            ring = dynamic_cast<GUIImage*>(child);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->getColor().color, 0xFFFFFF00u);
    // Compares centres, because the marker is placed around its point and not with its corner on
    // it.
    EXPECT_EQ(leg->getRelativePosition().getCenter(), feeding->partMarkerPosition(ChangeLimbsScreen::kLegOnlySlot));

    // Out of select mode and leg-only mode every unlocked limb but the right tooth has one.
    limbs->setSelectMode(false);
    limbs->setLegOnly(false);
    // Clears the locks first, then locks twelve of the fifteen slots. That leaves the head, the
    // body and the right tooth unlocked, of which only the first two may get a marker.
    resident->setLimbsLocked("");
    for (int slot = 0; slot < 15; ++slot)
        if (slot != BPS_HEAD && slot != BPS_BODY && slot != BPS_TEETH_RIGHT)
            resident->lockLimb(slot);
    feeding->drawMarkers();
    EXPECT_EQ(shownMarkers(feeding), (std::vector<int>{BPS_HEAD, BPS_BODY}));
    resident->unlockLimb(BPS_TEETH_RIGHT);
    feeding->drawMarkers();
    EXPECT_EQ(shownMarkers(feeding), (std::vector<int>{BPS_HEAD, BPS_BODY}));

    limbs->remove();
    feeding->drawMarkers();
    EXPECT_TRUE(shownMarkers(feeding).empty());
    feeding->remove();
}

TEST_F(ChangeLimbsScreenTest, MarkerPlacesHoverAndSelection)
{
    smgr()->addCameraSceneNode(nullptr, core::vector3df(0, 1, -4), core::vector3df(0, 1, 0));
    BlorvinObject* resident = makeResident();
    StagedFeedingScreen* feeding = makeFeeding(resident);
    scene::ISceneCollisionManager* collision = smgr()->getSceneCollisionManager();
    // Takes the attach position anew at each call and projects it as the screen is expected to, so
    // the cases check only the shift added on top.
    auto projected = [&](int slot) {
        return collision->getScreenCoordinatesFrom3DPosition(resident->getPartAttachPosition(slot));
    };
    struct Case
    {
        // How far below the projected point the marker lies, before scaling to the window. Screen
        // y grows downwards, so the amount is added.
        int slot, drop;
    };
    for (const Case& c : {Case{BPS_BODY, 40}, Case{BPS_LOWER_LEG_LEFT, 20}, Case{BPS_LOWER_ARM_RIGHT, 20},
                          Case{BPS_HEAD, 0}, Case{BPS_NOSE, 0}}) {
        SCOPED_TRACE(c.slot);
        EXPECT_EQ(feeding->partMarkerPosition(c.slot),
                  projected(c.slot) + core::position2di(0, feeding->scaled(c.drop)));
    }
    // One teeth marker between both teeth, lower unless the bite is of size 2.
    const core::position2di left = projected(BPS_TEETH_LEFT), right = projected(BPS_TEETH_RIGHT);
    // Each value is halved before the sum, and the rounding matters in whole pixels: 301 and 303
    // give 150 + 151 = 301, while halving the sum of 604 gives 302. The halves have to be taken in
    // the same order as in the tested code for the places to be equal.
    const core::position2di between(left.X / 2 + right.X / 2, left.Y / 2 + right.Y / 2);
    resident->setBiteSize(1);
    EXPECT_EQ(feeding->partMarkerPosition(BPS_TEETH_LEFT), between + core::position2di(0, feeding->scaled(40)));
    resident->setBiteSize(2);
    EXPECT_EQ(feeding->partMarkerPosition(BPS_TEETH_LEFT), between);

    TestLimbsScreen* limbs = makeLimbs(resident, "Content/Definitions/Bugs/Zapfly.xml");
    feeding->setHoveredPart(BPS_HEAD);
    EXPECT_EQ(feeding->getCursorTarget(), feeding->partMarkerPosition(BPS_HEAD));
    // rfind with position 0 looks only at the start of the text, so this checks that it begins
    // with the creature's icon.
    EXPECT_EQ(feeding->getLimbTextBox()->getSourceText().rfind(L"/e[Zapfly]/e ", 0), 0u);

    // Selecting the hovered part twice clears the selection again.
    feeding->toggleSelectedPart();
    EXPECT_EQ(feeding->getSelectedPart(), BPS_HEAD);
    feeding->toggleSelectedPart();
    EXPECT_EQ(feeding->getSelectedPart(), -1);
    feeding->setHoveredPart(-1);
    EXPECT_EQ(feeding->getCursorTarget().X, -1000);
    // With nothing hovered the toggle must not select anything: -1 stays -1.
    feeding->toggleSelectedPart();
    EXPECT_EQ(feeding->getSelectedPart(), -1);
    limbs->remove();
    feeding->remove();
}

TEST_F(ChangeLimbsScreenTest, OnlyASelectModeConfirmTakesTheCreature)
{
    const char* creature = "Content/Definitions/Bugs/Zapfly.xml";
    saves->addInventoryCount(creature, 3);
    BlorvinObject* resident = makeResident();
    StagedFeedingScreen* feeding = makeFeeding(resident);

    // The experiment: every confirmed limb is free.
    auto* experiment = new ExperimentScreen(feeding, env(), resident, true);
    experiment->drop(); // the GUI holds it
    TestLimbsScreen* free = makeLimbs(resident, creature);
    feeding->setHoveredPart(BPS_HEAD);
    // Confirming acts on the selected part, so hovering alone is not enough. The same three steps
    // run again below, where only the mode differs.
    feeding->selectHoveredPart();
    free->confirm();
    EXPECT_EQ(saves->getInventoryCount(creature), 3);
    free->remove();
    // The experiment goes before the second half, so that select mode alone decides whether a
    // creature is taken. The count then falls from 3 to 2, one for the single confirm.
    experiment->remove();

    TestLimbsScreen* select = makeLimbs(resident, creature);
    select->setSelectMode(true);
    feeding->setHoveredPart(BPS_HEAD);
    feeding->selectHoveredPart();
    select->confirm();
    EXPECT_EQ(saves->getInventoryCount(creature), 2);
    select->remove();
    feeding->remove();
}

TEST_F(ChangeLimbsScreenTest, MenuDirectionsMoveTheHoveredMarker)
{
    smgr()->addCameraSceneNode(nullptr, core::vector3df(0, 1, -4), core::vector3df(0, 1, 0));
    BlorvinObject* resident = makeResident();
    // No limb is locked, so the moves below are limited by the markers' places alone.
    resident->setLimbsLocked("");
    StagedFeedingScreen* feeding = makeFeeding(resident);
    // The limb selection lies over a shown feeding screen: a hidden one keeps no hovered part.
    m_screens->pushScreen(feeding, nullptr);
    showScreen(feeding);
    TestLimbsScreen* limbs = makeLimbs(resident, "Content/Definitions/Bugs/Zapfly.xml");
    m_screens->pushScreen(limbs, feeding);
    showScreen(limbs);
    // Directions are meant for the active screen, so the steps below would prove nothing if
    // another one were on top.
    ASSERT_TRUE(limbs->isActiveScreen());
    // The player steers with the keys: a mouse pointer would pick the marker under it instead.
    map().setCurrentDevice(&keyboard());

    feeding->setHoveredPart(BPS_BODY);
    // The row is kept apart from the hovered part and catches up only on a later tick. Setting
    // both gives the move a matching start.
    limbs->setRowFromPart(BPS_BODY);
    // The event only notes the direction; the marker moves on the next tick.
    limbs->OnEvent(menuKey(1001)); // down: past the lower arms to an upper leg
    screenTick();
    const int leg = feeding->getHoveredPart();
    // Either leg will do, since the places come from the projected model and not from the made-up
    // layout, so which leg is nearer is not fixed.
    EXPECT_TRUE(leg == BPS_UPPER_LEG_RIGHT || leg == BPS_UPPER_LEG_LEFT) << leg;
    // The row follows the hovered marker on the next step.
    EXPECT_EQ(limbs->getCurrentRow(), 3);
    screenTick();
    // The move itself left the row at 3, the body's. This second tick takes it from the leg now
    // hovered, which lies in row 1.
    EXPECT_EQ(limbs->getCurrentRow(), 1);

    feeding->setHoveredPart(BPS_HEAD);
    limbs->OnEvent(menuKey(1000)); // up from the head: nowhere to go
    screenTick();
    EXPECT_EQ(feeding->getHoveredPart(), BPS_HEAD);
    // Directions are read once: nothing moves on the next tick.
    feeding->setHoveredPart(BPS_BODY);
    screenTick();
    EXPECT_EQ(feeding->getHoveredPart(), BPS_BODY);
    feeding->remove();
}

TEST_F(ChangeLimbsScreenTest, LeavesWhenTheFeedingScreenWentFirst)
{
    BlorvinObject* resident = makeResident();
    TestLimbsScreen* limbs = makeLimbs(resident, "Content/Definitions/Bugs/Zapfly.xml");
    // This reference keeps the screen readable after it has closed. It is given back by the drop
    // at the end, which has to come after remove.
    limbs->grab(); // the screen manager lets go of it once closed
    limbs->pretendOverFeedingScreen();
    // The flag claims a feeding screen and there is none, which is the state after that screen has
    // gone first.
    ASSERT_EQ(FeedingScreen::getInstance(), nullptr);
    EXPECT_EQ(limbs->getResident(), resident);
    // Leaving is noticed during a tick and not by the call above, so a few ticks are allowed for
    // it.
    for (int i = 0; i < 10 && !limbs->isClosing(); ++i)
        screenTick();
    EXPECT_TRUE(limbs->isClosing());
    // The screen lets go of its resident as it leaves, although the resident is still in the
    // scene.
    EXPECT_EQ(limbs->getResident(), nullptr);
    limbs->remove();
    limbs->drop();
}

} // namespace
