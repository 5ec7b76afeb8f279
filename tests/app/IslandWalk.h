#pragma once
// The island's levels played by keys and buttons in the whole game on OpenGL: the steps a player
// takes in the forest clearing (the trap taken up, the bun trapped and netted, the plum scanned,
// the gate to the camp) and in the camp (Wembick's talk and quest, feeding him the Bunlet, the
// checkpoint stone), shared by the tests of each level and the test of the whole loop. Where a
// step needs the player at a place, it stands the player there and turns the view, as a player
// walking up would; every wait is bounded by game time, and a wait no check looks into is
// passed on undrawn steps. The positions are the ones
// tools/content/forest_trail.py and tools/content/make_camp_level.py lay out.
#include "JournalFirstPersonGame.h"
#include "core/attributes/AttributeSet.h"
#include "gameplay/BlorvinObject.h"
#include "gameplay/MunchkitsObject.h"
#include "gameplay/Quest.h"
#include "gameplay/QuestManager.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/ScreenManager.h"
#include "hud/GUIHud.h"
#include "hud/dialogue/GUIDialogue.h"
#include "levels/SaveManager.h"
#include "menus/FeedingScreen.h"
#include "menus/ScopeScreen.h"
#include "objects/CheckpointObject.h"
#include "objects/NodePickObject.h"
#include "physics/PhysicsObject.h"
#include "scene/ClassObject.h"
#include "scene/VariableObject.h"
#include "triggers/ClassVariables.h"
#include "triggers/Expression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace test {

class IslandWalkTest : public JournalFirstPersonTest
{
protected:
    static constexpr const char* kCourse = "Content/Levels/Church_DemoControls.irr";
    static constexpr const char* kForest = "Content/Levels/Forest_Inner.irr";
    static constexpr const char* kCamp = "Content/Levels/Camp.irr";
    static constexpr const char* kTrapDefinition = "Content/Definitions/Tools/SnapTrap.xml";
    static constexpr const char* kBunlet = "Content/Definitions/Bugs/Bunlet.xml";
    static constexpr const char* kPlum = "Content/Definitions/Bugs/Plum.xml";
    static constexpr const char* kHandNet = "Content/Definitions/Tools/HandNet.xml";
    static constexpr const char* kResident = "Wembick";
    static constexpr const char* kResidentDefinition = "Content/Definitions/Blorvins/Wembick.xml";
    static constexpr const char* kQuest = "CampHungryWembick";
    static constexpr float kFeetToCentre = 1.65f;
    // The forest: where the walk stands (feet on the ground) before the bun's hollow, where the
    // trap lies open before its mouth, before the plum, in the gate's zone.
    static inline const irr::core::vector3df kBeforeHollow{-8.0f, 0.0f, -3.0f};
    static inline const irr::core::vector3df kTrapSpot{-8.0f, 0.05f, 1.2f};
    static inline const irr::core::vector3df kBeforePlum{2.0f, 0.0f, -3.0f};
    static inline const irr::core::vector3df kExitGate{13.0f, 0.0f, -2.0f};

    static SaveManager* saves() { return game.getSaveManager(); }
    static QuestManager* quests() { return game.getQuestManager(); }
    static GUIHud* hud() { return GUIHud::instance; }

    // ---- starting ----
    // The real start-up on the title screen, no level named, its settings in folder; the
    // language was chosen on an earlier start (the system names none here).
    void startAtTitle(const std::filesystem::path& folder, const std::string& language)
    {
        std::filesystem::create_directories(folder);
        const std::string entries = test::glWindowEntries(m_width, m_height) + "<string name=\"Game_Language\" value=\""
                                    + language + "\" />\n" + "<string name=\"Game_Client_Language\" value=\"\" />\n";
        ASSERT_EQ(test::startGlGame(folder.string(), entries, m_stepSeconds), 0);
        ASSERT_TRUE(stepUntil([] { return test::settledIn(LevelManager::kInitialLevelPath); }, 60.0));
    }
    static GUIScreen* active()
    {
        ScreenManager* screens = ScreenManager::getInstance();
        return screens ? screens->getActiveScreen() : nullptr;
    }
    // The row focused on its screen and confirmed, as a player moving onto it and pressing Return.
    void choose(GUIScreen* screen, irr::gui::IGUIElement* row)
    {
        ASSERT_NE(screen, nullptr);
        ASSERT_NE(row, nullptr);
        screen->setFocusedElement(row);
        idleSteps(3);
        tapKey(irr::KEY_RETURN, 4, 4);
    }

