// The feeding screen's food items: their places on the arch, the models built from the
// creatures' definitions (scale, refused paths), the name label for pad and mouse players, and
// the eating flight (its key values, the throw's drift, and a cry that never outlives it).
#include "menus/FeedingScreen.h"

#include "MenuTestRig.h"
#include "animators/TimedAnimator.h"
#include "characters/CharacterObject.h"
#include "common/LogLines.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "gameplay/BlorvinObject.h"
#include "gameplay/FeedingServices.h"
#include "gui/GUIFixture.h"
#include "gui/GUIMenuButton.h"
#include "input/devices/GamepadDevice.h"
#include "levels/LevelManager.h"
#include "levels/SaveManager.h"
#include "menus/MenuScreens.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectFactory.h"
#include "sound/SoundManager.h"

#include <ICameraSceneNode.h>
#include <ISceneCollisionManager.h>
#include <ISceneManager.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

using namespace irr;

namespace {

// The screen with its stage set by hand: the tests place the target point, the axes, the
// holder and the options themselves.
class StagedFeedingScreen : public FeedingScreen
{
public:
    using FeedingScreen::FeedingScreen;

    void stage(scene::ISceneManager* smgr, const core::vector3df& target)
    {
        m_targetPoint = target;
        m_forward.set(0.0f, 0.0f, 1.0f);
        m_right.set(1.0f, 0.0f, 0.0f);
        m_cameraPosition = target - m_forward * 16.0f;
        auto* holder = new SceneObject(smgr->getRootSceneNode(), smgr, -1);
        holder->setName("FoodSceneHolder");
        m_foodHolder.set(holder);
        holder->drop();
    }
    // n options, all of the creature unless a path per option is given.
    void setOptions(const std::vector<std::string>& creatures)
    {
        for (GUIMenuButton* option : m_creatureOptions)
            option->remove();
        m_creatureOptions.clear();
        for (const std::string& creature : creatures) {
            // Out of the pointer's way, as the screen's hidden list is.
            auto* option =
                new GUIMenuButton(this, L"", nullptr, Environment, this, -1, core::recti(-50, -50, -40, -40));
            option->setData(creature);
            option->setName(creature.c_str());
            m_creatureOptions.push_back(option);
            option->drop();
        }
    }
    void setCountsMode(bool on) { m_countsMode = on; }
    float introDuration() const { return m_introDuration; }
    void setResident(BlorvinObject* resident) { m_resident.set(resident); }
    // The food of that option in focus, as moving onto its option puts it there.
    void focusFood(int index)
    {
        m_focusedFoodIndex = index;
        if (index >= 0 && static_cast<size_t>(index) < getCreatureOptions().size())
            setFocusedElement(getCreatureOptions()[static_cast<size_t>(index)]);
    }
    void setDragVelocity(const core::vector3df& velocity) { m_dragVelocity = velocity; }
    const core::vector3df& dragVelocity() const { return m_dragVelocity; }
    void show() { m_transitionState = Shown; }
};

class FoodItemsTest : public test::GUITest
{
protected:
    void SetUp() override
    {
        GUITest::SetUp();
        (new SceneObjectFactory(smgr()))->drop();
        setGameDevice(device());
        saves = std::make_unique<SaveManager>(tmp().file("saves"));
        saves->init();
        levels = std::make_unique<LevelManager>();
        levels->init();
        levels->setSaveManager(saves.get());
        saves->setLevelManager(levels.get());
        screen = new StagedFeedingScreen(root(), env(), 0, true);
        screen->drop(); // the GUI root keeps it
        // The screen's own opening reads no inventory: the tests give it their options.
        menuServices().levels = levels.get();
        screen->stage(smgr(), kTarget);
    }
    void TearDown() override
    {
        if (screen)
            screen->remove();
        menuServices() = MenuServices();
        feedingServices() = FeedingServices();
        smgr()->clear();
        levels.reset();
        saves.reset();
        sound.reset();
        for (const std::string& file : files)
            std::filesystem::remove(file);
        setGameDevice(nullptr);
        GUITest::TearDown();
    }

