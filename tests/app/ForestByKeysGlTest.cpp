// The forest clearing as a new player meets it, by keys on OpenGL: the journal opened in the
// middle of its tutorial closes by its key or Escape; the scope's journal key opens the journal
// on what the scope just scanned; the hand net ("Interact") takes only a creature that lies open
// to it (stunned, or dozing), and the catch shows on the capture card, the pack page and the
// creature page's count. Every wait is bounded by game time.
#include "IslandWalk.h"
#include "gui/GUIScrollList.h"

#include <IGUIEnvironment.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace {

using namespace irr;

class ForestByKeysGlTest : public test::IslandWalkTest
{
protected:
    // A tenth of a second a step, a slow machine's frame rate, which the play here passes at.
    ForestByKeysGlTest()
    {
        m_level = kForest;
        m_stepSeconds = 1.0f / 10.0f;
    }

    static bool journalGone() { return journal() == nullptr; }
    static gui::IGUIElement* element(const char* name)
    {
        std::function<gui::IGUIElement*(gui::IGUIElement*)> search = [&](gui::IGUIElement* at) -> gui::IGUIElement* {
            if (std::string(at->getName()) == name)
                return at;
            for (gui::IGUIElement* child : at->getChildren())
                if (gui::IGUIElement* found = search(child))
                    return found;
            return nullptr;
        };
        return search(game.getDevice()->getGUIEnvironment()->getRootGUIElement());
    }
    static std::string focusedName(GUIScrollList* list)
    {
        gui::IGUIElement* item = list ? list->getItem(list->getCurrentIndex()) : nullptr;
        return item ? item->getName() : "";
    }
};

// The view turns as a player turns it: the pointer moved over the window (the window system's
// motion, which the game reads and pulls back to the middle) and the arrow keys, which turn at
// the same rate per second however many frames a second the game draws.
TEST_F(ForestByKeysGlTest, ThePointerAndTheArrowKeysTurnTheView)
{
    playerCamera()->setLookSensitivity(1.0f);
    InputManager::getInstance()->getMouse()->setMouseInputActive(true);
    // The heading of the view (an angle read back from the camera's matrix folds past 90 degrees).
    auto yaw = [] {
        core::vector3df forward(0.0f, 0.0f, 1.0f);
        playerCamera()->getAbsoluteTransformation().rotateVect(forward);
        return forward.getHorizontalAngle().Y;
    };
    auto turned = [](float from, float to) { return std::fmod(to - from + 540.0f, 360.0f) - 180.0f; };
    seconds(2.5); // the view's own fade-in of the look after the level's start

    // 40 pixels to the right on each of ten frames, from wherever the game left the pointer:
    // 400 pixels at 0.2 degrees each.
    const float before = yaw();
    for (int i = 0; i < 10; ++i) {
        const core::position2di to = game.getDevice()->getCursorControl()->getPosition() + core::position2di(40, 0);
        moveCursor(to);
        postMouse(EMIE_MOUSE_MOVED, to);
        steps(1);
    }
    steps(2);
    EXPECT_NEAR(turned(before, yaw()), 80.0f, 16.0f) << "the pointer turns the view to the right";

    // Held for a second of game time, on a fast and on a slow frame rate alike.
    for (float frame : {1.0f / 60.0f, 1.0f / 10.0f}) {
        SCOPED_TRACE(frame);
        game.setFixedTimeStep(frame);
        const float start = yaw();
        postKey(KEY_LEFT, true);
        for (float t = 0.0f; t < 0.999f; t += frame)
            step();
        postKey(KEY_LEFT, false);
        steps(2);
        EXPECT_NEAR(turned(start, yaw()), -120.0f, 15.0f) << "the left arrow turns 120 degrees a second";
    }
    game.setFixedTimeStep(m_stepSeconds);
}

TEST_F(ForestByKeysGlTest, TheJournalKeyAndEscapeCloseItInTheMiddleOfItsTutorial)
{
    SaveAttributeName tutorialDone("JournalTutorialComplete");
    ASSERT_EQ(saves()->getIntAttribute(SC_Save, tutorialDone), 0) << "a new player has not read the journal";
    for (EKEY_CODE key : {KEY_KEY_J, KEY_ESCAPE}) {
        SCOPED_TRACE(key == KEY_KEY_J ? "the journal key" : "Escape");
        ASSERT_NO_FATAL_FAILURE(openJournal());
        ASSERT_TRUE(stepUntil(noteShown, 3.0)) << "a tutorial note lies over the book";
        tap(key);
        EXPECT_TRUE(stepUntil(journalGone, 5.0)) << "the journal goes away";
        EXPECT_FALSE(noteShown()) << "and its notes with it";
        EXPECT_EQ(activeScreen(), nullptr) << "no pause menu or other screen came up";
        // Free to walk again.
        seconds(1.0);
        const core::vector3df before = player()->getAbsolutePosition();
        walkUntil([] { return false; }, 0.5);
        EXPECT_GT(player()->getAbsolutePosition().getDistanceFrom(before), 1.0f) << "the player walks again";
    }
}

