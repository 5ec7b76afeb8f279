// The quest banner and the active quest panel drawn by a real OpenGL driver and read back.
#include "hud/GUIHud.h"

#include "HudGlDevice.h"
#include "common/FrameClock.h"
#include "common/ProcessScope.h"
#include "common/TempDir.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "core/language/LanguageManager.h"
#include "gameplay/Quest.h"
#include "gameplay/QuestManager.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"
#include "gui/font/CGUITTFont.h"
#include "hud/HudServices.h"

#include <IGUIEnvironment.h>
#include <IImage.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>
#include <irrlicht.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

using irr::core::recti;
using irr::video::SColor;

// The device is opened at this size, frames are captured at it and pixel bands are clipped to it,
// so the tests' halves of 480 and 270 mark the middle of the picture.
constexpr irr::u32 kWidth = 960;
constexpr irr::u32 kHeight = 540;

// Each holder is tested for null before its builder runs, so a base constructor that already made
// the widgets does not get a second set.
class DrawnQuestHud : public GUIHud
{
public:
    DrawnQuestHud(irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent)
        : GUIHud(environment, parent, 0)
    {
        if (!getQuestHolder())
            buildQuestBanner();
        if (!getActiveQuestHolder())
            buildActiveQuestPanel();
    }
};

class HudQuestsGlTest : public ::testing::Test
{
protected:
    // The order matters. The files are written before the working directory moves, the font hook
    // and the language stand before the HUD is built, and the HUD comes last because it takes its
    // texts, fonts and quests from those services.
    void SetUp() override
    {
        // A language whose fonts are the repository's font, in a scratch content folder.
        const std::string font = "Content/Fonts/DejaVuSans.ttf";
        std::filesystem::create_directories(m_tmp.file("Content/Fonts"));
        std::filesystem::create_directories(m_tmp.file("Content/Language/English"));
        // The source path starts from the current directory, so this copy has to run before m_cwd
        // moves into the scratch folder, and the test must be started where Content/Fonts lies.
        std::filesystem::copy_file(std::filesystem::current_path() / font, m_tmp.file(font));
        std::string fonts;
        // Each key gives a pair of attributes, for example
        // fontObjective="Content/Fonts/DejaVuSans.ttf" fontSizeObjective="28".
        for (const char* key : {"MenuSmall", "MenuMedium", "CharacterMedium", "CharacterLarge", "Objective"})
            fonts += std::string(" font") + key + "=\"" + font + "\" fontSize" + key + "=\"28\"";
        m_tmp.write("Content/Language/Languages.xml",
                    "<?xml version=\"1.0\"?>\n<Languages>\n<Language folderName=\"English\" displayName=\"English\""
                        + fonts + "/>\n</Languages>\n");
        m_tmp.write("Content/Language/English/StringLiterals.xml",
                    "<?xml version=\"1.0\"?>\n<StringLiterals>\n<StringLiteral id=\"97\" text=\"HHHHHH\"/>\n"
                    "</StringLiterals>\n");
        m_cwd = std::make_unique<test::ScopedWorkingDirectory>(m_tmp.path());

        // GTEST_SKIP returns from here with the language, the quests and the HUD still null.
        // GoogleTest calls TearDown even so, which is why the null device is checked there.
        m_device = test::openHudGlDevice(kWidth, kHeight);
        if (!m_device)
            GTEST_SKIP() << "no OpenGL device (run under Xvfb)";
        m_driver = m_device->getVideoDriver();
        languageServices().trueTypeFont = [](const irr::io::path& file, irr::u32 size) -> irr::gui::IGUIFont* {
            return CGUITTFont::getFont(file, size, 0);
        };
        m_languages = std::make_unique<LanguageManager>();
        LanguageManager::setInstance(m_languages.get());
        m_quests = std::make_unique<QuestManager>(nullptr, nullptr);
        m_quests->loadFromBytes("<?xml version=\"1.0\"?>\n<Quests>\n<Quest name=\"Q\" title=\"HHHHHHHH\">"
                                "<QuestRequirement text=\"HHHH HHHH\" /><QuestRequirement text=\"HHHH\" />"
                                "</Quest>\n</Quests>\n",
                                "Quests.xml");
        hudServices().getQuestManager = [this] { return m_quests.get(); };
        irr::gui::IGUIEnvironment* env = m_device->getGUIEnvironment();
        m_hud = new DrawnQuestHud(env, env->getRootGUIElement());
        // The root element holds its own reference to the child, so this gives up the creator's
        // one. m_hud is then a plain pointer that lasts until the GUI environment is cleared.
        m_hud->drop();
    }
    void TearDown() override
    {
        // The HUD goes first, while the quests and the language it was built on still exist. The
        // quest hook captures this fixture, so it is reset before m_quests.
        if (m_device)
            m_device->getGUIEnvironment()->clear();
        hudServices() = HudServices();
        m_quests.reset();
        LanguageManager::setInstance(nullptr);
        m_languages.reset();
        languageServices() = LanguageServices();
        test::closeHudGlDevice(m_device);
        m_cwd.reset();
    }

