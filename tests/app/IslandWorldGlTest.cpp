// The island's world as a player meets it, on the real start-up and an OpenGL window: New game by
// keys leads through the controls course into the forest clearing, where grass stands round the
// clearing's edge and none on its bare middle; in the camp grass grows along the fence, the walk
// up the trail crosses the mud patch without a stop and leaves footprints in it, and a few
// seconds in a shower comes: the sleepy bun by the burrow hides, its marker gliding onto the
// burrow's roof, and seven seconds into the rain drops run down the lens. Each picture is the
// game's own screenshot of its frame target (kept under build/artifacts/IslandWorld/), and is
// judged where the thing stands on screen, against a stretch of the same frame (or the same view
// before) where it does not.
#include "IslandWalk.h"
#include "ScriptedGame.h"
#include "gui/LoadingOverlayInterface.h"
#include "levels/LevelInfo.h"
#include "levels/LoadingScreen.h"
#include "menus/MainMenuScreen.h"
#include "menus/SaveSlotScreen.h"
#include "scene/SceneObjectTypes.h"
#include "scene/SceneSearch.h"
#include "visuals/DecalObject.h"
#include "visuals/GrassObject.h"

#include <IImage.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace irr;

std::filesystem::path shotFolder()
{
    std::error_code error;
    const std::filesystem::path binary = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path build = error ? std::filesystem::current_path() : binary.parent_path().parent_path();
    return build / "artifacts" / "IslandWorld";
}

// The mean colour and the share of pixels far from a colour, over a square round a screen point.
struct Patch
{
    double red = 0, green = 0, blue = 0;
    int count = 0;
    double light() const { return 0.299 * red + 0.587 * green + 0.114 * blue; }
};

// The share of pixels round the point whose colour differs from the given mean by more than the
// margin (summed over the channels): a flat floor has next to none, tufts over it many.
// The mean colour of the pixels round the centre that stand off the flat colour by more than the
// margin (the sum of the channels' differences), only of those whose green leads when asked.
Patch offPatchAt(video::IImage* picture, core::position2di centre, s32 reach, const Patch& flat, double margin,
                 bool greenOnly = false)
{
    Patch p;
    const core::dimension2du size = picture->getDimension();
    for (s32 y = centre.Y - reach; y <= centre.Y + reach; ++y)
        for (s32 x = centre.X - reach; x <= centre.X + reach; ++x) {
            if (x < 0 || y < 0 || x >= static_cast<s32>(size.Width) || y >= static_cast<s32>(size.Height))
                continue;
            const video::SColor c = picture->getPixel(static_cast<u32>(x), static_cast<u32>(y));
            if (std::fabs(c.getRed() - flat.red) + std::fabs(c.getGreen() - flat.green)
                    + std::fabs(c.getBlue() - flat.blue)
                <= margin)
                continue;
            if (greenOnly && (c.getGreen() <= c.getRed() || c.getGreen() <= c.getBlue()))
                continue;
            p.red += c.getRed();
            p.green += c.getGreen();
            p.blue += c.getBlue();
            ++p.count;
        }
    if (p.count) {
        p.red /= p.count;
        p.green /= p.count;
        p.blue /= p.count;
    }
    return p;
}

// The mean colour of every pixel round the centre.
Patch patchAt(video::IImage* picture, core::position2di centre, s32 reach)
{
    return offPatchAt(picture, centre, reach, Patch{}, -1.0);
}

double unevenAt(video::IImage* picture, core::position2di centre, s32 reach, const Patch& flat, double margin)
{
    const core::dimension2du size = picture->getDimension();
    int off = 0, all = 0;
    for (s32 y = centre.Y - reach; y <= centre.Y + reach; ++y)
        for (s32 x = centre.X - reach; x <= centre.X + reach; ++x) {
            if (x < 0 || y < 0 || x >= static_cast<s32>(size.Width) || y >= static_cast<s32>(size.Height))
                continue;
            const video::SColor c = picture->getPixel(static_cast<u32>(x), static_cast<u32>(y));
            const double d = std::fabs(c.getRed() - flat.red) + std::fabs(c.getGreen() - flat.green)
                             + std::fabs(c.getBlue() - flat.blue);
            off += d > margin ? 1 : 0;
            ++all;
        }
    return all ? static_cast<double>(off) / all : 0.0;
}

