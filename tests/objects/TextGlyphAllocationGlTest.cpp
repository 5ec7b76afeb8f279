// A text's glyph nodes made while a level runs (a clock's digits rewritten), drawn by OpenGL:
// once made, drawing them allocates no more than drawing nothing does.
#include "CountingNew.h"
#include "common/SceneDrawAllocations.h"
#include "core/DeviceAccess.h"
#include "gui/font/CGUITTFont.h"

#include <ICameraSceneNode.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <gtest/gtest.h>

using namespace irr;

namespace {

// Counts the allocations of drawing the scene with only a camera in it, adds the glyph nodes of
// "00:02" and expects the next count to be equal. The device is registered before the font is
// made. At the end the glyphs and the font reference go first, then the font caches, the
// registration and the device.
TEST(TextGlyphAllocationGlTest, GlyphNodesMadeAtRunTimeDrawWithoutAllocating)
{
    SKIP_WITHOUT_ALLOCATION_COUNTING();
    SIrrlichtCreationParameters p;
    p.DriverType = video::EDT_OPENGL;
    p.WindowSize = {160, 120};
    p.LoggingLevel = ELL_ERROR;
    IrrlichtDevice* device = createDeviceEx(p);
    if (!device)
        GTEST_SKIP() << "no OpenGL device";
    setGameDevice(device);
    video::IVideoDriver* driver = device->getVideoDriver();
    scene::ISceneManager* smgr = device->getSceneManager();
    smgr->addCameraSceneNode(nullptr, {0, 0, -60}, {0, 0, 0});
    auto drawAllocations = [&] { return test::sceneDrawAllocations(driver, smgr); };
    // The camera is already in the scene, so its own cost is part of both counts.
    const std::size_t empty = drawAllocations();

    CGUITTFont* font = CGUITTFont::createFont(device->getGUIEnvironment(), "Content/Fonts/DejaVuSans.ttf", 24);
    ASSERT_NE(font, nullptr);
    const std::vector<scene::ISceneNode*> glyphs =
        font->addTextNodes(L"00:02", smgr, nullptr, video::SColor(255, 30, 138, 42), true);
    // One node for each character, the colon included; without this check an empty text would
    // pass.
    ASSERT_EQ(glyphs.size(), 5u);
    EXPECT_EQ(drawAllocations(), empty);

    for (scene::ISceneNode* glyph : glyphs)
        glyph->remove();
    font->drop();
    CGUITTFont::destroyFontCaches();
    setGameDevice(nullptr);
    device->drop();
}

} // namespace
