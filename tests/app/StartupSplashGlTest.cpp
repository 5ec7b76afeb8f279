// The start-up's splash pictures, made by the real start-up without smaller copies (mip maps),
// look as copies with them do at the sizes the splash draws them: the whole screen for the
// splash, the credits' box for the attributions.
#include "GlGame.h"
#include "MenuDrive.h"
#include "core/util/ScreenUtils.h"

#include <ITexture.h>
#include <IVideoDriver.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

using StartupSplashGlTest = test::MenuGlTest;

// The largest difference of a colour channel between two pictures of the same size.
int largestDifference(const std::vector<irr::u32>& a, const std::vector<irr::u32>& b)
{
    int largest = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const irr::video::SColor p(a[i]), q(b[i]);
        largest = std::max({largest, std::abs(static_cast<int>(p.getRed()) - static_cast<int>(q.getRed())),
                            std::abs(static_cast<int>(p.getGreen()) - static_cast<int>(q.getGreen())),
                            std::abs(static_cast<int>(p.getBlue()) - static_cast<int>(q.getBlue()))});
    }
    return largest;
}

// The texture drawn into the rectangle of a cleared target of the screen's size, read back.
std::vector<irr::u32> drawn(irr::video::ITexture* texture, const irr::core::recti& where)
{
    irr::video::IVideoDriver* driver = game.getVideoDriver();
    const irr::core::dimension2du screen = driver->getScreenSize();
    irr::video::ITexture* target = driver->addRenderTargetTexture(screen, "splash check", irr::video::ECF_A8R8G8B8);
    std::vector<irr::u32> pixels;
    if (!target)
        return pixels;
    driver->beginScene(true, true, irr::video::SColor(0xff000000));
    driver->setRenderTarget(target, true, true, irr::video::SColor(0xff000000));
    const irr::core::dimension2du size = texture->getOriginalSize();
    driver->draw2DImage(texture, where,
                        irr::core::recti(0, 0, static_cast<irr::s32>(size.Width), static_cast<irr::s32>(size.Height)));
    driver->setRenderTarget(nullptr, false, false);
    driver->endScene();
    if (const auto* data = static_cast<const irr::u32*>(target->lock(irr::video::ETLM_READ_ONLY))) {
        pixels.assign(data, data + static_cast<std::size_t>(screen.Width) * screen.Height);
        target->unlock();
    }
    driver->removeTexture(target);
    return pixels;
}

TEST_F(StartupSplashGlTest, SplashPicturesLookAsWithMipMaps)
{
    ASSERT_EQ(test::startGlGame(m_settings.string(), test::glWindowEntries()), 0);
    // The splash at its full opacity, as the start-up shows it: it draws the credits too.
    LoadingScreen* loading = game.getLevelManager()->getLoadingScreen();
    loading->setSplashOpacity(1.0f);
    loading->renderSplashFrame();
    irr::video::IVideoDriver* driver = game.getVideoDriver();
    const irr::core::dimension2du screen = driver->getScreenSize();
    const irr::core::dimension2di credits = scaleSizeToScreen(400, 200);
    struct Case
    {
        const char* path;
        irr::core::recti where;
    };
    const Case cases[] = {
        {LoadingScreen::kSplashPath,
         irr::core::recti(0, 0, static_cast<irr::s32>(screen.Width), static_cast<irr::s32>(screen.Height))},
        {LoadingScreen::kAttributionsPath, irr::core::recti(0, 0, credits.Width, credits.Height)},
    };
    for (const Case& c : cases) {
        // The one the splash drew with (a texture not made yet would be made here, with them).
        irr::video::ITexture* made = driver->getTexture(c.path);
        ASSERT_NE(made, nullptr) << c.path;
        EXPECT_FALSE(made->hasMipMaps()) << c.path;
        irr::video::IImage* image = driver->createImageFromFile(c.path);
        ASSERT_NE(image, nullptr);
        const bool mipMaps = driver->getTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS);
        driver->setTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS, true);
        irr::video::ITexture* withMipMaps = driver->addTexture("splash copy with mip maps", image);
        driver->setTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS, mipMaps);
        image->drop();
        ASSERT_NE(withMipMaps, nullptr);
        ASSERT_TRUE(withMipMaps->hasMipMaps());
        const std::vector<irr::u32> a = drawn(made, c.where);
        const std::vector<irr::u32> b = drawn(withMipMaps, c.where);
        ASSERT_EQ(a.size(), static_cast<std::size_t>(screen.Width) * screen.Height);
        ASSERT_EQ(b.size(), a.size());
        EXPECT_LE(largestDifference(a, b), 2) << c.path;
        // A picture, not a cleared target: its pixels are not all of one colour.
        EXPECT_NE(std::count(a.begin(), a.end(), a.front()), static_cast<std::ptrdiff_t>(a.size())) << c.path;
        driver->removeTexture(withMipMaps);
    }
}

} // namespace