    // A creature definition under Content/ (removed after the test); returns its path.
    std::string writeCreature(const std::string& stem, const std::string& keys)
    {
        const std::string path = "Content/Definitions/Bugs/FoodItemsTest" + stem + ".xml";
        std::ofstream(path) << "<?xml version=\"1.0\"?>\n<Definition>\n"
                            << "<Attribute name=\"FirstName\" type=\"string\" value=\"" << stem << "\" />\n"
                            << keys << "</Definition>\n";
        files.push_back(path);
        return path;
    }
    static std::string key(const char* name, const char* type, const std::string& value)
    {
        return std::string("<Attribute name=\"") + name + "\" type=\"" + type + "\" value=\"" + value + "\" />\n";
    }

    // Runs the scene's animators for one tick of the given length.
    void animate(float seconds)
    {
        m_clock.setFrameDelta(seconds);
        m_time += static_cast<u32>(seconds * 1000.0f);
        smgr()->getRootSceneNode()->OnAnimate(m_time);
    }

    SoundManager& makeSound()
    {
        sound = test::makeSilentMixer();
        return *sound;
    }
    // Mixes a tick and lets the manager free what was released.
    void mix()
    {
        std::vector<float> buffer(2 * 2400, 0.0f);
        sound->getCoreSystem().renderOutput(buffer.data(), 2400);
        sound->update();
    }
    int instancesOf(const char* event) const { return test::eventInstances(*sound, event); }

    const core::vector3df kTarget{2.0f, 10.0f, 30.0f};
    std::unique_ptr<SaveManager> saves;
    std::unique_ptr<LevelManager> levels;
    std::unique_ptr<SoundManager> sound;
    StagedFeedingScreen* screen = nullptr;
    std::vector<std::string> files;
    u32 m_time = 1000;
};

// A point of the arch: on a half circle of the radius around the centre 7.5 below T + (0, 1, 0),
// from its left end (0 degrees) over the top to its right end (180).
core::vector3df archPoint(const core::vector3df& target, float degrees, float radius)
{
    const float theta = degrees * core::DEGTORAD;
    const core::vector3df centre = target + core::vector3df(0.0f, 1.0f - 7.5f, 0.0f);
    return centre + core::vector3df(-std::cos(theta), std::sin(theta), 0.0f) * radius;
}

void expectNear(const core::vector3df& actual, const core::vector3df& expected, const std::string& what)
{
    EXPECT_NEAR(actual.X, expected.X, 1e-3f) << what;
    EXPECT_NEAR(actual.Y, expected.Y, 1e-3f) << what;
    EXPECT_NEAR(actual.Z, expected.Z, 1e-3f) << what;
}

} // namespace

TEST_F(FoodItemsTest, SlotsSpreadOverTheArchAndStartASmallerOneAfter34)
{
    struct Case
    {
        int options;
        bool counts;
        float index;
        float degrees;
        float radius;
    };
    const Case cases[] = {
        {1, false, 0.0f, 90.0f, 15.0f},                    // a single item stands at the top
        {2, false, 0.0f, 52.0f, 15.0f},                    // spread 104: the pair clusters around the top
        {2, false, 1.0f, 128.0f, 15.0f},                   //
        {15, false, 0.0f, 0.0f, 15.0f},                    // from 15 on the whole half circle
        {15, false, 14.0f, 180.0f, 15.0f},                 //
        {15, false, 7.0f, 90.0f, 15.0f},                   //
        {35, false, 33.0f, 180.0f, 15.0f},                 // the 34th closes the first arch
        {35, false, 34.0f, 0.0f, 13.0f},                   // the 35th opens a smaller one
        {35, true, 34.0f, 0.0f, 14.5f},                    // counts mode starts wider
        {15, false, -3.0f, -3.0f / 14.0f * 180.0f, 15.0f}, // the intro comes from before the start
        {2, false, -1.0f, 52.0f - 76.0f, 15.0f},           // -1 mod 2 is -1, -1 / 2 truncates to 0
        {2, false, -3.0f, 52.0f - 76.0f, 17.0f},           // -3 / 2 truncates to -1: the radius grows
        {15, false, 2.5f, 2.0f / 14.0f * 180.0f, 15.0f},   // fractions truncate toward zero
    };
    for (const Case& c : cases) {
        screen->setOptions(std::vector<std::string>(static_cast<size_t>(c.options), "x"));
        screen->setCountsMode(c.counts);
        expectNear(screen->foodSlotPosition(c.index), archPoint(kTarget, c.degrees, c.radius),
                   "n=" + std::to_string(c.options) + " i=" + std::to_string(c.index));
    }
}

