// A fresh capture card drawn by a real OpenGL driver and read back: banner, photograph,
// sticker and doodles land where the layout puts them, in their colours, within a tolerance.
#include "hud/GUIHud.h"

#include "HudGlDevice.h"
#include "common/FrameClock.h"
#include "common/ProcessScope.h"
#include "common/TempDir.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "core/language/LanguageManager.h"
#include "gui/GUIImage.h"
#include "gui/font/CGUITTFont.h"
#include "hud/HudServices.h"
#include "levels/LevelManager.h"
#include "levels/SaveManager.h"

#include <IGUIEnvironment.h>
#include <IImage.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>
#include <irrlicht.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

using irr::core::recti;
using irr::video::SColor;

// The device is opened at this size and the frame is read back at the same size, so an element's
// absolute position can be used directly as a pixel index into the shot.
constexpr irr::u32 kWidth = 960;
constexpr irr::u32 kHeight = 540;
// Relative on purpose: it names the definition written into the temporary folder, and resolves
// there once SetUp has changed the working directory.
constexpr const char* kSnail = "Content/Definitions/Bugs/Snail.xml";

// Opens the capture card's inherited members to the probes. One star stands for the whole set of
// star doodles.
class DrawnCaptureHud : public GUIHud
{
public:
    using GUIHud::GUIHud;
    GUIImage* holder() const { return m_captureHolder; }
    GUIImage* banner() const { return m_captureBanner; }
    GUIImage* photo() const { return m_capturePhoto; }
    GUIImage* sticker() const { return m_captureSticker; }
    GUIImage* star() const { return m_captureStarDoodles[0]; }
};