    // ---- moving and pressing ----
    static void standAt(const irr::core::vector3df& feet)
    {
        player()->teleport(feet + irr::core::vector3df(0, kFeetToCentre, 0));
    }
    static irr::core::vector3df at(const char* name)
    {
        irr::scene::ISceneNode* node = smgr()->getSceneNodeFromName(name);
        return node ? node->getAbsolutePosition() : irr::core::vector3df();
    }
    // Looks towards the point at eye height.
    void face(irr::core::vector3df point)
    {
        point.Y = playerCamera()->getAbsolutePosition().Y;
        lookAt(point);
        steps(2);
    }
    // Holds "Walk Forward" until done answers true or the game time runs out.
    bool walkUntil(const std::function<bool()>& done, double s)
    {
        postKey(irr::KEY_KEY_W, true);
        const bool reached = stepUntil(done, s);
        postKey(irr::KEY_KEY_W, false);
        steps(2);
        return reached;
    }
    // A key held for a few steps and let go, as a player taps it, and the steps after it. No
    // check looks at the frames of a tap: only the last step after it is drawn.
    void tapKey(irr::EKEY_CODE key, int held = 3, int after = 2)
    {
        postKey(key, true);
        for (int i = 0; i < held; ++i)
            undrawnStep();
        postKey(key, false);
        idleSteps(after);
    }
    // The left button pressed at the crosshair and let go, drawn as a tap is.
    void click(int held = 3)
    {
        const irr::core::position2di centre(m_width / 2, m_height / 2);
        postMouse(irr::EMIE_LMOUSE_PRESSED_DOWN, centre);
        for (int i = 0; i < held; ++i)
            undrawnStep();
        postMouse(irr::EMIE_LMOUSE_LEFT_UP, centre);
        idleSteps(2);
    }
    // Keeps the view on the point until the picker has an object of the class under the crosshair.
    bool aimAt(const irr::core::vector3df& point, SceneObject* owner)
    {
        return stepUntil(
            [point, owner] {
                lookAt(point);
                NodePickObject* picker = NodePickObject::current();
                SceneObject* hovered = picker ? picker->getHoveredObject() : nullptr;
                return hovered && (hovered == owner || hovered->getEnclosingClass() == owner);
            },
            3.0);
    }

    // ---- the forest ----
    static ClassObject* trap() { return named<ClassObject>("ForestTrap"); }
    static PhysicsObject* trapBase() { return named<PhysicsObject>("TrapBase"); }
    static float trapVariable(const char* name) { return getVariableFloat(trap(), name); }
    static ClassObject* bunClass() { return named<ClassObject>("ForestBunlet"); }
    static MunchkitsObject* bun() { return asMunchkits(bunClass() ? bunClass()->findChildById(1, 0) : nullptr); }
    static ClassObject* plum() { return named<ClassObject>("ForestPlum"); }
    static ScopeScreen* scope() { return ScopeScreen::getInstance(); }
    static bool bunCarries(const char* tags) { return bun() && matchesTagExpression(tags, bun()); }

