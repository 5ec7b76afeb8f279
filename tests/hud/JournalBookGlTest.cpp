// The book's pages on a real OpenGL driver: a page with a mark in its top-left corner, drawn by
// the screen manager into offscreen layer 1, lands in the top-left corner of a quad textured
// with that target, exactly where an ordinary texture with the same mark puts it; and an open
// journal draws its page into both of the book's targets, the right way up.
#include "JournalGlFixture.h"
#include "common/XDisplayHolder.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "gui/GUIImage.h"
#include "gui/GUIScreen.h"

#include <IGUIEnvironment.h>
#include <IImage.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <S3DVertex.h>
#include <irrlicht.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using irr::core::recti;
using irr::video::SColor;

namespace {

const SColor kMark(255, 255, 0, 0);
const SColor kPaper(255, 0, 0, 255);

class JournalBookGlTest : public test::JournalGlTest
{
protected:
    JournalBookGlTest() { m_worldCamera = true; }

    // A plain texture of the page: paper with the mark in its top-left quarter.
    irr::video::ITexture* markedTexture()
    {
        irr::video::IImage* image = driver()->createImage(irr::video::ECF_A8R8G8B8, {64, 64});
        image->fill(kPaper);
        for (irr::u32 y = 0; y < 32; ++y)
            for (irr::u32 x = 0; x < 32; ++x)
                image->setPixel(x, y, kMark);
        irr::video::ITexture* texture = driver()->addTexture("markedPage", image);
        image->drop();
        return texture;
    }

    // The texture on a quad filling the frame through the 3D path (material layer 0, texture
    // coordinates (0,0) at the quad's top left, as the book's page meshes use them); the
    // frame's colours at the top-left and bottom-right quarters.
    void drawQuad(irr::video::ITexture* texture, SColor& topLeft, SColor& bottomRight)
    {
        if (!m_frame)
            m_frame = driver()->addRenderTargetTexture({kFrameW, kFrameH}, "bookFrame", irr::video::ECF_A8R8G8B8);
        m_device->run();
        driver()->beginScene(true, true, SColor(255, 0, 0, 0));
        driver()->setRenderTarget(m_frame, true, true, SColor(255, 0, 0, 0));
        irr::core::matrix4 identity;
        driver()->setTransform(irr::video::ETS_PROJECTION, identity);
        driver()->setTransform(irr::video::ETS_VIEW, identity);
        driver()->setTransform(irr::video::ETS_WORLD, identity);
        irr::video::SMaterial material;
        material.setTexture(0, texture);
        material.setFlag(irr::video::EMF_LIGHTING, false);
        material.setFlag(irr::video::EMF_BACK_FACE_CULLING, false);
        material.setFlag(irr::video::EMF_ZBUFFER, false);
        driver()->setMaterial(material);
        const SColor white(255, 255, 255, 255);
        irr::video::S3DVertex v[4] = {
            {-1.0f, 1.0f, 0.5f, 0, 0, -1, white, 0.0f, 0.0f},
            {1.0f, 1.0f, 0.5f, 0, 0, -1, white, 1.0f, 0.0f},
            {1.0f, -1.0f, 0.5f, 0, 0, -1, white, 1.0f, 1.0f},
            {-1.0f, -1.0f, 0.5f, 0, 0, -1, white, 0.0f, 1.0f},
        };
        const irr::u16 indices[6] = {0, 1, 2, 0, 2, 3};
        driver()->drawIndexedTriangleList(v, 4, indices, 2);
        driver()->setRenderTarget(nullptr, false, false);
        driver()->endScene();
        const auto* pixels = static_cast<const irr::u32*>(m_frame->lock(irr::video::ETLM_READ_ONLY));
        ASSERT_NE(pixels, nullptr);
        const irr::u32 pitch = m_frame->getPitch() / 4;
        topLeft = SColor(pixels[(kFrameH / 8) * pitch + kFrameW / 8]);
        bottomRight = SColor(pixels[(kFrameH * 7 / 8) * pitch + kFrameW * 7 / 8]);
        m_frame->unlock();
    }

