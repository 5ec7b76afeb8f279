// A tutorial note on a real OpenGL driver: its highlight becomes a white circle in the mask
// target (black elsewhere), and the note, drawing the mask through the image shader, dims the
// window except under that circle, the right way up, where the window keeps its own colour.
// JOURNAL_NOTE_PNG names a file that keeps the frame.
#include "JournalGlFixture.h"
#include "gui/GUIScreen.h"
#include "hud/journal/JournalTutorialNote.h"
#include "render/ShaderManager.h"

#include <IGUIEnvironment.h>
#include <IImage.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using irr::core::recti;
using irr::video::SColor;

namespace {

const SColor kWorld(255, 128, 128, 128);

class JournalTutorialGlTest : public test::JournalGlTest
{
protected:
    void TearDown() override
    {
        GUIImage::setShaderMaterialSource(nullptr);
        m_shaders.reset();
        test::JournalGlTest::TearDown();
    }
    // The built-in shaders made, as the game makes them, and handed to the images.
    void makeShaders()
    {
        m_shaders = std::make_unique<ShaderManager>();
        m_shaders->init();
        ShaderManager* shaders = m_shaders.get();
        GUIImage::setShaderMaterialSource([shaders](irr::s32 index) { return shaders->getShaderMaterial(index); });
    }
    std::unique_ptr<ShaderManager> m_shaders;

    // A white disc on transparent, under the circle's content name.
    void addCircle()
    {
        constexpr irr::u32 size = 64;
        irr::video::IImage* image = driver()->createImage(irr::video::ECF_A8R8G8B8, {size, size});
        for (irr::u32 y = 0; y < size; ++y)
            for (irr::u32 x = 0; x < size; ++x) {
                const float dx = static_cast<float>(x) + 0.5f - size / 2.0f;
                const float dy = static_cast<float>(y) + 0.5f - size / 2.0f;
                const bool inside = dx * dx + dy * dy <= (size / 2.0f) * (size / 2.0f);
                image->setPixel(x, y, inside ? SColor(255, 255, 255, 255) : SColor(0, 255, 255, 255));
            }
        driver()->addTexture("Content/Models/Editor/Circle.dds", image);
        image->drop();
    }

