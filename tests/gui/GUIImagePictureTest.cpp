// A GUI image's flip-books and its textures that load on job threads, on the null driver.
#include "GUIFixture.h"
#include "content/texture/DdsDecoder.h"
#include "content/texture/DdsImageLoader.h"
#include "content/texture/TextureRegistry.h"
#include "core/DeviceAccess.h"
#include "core/attributes/AttributeSet.h"
#include "core/util/FileUtils.h"
#include "gui/GUIImage.h"

#include <IFileSystem.h>
#include <ITexture.h>
#include <IVideoDriver.h>
#include <gtest/gtest.h>

#include <string>

using irr::core::recti;

namespace {

constexpr const char* kFlicker = "Content/Textures/Demo/Flicker.xml"; // 6 frames of 1/8 s, looping
constexpr const char* kStone = "Content/Textures/Demo/Stone.dds";

class GUIImagePictureTest : public test::GUITest
{
protected:
    void SetUp() override
    {
        GUITest::SetUp();
        setGameDevice(device());
        registerDdsImageLoader(device()->getVideoDriver());
        TextureAnimation::clearCache();
    }
    void TearDown() override
    {
        TextureAnimation::clearCache();
        setGameDevice(nullptr);
        GUITest::TearDown();
    }
};

// Counts the flip-book's wraps; with clearOnEvent it drops the flip-book from inside the event.
class ProbeImage : public GUIImage
{
public:
    using GUIImage::GUIImage;
    void onTextureAnimationEvent() override
    {
        ++events;
        if (clearOnEvent)
            setImage(nullptr);
    }
    int events = 0;
    bool clearOnEvent = false;
};

ProbeImage* probe(irr::gui::IGUIEnvironment* env)
{
    auto* image = new ProbeImage(env, env->getRootGUIElement(), -1, recti(0, 0, 32, 32));
    image->drop();
    return image;
}

TEST_F(GUIImagePictureTest, AFlipBookRunsWithTheFrameClockWhileVisible)
{
    ProbeImage* image = probe(env());
    image->loadTextureAnimation(kFlicker);
    TextureAnimation* animation = image->getTextureAnimation();
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(image->getTextureAnimationPath(), kFlicker);
    ASSERT_GT(animation->getTotalTime(), 0.7f);
    ASSERT_NE(animation->getCurrentTexture(), nullptr);

    m_clock.setFrameDelta(0.3f);
    image->OnPostRender(0);
    EXPECT_FLOAT_EQ(animation->getTime(), 0.3f);
    // Clamped, a long frame moves it by one 60th of a second at most.
    image->setClampAnimationStep(true);
    image->OnPostRender(0);
    EXPECT_NEAR(animation->getTime(), 0.3167f, 1e-4f);
    image->setClampAnimationStep(false);
    // Hidden, it stands still.
    image->setVisible(false);
    image->OnPostRender(0);
    EXPECT_NEAR(animation->getTime(), 0.3167f, 1e-4f);
    image->setVisible(true);
    // Past its end it wraps and tells the element once.
    m_clock.setFrameDelta(0.5f);
    image->OnPostRender(0);
    EXPECT_EQ(image->events, 1);

    // The same path in another case keeps the running clock; setImage always removes it.
    image->loadTextureAnimation("content/textures/demo/FLICKER.xml");
    EXPECT_EQ(image->getTextureAnimation(), animation);
    image->setImage(image->getImage());
    EXPECT_EQ(image->getTextureAnimation(), nullptr);
    EXPECT_TRUE(image->getTextureAnimationPath().empty());
}

TEST_F(GUIImagePictureTest, TheFlipBookMayBeClearedFromItsOwnEvent)
{
    ProbeImage* image = probe(env());
    image->clearOnEvent = true;
    image->loadTextureAnimation(kFlicker);
    m_clock.setFrameDelta(1.0f);
    image->OnPostRender(0);
    EXPECT_EQ(image->events, 1);
    EXPECT_EQ(image->getTextureAnimation(), nullptr);
    image->OnPostRender(0);
    image->draw();
}

TEST_F(GUIImagePictureTest, ForwardersAndCopiesActOnTheElementsOwnFlipBook)
{
    ProbeImage* image = probe(env());
    // Without a flip-book every forwarder does nothing.
    image->stopTextureAnimation();
    image->setTextureAnimationFrame(2);
    image->setTextureAnimationLooping(false);
    EXPECT_EQ(image->getTextureAnimation(), nullptr);

    TextureAnimation source;
    source.loadCached(kFlicker);
    image->setTextureAnimation(source);
    TextureAnimation* own = image->getTextureAnimation();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, &source);
    EXPECT_EQ(image->getTextureAnimationPath(), kFlicker);
    // The copy still reports to the element.
    m_clock.setFrameDelta(1.0f);
    image->OnPostRender(0);
    EXPECT_EQ(image->events, 1);
    image->setTextureAnimationFrameTime(0.5f);
    EXPECT_FLOAT_EQ(own->frameTime, 0.5f);
    image->stopTextureAnimation();
    EXPECT_FALSE(own->isPlaying());
}