// Builds a small content folder, opens the GL device, registers flat textures, then wires the
// managers and the HUD. The global service tables point back into this fixture, so TearDown has to
// clear them before the managers go.
class HudCaptureGlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The same relative path serves as the copy's source under the current folder and as its
        // target under the temporary one. The copy must therefore happen before the working
        // directory changes, and copy_file throws if the font is missing.
        const std::string font = "Content/Fonts/DejaVuSans.ttf";
        std::filesystem::create_directories(m_tmp.file("Content/Fonts"));
        std::filesystem::create_directories(m_tmp.file("Content/Language/English"));
        std::filesystem::create_directories(m_tmp.file("Content/Definitions/Bugs"));
        std::filesystem::copy_file(std::filesystem::current_path() / font, m_tmp.file(font));
        std::string fonts;
        // Each key yields a pair of attributes, for example
        // fontCharacterLarge="Content/Fonts/DejaVuSans.ttf" and fontSizeCharacterLarge="28".
        for (const char* key : {"CharacterMedium", "CharacterLarge"})
            fonts += std::string(" font") + key + "=\"" + font + "\" fontSize" + key + "=\"28\"";
        m_tmp.write("Content/Language/Languages.xml",
                    "<?xml version=\"1.0\"?>\n<Languages>\n<Language folderName=\"English\" displayName=\"English\""
                        + fonts + "/>\n</Languages>\n");
        m_tmp.write("Content/Language/English/StringLiterals.xml",
                    "<?xml version=\"1.0\"?>\n<StringLiterals>\n<StringLiteral id=\"430\" text=\"NEW\"/>\n"
                    "</StringLiterals>\n");
        // StickerPath must match the name given to solid() for the sticker below, because the
        // probe looks for that texture's green.
        m_tmp.write(kSnail, "<?xml version=\"1.0\"?>\n<Definition>\n"
                            "<Attribute type=\"string\" name=\"Category\" value=\"Munchkits\" />\n"
                            "<Attribute type=\"string\" name=\"FirstName\" value=\"Snail\" />\n"
                            "<Attribute type=\"string\" name=\"StickerPath\" value=\"Content/Stickers/Snail.dds\" />\n"
                            "</Definition>\n");
        // From here on relative paths resolve inside the temporary folder; the lines above had to
        // spell out m_tmp.
        m_cwd = std::make_unique<test::ScopedWorkingDirectory>(m_tmp.path());

        m_device = test::openHudGlDevice(kWidth, kHeight);
        // GTEST_SKIP leaves SetUp at once and the test body does not run, but TearDown still does,
        // with a null device and no managers.
        if (!m_device)
            GTEST_SKIP() << "no OpenGL device (run under Xvfb)";
        m_driver = m_device->getVideoDriver();
        // Flat pictures under the card's paths, made here.
        solid("Content/Screens/NewZorb/NewZorb_Fresh.dds", SColor(255, 240, 140, 60));
        // The pictures the probes aim at have clearly different colours, so a probe that hits the
        // wrong one misses its expected value.
        solid("Content/Screens/NewZorb/Polaroid.dds", SColor(255, 250, 250, 250));
        solid("Content/Screens/NewZorb/PolaroidBG.dds", SColor(255, 60, 60, 200));
        solid("Content/Screens/Journal/LevelsBlurred/Forest_Inner.dds", SColor(255, 40, 120, 40));
        solid("Content/Stickers/Snail.dds", SColor(255, 30, 220, 30));
        // The doodles are plain white, so the colour read back from a star is the tint the HUD
        // applies and not the picture's own.
        for (const char* doodle :
             {"Content/Screens/Inventory/DoodlesHeader.dds", "Content/Screens/NewZorb/DoodleStar.dds",
              "Content/Screens/NewZorb/DoodleStarSmall.dds"})
            solid(doodle, SColor(255, 255, 255, 255));

        languageServices().trueTypeFont = [](const irr::io::path& file, irr::u32 size) -> irr::gui::IGUIFont* {
            return CGUITTFont::getFont(file, size, 0);
        };
        m_languages = std::make_unique<LanguageManager>();
        LanguageManager::setInstance(m_languages.get());
        m_saves = std::make_unique<SaveManager>(m_tmp.file("saves"));
        m_saves->init();
        m_levels = std::make_unique<LevelManager>();
        m_levels->init();
        // Each manager holds a pointer to the other, so they are linked only after both exist.
        m_levels->setSaveManager(m_saves.get());
        m_saves->setLevelManager(m_levels.get());
        // These lambdas read the fixture's members at the time of the call and live in a global
        // table, which is why TearDown replaces that table.
        hudServices().getSaveManager = [this] { return m_saves.get(); };
        hudServices().getLevelManager = [this] { return m_levels.get(); };
        irr::gui::IGUIEnvironment* env = m_device->getGUIEnvironment();
        m_hud = new DrawnCaptureHud(env, env->getRootGUIElement(), 0);
        // The root element holds its own reference, so the one from new is released here. m_hud
        // stays a plain pointer, valid until the environment is cleared.
        m_hud->drop();
    }
    void TearDown() override
    {
        // The HUD goes first, while the managers and services it may still reach exist. After a
        // skip there is no device to ask.
        if (m_device)
            m_device->getGUIEnvironment()->clear();
        hudServices() = HudServices();
        m_levels.reset();
        m_saves.reset();
        LanguageManager::setInstance(nullptr);
        m_languages.reset();
        languageServices() = LanguageServices();
        test::closeHudGlDevice(m_device);
        // The working directory is given back before m_tmp, a member, is destroyed.
        m_cwd.reset();
    }

    // Registers an 8 by 8 single-colour texture under the path, so looking it up by that name
    // needs no file on disk. The driver makes its own texture from the image, so the image is
    // dropped at once.
    void solid(const char* path, SColor colour)
    {
        irr::video::IImage* image = m_driver->createImage(irr::video::ECF_A8R8G8B8, {8, 8});
        image->fill(colour);
        m_driver->addTexture(path, image);
        image->drop();
    }
    // The card drawn on black and read back.
    irr::video::IImage* shoot()
    {
        m_device->run();
        // The caller owns the returned image and has to drop it.
        return test::drawElementFrame(m_driver, m_target, m_hud->holder(), kWidth, kHeight);
    }
    // Moves the HUD on in steps of 0.05 s, setting the frame delta before each walk over the
    // animators.
    void advance(float seconds)
    {
        // Adding 0.5 rounds to the nearest step count: 1.5 s gives 30 steps even if the float
        // division lands just below 30.
        for (int i = 0; i < static_cast<int>(seconds / 0.05f + 0.5f); ++i) {
            m_clock.setFrameDelta(0.05f);
            m_hud->OnPostRender(runState().getTimeMs());
        }
    }

    // Declared first and so destroyed last, after the members that work with files inside it.
    test::TempDir m_tmp;
    std::unique_ptr<test::ScopedWorkingDirectory> m_cwd;
    irr::IrrlichtDevice* m_device = nullptr;
    irr::video::IVideoDriver* m_driver = nullptr;
    irr::video::ITexture* m_target = nullptr;
    std::unique_ptr<LanguageManager> m_languages;
    std::unique_ptr<SaveManager> m_saves;
    std::unique_ptr<LevelManager> m_levels;
    DrawnCaptureHud* m_hud = nullptr;
    test::FrameClock m_clock;
};