    // Lit pixels in the band after the element's tree draws on black.
    int litPixels(irr::gui::IGUIElement* element, const recti& band)
    {
        m_device->run();
        irr::video::IImage* shot = test::drawElementFrame(m_driver, m_target, element, kWidth, kHeight);
        // The value -1 keeps a failed capture apart from a band that is really black, which gives
        // 0.
        if (!shot)
            return -1;
        recti area = band;
        // Clipping keeps getPixel inside the image when a scaled band reaches past the screen. The
        // lower right corner is exclusive, as in the loops below.
        area.clipAgainst(recti(0, 0, static_cast<irr::s32>(kWidth), static_cast<irr::s32>(kHeight)));
        int count = 0;
        for (irr::s32 y = area.UpperLeftCorner.Y; y < area.LowerRightCorner.Y; ++y)
            for (irr::s32 x = area.UpperLeftCorner.X; x < area.LowerRightCorner.X; ++x)
                if (shot->getPixel(static_cast<irr::u32>(x), static_cast<irr::u32>(y)).getRed() >= 60)
                    ++count;
        shot->drop();
        return count;
    }
    // Frames of 0.05 s for the banner's tweens.
    void advance(float seconds, irr::gui::IGUIElement* element)
    {
        // Adding 0.5 rounds to the nearest frame count, so 1.5 s gives 30 frames even if the float
        // division lands just under 30.
        for (int i = 0; i < static_cast<int>(seconds / 0.05f + 0.5f); ++i) {
            m_clock.setFrameDelta(0.05f);
            element->OnPostRender(runState().getTimeMs());
        }
    }

    // Declared first and so destroyed last, after the working directory scope that points into it.
    test::TempDir m_tmp;
    std::unique_ptr<test::ScopedWorkingDirectory> m_cwd;
    irr::IrrlichtDevice* m_device = nullptr;
    irr::video::IVideoDriver* m_driver = nullptr;
    irr::video::ITexture* m_target = nullptr;
    std::unique_ptr<LanguageManager> m_languages;
    std::unique_ptr<QuestManager> m_quests;
    GUIHud* m_hud = nullptr;
    test::FrameClock m_clock;
};

TEST_F(HudQuestsGlTest, BannerLinesBounceInAndFadeOut)
{
    GUIImage* holder = m_hud->getQuestHolder();
    // No banner picture: the holder is 0 x 0 at the screen's middle, its texts stand below.
    const irr::s32 top = static_cast<irr::s32>(kHeight) / 2;
    const recti band(0, top, kWidth, top + m_hud->scaled(200));
    // The popup waits in a queue until updateQuestBanner starts it, so both calls are needed
    // before anything can be seen.
    m_hud->showAchievementPopup(L"HHHHHHHH");
    m_hud->updateQuestBanner();
    ASSERT_TRUE(holder->isVisible());
    EXPECT_EQ(litPixels(holder, band), 0); // both lines start unseen
    advance(1.5f, holder);
    const int shown = litPixels(holder, band);
    EXPECT_GT(shown, 200);
    // Together with the first 1.5 s this makes 4.5 s, past the banner's life of 4 s. The limit is
    // a tenth of the earlier count, so it does not depend on the exact glyph shapes.
    advance(3.0f, holder);
    EXPECT_LT(litPixels(holder, band), shown / 10);
}

TEST_F(HudQuestsGlTest, PanelShowsTitleAndRowsInTheTopLeftCorner)
{
    GUIImage* anchor = m_hud->getActiveQuestAnchor();
    // The anchor is put at the origin so that the slide's position cannot push the panel off the
    // screen. It is set again after the build, so the result does not depend on where the build
    // leaves it.
    anchor->setRelativePosition(recti(0, 0, 1, 1));
    const recti corner(0, 0, kWidth / 2, kHeight / 2);
    EXPECT_EQ(litPixels(anchor, corner), 0);
    m_hud->buildQuestRequirements(m_quests->findQuestByName("Q"), 0);
    anchor->setRelativePosition(recti(0, 0, 1, 1));
    const int lit = litPixels(anchor, corner);
    EXPECT_GT(lit, 300);
    // The opposite quarter has to stay black, which shows that the lit pixels belong to the corner
    // and not to a picture that is bright all over.
    EXPECT_EQ(litPixels(anchor, recti(kWidth / 2, kHeight / 2, kWidth, kHeight)), 0);
}

} // namespace