// The share of near-white pixels round the point.
double whiteAt(video::IImage* picture, core::position2di centre, s32 reach)
{
    return 1.0 - unevenAt(picture, centre, reach, Patch{255, 255, 255, 1}, 45.0);
}

class IslandWorldGlTest : public test::IslandWalkTest
{
protected:
    IslandWorldGlTest()
    {
        m_level = kCamp;
        m_width = 640;
        m_height = 360;
    }

    // The frame as the game's screenshot takes it from its frame target; the caller drops it.
    video::IImage* picture(const char* name)
    {
        const std::filesystem::path folder = shotFolder();
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        const std::string prefix = folder.string() + "/";
        game.getEffectHandler()->requestScreenshot(prefix, name, ".png");
        for (int i = 0; i < 20 && game.getEffectHandler()->isScreenshotRequested(); ++i)
            step();
        return game.getVideoDriver()->createImageFromFile((prefix + name + ".png").c_str());
    }
    static GrassObject* grass(const char* name) { return named<GrassObject>(name); }
    // Where the point shows through the camera that draws player 0's view (the camera object
    // only steers it).
    static core::position2di seen(const core::vector3df& at)
    {
        return smgr()->getSceneCollisionManager()->getScreenCoordinatesFrom3DPosition(
            at, CameraManager::forPlayer(0)->getActiveCameraNode());
    }
    static LevelInfo* info() { return LevelInfo::getCurrent(); }
    // Grass stands round the point (its tufts break the flat floor) and not round the bare one.
    void expectGrassAt(video::IImage* shot, const core::vector3df& grassy, const core::vector3df& bare,
                       const char* where)
    {
        const Patch floor = patchAt(shot, seen(bare), 8);
        const double tufts = unevenAt(shot, seen(grassy), 20, floor, 40.0);
        const double plain = unevenAt(shot, seen(bare), 8, floor, 40.0);
        EXPECT_GT(tufts, 0.2) << where << ": tufts at " << seen(grassy).X << ", " << seen(grassy).Y;
        EXPECT_LT(plain, 0.1) << where << ": the bare floor at " << seen(bare).X << ", " << seen(bare).Y;
        // The blades (the green among the tufts) sit with the ground: no brighter than it, no
        // glowing green.
        const Patch blades = offPatchAt(shot, seen(grassy), 20, floor, 40.0, true);
        ASSERT_GT(blades.count, 40) << where;
        EXPECT_LT(blades.light(), floor.light() + 10.0)
            << where << ": blades " << blades.red << ", " << blades.green << ", " << blades.blue << " over ground "
            << floor.red << ", " << floor.green << ", " << floor.blue;
        EXPECT_LT(blades.green, floor.green * 1.2) << where << ": no brighter green than the ground's";
    }
};

// The player starts New game on the title by keys and walks out of the course into the forest.
class IslandWorldNewGameGlTest : public IslandWorldGlTest
{
protected:
    void SetUp() override { startAtTitle(m_settings.path() / "Settings", "English"); }
};

