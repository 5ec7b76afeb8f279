// The journal's Map page on a real OpenGL driver: with the Map tab shown, the page drawn into
// the book's offscreen target shows a discovered area's picture on its rectangle and the bare
// map base where an undiscovered area's hidden button lies.
#include "JournalGlFixture.h"
#include "gui/GUIButton.h"

#include <IGUIEnvironment.h>
#include <IImage.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using irr::core::recti;
using irr::video::SColor;

namespace {

const SColor kBase(255, 0, 0, 255);
const SColor kForestOuter(255, 255, 0, 0);
const SColor kCamp(255, 0, 255, 0);

class JournalMapGlTest : public test::JournalGlTest
{
protected:
    JournalMapGlTest() { m_worldCamera = true; }
};

TEST_F(JournalMapGlTest, DiscoveredAreaShowsOnTheMapBase)
{
    enterScratchWithBook();
    solid("Content/Screens/Journal/Map/MapBase.dds", kBase);
    // Only these two areas have pictures, so nothing else covers them.
    solid("Content/Screens/Journal/Map/MapForestOuter_x1043_y351_w512_h512.dds", kForestOuter);
    solid("Content/Screens/Journal/Map/MapCamp_x759_y477_w256_h256.dds", kCamp);

    JournalScreen* journal = openOnBookPlayer();
    ASSERT_NE(journal, nullptr);
    ASSERT_NE(journal->getBook(), nullptr);
    journal->currentTab = journal->targetTab = JournalTab::Map;
    ASSERT_EQ(journal->mapAreaButtons.size(), 2u);
    GUIButton* camp = journal->mapAreaButtons[0];
    GUIButton* forestOuter = journal->mapAreaButtons[1];
    ASSERT_FALSE(camp->isVisible());
    ASSERT_TRUE(forestOuter->isVisible());

    m_device->run();
    driver()->beginScene(true, true, SColor(255, 0, 0, 0));
    m_screens->render();
    driver()->endScene();

    irr::video::ITexture* target = m_screens->getOffscreenRenderTarget(1);
    ASSERT_NE(target, nullptr);
    const irr::core::dimension2du size = target->getSize();
    const auto* pixels = static_cast<const irr::u32*>(target->lock(irr::video::ETLM_READ_ONLY));
    ASSERT_NE(pixels, nullptr);
    const irr::u32 pitch = target->getPitch() / 4;
    auto at = [&](const irr::core::position2di& p) {
        EXPECT_TRUE(p.X >= 0 && p.Y >= 0 && static_cast<irr::u32>(p.X) < size.Width
                    && static_cast<irr::u32>(p.Y) < size.Height)
            << p.X << "," << p.Y;
        return SColor(pixels[static_cast<irr::u32>(p.Y) * pitch + static_cast<irr::u32>(p.X)]);
    };
    const SColor shown = at(forestOuter->getAbsolutePosition().getCenter());
    const SColor hidden = at(camp->getAbsolutePosition().getCenter());
    const irr::core::position2di baseCorner = forestOuter->getParent()->getAbsolutePosition().UpperLeftCorner;
    const SColor base = at(baseCorner + irr::core::position2di(40, 40));
    target->unlock();
    EXPECT_TRUE(test::nearColor(shown, kForestOuter, 8)) << std::hex << shown.color;
    EXPECT_TRUE(test::nearColor(hidden, kBase, 8)) << std::hex << hidden.color;
    EXPECT_TRUE(test::nearColor(base, kBase, 8)) << std::hex << base.color;
}

} // namespace
