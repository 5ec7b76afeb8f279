#include "HudGlDevice.h"
#include "common/FrameClock.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/font/CGUITTFont.h"
#include "hud/dialogue/GUIDialogue.h"
#include "sound/SubtitleTable.h"

#include <IGUIEnvironment.h>
#include <IImage.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>
#include <irrlicht.h>

#include <memory>
#include <vector>

namespace {

using irr::core::recti;
using irr::video::SColor;

constexpr irr::u32 kWidth = 960;
constexpr irr::u32 kHeight = 540;

// The subtitle panel drawn by a real OpenGL driver and read back.
class DialoguePanelGlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_device = test::openHudGlDevice(kWidth, kHeight);
        if (!m_device)
            GTEST_SKIP() << "no OpenGL device (run under Xvfb)";
        m_driver = m_device->getVideoDriver();
    }
    void TearDown() override
    {
        if (m_dialogue) {
            m_dialogue->remove();
            m_dialogue->drop();
        }
        subtitleTable().clear();
        test::closeHudGlDevice(m_device);
    }

    // The lit pixels of each band after the dialogue draws on black.
    std::vector<int> litPixels(const std::vector<recti>& bands)
    {
        if (!m_target)
            m_target = m_driver->addRenderTargetTexture({kWidth, kHeight}, "PanelTarget", irr::video::ECF_A8R8G8B8);
        m_device->run();
        m_driver->beginScene(true, true, SColor(255, 0, 0, 0));
        m_driver->setRenderTarget(m_target, true, true, SColor(255, 0, 0, 0));
        m_dialogue->draw();
        m_driver->setRenderTarget(nullptr, false, false);
        m_driver->endScene();
        std::vector<int> counts(bands.size(), -1);
        irr::video::IImage* shot = m_driver->createImage(m_target, {0, 0}, {kWidth, kHeight});
        if (!shot)
            return counts;
        for (size_t i = 0; i < bands.size(); ++i) {
            recti area = bands[i];
            area.clipAgainst(recti(0, 0, static_cast<irr::s32>(kWidth), static_cast<irr::s32>(kHeight)));
            counts[i] = 0;
            for (irr::s32 y = area.UpperLeftCorner.Y; y < area.LowerRightCorner.Y; ++y)
                for (irr::s32 x = area.UpperLeftCorner.X; x < area.LowerRightCorner.X; ++x)
                    if (shot->getPixel(static_cast<irr::u32>(x), static_cast<irr::u32>(y)).getRed() >= 60)
                        ++counts[i];
        }
        shot->drop();
        return counts;
    }

    // Frames of 0.05 s (a frame moves the dialogue by at most 0.2 s).
    void advance(float seconds)
    {
        for (int i = 0; i < static_cast<int>(seconds / 0.05f + 0.5f); ++i) {
            m_clock.setFrameDelta(0.05f);
            runState().endOfTick.fire();
        }
    }

    irr::IrrlichtDevice* m_device = nullptr;
    irr::video::IVideoDriver* m_driver = nullptr;
    irr::video::ITexture* m_target = nullptr;
    GUIDialogue* m_dialogue = nullptr;
    test::FrameClock m_clock;
};

TEST_F(DialoguePanelGlTest, RowsAppearAsTheRevealAdvances)
{
    m_dialogue = new GUIDialogue(m_device->getGUIEnvironment(), m_device->getGUIEnvironment()->getRootGUIElement());
    for (irr::u32 i = 0; i < 3; ++i)
        m_dialogue->getRowText(i)->setFont("Content/Fonts/DejaVuSans.ttf", 16);
    auto entry = std::make_unique<SubtitleEntry>();
    entry->id = 1;
    entry->character = L"Ana";
    entry->collection = "Content/Language/English/Subtitles/Ana.xml";
    entry->text = L"HHHH HHHH\nHHHH HHHH";
    entry->freeLine = true;
    entry->enableControls = true; // plain outlined rows, no highlight behind them
    entry->duration = 3.f;        // the reveal takes 0.999 s, each row half of it
    entry->colour = 0xffffffff;
    subtitleTable().getEntries().push_back(std::move(entry));

    m_dialogue->startLine(1, nullptr, true);
    ASSERT_TRUE(m_dialogue->getRowText(0)->isVisible() && m_dialogue->getRowText(1)->isVisible());
    EXPECT_EQ(litPixels({}).size(), 0u); // the first draw places the panel
    // The rows' rectangles overlap a little: each row is probed in a band of its own.
    const recti first = m_dialogue->getRowText(0)->getAbsolutePosition();
    const recti second = m_dialogue->getRowText(1)->getAbsolutePosition();
    ASSERT_LT(first.UpperLeftCorner.Y, second.UpperLeftCorner.Y);
    const std::vector<recti> bands = {recti(0, first.UpperLeftCorner.Y - 10, kWidth, second.UpperLeftCorner.Y),
                                      recti(0, second.UpperLeftCorner.Y, kWidth, second.LowerRightCorner.Y + 10)};

    std::vector<int> lit = litPixels(bands);
    EXPECT_EQ(lit[0], 0);
    EXPECT_EQ(lit[1], 0);

    advance(0.25f); // a half of the first row
    const std::vector<int> quarter = litPixels(bands);
    EXPECT_GT(quarter[0], 0);
    EXPECT_EQ(quarter[1], 0);

    advance(0.5f); // the first row whole, a half of the second
    const std::vector<int> threeQuarters = litPixels(bands);
    EXPECT_GT(threeQuarters[0], quarter[0] * 3 / 2);
    EXPECT_GT(threeQuarters[1], 0);

    advance(0.5f); // everything
    lit = litPixels(bands);
    EXPECT_EQ(lit[0], threeQuarters[0]);
    EXPECT_GT(lit[1], threeQuarters[1] * 3 / 2);

    // With subtitles off nothing of the panel draws.
    m_dialogue->setSubtitlesEnabled(false);
    lit = litPixels(bands);
    EXPECT_EQ(lit[0] + lit[1], 0);
}

} // namespace