    // The held trap laid by the left button on the ground spot, as a player does it: the
    // player looks ahead and down until the placement preview shows and rests, steps until the
    // preview lies on the spot, and clicks. Returns where the preview stood at the click.
    irr::core::vector3df placeTrapAt(const irr::core::vector3df& spot)
    {
        const irr::core::vector3df ahead(0.0f, 0.0f, 2.5f);
        irr::core::vector3df feet = spot - ahead;
        irr::core::vector3df shown;
        for (int attempt = 0; attempt < 4; ++attempt) {
            standAt(feet);
            // The view eases round to where it is turned, and the preview with it: it is read
            // once it has come to rest.
            irr::core::vector3df last(1e6f, 1e6f, 1e6f);
            const bool placing = stepUntil(
                [feet, ahead, &last] {
                    lookAt(feet + ahead);
                    if (!player()->isPlacing() || !player()->isPlacementValid())
                        return false;
                    const irr::core::vector3df now = player()->getPlacementPreview()->getAbsolutePosition();
                    const bool resting = now.getDistanceFrom(last) < 0.01f;
                    last = now;
                    return resting;
                },
                3.0);
            EXPECT_TRUE(placing) << "the placement preview shows";
            if (!placing)
                return shown;
            shown = player()->getPlacementPreview()->getAbsolutePosition();
            const irr::core::vector3df off(shown.X - spot.X, 0.0f, shown.Z - spot.Z);
            if (off.getLength() < 0.2f)
                break;
            feet -= off;
        }
        click();
        EXPECT_TRUE(stepUntil([] { return trapVariable("TrapHeld") == 0.0f; }, 2.0)) << "the trap leaves the hands";
        return shown;
    }

    // "Tool Interact" aimed at the trap by the path takes it into the hands.
    void takeTheTrap()
    {
        ASSERT_NE(trap(), nullptr);
        ASSERT_NE(trapBase(), nullptr);
        ASSERT_TRUE(aimAt(trapBase()->getAbsolutePosition(), trap())) << "the trap is under the crosshair";
        tapKey(irr::KEY_KEY_E);
        ASSERT_TRUE(stepUntil([] { return trapVariable("TrapHeld") != 0.0f; }, 2.0)) << "the trap reaches the hands";
        EXPECT_EQ(saves()->getInventoryCount(kTrapDefinition), 1);
        EXPECT_EQ(player()->getSelectedTool(), trap()) << "the tool manager keeps it selected";
    }