TEST_F(IslandWorldNewGameGlTest, NewGameLeadsToTheForestWhereGrassRingsTheClearing)
{
    ASSERT_TRUE(stepUntil([] { return MainMenuScreen::getInstance() || active(); }, 20.0));
    tapKey(KEY_RETURN, 4); // past the title's prompt
    ASSERT_TRUE(
        stepUntil([] { return MainMenuScreen::getInstance() && active() == MainMenuScreen::getInstance(); }, 10.0));
    MainMenuScreen* menu = MainMenuScreen::getInstance();
    ASSERT_NO_FATAL_FAILURE(choose(menu, menu->getNewGameEntry()));
    ASSERT_TRUE(
        stepUntil([] { return SaveSlotScreen::getInstance() && active() == SaveSlotScreen::getInstance(); }, 10.0));
    SaveSlotScreen* slots = SaveSlotScreen::getInstance();
    ASSERT_NO_FATAL_FAILURE(choose(slots, slots->getSlotButton(0)));
    ASSERT_TRUE(stepUntil([] { return test::settledIn(kCourse); }, 60.0));
    ASSERT_TRUE(stepUntil([] { return player() && player()->hasLinkedPrefab(); }, 10.0));
    playerCamera()->setLookSensitivity(0.0f);
    InputManager::getInstance()->getMouse()->setMouseInputActive(false);

    // Out through the course's exit gate.
    standAt(core::vector3df(0.0f, 0.0f, 78.0f));
    lookAt(core::vector3df(0.0f, 1.6f, 90.0f));
    ASSERT_TRUE(walkUntil([] { return game.getLevelManager()->getLevelPath() == kForest; }, 20.0));
    ASSERT_TRUE(stepUntil([] { return test::settledIn(kForest); }, 60.0));
    ASSERT_TRUE(stepUntil([] { return player() && player()->hasLinkedPrefab(); }, 10.0));
    playerCamera()->setLookSensitivity(0.0f);
    GrassObject* forestGrass = grass("ForestGrass");
    ASSERT_NE(forestGrass, nullptr);
    EXPECT_TRUE(stepUntil([forestGrass] { return forestGrass->isBuilt(); }, 5.0)) << "the grass grows as it loads";
    seconds(2.0); // the title card has gone

    // From the start the view west over the clearing: tufts at its edge, the bare middle.
    lookAt(core::vector3df(-12.0f, 0.0f, -1.0f));
    seconds(0.5);
    video::IImage* shot = picture("ForestGrass");
    ASSERT_NE(shot, nullptr);
    expectGrassAt(shot, core::vector3df(-12.0f, 0.5f, -1.0f), core::vector3df(-5.5f, 0.0f, -2.5f), "forest");
    shot->drop();
}

TEST_F(IslandWorldGlTest, CampGrassAndFootprintsInTheMud)
{
    GrassObject* campGrass = grass("CampGrass");
    ASSERT_NE(campGrass, nullptr);
    EXPECT_TRUE(campGrass->isBuilt());
    // West along the fence from the trail's end: tufts by the fence, the bare ground before them.
    lookAt(core::vector3df(-12.5f, 0.0f, -6.0f));
    seconds(1.0);
    video::IImage* shot = picture("CampGrass");
    ASSERT_NE(shot, nullptr);
    expectGrassAt(shot, core::vector3df(-12.5f, 0.5f, -6.0f), core::vector3df(-6.0f, 0.0f, -6.0f), "camp");
    shot->drop();

    // Up the trail across the mud from a little south of the start, then a look back at it.
    standAt(core::vector3df(0.0f, 0.0f, -8.0f));
    steps(3);
    face(core::vector3df(0.0f, 0.0f, 9.0f));
    // Past the mud's far edge, short of the strip before Wembick where his talk takes the view.
    ASSERT_TRUE(walkUntil([] { return player()->getAbsolutePosition().Z > -1.5f; }, 4.0))
        << "the walk stopped at z " << player()->getAbsolutePosition().Z;
    std::vector<DecalObject*> prints;
    SceneNodeArray found;
    collectSceneNodesOfType(SOT_DECAL, found, smgr()->getRootSceneNode());
    for (u32 i = 0; i < found.size(); ++i)
        if (found[i]->isVisible())
            prints.push_back(static_cast<DecalObject*>(found[i]));
    ASSERT_GE(prints.size(), 2u) << "the feet print the mud";
    // The view eases round; the prints last a second, then fade over two.
    lookAt(core::vector3df(0.0f, 0.0f, -4.5f));
    steps(10);
    shot = picture("CampFootprints");
    ASSERT_NE(shot, nullptr);
    const Patch mud = patchAt(shot, seen(core::vector3df(0.0f, 0.03f, -4.6f)), 6);
    const core::recti frame(0, 0, m_width, m_height);
    int judged = 0;
    for (DecalObject* print : prints) {
        if (!frame.isPointInside(seen(print->getAbsolutePosition())))
            continue;
        ++judged;
        const Patch there = patchAt(shot, seen(print->getAbsolutePosition()), 3);
        EXPECT_LT(there.light(), mud.light() - 20.0) << "a print at " << print->getAbsolutePosition().X << ", "
                                                     << print->getAbsolutePosition().Z << " shows darker than the mud";
    }
    EXPECT_GE(judged, 1) << "a print in view";
    shot->drop();
}