TEST_F(GUIImagePictureTest, LayoutAttributesLoadTheFlipBookAndItsSpeed)
{
    auto read = [this](const char* path, bool overrideFps) {
        ProbeImage* image = probe(env());
        AttributeSet* in = createAttributeSet(device()->getVideoDriver());
        in->addString("TextureAnimPath", path);
        in->addBool("OverrideTextureFPS", overrideFps);
        in->addFloat("TextureFPS", 4.0f);
        image->deserializeAttributes(in);
        in->drop();
        return image;
    };
    ProbeImage* fast = read(kFlicker, true);
    ASSERT_NE(fast->getTextureAnimation(), nullptr);
    EXPECT_FLOAT_EQ(fast->getTextureAnimation()->frameTime, 0.25f);
    ProbeImage* own = read(kFlicker, false);
    ASSERT_NE(own->getTextureAnimation(), nullptr);
    EXPECT_FLOAT_EQ(own->getTextureAnimation()->frameTime, 0.125f);
    // One character is no path: nothing loads and the speed is not read.
    ProbeImage* shortPath = read("x", true);
    EXPECT_EQ(shortPath->getTextureAnimation(), nullptr);
    AttributeSet* out = createAttributeSet(device()->getVideoDriver());
    shortPath->serializeAttributes(out);
    EXPECT_FALSE(out->existsAttribute("OverrideTextureFPS"));
    out->drop();
    // A path out of the content folder is refused.
    EXPECT_EQ(read("/etc/passwd", true)->getTextureAnimation(), nullptr);
}

TEST_F(GUIImagePictureTest, AThreadedTextureShowsThePlaceholderUntilItsPixelsArrive)
{
    irr::video::IVideoDriver* driver = device()->getVideoDriver();
    TextureRegistry registry(driver, device()->getFileSystem());

    // Without the registry the texture loads at once.
    GUIImage* direct = new GUIImage(env(), root(), -1, recti(0, 0, 64, 64));
    direct->drop();
    direct->setTexturePathThreaded("Content/Textures/Demo/Leaf.dds");
    ASSERT_NE(direct->getImage(), nullptr);
    EXPECT_EQ(direct->getPendingPlaceholder(), nullptr);

    m_screens->getServices().textureRegistry = &registry;
    GUIImage* image = new GUIImage(env(), root(), -1, recti(0, 0, 64, 64));
    image->drop();
    image->setTexturePathThreaded(kStone);
    irr::video::ITexture* texture = image->getImage();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(image->getTexturePath(), kStone);
    EXPECT_TRUE(GUIImage::isTexturePending(texture));
    irr::video::ITexture* placeholder = image->getPendingPlaceholder();
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder, driver->getTexture(GUIImage::kThreadedPlaceholder));
    // Asked again, the same texture is kept.
    image->setTexturePathThreaded(kStone);
    EXPECT_EQ(image->getImage(), texture);
    image->draw();
    EXPECT_EQ(image->getPendingPlaceholder(), placeholder);

    std::string bytes;
    ASSERT_TRUE(readWholeFile(kStone, bytes, 1 << 20));
    DecodedImage decoded;
    ASSERT_TRUE(decodeDds(bytes.data(), bytes.size(), kStone, decoded));
    registry.finish(texture, decoded);
    EXPECT_FALSE(GUIImage::isTexturePending(texture));
    // The first draw after the pixels arrived lets the placeholder go.
    image->draw();
    EXPECT_EQ(image->getPendingPlaceholder(), nullptr);
    EXPECT_EQ(image->getImage(), texture);

    // A missing file leaves no texture and no path.
    image->setTexturePathThreaded("Content/Textures/Demo/Missing.dds");
    EXPECT_EQ(image->getImage(), nullptr);
    EXPECT_TRUE(image->getTexturePath().empty());
    m_screens->getServices().textureRegistry = nullptr;
}

} // namespace