    irr::video::ITexture* m_frame = nullptr;
};

bool near(SColor a, SColor b)
{
    auto d = [](irr::u32 x, irr::u32 y) { return x > y ? x - y : y - x; };
    return d(a.getRed(), b.getRed()) < 8 && d(a.getGreen(), b.getGreen()) < 8 && d(a.getBlue(), b.getBlue()) < 8;
}

TEST_F(JournalBookGlTest, OffscreenPageIsTheRightWayUpOnTheBook)
{
    irr::video::ITexture* target = m_screens->getOffscreenRenderTarget(1);
    ASSERT_NE(target, nullptr);

    // A page on layer 1: paper everywhere, the mark in the top-left quarter.
    m_screens->setCurrentLayer(1);
    auto* page = new GUIScreen(env(), env()->getRootGUIElement(), nullptr, -1, recti(0, 0, 1, 1));
    page->drop();
    for (const auto& [rect, colour, name] :
         {std::tuple{recti(0, 0, 1920, 1080), kPaper, "paper"}, std::tuple{recti(0, 0, 960, 540), kMark, "mark"}}) {
        auto* image = new GUIImage(env(), page, -1, rect);
        image->setImage(solid(name, colour));
        image->setScaleImage(true);
        image->drop();
    }
    m_screens->pushScreen(page, nullptr);
    m_screens->setCurrentLayer(0);
    m_device->run();
    driver()->beginScene(true, true, SColor(255, 0, 0, 0));
    m_screens->render();
    driver()->endScene();

    SColor plainTopLeft, plainBottomRight;
    drawQuad(markedTexture(), plainTopLeft, plainBottomRight);
    ASSERT_TRUE(near(plainTopLeft, kMark)) << "the quad itself puts texture (0,0) at its top left";
    ASSERT_TRUE(near(plainBottomRight, kPaper));

    SColor topLeft, bottomRight;
    drawQuad(target, topLeft, bottomRight);
    EXPECT_TRUE(near(topLeft, kMark)) << std::hex << topLeft.color;
    EXPECT_TRUE(near(bottomRight, kPaper)) << std::hex << bottomRight.color;
}

// The colours at the top-left and bottom-right quarters of an offscreen target.
void readCorners(irr::video::ITexture* target, SColor& topLeft, SColor& bottomRight)
{
    const auto* pixels = static_cast<const irr::u32*>(target->lock(irr::video::ETLM_READ_ONLY));
    ASSERT_NE(pixels, nullptr);
    const irr::u32 pitch = target->getPitch() / 4;
    topLeft = SColor(pixels[100 * pitch + 100]);
    bottomRight = SColor(pixels[1000 * pitch + 1800]);
    target->unlock();
}

TEST_F(JournalBookGlTest, ARestingBookDrawsItsPageOnceAndATurningOneIntoBothTargets)
{
    enterScratchWithBook();
    JournalScreen* journal = openOnBookPlayer();
    ASSERT_NE(journal, nullptr);
    CharacterObject* book = journal->getBook();
    ASSERT_NE(book, nullptr);
    // The shown page: paper with the mark in its top-left quarter.
    GUIImage*& holder = journal->pageHolders[journal->currentTab];
    if (!holder) {
        holder = new GUIImage(env(), journal, -1, recti(0, 0, 1920, 1080));
        holder->drop();
    }
    for (const auto& [rect, colour, name] :
         {std::tuple{recti(0, 0, 1920, 1080), kPaper, "paper"}, std::tuple{recti(0, 0, 960, 540), kMark, "mark"}}) {
        auto* image = new GUIImage(env(), holder, -1, rect);
        image->setImage(solid(name, colour));
        image->setScaleImage(true);
        image->drop();
    }
    irr::video::ITexture* second = m_screens->getOffscreenRenderTarget(2);
    ASSERT_NE(second, nullptr);
    const SColor kUntouched(255, 0, 255, 0);
    driver()->setRenderTarget(second, true, true, kUntouched);
    driver()->setRenderTarget(nullptr, false, false);
    auto drawFrame = [&] {
        m_device->run();
        driver()->beginScene(true, true, SColor(255, 0, 0, 0));
        m_screens->render();
        driver()->endScene();
    };
    auto expectPage = [&](int layer, SColor first, SColor rest) {
        SCOPED_TRACE(layer);
        SColor topLeft, bottomRight;
        readCorners(m_screens->getOffscreenRenderTarget(layer), topLeft, bottomRight);
        EXPECT_TRUE(near(topLeft, first)) << std::hex << topLeft.color;
        EXPECT_TRUE(near(bottomRight, rest)) << std::hex << bottomRight.color;
    };

    // At rest the leaf shows layer 1's page: layer 2 is left as it was.
    drawFrame();
    expectPage(1, kMark, kPaper);
    expectPage(2, kUntouched, kUntouched);

    // While a page turns the leaf and the spread show a page each.
    book->changeState(CS_WALKING);
    ASSERT_TRUE(book->setStateAnimation(CS_WALKING, "TurnRight", true));
    journal->pendingTab = journal->currentTab;
    drawFrame();
    ASSERT_TRUE(journal->isTurningPage());
    expectPage(1, kMark, kPaper);
    expectPage(2, kMark, kPaper);
}

} // namespace