TEST_F(FoodItemsTest, ModelsTakeTheirScaleAndRefusedPathsLoadNothingWithOneWarning)
{
    const std::string small = writeCreature("Small", key("InventoryMeshScale", "float", "2"));
    const std::string negative = writeCreature("Negative", key("InventoryMeshScale", "float", "-1"));
    const std::string broken = writeCreature("Broken", key("InventoryMeshScale", "float", "nan"));
    const std::string refused = writeCreature("Refused", key("InventoryMeshPath", "string", "../outside/Bug.x")
                                                             + key("CharacterProfilePath", "string", "/etc/Bug.xml"));
    for (const std::string& path : {small, negative, broken, refused})
        saves->setInventoryCount(path.c_str(), 1);
    screen->setOptions({small, negative, broken, refused, refused});

    test::CaughtLog log(device());
    screen->buildFoodItems();
    ASSERT_EQ(screen->getFoodCount(), 5u);
    const float expected[] = {1.0f, 0.5f, 0.5f, 0.5f, 0.5f};
    for (size_t i = 0; i < 5; ++i) {
        CharacterObject* model = screen->getFoodRecord(i)->getModel();
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->getParent(), screen->getFoodHolder());
        EXPECT_STREQ(model->getName(), "FoodCharacter");
        EXPECT_FLOAT_EQ(model->getScale().X, expected[i]) << "option " << i;
        EXPECT_EQ(screen->getFoodRecord(i)->index, static_cast<int>(i));
    }
    EXPECT_EQ(screen->getFoodRecord(3)->getModel()->getMeshNode(), nullptr);
    int warnings = 0;
    for (const std::string& line : log.lines())
        warnings += line.find("refused") != std::string::npos ? 1 : 0;
    EXPECT_EQ(warnings, 2) << "one per refused path of the creature, not one per option\n" << log.text();
    EXPECT_GE(screen->introDuration(), 0.9f + 0.02f * 4.0f - 1e-4f);

    // The intro brings each item from its start to its rest place on the arch.
    for (int tick = 0; tick < 80; ++tick)
        animate(1.0f / 60.0f);
    for (size_t i = 0; i < 5; ++i) {
        FoodItemRecord* record = screen->getFoodRecord(i);
        expectNear(record->getModel()->getAbsolutePosition(), record->restPosition, "item " + std::to_string(i));
        expectNear(record->restPosition, screen->foodSlotPosition(static_cast<float>(i)), "rest");
    }
}

