/*
 * Checks, on a live OpenGL driver, how engine textures are matched to their GL names and how those
 * names are bound to texture units. The fixture opens a small device and makes filled textures;
 * the tests pass four texture slots in and get four names back. One test then lets the engine draw
 * and compares what sits on unit 0 with the name found, while the other covers empty slots and a
 * null driver. Without an OpenGL device the tests are skipped.
 */
#include "render/GlTextureUnit.h"

#include <IImage.h>
#include <ITexture.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <gtest/gtest.h>

#include <set>

using namespace irr;

namespace {

class GlTextureUnitGlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SIrrlichtCreationParameters p;
        p.DriverType = video::EDT_OPENGL;
        p.WindowSize = {64, 64};
        p.LoggingLevel = ELL_ERROR;
        m_device = createDeviceEx(p);
        // The skip leaves SetUp early with m_driver still null, and TearDown runs all the same,
        // hence its own test of the device.
        if (!m_device)
            GTEST_SKIP() << "no OpenGL device";
        m_driver = m_device->getVideoDriver();
    }
    void TearDown() override
    {
        if (m_device) {
            m_device->closeDevice();
            m_device->drop();
        }
    }
    video::ITexture* makeTexture(const char* name, u32 size)
    {
        video::IImage* image = m_driver->createImage(video::ECF_A8R8G8B8, {size, size});
        image->fill(video::SColor(255, 10, 20, 30));
        video::ITexture* texture = m_driver->addTexture(name, image);
        // The driver keeps the texture, so only the image is released here; callers borrow the
        // returned pointer and must not drop it.
        image->drop();
        return texture;
    }

    IrrlichtDevice* m_device = nullptr;
    video::IVideoDriver* m_driver = nullptr;
};

// The names found for engine textures are the ones the engine itself binds, and binding them
// above the engine's four units leaves those units alone.
TEST_F(GlTextureUnitGlTest, FindsTheEngineTextureNamesAndBindsThemAboveItsUnits)
{
    video::ITexture* textures[4] = {makeTexture("a", 2), nullptr, makeTexture("c", 8), makeTexture("d", 16)};
    // Starts at a nonzero value so that the 0 expected for the empty slot must have been written
    // by the lookup.
    unsigned names[4] = {9, 9, 9, 9};
    m_driver->beginScene(true, true);
    GlTextureUnit::textureNames(m_driver, textures, names);
    EXPECT_EQ(names[1], 0u);
    const std::set<unsigned> distinct{names[0], names[2], names[3]};
    EXPECT_EQ(distinct.size(), 3u);
    EXPECT_EQ(distinct.count(0u), 0u);

    // Drawing with the third texture alone binds exactly the name found for it.
    m_driver->draw2DImage(textures[2], core::position2di(0, 0));
    EXPECT_EQ(GlTextureUnit::boundTexture(0), names[2]);

    // Slot i goes to unit 4 + i, so unit 5 receives the 0 of the empty slot and unit 6 receives
    // names[2].
    for (int i = 0; i < 4; ++i)
        GlTextureUnit::bind(4 + i, names[i]);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(GlTextureUnit::boundTexture(4 + i), names[i]) << "unit " << 4 + i;
    EXPECT_EQ(GlTextureUnit::boundTexture(0), names[2]);
    for (int unit = 4; unit < 8; ++unit)
        GlTextureUnit::bind(unit, 0);
    // Unit 6 held a nonzero name until now, so a 0 here shows that the unbinding worked; unit 5
    // would have read 0 anyway.
    EXPECT_EQ(GlTextureUnit::boundTexture(6), 0u);
    m_driver->endScene();
}

TEST_F(GlTextureUnitGlTest, NoTexturesOrNoDriverGiveNoNames)
{
    video::ITexture* none[4] = {};
    unsigned names[4] = {5, 5, 5, 5};
    GlTextureUnit::textureNames(m_driver, none, names);
    for (unsigned name : names)
        EXPECT_EQ(name, 0u);
    video::ITexture* one[4] = {makeTexture("a", 4), nullptr, nullptr, nullptr};
    // The call above left 0 here. With a real texture in the slot, the next 0 can only come from
    // the null driver.
    names[0] = 5;
    GlTextureUnit::textureNames(nullptr, one, names);
    EXPECT_EQ(names[0], 0u);
}

} // namespace