    // The bun runs from the player into the back of its hollow; the trap in the hands, placed by
    // the left button before the hollow's mouth, lands switched on and closed; the left button
    // opens it and it shuts on the bun, which keeps still until the net ("Interact") takes it
    // into the pack.
    void trapAndNetTheBun()
    {
        ASSERT_NE(bun(), nullptr) << "the hollow's class makes a creature";
        ASSERT_NE(trapVariable("TrapHeld"), 0.0f) << "the trap is in the hands";
        EXPECT_EQ(saves()->getInventoryCount(kHandNet), 1) << "the clearing puts the net into the pack";
        const int before = saves()->getInventoryCount(kBunlet);
        standAt(kBeforeHollow);
        ASSERT_TRUE(stepUntil([] { return bunCarries("#Fleeing"); }, 3.0)) << "the bun runs from the player";
        idle(2.0);
        const irr::core::vector3df hidden = bun()->getAbsolutePosition();
        EXPECT_GT(hidden.Z, 3.5f) << "at the back of the hollow";
        EXPECT_LT(std::abs(hidden.X + 8.0f), 0.6f) << "between its hedges";

        placeTrapAt(kTrapSpot);
        if (testing::Test::HasFailure())
            return;
        EXPECT_EQ(trapVariable("TrapActive"), 1.0f) << "placed, it is switched on";
        standAt(kBeforeHollow);
        idle(1.0);
        EXPECT_FALSE(bunCarries("#Stunned")) << "a shut trap holds nothing";

        lookAt(kTrapSpot);
        click();
        ASSERT_TRUE(stepUntil([] { return bunCarries("#Stunned"); }, 3.0))
            << "opened, the trap shuts on the bun "
            << trapBase()->getAbsolutePosition().getDistanceFrom(bun()->getAbsolutePosition()) << " away (trap at "
            << trapBase()->getAbsolutePosition().X << ", " << trapBase()->getAbsolutePosition().Z << ", bun at "
            << bun()->getAbsolutePosition().X << ", " << bun()->getAbsolutePosition().Z << ")";
        EXPECT_EQ(trapVariable("IsTrapOpen"), 0.0f) << "its jaws shut";
        VariableObject* caught = findVariableObject(trap(), "CaughtBugs");
        ASSERT_NE(caught, nullptr);
        EXPECT_EQ(caught->getObjectList(), std::vector<SceneObject*>{bun()}) << "it names what it holds";
        EXPECT_FALSE(bunCarries("#Fleeing"));
        const irr::core::vector3df caughtAt = bun()->getAbsolutePosition();
        idle(1.5);
        EXPECT_LT(bun()->getAbsolutePosition().getDistanceFrom(caughtAt), 0.3f) << "the trapped bun keeps still";
        EXPECT_FALSE(bunCarries("#Fleeing")) << "and runs no more";

        const irr::core::vector3df middle = caughtAt + irr::core::vector3df(0, 0.6f, 0);
        ASSERT_TRUE(aimAt(middle, bunClass())) << "the bun is under the crosshair";
        ASSERT_TRUE(stepUntil(
            [middle] {
                lookAt(middle);
                return bun()->isNetReachable();
            },
            2.0))
            << "the stunned bun is within the net's reach";
        tapKey(irr::KEY_KEY_E);
        ASSERT_TRUE(stepUntil([before] { return saves()->getInventoryCount(kBunlet) == before + 1; }, 2.0))
            << "in the pack";
        EXPECT_TRUE(stepUntil([] { return bun()->isCaptured(); }, 2.0));
    }

    // The scope, raised by its key, takes the plum as its focus; fired, it scans it; then it is
    // put away.
    void scanThePlum()
    {
        ASSERT_NE(plum(), nullptr);
        EXPECT_FALSE(saves()->isScanned(kPlum)) << "the plum is news to the scope";
        standAt(kBeforePlum);
        idle(0.5);
        tapKey(irr::KEY_KEY_R);
        ASSERT_TRUE(stepUntil([] { return scope() && scope()->isScopeActive(); }, 4.0)) << "the scope comes on";
        idle(0.5);
        auto* volume = dynamic_cast<PhysicsObject*>(plum()->findChildById(2, 0));
        ASSERT_NE(volume, nullptr) << "the plum's volume for the scope";
        ASSERT_TRUE(stepUntil(
            [volume] {
                lookAt(volume->getTransformedBoundingBox().getCenter());
                return scope() && scope()->getScanFocus()
                       && std::string(scope()->getScanFocus()->getDefinitionPath().c_str()) == kPlum;
            },
            5.0))
            << "the plum becomes the scan focus";
        tapKey(irr::KEY_KEY_B);
        ASSERT_TRUE(stepUntil([] { return saves()->isScanned(kPlum); }, 2.0)) << "the fire key scans the plum";
        tapKey(irr::KEY_BACK);
        idle(0.5);
        tapKey(irr::KEY_KEY_R);
        ASSERT_TRUE(stepUntil([] { return scope() == nullptr; }, 5.0)) << "the scope is put away";
    }

    // The gate's zone ends the level with the camp as the slot's resume point.
    void walkIntoTheCampGate()
    {
        ASSERT_NE(named("ExitToCamp"), nullptr);
        standAt(kExitGate);
        ASSERT_TRUE(stepUntil([] { return std::string(saves()->getAutoSavePath().c_str()) == kCamp; }, 3.0))
            << "the gate names the camp";
        EXPECT_TRUE(stepUntil([] { return game.getLevelManager()->getLevelPath() == kCamp; }, 30.0))
            << "the camp loads";
    }