TEST_F(FoodItemsTest, FlightKeyValuesForEatingAndGivingBack)
{
    auto* resident = new BlorvinObject(smgr()->getRootSceneNode(), smgr(), -1);
    resident->setPosition(kTarget);
    resident->setRotation(core::vector3df(0.0f, 30.0f, 0.0f));
    resident->updateAbsolutePosition();
    screen->setResident(resident);
    resident->drop();
    const core::vector3df mouth = resident->getAbsolutePosition() + core::vector3df(0.0f, 0.6f, 0.0f);
    const core::vector3df facing = resident->getForwardDirection();

    auto* model = new CharacterObject(screen->getFoodHolder(), smgr(), -1);
    model->drop();
    const core::vector3df start(-8.0f, 2.0f, 10.0f);
    struct Case
    {
        bool eating;
        float x;
        float b;     // the path parameter
        float scale; // times the full scale
    };
    const Case cases[] = {
        {true, 0.0f, 0.0f, 1.0f},
        {true, 0.5f, 0.5f, 1.0f},
        {true, 0.75f, 0.75f, 1.0f},
        {true, 0.875f, 0.875f, 0.5f},
        {true, 1.0f, 1.0f, 0.0f},
        {false, 0.0f, 1.0f, 0.01f},
        {false, 0.5f, 5.0f / 6.0f, 0.25f / 0.45f * 0.99f + 0.01f},
        {false, 0.75f, 1.0f - 0.35f / 0.6f, 1.0f},
        {false, 1.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        FeedItem item;
        item.model.set(model);
        item.flightStart = start;
        item.fullScale.set(2.0f, 2.0f, 2.0f);
        item.eating = c.eating;
        model->setScale(item.fullScale);
        screen->stepFeedItem(c.x, item, nullptr);
        const float h = (3.0f - 2.0f * c.b) * c.b * c.b;
        const core::vector3df expected =
            start + (mouth - start) * h + facing * (5.0f * (1.0f - std::fabs(2.0f * c.b - 1.0f)));
        const std::string what = std::string(c.eating ? "eating" : "given back") + " x=" + std::to_string(c.x);
        expectNear(model->getAbsolutePosition(), expected, what);
        EXPECT_NEAR(model->getScale().X, 2.0f * c.scale, 1e-4f) << what;
    }
}

TEST_F(FoodItemsTest, AThrowDriftsTheFlightStartLessAndLessAndCountsModeReturnsTheItem)
{
    const std::string creature = writeCreature("Thrown", "");
    saves->setInventoryCount(creature.c_str(), 3);
    screen->setOptions({creature});
    screen->setCountsMode(true);
    screen->buildFoodItems();
    for (int tick = 0; tick < 80; ++tick)
        animate(1.0f / 60.0f);
    FoodItemRecord* record = screen->getFoodRecord(0);
    ASSERT_NE(record, nullptr);
    CharacterObject* model = record->getModel();
    GUIButton* option = screen->getCreatureOptions()[0];
    option->setEnabled(false); // as the choice left it

    // The drift alone: every step moves the start by velocity x frame time x (1 - x).
    FeedItem drift;
    drift.throwVelocity.set(6.0f, 0.0f, 0.0f);
    m_clock.setFrameDelta(0.1f);
    float expected = 0.0f;
    for (float x : {0.0f, 0.25f, 0.5f, 1.0f}) {
        screen->stepFeedItem(x, drift, nullptr);
        expected += 6.0f * 0.1f * (1.0f - x);
        EXPECT_NEAR(drift.flightStart.X, expected, 1e-4f) << "x=" << x;
    }

    // A whole thrown flight in counts mode: one of three eaten, the next stands ready.
    screen->setDragVelocity(core::vector3df(0.0f, 20.0f, 0.0f));
    auto item = std::make_unique<FeedItem>();
    item->creature = creature;
    item->option = option;
    screen->startFeedItem(std::move(item));
    EXPECT_TRUE(screen->isFoodAnimating());
    for (int tick = 0; tick < 60 && screen->isFoodAnimating(); ++tick)
        animate(1.0f / 30.0f);
    EXPECT_FALSE(screen->isFoodAnimating());
    EXPECT_TRUE(model->isVisible());
    EXPECT_TRUE(option->isEnabled()) << "more of the kind are held";
    expectNear(model->getAbsolutePosition(), record->restPosition, "back in its slot");
    EXPECT_NEAR(model->getScale().X, 0.5f, 1e-4f);
}

TEST_F(FoodItemsTest, TheLabelShowsTheConfirmGlyphOnlyForPadPlayersAndTheCountInCountsMode)
{
    const std::string creature = writeCreature("Zorb", "");
    saves->setInventoryCount(creature.c_str(), 3);
    screen->setOptions({creature});
    screen->buildNameLabel();
    GUIFreeTypeText* label = screen->getNameLabel();
    ASSERT_NE(label, nullptr);
    screen->focusFood(0);
    struct Case
    {
        bool pad;
        bool counts;
        const wchar_t* text;
    };
    const Case cases[] = {
        {true, false, L"$InputMenuConfirm Zorb"},
        {false, false, L"Zorb"},
        {true, true, L"$InputMenuConfirm Zorb (3)"},
        {false, true, L"Zorb (3)"},
    };
    for (const Case& c : cases) {
        if (c.pad)
            map().setCurrentDevice(m_input->getGamepad());
        else
            map().setCurrentDevice(&mouse());
        screen->setCountsMode(c.counts);
        screen->refreshNameLabel();
        EXPECT_EQ(label->getSourceText(), std::wstring(c.text));
    }
    screen->focusFood(-1);
    screen->refreshNameLabel();
    EXPECT_EQ(label->getSourceText(), std::wstring());
}

TEST_F(FoodItemsTest, ACryEndsWithItsFlightHoweverTheFlightEnds)
{
    SoundManager& mixer = makeSound();
    const char* cry = "event:/Ambience/Wind"; // loops: only a stop ends it
    const std::string creature = writeCreature("Crier", key("CrySoundEvent", "string", "Ambience/Wind"));
    saves->setInventoryCount(creature.c_str(), 2);
    screen->setOptions({creature, creature});
    screen->buildFoodItems();
    for (int tick = 0; tick < 80; ++tick)
        animate(1.0f / 60.0f);
    mix();
    ASSERT_EQ(instancesOf(cry), 0);

    auto fly = [&](int index) {
        auto item = std::make_unique<FeedItem>();
        item->creature = creature;
        item->option = screen->getCreatureOptions()[static_cast<size_t>(index)];
        item->crySoundEvent = "Ambience/Wind";
        screen->startFeedItem(std::move(item));
        animate(1.0f / 30.0f);
        mix();
    };

    // A flight that runs out stops its cry.
    fly(0);
    EXPECT_EQ(instancesOf(cry), 1);
    for (int tick = 0; tick < 60 && screen->isFoodAnimating(); ++tick)
        animate(1.0f / 30.0f);
    mix();
    EXPECT_EQ(instancesOf(cry), 0);

    // A cancelled flight.
    fly(1);
    EXPECT_EQ(instancesOf(cry), 1);
    screen->stopFoodAnimations();
    EXPECT_FALSE(screen->isFoodAnimating());
    mix();
    EXPECT_EQ(instancesOf(cry), 0);

    // A flight whose model goes with the scene (the animator, and with it the item, destroyed).
    // (The eaten item is hidden, and hidden models do not animate: show it again.)
    screen->getCreatureOptions()[1]->setEnabled(true);
    screen->getFoodRecord(1)->getModel()->setVisible(true);
    fly(1);
    EXPECT_EQ(instancesOf(cry), 1);
    screen->getFoodRecord(1)->getModel()->remove();
    mix();
    EXPECT_EQ(instancesOf(cry), 0);

    // A flight whose screen is gone steps no more.
    CharacterObject* model = screen->getFoodRecord(0)->getModel();
    model->setVisible(true);
    fly(0);
    EXPECT_EQ(instancesOf(cry), 1);
    const core::vector3df before = model->getAbsolutePosition();
    model->grab(); // the screen's ending may take the holder and its models with it
    screen->remove();
    screen = nullptr;
    m_clock.setFrameDelta(0.2f);
    model->OnAnimate(m_time + 200);
    expectNear(model->getAbsolutePosition(), before, "no step without the screen");
    model->remove();
    model->drop();
    mix();
    EXPECT_EQ(instancesOf(cry), 0);
    (void)mixer;
}

TEST_F(FoodItemsTest, ADragFollowsThePointerOnItsPlaneAndAReleaseAnywhereChooses)
{
    const std::string creature = writeCreature("Dragged", "");
    saves->setInventoryCount(creature.c_str(), 1);
    screen->setOptions({creature});
    screen->buildFoodItems();
    for (int tick = 0; tick < 80; ++tick)
        animate(1.0f / 60.0f);
    scene::ICameraSceneNode* camera =
        smgr()->addCameraSceneNode(nullptr, kTarget - core::vector3df(0.0f, 0.0f, 16.0f), kTarget);
    smgr()->setActiveCamera(camera);
    camera->updateAbsolutePosition();
    camera->OnAnimate(m_time);
    screen->show();
    screen->focusFood(0);
    // The pointer stays where it is put (a running level would hold it in the middle).
    m_input->getContextQueries().levelKeepsCursor = [] { return true; };
    FoodItemRecord* record = screen->getFoodRecord(0);
    CharacterObject* model = record->getModel();
    GUIButton* option = screen->getCreatureOptions()[0];
    int choices = 0;
    // The choice refuses, as a guard would: the item goes back to its place.
    option->onClick = [&](GUIScreen*, GUIButton*) {
        ++choices;
        screen->putFoodItemBack(0);
    };
    auto frame = [&] {
        m_clock.setFrameDelta(1.0f / 60.0f);
        beginTick(1.0f / 60.0f);
        screen->updateDrag();
        endTick();
    };
    const core::position2di onItem =
        smgr()->getSceneCollisionManager()->getScreenCoordinatesFrom3DPosition(model->getAbsolutePosition(), camera);

    // A press far from the item takes nothing.
    moveCursor(onItem.X + 400, onItem.Y);
    mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, 0.0f, EMBSM_LEFT);
    frame();
    EXPECT_EQ(screen->getDraggedFoodIndex(), -1);
    mouseEvent(EMIE_LMOUSE_LEFT_UP);
    frame();

    moveCursor(onItem.X, onItem.Y);
    mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, 0.0f, EMBSM_LEFT);
    frame();
    ASSERT_EQ(screen->getDraggedFoodIndex(), 0);
    // Held and moved: the item rides the vertical plane 3 units before the target point.
    moveCursor(onItem.X + 200, onItem.Y - 150);
    frame();
    EXPECT_NEAR(model->getAbsolutePosition().Z, kTarget.Z - 3.0f, 1e-3f);
    EXPECT_GT(model->getAbsolutePosition().X, record->restPosition.X);
    EXPECT_NEAR(screen->dragVelocity().getLength(), 20.0f, 1e-3f) << "a fast drag is capped";
    EXPECT_EQ(choices, 0);

    mouseEvent(EMIE_LMOUSE_LEFT_UP);
    frame();
    EXPECT_EQ(choices, 1) << "released away from the resident, it is still chosen";
    EXPECT_EQ(screen->getDraggedFoodIndex(), -1);
    expectNear(model->getAbsolutePosition(), record->restPosition, "a refused choice puts it back");
}