TEST_F(ForestByKeysGlTest, TheScopesJournalKeyOpensTheJournalOnWhatItScanned)
{
    ASSERT_NO_FATAL_FAILURE(scanThePlum());
    // Raised again on the plum, and fired to bring up its card, which offers the journal.
    tapKey(KEY_KEY_R);
    ASSERT_TRUE(stepUntil([] { return scope() && scope()->isScopeActive(); }, 4.0));
    auto* volume = dynamic_cast<PhysicsObject*>(plum()->findChildById(2, 0));
    ASSERT_NE(volume, nullptr);
    ASSERT_TRUE(stepUntil(
        [volume] {
            lookAt(volume->getTransformedBoundingBox().getCenter());
            return scope() && scope()->getScanFocus()
                   && std::string(scope()->getScanFocus()->getDefinitionPath().c_str()) == kPlum;
        },
        5.0));
    tapKey(KEY_KEY_B);
    ASSERT_TRUE(stepUntil([] { return scope()->getCardShown() > 0.0f; }, 2.0)) << "the fire key shows the card";
    seconds(0.5);
    tapKey(KEY_KEY_K);
    ASSERT_TRUE(stepUntil([] { return journal() && journal()->isShown(); }, 6.0)) << "K opens the journal";
    EXPECT_EQ(journal()->currentTab, JournalTab::Pedia) << "on the creature pages";
    EXPECT_EQ(focusedName(journal()->munchkitList), kPlum) << "on the plum's entry, not the tutorial's";
}

TEST_F(ForestByKeysGlTest, TheNetTakesOnlyADozingBunAndTheCatchShowsEverywhere)
{
    ASSERT_NE(bun(), nullptr);
    EXPECT_EQ(saves()->getInventoryCount(kHandNet), 1) << "the clearing gives the net";
    standAt(kBeforeHollow);
    ASSERT_TRUE(stepUntil([] { return bunCarries("#Fleeing"); }, 3.0)) << "the bun runs from the player";
    seconds(2.0);
    const core::vector3df middle = bun()->getAbsolutePosition() + core::vector3df(0, 0.6f, 0);
    ASSERT_TRUE(aimAt(middle, bunClass())) << "the fleeing bun is under the crosshair";
    tapKey(KEY_KEY_E);
    seconds(0.5);
    EXPECT_EQ(saves()->getInventoryCount(kBunlet), 0) << "a bun awake and on the run slips the net";

    // Out of its range it hides, and dozes off a while later; a dozing bun does not flee. The
    // clearing's far corner lies more than 20 m from the hollow (and on the ground: a step off
    // the clearing falls, and the fall puts the player back by the bun).
    standAt(core::vector3df(12.0f, 0.0f, -15.0f));
    ASSERT_TRUE(stepUntil([] { return bunCarries("#Hidden"); }, 6.0)) << "it hides once the player is away";
    ASSERT_TRUE(stepUntil([] { return bunCarries("#Vulnerable"); }, 8.0)) << "and dozes off";
    standAt(middle + core::vector3df(0.0f, -0.6f, -3.0f));
    ASSERT_TRUE(stepUntil(
        [middle] {
            lookAt(middle);
            return bun()->isNetReachable();
        },
        4.0))
        << "the dozing bun lies open to the net";
    tapKey(KEY_KEY_E);
    ASSERT_TRUE(stepUntil([] { return saves()->getInventoryCount(kBunlet) == 1; }, 2.0)) << "netted";
    EXPECT_TRUE(stepUntil([] { return !bun()->isVisible(); }, 1.0)) << "and gone from the hollow";

    // The capture card shows the bun's sticker.
    seconds(0.6);
    gui::IGUIElement* sticker = element("BugCaptureImage");
    ASSERT_NE(sticker, nullptr);
    video::IImage* card = fullShot("FOREST_CAPTURE_CARD_FRAME");
    ASSERT_NE(card, nullptr);
    const core::recti area = sticker->getAbsolutePosition();
    bool shown = true;
    for (gui::IGUIElement* at = sticker; at; at = at->getParent())
        shown = shown && at->isVisible();
    EXPECT_TRUE(shown) << "the card's picture shows";
    double sum = 0.0, sumSquares = 0.0;
    int n = 0;
    for (s32 y = area.UpperLeftCorner.Y; y < area.LowerRightCorner.Y; y += 2)
        for (s32 x = area.UpperLeftCorner.X; x < area.LowerRightCorner.X; x += 2) {
            if (x < 0 || y < 0 || x >= m_width || y >= m_height)
                continue;
            const double l = card->getPixel(static_cast<u32>(x), static_cast<u32>(y)).getLuminance();
            sum += l, sumSquares += l * l, ++n;
        }
    card->drop();
    ASSERT_GT(n, 20) << "the picture lies on the window";
    const double mean = sum / n;
    EXPECT_GT(sumSquares / n - mean * mean, 100.0) << "a picture, not a blank";

    // The pack page holds it, and the creature pages count it as caught.
    seconds(4.0);
    ASSERT_NO_FATAL_FAILURE(openJournal());
    ASSERT_NO_FATAL_FAILURE(turnTo(JournalTab::Inventory));
    EXPECT_NE(std::find(journal()->inventoryPaths.begin(), journal()->inventoryPaths.end(), kBunlet),
              journal()->inventoryPaths.end())
        << "the pack page lists the Bunlet";
    ASSERT_NO_FATAL_FAILURE(turnTo(JournalTab::Pedia));
    bool listed = false;
    for (s32 i = 0; i < journal()->munchkitList->getItemCount(); ++i)
        listed = listed || std::string(journal()->munchkitList->getItem(i)->getName()) == kBunlet;
    EXPECT_TRUE(listed) << "the creature pages list the Bunlet";
    EXPECT_TRUE(saves()->isCaptured(kBunlet)) << "counted among the caught";
}

} // namespace
