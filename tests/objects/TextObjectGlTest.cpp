// Text objects drawn by a real OpenGL driver and read back: both fonts put ink where their
// alignment says, the bitmap text ending at its position when "Left", the TrueType one
// beginning there.
#include "content/texture/DdsImageLoader.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "gui/font/CGUITTFont.h"
#include "objects/TextObject.h"

#include <ICameraSceneNode.h>
#include <IImage.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <gtest/gtest.h>

#include <cstring>

using namespace irr;

namespace {

// Renders text objects into an off-screen texture, reads the pixels back and judges the box round
// the bright ones. make() adds a text to the scene, and draw() renders the whole scene and returns
// that box with the number of lit pixels. A text stays in the scene until it is removed, so each
// alignment case removes its own before the next one is drawn. Expected edges are measured from
// the middle of the frame.
constexpr s32 kWidth = 320;
constexpr s32 kHeight = 240;

// The right and lower edges lie one past the last lit pixel: ink ending at column 159 gives a
// right edge of 160. With a count of 0 the box says nothing.
struct Ink
{
    core::recti box{0, 0, 0, 0};
    int count = 0;
};

class TextObjectGlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SIrrlichtCreationParameters params;
        params.DriverType = video::EDT_OPENGL;
        params.WindowSize = core::dimension2du(kWidth, kHeight);
        params.LoggingLevel = ELL_NONE;
        m_device = createDeviceEx(params);
        if (!m_device)
            GTEST_SKIP() << "no OpenGL device (run under Xvfb)";
        setGameDevice(m_device);
        m_driver = m_device->getVideoDriver();
        m_smgr = m_device->getSceneManager();
        registerDdsImageLoader(m_driver);
        runState().runtimeActive = true;
        // Looking along +Z at the origin, which lands on the middle of the frame.
        m_smgr->addCameraSceneNode(nullptr, core::vector3df(0, 0, -12), core::vector3df(0, 0, 0));
    }
    // Runs even when SetUp skipped for want of a device, hence the null checks. The scene is
    // cleared before the font caches go, so no text outlives its font, and the device is dropped
    // last.
    void TearDown() override
    {
        runState().runtimeActive = false;
        if (m_smgr)
            m_smgr->clear();
        CGUITTFont::destroyFontCaches();
        setGameDevice(nullptr);
        if (m_device) {
            m_device->closeDevice();
            m_device->run();
            m_device->drop();
        }
    }
    // The root node holds its own reference, so after drop() the scene owns the text and the
    // pointer lasts until remove() or clear().
    TextObject* make(const char* font, const wchar_t* text, s32 alignment, const core::vector3df& at)
    {
        auto* object = new TextObject(m_smgr->getRootSceneNode(), m_smgr, -1);
        object->drop();
        object->setFontPath(font);
        object->setFontSize(48);
        object->setHorizontalAlign(alignment);
        object->setText(text);
        object->setColor(video::SColor(255, 255, 255, 255));
        object->setPosition(at);
        return object;
    }
    Ink draw()
    {
        if (!m_target)
            m_target = m_driver->addRenderTargetTexture({kWidth, kHeight}, "TextTarget", video::ECF_A8R8G8B8);
        m_device->run();
        m_driver->beginScene(true, true, video::SColor(255, 0, 0, 0));
        m_driver->setRenderTarget(m_target, true, true, video::SColor(255, 0, 0, 0));
        m_smgr->drawAll();
        m_driver->setRenderTarget(nullptr, false, false);
        m_driver->endScene();
        Ink ink;
        video::IImage* shot = m_driver->createImage(m_target, {0, 0}, {kWidth, kHeight});
        // An empty Ink makes the count check in the test fail.
        if (!shot)
            return ink;
        for (s32 y = 0; y < kHeight; ++y)
            for (s32 x = 0; x < kWidth; ++x) {
                // White text on black makes red alone enough, and half brightness leaves out the
                // faint rims of smoothed letters.
                if (shot->getPixel(x, y).getRed() < 128)
                    continue;
                // The first lit pixel replaces the zero box; otherwise the corner (0, 0) would
                // stay inside it and the left edge would read 0.
                if (ink.count++ == 0)
                    ink.box = core::recti(x, y, x + 1, y + 1);
                ink.box.addInternalPoint(x + 1, y + 1);
            }
        shot->drop();
        return ink;
    }

    IrrlichtDevice* m_device = nullptr;
    video::IVideoDriver* m_driver = nullptr;
    scene::ISceneManager* m_smgr = nullptr;
    video::ITexture* m_target = nullptr;
};

TEST_F(TextObjectGlTest, BothFontsDrawWhereTheirAlignmentPutsThem)
{
    struct Case
    {
        const char* font;
        s32 alignment;
        bool endsAtCentre; // else begins there
    };
    const Case cases[] = {
        {"Content/Fonts/SignFont.xml", TextObject::AlignLeft, true},
        {"Content/Fonts/SignFont.xml", TextObject::AlignRight, false},
        {"Content/Fonts/DejaVuSans.ttf", TextObject::AlignLeft, false},
        {"Content/Fonts/DejaVuSans.ttf", TextObject::AlignRight, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.font << " " << c.alignment);
        TextObject* text = make(c.font, L"HELLO", c.alignment, core::vector3df(0, 0, 0));
        const Ink ink = draw();
        text->remove();
        // Solid letters: a good share of the box they span is lit.
        ASSERT_GT(ink.count, 200) << ink.box.getWidth() << "x" << ink.box.getHeight();
        // More than a fifth of the box is lit: 200 by 40 pixels, 8000 in all, needs over 1600.
        EXPECT_GT(ink.count * 5, ink.box.getArea());
        EXPECT_GT(ink.box.getWidth(), ink.box.getHeight() * 2) << "one line of five letters";
        const s32 edge = c.endsAtCentre ? ink.box.LowerRightCorner.X : ink.box.UpperLeftCorner.X;
        // The text stands at the origin, so the edge may fall from column 152 to 168.
        EXPECT_NEAR(edge, kWidth / 2, 8);
        // Bitmap letters are centred on their position; TrueType lines hang from it.
        if (std::strstr(c.font, ".xml")) {
            EXPECT_NEAR(ink.box.getCenter().Y, kHeight / 2, 3);
        } else {
            EXPECT_GE(ink.box.UpperLeftCorner.Y, kHeight / 2);
            EXPECT_LT(ink.box.UpperLeftCorner.Y, kHeight / 2 + ink.box.getHeight());
        }
    }
    // Both together, one above the other, each lit.
    make("Content/Fonts/SignFont.xml", L"SIGN", TextObject::AlignCenter, core::vector3df(0, 4, 0));
    make("Content/Fonts/DejaVuSans.ttf", L"Sign", TextObject::AlignCenter, core::vector3df(0, -3, 0));
    const Ink both = draw();
    // Rows count downwards, so the text at Y 4 reaches above row 100 and the one at Y -3 below row
    // 140.
    EXPECT_LT(both.box.UpperLeftCorner.Y, kHeight / 2 - 20);
    EXPECT_GT(both.box.LowerRightCorner.Y, kHeight / 2 + 20);
}

} // namespace