    // ---- the camp ----
    static BlorvinObject* resident() { return asBlorvin(smgr()->getSceneNodeFromName(kResident)); }
    static int questState() { return quests()->getQuestState(kQuest); }
    static std::wstring questTitle() { return quests()->findQuestByName(kQuest)->title.c_str(); }
    static std::wstring textOf(GUIFreeTypeText* text) { return text ? std::wstring(text->getText()) : L""; }
    static std::string saved(int category, const char* name)
    {
        AttributeSet* set = saves()->getCategory(category);
        return set && set->existsAttribute(name) ? set->getAttributeAsString(name).c_str() : "";
    }
    static bool feedingShown()
    {
        FeedingScreen* screen = FeedingScreen::getInstance();
        return screen && screen->isShown();
    }
    // The HUD's quest banner shows the title.
    static bool bannerShows(const std::wstring& title, bool completed)
    {
        return hud()->getQuestHolder()->isVisible()
               && textOf(completed ? hud()->getQuestText() : hud()->getQuestText2()) == title;
    }

    // From the trail's end the player walks north into the strip before Wembick: his lines play,
    // the quest turns active with its banner and heads the HUD's objective panel; the talk ends.
    // The objective's text is the language's.
    void talkToWembick(const wchar_t* objectiveStart)
    {
        ASSERT_NE(resident(), nullptr) << "Wembick's class makes the resident";
        ASSERT_NE(quests()->findQuestByName(kQuest), nullptr) << "the quest file lists the camp's quest";
        EXPECT_LT(questState(), QS_Active);
        EXPECT_LT(player()->getAbsolutePosition().Z, at("TalkToWembick").Z - 3.0f)
            << "the player starts down the trail";
        face(at(kResident));
        bool bannerShown = false;
        ASSERT_TRUE(walkUntil(
            [&] {
                bannerShown = bannerShown || bannerShows(questTitle(), false);
                return questState() == QS_Active;
            },
            10.0))
            << "walking up the trail starts the talk and the quest";
        GUIDialogue* dialogue = GUIDialogue::instance;
        ASSERT_NE(dialogue, nullptr);
        EXPECT_TRUE(stepUntil([&] { return !textOf(dialogue->getRowText(0)).empty(); }, 2.0))
            << "his greeting shows its subtitle";
        bannerShown = bannerShown || stepUntil([&] { return bannerShows(questTitle(), false); }, 3.0);
        EXPECT_TRUE(bannerShown) << "the banner announces the quest";
        EXPECT_EQ(std::string(saves()->getPinnedQuest().c_str()), kQuest);
        EXPECT_EQ(textOf(hud()->getActiveQuestTitle()), questTitle()) << "the quest heads the panel";
        EXPECT_EQ(textOf(hud()->getActiveQuestTask(0)).rfind(objectiveStart, 0), 0u) << "its objective is listed";
        EXPECT_TRUE(saves()->isScanned(kResidentDefinition)) << "the journal learns him";
        ASSERT_TRUE(idleUntil([&] { return !dialogue->isBusy(); }, 10.0)) << "the talk ends";
    }