TEST_F(FoodItemsTest, FocusPassesOverEatenItemsAndFollowsThePointer)
{
    const std::string creature =
        writeCreature("Focused", key("InventoryMeshPath", "string", "Content/Models/Editor/Cylinder.obj"));
    saves->setInventoryCount(creature.c_str(), 3);
    screen->setOptions({creature, creature, creature});
    const std::vector<GUIMenuButton*>& options = screen->getCreatureOptions();
    for (size_t i = 0; i + 1 < options.size(); ++i) {
        options[i]->setNeighbour(MenuRight, options[i + 1]);
        options[i + 1]->setNeighbour(MenuLeft, options[i]);
    }
    screen->buildFoodItems();
    for (int tick = 0; tick < 80; ++tick)
        animate(1.0f / 60.0f);
    auto eat = [&](size_t index) {
        options[index]->setEnabled(false);
        screen->getFoodRecord(index)->getModel()->setVisible(false);
        screen->syncFocusFromMenu();
    };
    screen->focusFood(1);
    screen->setFocusedElement(options[1]);
    eat(1);
    EXPECT_EQ(screen->getFocusedFoodIndex(), 0) << "the left neighbour first";
    EXPECT_EQ(screen->getFocusedElement(), options[0]);
    eat(0);
    EXPECT_EQ(screen->getFocusedFoodIndex(), 2) << "then the right one, over the eaten";
    eat(2);
    EXPECT_EQ(screen->getFocusedFoodIndex(), -1) << "none left";

    // The pointer moving over an item gives it the focus.
    CharacterObject* model = screen->getFoodRecord(1)->getModel();
    ASSERT_NE(model->getMeshNode(), nullptr);
    model->setVisible(true);
    options[1]->setEnabled(true);
    scene::ICameraSceneNode* camera =
        smgr()->addCameraSceneNode(nullptr, kTarget - core::vector3df(0.0f, 0.0f, 16.0f), kTarget);
    smgr()->setActiveCamera(camera);
    camera->OnAnimate(m_time);
    m_input->getContextQueries().levelKeepsCursor = [] { return true; };
    const core::position2di onItem = smgr()->getSceneCollisionManager()->getScreenCoordinatesFrom3DPosition(
        model->getMeshNode()->getTransformedBoundingBox().getCenter(), camera);
    moveCursor(onItem.X + 5, onItem.Y - 5);
    beginTick();
    screen->pickFoodUnderPointer();
    endTick();
    EXPECT_EQ(screen->getFocusedFoodIndex(), 1);
}