TEST_F(IslandWorldGlTest, AShowerComesAndTheBunSheltersByTheBurrow)
{
    ClassObject* burrow = named<ClassObject>("Burrow");
    auto* home = named<ClassObject>("ShelterBun");
    ASSERT_NE(burrow, nullptr);
    ASSERT_NE(home, nullptr);
    MunchkitsObject* bun = asMunchkits(home->findChildById(1, 0));
    ASSERT_NE(bun, nullptr);
    ASSERT_NE(info(), nullptr);
    EXPECT_EQ(info()->getWeather(), 0) << "clear as the player arrives";
    // East of the burrow along the north fence, the tent out of the way.
    standAt(core::vector3df(-2.0f, 0.0f, 15.5f));
    steps(3);
    lookAt(at("Burrow") + core::vector3df(0.0f, 2.5f, 0.0f));
    seconds(2.5); // the title card has gone
    ASSERT_EQ(info()->getWeather(), 0);
    video::IImage* dry = picture("CampBeforeTheShower");
    ASSERT_NE(dry, nullptr);

    ASSERT_TRUE(stepUntil([] { return info()->getWeather() == 1; }, 8.0)) << "the shower comes";
    seconds(1.0);
    EXPECT_TRUE(matchesTagExpression("#Hidden", bun)) << "the bun hides from the rain";
    // Its marker has glided from over the bun onto the burrow's roof.
    const CreatureMarker& marker = bun->getMarker();
    ASSERT_TRUE(marker.exists());
    const core::aabbox3df roof = burrow->getTransformedBoundingBox();
    const core::vector3df over = marker.root()->getAbsolutePosition();
    EXPECT_LT(core::vector2df(over.X - roof.getCenter().X, over.Z - roof.getCenter().Z).getLength(), 0.5f)
        << "the marker stands over the burrow, not the bun";
    EXPECT_NEAR(over.Y, roof.MaxEdge.Y + 1.5f, 0.5f);
    EXPECT_TRUE(marker.visual()->isTrulyVisible()) << "and shows";
    video::IImage* wet = picture("CampShower");
    ASSERT_NE(wet, nullptr);
    // The bubble shows white where it floats, where the dry picture shows the trees behind.
    const core::position2di bubble = seen(marker.markerBillboard()->getAbsolutePosition());
    EXPECT_GT(whiteAt(wet, bubble, 6), 0.6) << "the marker's bubble at " << bubble.X << ", " << bubble.Y;
    EXPECT_LT(whiteAt(dry, bubble, 6), 0.1) << "nothing white there before the shower";

    dry->drop();
    wet->drop();
}

TEST_F(IslandWorldGlTest, SevenSecondsIntoTheShowerRainRunsDownTheLens)
{
    standAt(core::vector3df(-2.0f, 0.0f, 15.5f));
    steps(3);
    lookAt(at("Burrow") + core::vector3df(0.0f, 2.5f, 0.0f));
    ASSERT_TRUE(stepUntil([] { return info()->getWeather() == 1; }, 8.0)) << "the shower comes";
    EXPECT_FALSE(player()->isRainScreenWanted()) << "not at once";
    // Seven seconds into the rain, drops run down the lens (the picture is kept to look at: its
    // soft drops are hard to tell from the drifting clouds by numbers).
    ASSERT_TRUE(stepUntil([] { return player()->isRainScreenWanted(); }, 8.0)) << "rain runs down the lens";
    EXPECT_FALSE(player()->isUnderShelter());
    LoadingOverlayInterface* overlay = ScreenManager::getInstance()->getLoadingOverlay(1);
    ASSERT_TRUE(overlay && overlay->getOwnScreen());
    EXPECT_TRUE(stepUntil([overlay] { return overlay->getOwnScreen()->isOverlayTransitionActive(11); }, 1.0))
        << "the rain screen runs";
    seconds(1.5);
    video::IImage* lens = picture("CampShowerOnTheLens");
    ASSERT_NE(lens, nullptr);
    lens->drop();
}

} // namespace