    // The note drawn over a flat grey world. The window's screens draw into whatever target
    // the frame has: here offscreen layer 1's, read back afterwards.
    struct Frame
    {
        irr::video::ITexture* target;
        SColor pixel(irr::u32 x, irr::u32 y) const;
    };
    Frame drawOnWorld(GUIScreen* screen)
    {
        irr::video::ITexture* target = m_screens->getOffscreenRenderTarget(1);
        m_device->run();
        driver()->beginScene(true, true, SColor(255, 0, 0, 0));
        m_screens->setCurrentLayer(1);
        driver()->setRenderTarget(target, true, true, kWorld);
        screen->draw();
        driver()->setRenderTarget(nullptr, false, false);
        m_screens->setCurrentLayer(0);
        driver()->endScene();
        return Frame{target};
    }
};

SColor targetPixel(irr::video::ITexture* target, irr::u32 x, irr::u32 y)
{
    const auto* pixels = static_cast<const irr::u32*>(target->lock(irr::video::ETLM_READ_ONLY));
    if (!pixels)
        return SColor(0);
    const irr::u32 pitch = target->getPitch() / 4;
    const SColor colour(pixels[y * pitch + x]);
    target->unlock();
    return colour;
}

SColor JournalTutorialGlTest::Frame::pixel(irr::u32 x, irr::u32 y) const { return targetPixel(target, x, y); }

TEST_F(JournalTutorialGlTest, HighlightLeavesItsCircleUndimmed)
{
    makeShaders();
    ASSERT_GE(GUIImage::builtInShaderMaterial(1), 0) << "the image shader is made";
    addCircle();
    m_screens->openJournal(JournalBrowse);
    JournalScreen* journal = JournalScreen::instance;
    ASSERT_NE(journal, nullptr);
    // The book's pages fill the window: page space maps onto the mask one to one.
    journal->pageTopLeftOnScreen = irr::core::position2di(0, 0);
    journal->pageBottomRightOnScreen = irr::core::position2di(kFrameW, kFrameH);

    auto* note = new JournalTutorialNote();
    note->text = L"$JournalTutorialQuest2";
    note->x = 560;
    note->y = 780;
    note->highlights.emplace_back(200, 150, 600, 450);
    GUIScreen* screen = journal->createTutorialNote(note);
    note->drop();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(note->maskRects.size(), 1u);
    // Grown by 1.4 about its centre (to the pixel the mapping rounds to).
    EXPECT_NEAR(note->maskRects[0].getCenter().X, 400, 1);
    EXPECT_NEAR(note->maskRects[0].getCenter().Y, 300, 1);
    EXPECT_NEAR(note->maskRects[0].getWidth(), 560, 2);
    EXPECT_NEAR(note->maskRects[0].getHeight(), 420, 2);
    EXPECT_EQ(screen->getColor().color, 0x64200020u);
    EXPECT_TRUE(screen->hasCustomMaterial());
    EXPECT_EQ(screen->getCustomMaterialParameter(), 4.0f);

    Frame frame = drawOnWorld(screen);
    if (const char* path = std::getenv("JOURNAL_NOTE_PNG"))
        if (irr::video::IImage* shot = driver()->createImage(frame.target, {0, 0}, {kFrameW, kFrameH})) {
            driver()->writeImageToFile(shot, path);
            shot->drop();
        }

    irr::video::ITexture* mask = m_screens->getOffscreenRenderTarget(3);
    ASSERT_NE(mask, nullptr);
    const SColor inside = targetPixel(mask, 400, 300);
    const SColor outside = targetPixel(mask, 1500, 900);
    EXPECT_GT(inside.getGreen(), 240u) << std::hex << inside.color;
    EXPECT_LT(outside.getGreen(), 16u) << std::hex << outside.color;
    EXPECT_LT(targetPixel(mask, 400, 40).getGreen(), 16u) << "the circle stays inside its rectangle";

    // The circle's centre on the window: (400, 300) of 1920 x 1080 is (67, 67) of 320 x 240.
    const SColor lit = frame.pixel(67, 67);
    const SColor dimmed = frame.pixel(67, 200);
    const SColor far = frame.pixel(280, 40);
    // Under the circle the window is exactly its own grey: no tint left in it.
    EXPECT_NEAR(static_cast<int>(lit.getRed()), 128, 2) << std::hex << lit.color;
    EXPECT_NEAR(static_cast<int>(lit.getGreen()), 128, 2) << std::hex << lit.color;
    EXPECT_NEAR(static_cast<int>(lit.getBlue()), 128, 2) << std::hex << lit.color;
    EXPECT_NEAR(static_cast<int>(dimmed.getGreen()), 128 * 155 / 255, 8)
        << "below the circle: dimmed" << std::hex << dimmed.color;
    EXPECT_NEAR(static_cast<int>(far.getGreen()), 128 * 155 / 255, 8) << std::hex << far.color;
    EXPECT_GT(far.getBlue(), far.getGreen()) << "the dimming is tinted purple";
    screen->remove();
}

TEST_F(JournalTutorialGlTest, NoteWithoutHighlightsOnlyTints)
{
    m_screens->openJournal(JournalBrowse);
    JournalScreen* journal = JournalScreen::instance;
    ASSERT_NE(journal, nullptr);
    irr::video::ITexture* mask = m_screens->getOffscreenRenderTarget(3);
    ASSERT_NE(mask, nullptr);

    auto* note = new JournalTutorialNote();
    note->text = L"$JournalTutorialQuest1";
    GUIScreen* screen = journal->createTutorialNote(note);
    note->drop();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->getColor().color, 0x28200020u);

    // The mask keeps what it had: nothing is drawn into it.
    m_device->run();
    driver()->beginScene(true, true, kWorld);
    driver()->setRenderTarget(mask, true, true, SColor(255, 0, 255, 0));
    driver()->setRenderTarget(nullptr, false, false);
    driver()->endScene();
    Frame frame = drawOnWorld(screen);
    const SColor corner = frame.pixel(300, 120);
    EXPECT_EQ(targetPixel(mask, 400, 300).getGreen(), 255u);
    EXPECT_NEAR(static_cast<int>(corner.getGreen()), 128 * (255 - 0x28) / 255, 6) << std::hex << corner.color;
    screen->remove();
}

} // namespace