// The tolerance must not be negative, since the cast would turn it into a huge unsigned number
// that accepts nearly everything.
bool near(SColor a, SColor b, int tolerance) { return test::nearColor(a, b, static_cast<irr::u32>(tolerance)); }

TEST_F(HudCaptureGlTest, FreshCardShowsBannerPhotographAndSticker)
{
    m_hud->showCaptureCard(kSnail, 1, 1);
    // Long enough for the card's parts to have appeared, and well before a fresh card leaves at 4
    // s.
    advance(1.5f);
    ASSERT_TRUE(m_hud->holder()->isVisible());
    irr::video::IImage* shot = shoot();
    ASSERT_NE(shot, nullptr);
    // Captures the pointer by reference, so after shot is reassigned further down the same lambda
    // reads the second picture.
    auto at = [&shot](const irr::core::position2di& p) {
        return shot->getPixel(static_cast<irr::u32>(p.X), static_cast<irr::u32>(p.Y));
    };
    // Probes a little inside each picture: the banner's right end (clear of the name), the
    // photograph's tilted frame near its centre top, the sticker's centre.
    const recti banner = m_hud->banner()->getAbsolutePosition();
    const recti photo = m_hud->photo()->getAbsolutePosition();
    const recti sticker = m_hud->sticker()->getAbsolutePosition();
    // Kept for the second shot as well, where the same spot has to be black.
    const recti star = m_hud->star()->getAbsolutePosition();
    struct Probe
    {
        const char* what;
        irr::core::position2di where;
        SColor expected;
    };
    // Positions are absolute pixels. The star's expected 255, 224, 83 is the HUD's yellow laid
    // over a white texture, and the last probe, at 5, 535, checks that the background stays black.
    const Probe probes[] = {
        {"banner", {banner.LowerRightCorner.X - 6, banner.getCenter().Y}, SColor(255, 240, 140, 60)},
        {"photograph frame", {photo.getCenter().X, photo.UpperLeftCorner.Y + 5}, SColor(255, 250, 250, 250)},
        {"sticker", sticker.getCenter(), SColor(255, 30, 220, 30)},
        {"star doodle, tinted yellow", {star.UpperLeftCorner.X + 4, star.getCenter().Y}, SColor(255, 255, 224, 83)},
        {"outside the card", {5, static_cast<irr::s32>(kHeight) - 5}, SColor(255, 0, 0, 0)},
    };
    // EXPECT lets the remaining probes run after a miss, and the message prints the colour that
    // was found.
    for (const Probe& p : probes)
        EXPECT_TRUE(near(at(p.where), p.expected, 40))
            << p.what << " at " << p.where.X << "," << p.where.Y << ": " << at(p.where).getRed() << " "
            << at(p.where).getGreen() << " " << at(p.where).getBlue();
    // Released before the variable is reused, or the first image would leak.
    shot->drop();

    // Caught again: the existing look has no stars.
    m_hud->showCaptureCard(kSnail, 1, 1);
    // The existing card leaves after 3 s, so it too is still standing at 1.5 s.
    advance(1.5f);
    shot = shoot();
    ASSERT_NE(shot, nullptr);
    // With no star drawn there, the black behind the card shows through.
    EXPECT_TRUE(near(at({star.UpperLeftCorner.X + 4, star.getCenter().Y}), SColor(255, 0, 0, 0), 40));
    shot->drop();
}

} // namespace