    // The feed key aimed at him opens the feeding screen; the Bunlet chosen by "Menu Confirm"
    // leaves the pack and becomes one of his parts, and the quest completes with its banner;
    // then he thanks the player.
    void feedWembickTheBunlet()
    {
        irr::core::stringc partsBefore;
        saves()->getBlorvinString(kResident, partsBefore);
        const int bunlets = saves()->getInventoryCount(kBunlet);
        ASSERT_GT(bunlets, 0) << "a Bunlet to feed";
        const irr::core::vector3df him = resident()->getAbsolutePosition();
        player()->teleport(irr::core::vector3df(him.X, kFeetToCentre, him.Z - 7.5f));
        steps(2);
        lookAt(resident()->getTransformedBoundingBox().getCenter());
        idle(1.0);
        for (int i = 0; i < 3 && !FeedingScreen::getInstance(); ++i)
            tapKey(irr::KEY_KEY_F, 2);
        ASSERT_NE(FeedingScreen::getInstance(), nullptr) << "the feed key at Wembick opens the feeding screen";
        ASSERT_TRUE(idleUntil(feedingShown, 5.0)) << "the intro ends";
        FeedingScreen* screen = FeedingScreen::getInstance();
        auto bunletFocused = [screen] {
            const int focused = screen->getFocusedOptionIndex();
            const auto& options = screen->getCreatureOptions();
            return focused >= 0 && focused < static_cast<int>(options.size()) && options[focused]->isEnabled()
                   && options[focused]->getData() == kBunlet;
        };
        for (int i = 0; i < 4 && !bunletFocused(); ++i)
            tapKey(irr::KEY_RIGHT, 2);
        ASSERT_TRUE(bunletFocused()) << "the Bunlet's option takes the focus";
        tapKey(irr::KEY_RETURN, 2);
        EXPECT_EQ(saves()->getInventoryCount(kBunlet), bunlets - 1) << "the Bunlet leaves the pack";
        ASSERT_TRUE(idleUntil([] { return FeedingScreen::getInstance() == nullptr; }, 12.0))
            << "the met quest closes the screen once he has eaten";
        bool completionShown = false;
        EXPECT_TRUE(stepUntil(
            [&] {
                completionShown = completionShown || bannerShows(questTitle(), true);
                return questState() == QS_Completed && completionShown;
            },
            6.0))
            << "the quest completes and its banner shows";
        irr::core::stringc parts, history;
        saves()->getBlorvinString(kResident, parts);
        saves()->getBlorvinHistory(kResident, history);
        EXPECT_NE(parts, partsBefore) << "one of his parts changed";
        EXPECT_NE(std::string(parts.c_str()).find("Bunlet"), std::string::npos) << parts.c_str();
        EXPECT_NE(std::string(history.c_str()).find("Bunlet"), std::string::npos) << "his history keeps the Bunlet";
        EXPECT_FALSE(saved(SC_BlorvinLimbs, "WembickUnlockedLimbs").empty()) << "his limbs are saved";
        // Fed, he asks for more: his word on it plays, and the talk ends.
        GUIDialogue* dialogue = GUIDialogue::instance;
        ASSERT_NE(dialogue, nullptr);
        EXPECT_TRUE(stepUntil([&] { return dialogue->isBusy(); }, 3.0)) << "his thanks play";
        ASSERT_TRUE(idleUntil([&] { return !dialogue->isBusy(); }, 10.0)) << "the talk ends";
    }

    // East along the path: the checkpoint stone saves the camp as the slot's resume point.
    void reachTheCheckpoint()
    {
        idle(1.0);
        face(at("CampCheckpoint"));
        LevelManager* levels = game.getLevelManager();
        auto* checkpoint = named<CheckpointObject>("CampCheckpoint");
        ASSERT_NE(checkpoint, nullptr);
        ASSERT_TRUE(walkUntil([&] { return checkpoint->isCheckpointSaved(); }, 10.0)) << "the stone is reached";
        ASSERT_TRUE(stepUntil([&] { return !levels->isSavingCheckpoint() && checkpoint->isActiveCheckpoint(); }, 10.0));
        EXPECT_TRUE(saves()->hasAutoSave());
        EXPECT_EQ(std::string(saves()->getAutoSavePath().c_str()), kCamp) << "Continue returns to the camp";
    }

    // Whether Wembick wears a Bunlet part.
    static bool wembickWearsABunlet()
    {
        bool wears = false;
        for (irr::s32 slot = 0; resident() && slot < BPS_COUNT; ++slot)
            wears = wears || resident()->isPartTransformedTo(slot, kBunlet);
        return wears;
    }
};

} // namespace test
