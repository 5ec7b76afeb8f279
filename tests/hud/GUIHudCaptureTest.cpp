// The HUD's capture card on the null driver with real level and save managers and creature
// definitions on disk: which calls show a card, the fresh and existing looks and their
// timing, the control lock, the flight into the pack and the clean-up after it.
#include "gui/GUIFixture.h"

#include "common/LogLines.h"
#include "common/ProcessScope.h"
#include "core/DeviceAccess.h"
#include "core/language/LanguageManager.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"
#include "gui/GUITween.h"
#include "hud/GUIHud.h"
#include "hud/HudServices.h"
#include "hud/HudTweens.h"
#include "levels/LevelManager.h"
#include "levels/SaveManager.h"
#include "scene/SceneServices.h"
#include "sound/SoundManager.h"

#include <IImage.h>
#include <IVideoDriver.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kSnail = "Content/Definitions/Bugs/Snail.xml";
// Has a valid definition, but in a category that gets no card.
constexpr const char* kStone = "Content/Definitions/Bugs/Stone.xml";
// No definition is written for this path, so it stands for a creature whose file is missing.
constexpr const char* kStray = "Content/Definitions/Bugs/Stray.xml";
// Used as a texture name registered with the driver, not as a file on disk.
constexpr const char* kSticker = "Content/Screens/Stickers/Snail.dds";

// The card's elements by role, and a pack icon where the corner panel would put it.
class CaptureHud : public GUIHud
{
public:
    // Adds a pack icon only if the base constructor left none, since the copy's flight needs a
    // target. The HUD, as parent, keeps the icon alive after the drop. Its place at 40, 600 lies
    // below the card, which the flight test relies on.
    CaptureHud(irr::gui::IGUIEnvironment* env, irr::gui::IGUIElement* parent) : GUIHud(env, parent, 0)
    {
        if (!m_inventoryIcon) {
            m_inventoryIcon = new GUIImage(env, this, -1, irr::core::recti(40, 600, 120, 680));
            m_inventoryIcon->drop();
            m_inventoryIcon->setName("InventoryIcon");
        }
    }
    GUIImage* holder() const { return m_captureHolder; }
    GUIImage* banner() const { return m_captureBanner; }
    GUIFreeTypeText* name() const { return m_captureName; }
    GUIFreeTypeText* label() const { return m_captureLabel; }
    GUIImage* sticker() const { return m_captureSticker; }
    GUIImage* photoBackground() const { return m_capturePhotoBackground; }
    GUIImage* photoArea() const { return m_capturePhotoArea; }
    GUIImage* header(int i) const { return m_captureHeaderDoodles[i]; }
    GUIImage* star(int i) const { return m_captureStarDoodles[i]; }
    GUIImage* packIcon() const { return m_inventoryIcon; }
};

// Returns the first animator with that name, or null if the element is null, nothing matches, or
// the match is not a GUITween. Callers looking for a tween that may be missing should assert on
// the result.
GUITween* tweenNamed(GUIImage* element, const char* name)
{
    for (irr::u32 i = 0; element && i < element->getAnimatorCount(); ++i)
        if (element->getAnimator(i)->getName() == name)
            return dynamic_cast<GUITween*>(element->getAnimator(i));
    return nullptr;
}

// Writes a definition relative to the working directory, so it must run after the fixture has
// moved into its temporary folder. An existing file is overwritten, which lets a test change the
// snail's sticker or cry before showing a card. The singular and plural names differ so a test can
// tell which one was picked.
void writeDefinition(const char* path, const char* category, const char* sticker, const char* cry = "Creatures/Cry")
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "<?xml version=\"1.0\"?>\n<Definition>\n"
                        << "<Attribute type=\"string\" name=\"Category\" value=\"" << category << "\" />\n"
                        << "<Attribute type=\"string\" name=\"FirstName\" value=\"pond snail\" />\n"
                        << "<Attribute type=\"string\" name=\"PluralName\" value=\"pond snails\" />\n"
                        << "<Attribute type=\"string\" name=\"StickerPath\" value=\"" << sticker << "\" />\n"
                        << "<Attribute type=\"string\" name=\"CrySoundEvent\" value=\"" << cry << "\" />\n"
                        << "</Definition>\n";
}

// Runs the HUD against real managers while the hooks around it are lambdas over this fixture's
// fields: tests flip m_locked and m_userLevel to steer the HUD, and read m_checks and m_sounds to
// see what it asked for.
class CaptureTest : public test::GUITest
{
protected:
    void SetUp() override
    {
        GUITest::SetUp();
        setGameDevice(device());
        // Remembered before the working directory changes, because the cry test has to return
        // there for the sound set.
        m_repository = std::filesystem::current_path();
        m_here = std::make_unique<test::ScopedWorkingDirectory>(tmp().path());
        std::string strings = "<StringLiterals>\n";
        // Each text is S plus its id, so a label reading S430 proves which literal was used.
        for (int id : {405, 430, 431, 1102})
            strings += "  <StringLiteral id=\"" + std::to_string(id) + "\" text=\"S" + std::to_string(id) + "\"/>\n";
        strings += "</StringLiterals>";
        tmp().write("Language/Languages.xml",
                    R"(<Languages><Language folderName="English" locale="English"/></Languages>)");
        tmp().write("Language/English/StringLiterals.xml", strings);
        m_language = std::make_unique<LanguageManager>(tmp().file("Language/Languages.xml").c_str());
        LanguageManager::setInstance(m_language.get());

        writeDefinition(kSnail, "Munchkits", kSticker);
        writeDefinition(kStone, "Rocks", kSticker);
        irr::video::IVideoDriver* driver = env()->getVideoDriver();
        // The picture's content is never looked at; tests compare texture pointers to see whether
        // the sticker was found.
        irr::video::IImage* image = driver->createImage(irr::video::ECF_A8R8G8B8, {4, 4});
        driver->addTexture(kSticker, image);
        image->drop();

        m_saves = std::make_unique<SaveManager>(tmp().file("saves"));
        m_saves->init();
        m_levels = std::make_unique<LevelManager>();
        m_levels->init();
        m_levels->setSaveManager(m_saves.get());
        m_saves->setLevelManager(m_levels.get());
        // The lambda reads m_saves when called, so a test that replaces the save manager is
        // followed by the HUD without wiring it again.
        hudServices().getSaveManager = [this] { return m_saves.get(); };
        hudServices().getLevelManager = [this] { return m_levels.get(); };
        // Read afresh on each call, so a test can lock or unlock the controls between two frames.
        hudServices().arePlayerControlsLocked = [this] { return m_locked; };
        sceneServices().isUserLevel = [this] { return m_userLevel; };
        sceneServices().rerunChallengeChecks = [this](irr::s32 category) { m_checks.push_back(category); };
        m_screens->getServices().playSound = [this](int id) { m_sounds.push_back(id); };

        m_hud = new CaptureHud(env(), root());
        m_hud->drop();
    }
    void TearDown() override
    {
        // The HUD is removed while the managers and hooks still exist. The hooks are then cleared
        // before the managers are destroyed, because the lambdas capture this fixture and the
        // tables are global.
        m_hud->remove();
        hudServices() = HudServices();
        sceneServices().isUserLevel = nullptr;
        sceneServices().rerunChallengeChecks = nullptr;
        m_levels.reset();
        m_saves.reset();
        LanguageManager::setInstance(nullptr);
        m_language.reset();
        // Leaves the temporary folder before the base fixture tears down.
        m_here.reset();
        setGameDevice(nullptr);
        GUITest::TearDown();
    }

    // The HUD's animator walk over that many seconds, as the frames run it.
    void run(float seconds)
    {
        // The small margin absorbs float drift in the running sum, so run(0.5f) makes 10 steps and
        // not 11, and run(0.05f) makes exactly one.
        for (float t = 0.0f; t < seconds - 1e-4f; t += 0.05f) {
            m_clock.setFrameDelta(0.05f);
            // The time argument stays 0, so the animators advance by the frame delta set just
            // above.
            m_hud->OnPostRender(0);
        }
    }
    // Returns the last matching child, or null when no copy is in the HUD. With several copies in
    // flight that is the one latest in the child list.
    GUIImage* travel() const
    {
        GUIImage* found = nullptr;
        for (irr::gui::IGUIElement* child : m_hud->getChildren())
            if (std::string(child->getName()) == "BugCaptureImageTravel")
                found = dynamic_cast<GUIImage*>(child);
        return found;
    }

    std::filesystem::path m_repository;
    std::unique_ptr<test::ScopedWorkingDirectory> m_here;
    std::unique_ptr<LanguageManager> m_language;
    std::unique_ptr<SaveManager> m_saves;
    std::unique_ptr<LevelManager> m_levels;
    CaptureHud* m_hud = nullptr;
    bool m_locked = false;
    bool m_userLevel = false;
    std::vector<irr::s32> m_checks;
    std::vector<int> m_sounds;
};

// Goes through both limits of the accepted change, 1 and 89, along with 0, a negative number and
// 90 just outside them.
TEST_F(CaptureTest, OnlyACreatureAddedOneTo89TimesShowsACard)
{
    struct Case
    {
        const char* path;
        irr::s32 change;
        bool shown;
        // Null in the refused rows, which never reach the comparison.
        const wchar_t* name;
    };
    // The refusals first: none of them may mark the creature captured.
    const Case cases[] = {
        {kStone, 1, false, nullptr},       {kStray, 1, false, nullptr},        {kSnail, 0, false, nullptr},
        {kSnail, -2, false, nullptr},      {kSnail, 90, false, nullptr},       {kSnail, 1, true, L"pond snail"},
        {kSnail, 3, true, L"pond snails"}, {kSnail, 89, true, L"pond snails"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.path << " x" << c.change);
        // No frames run between cases, so an earlier card would still be up; it is hidden by hand
        // to make visibility speak for this call alone.
        m_hud->holder()->setVisible(false);
        m_sounds.clear();
        m_hud->showCaptureCard(c.path, c.change, c.change);
        EXPECT_EQ(m_hud->holder()->isVisible(), c.shown);
        // A shown card plays exactly one sound and a refused one none.
        EXPECT_EQ(m_sounds.size(), c.shown ? 1u : 0u);
        if (!c.shown) {
            // Asks about the snail in every refused row, which works only while these rows come
            // before the first accepted catch.
            EXPECT_FALSE(m_saves->isCaptured(kSnail));
            continue;
        }
        // A change of 1 uses FirstName; 3 and 89 use PluralName.
        EXPECT_EQ(m_hud->name()->getSourceText(), c.name);
        EXPECT_EQ(m_hud->sticker()->getImage(), env()->getVideoDriver()->findTexture(kSticker));
    }
    EXPECT_TRUE(m_saves->isCaptured(kSnail));
}

// The order of the two looks matters: the first pass meets an empty save and gets the fresh card,
// and by doing so marks the snail captured, so the second pass gets the existing one.
TEST_F(CaptureTest, FirstCatchIsFreshForFourSecondsAgainExistingForThree)
{
    struct Look
    {
        const char* banner;
        // Seconds until the card starts to leave.
        float leave;
        int sound;
        const wchar_t* label;
        bool stars;
        irr::u32 headerColour;
        irr::u32 nameOutline;
    };
    const Look looks[] = {
        {"Content/Screens/NewZorb/NewZorb_Fresh.dds", 4.0f, 18, L"S430", true, 0xFFFFE053, 0xFFF69242},
        {"Content/Screens/NewZorb/NewZorb_Existing.dds", 3.0f, 17, L"S431", false, 0xFFFFFFFF, 0xFF2986BC},
    };
    std::filesystem::create_directories("Content/Screens/NewZorb");
    for (const Look& look : looks) {
        SCOPED_TRACE(look.banner);
        m_sounds.clear();
        m_hud->showCaptureCard(kSnail, 1, 1);
        EXPECT_EQ(m_sounds, std::vector<int>{look.sound});
        EXPECT_EQ(m_hud->label()->getSourceText(), look.label);
        // Masks out the alpha byte, so only red, green and blue are compared.
        EXPECT_EQ(m_hud->name()->getOutlineColour().color & 0xFFFFFFu, look.nameOutline & 0xFFFFFFu);
        EXPECT_EQ(m_hud->star(0)->isVisible(), look.stars);
        EXPECT_EQ(m_hud->photoBackground()->isVisible(), look.stars);
        EXPECT_EQ(m_hud->header(0)->getColor().getRed(), irr::video::SColor(look.headerColour).getRed());
        GUITween* slide = tweenNamed(m_hud->holder(), "onSlideOffScreen");
        GUITween* alert = tweenNamed(m_hud->holder(), "onAnimAlert");
        GUITween* cry = tweenNamed(m_hud->holder(), "onBugCry");
        ASSERT_TRUE(slide && alert && cry);
        // The alert outlasts the wait by half a second: 4.5 s for the fresh card and 3.5 s for the
        // existing one.
        EXPECT_FLOAT_EQ(alert->getDuration(), look.leave + 0.5f);
        // The leave time doubles as the marker for the fresh look, which has its own wait before
        // the cry.
        EXPECT_FLOAT_EQ(cry->getDuration(), look.leave == 4.0f ? m_hud->getNewCryWaitTime() : m_hud->getCryWaitTime());
        EXPECT_EQ(cry->getText(), "Creatures/Cry");
        EXPECT_EQ(m_hud->label()->getTextScale(), 0.0f) << "the label pops in";

        // The card stands until it has slid away, then hides.
        const irr::core::recti home = m_hud->holder()->getRelativePosition();
        // Stops 0.2 s into the slide, at 4.2 s or 3.2 s, when the card has moved but is not yet
        // hidden.
        run(look.leave + 0.2f);
        EXPECT_TRUE(m_hud->holder()->isVisible());
        // Y grows downwards, so a smaller value than at home means the card has moved up.
        EXPECT_LT(m_hud->holder()->getRelativePosition().UpperLeftCorner.Y, home.UpperLeftCorner.Y) << "sliding up";
        EXPECT_EQ(m_hud->sticker()->getColor().getAlpha(), 0u) << "its copy flies instead";
        EXPECT_FLOAT_EQ(m_hud->label()->getTextScale(), 0.8f);
        // Brings the total to leave plus 0.7 s, past the end of the slide.
        run(0.5f);
        EXPECT_FALSE(m_hud->holder()->isVisible());
        // Lets the flying copy finish and be removed before the next look begins.
        run(2.0f);
    }
    // One recheck for each catch, the repeated one included.
    EXPECT_EQ(m_checks, (std::vector<irr::s32>{0, 0}));
    EXPECT_TRUE(m_levels->isSaveQueued());
}

// The lock hides the card itself but must not cancel the copy, which is a child of the HUD and not
// of the holder.
TEST_F(CaptureTest, LockedControlsEndTheCardAtOnceWhileTheCopyFliesOn)
{
    m_hud->showCaptureCard(kSnail, 1, 1);
    // Far short of the 4 s wait, so only the lock can explain the card vanishing.
    run(1.0f);
    m_locked = true;
    // A single frame with the lock on has to be enough.
    run(0.05f);
    EXPECT_FALSE(m_hud->holder()->isVisible());
    m_locked = false;
    ASSERT_NE(travel(), nullptr);
    // About 5.55 s after the catch, which falls inside the copy's flight from 5 s to 6 s.
    run(4.5f);
    EXPECT_NE(travel()->getRelativePosition(), travel()->getBaseRect()) << "the copy is on its way";
}

TEST_F(CaptureTest, TheCopyBowsIntoThePackIconAndIsGoneAfterItsFlight)
{
    const size_t before = m_hud->getChildren().size();
    m_hud->showCaptureCard(kSnail, 1, 1);
    // Taken before any frame runs, while the copy still sits at its starting place.
    GUIImage* copy = travel();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(m_hud->getChildren().size(), before + 1);
    const irr::core::recti start = copy->getRelativePosition();
    // The sticker's rectangle is relative to the holder, while the copy hangs directly on the HUD,
    // so the holder's absolute corner is added before comparing.
    EXPECT_EQ(start, m_hud->sticker()->getBaseRect() + m_hud->holder()->getAbsolutePosition().UpperLeftCorner)
        << "it starts on the sticker";
    const irr::core::recti pack = m_hud->packIcon()->getAbsolutePosition();

    run(5.5f); // the fresh card waits 4 s, then the copy flies for 1 s from 5 s
    EXPECT_EQ(copy->getImage(), env()->getVideoDriver()->findTexture(kSticker));
    const irr::core::recti middle = copy->getRelativePosition();
    // Halfway through the flight a straight path would put the bottom edge at the mean of start
    // and pack.
    const float straightBottom = 0.5f * static_cast<float>(start.LowerRightCorner.Y + pack.LowerRightCorner.Y);
    // The bow check below means something only if the copy has to travel downwards.
    ASSERT_GT(pack.LowerRightCorner.Y, start.LowerRightCorner.Y) << "the pack lies below the card";
    // Smaller Y is higher, so the copy must be at least 5 pixels above the straight line.
    EXPECT_LT(static_cast<float>(middle.LowerRightCorner.Y), straightBottom - 5.0f)
        << "the path bows toward the sticker's height";

    // Holds a reference of the test's own, because the HUD lets go of the copy during the next
    // runs and the pointer would otherwise dangle. The drop further down pairs with it.
    copy->grab();
    // Now at 6.2 s, just after landing: the picture is already cleared but the element is still in
    // place.
    run(0.7f);
    EXPECT_EQ(copy->getRelativePosition(), pack) << "it lands on the pack icon";
    EXPECT_EQ(copy->getImage(), nullptr);
    // Removal comes slightly later than the landing, so the two states are checked separately.
    run(0.1f);
    EXPECT_EQ(copy->getParent(), nullptr) << "taken out of the HUD";
    copy->drop();
    EXPECT_EQ(m_hud->getChildren().size(), before);
}

// Guards against copies piling up among the HUD's children when cards follow each other quickly.
TEST_F(CaptureTest, FiftyCapturesLeaveTheElementCountFlat)
{
    const size_t before = m_hud->getChildren().size();
    for (int i = 0; i < 50; ++i) {
        m_hud->showCaptureCard(kSnail, 1, 1);
        // Even rounds run only 0.5 s, so the next card starts before the copy has left; odd rounds
        // run long enough for the copies to finish.
        run(i % 2 ? 6.5f : 0.5f); // a later card may come while a copy still flies
    }
    // Longer than a whole fresh card with its flight, which is over by 6.3 s, so nothing may be
    // left.
    run(7.0f);
    EXPECT_EQ(m_hud->getChildren().size(), before);
}

// The counterpart of the two looks test, where the same catch marks the snail, reruns the checks
// and queues a save.
TEST_F(CaptureTest, AUserLevelShowsTheCardButMarksChecksAndSavesNothing)
{
    m_userLevel = true;
    m_hud->showCaptureCard(kSnail, 1, 1);
    EXPECT_TRUE(m_hud->holder()->isVisible());
    EXPECT_FALSE(m_saves->isCaptured(kSnail));
    EXPECT_TRUE(m_checks.empty());
    EXPECT_FALSE(m_levels->isSaveQueued());
}

// The sticker path climbs out of the content folder and the cry names a snapshot instead of an
// event. Both are refused without stopping the card.
TEST_F(CaptureTest, RefusedPathsShowNoPictureAndAreReportedOnce)
{
    writeDefinition(kSnail, "Munchkits", "../outside/Snail.dds", "snapshot:/Quiet");
    // Set up before the cards are shown so that it catches their messages.
    test::CaughtLog log(device());
    for (int i = 0; i < 2; ++i)
        m_hud->showCaptureCard(kSnail, 1, 1);
    EXPECT_TRUE(m_hud->holder()->isVisible());
    EXPECT_EQ(m_hud->sticker()->getImage(), nullptr);
    // A refused cry leaves the tween in place with an empty text.
    EXPECT_EQ(tweenNamed(m_hud->holder(), "onBugCry")->getText(), "");
    int stickerLines = 0, cryLines = 0;
    for (const std::string& line : log.lines()) {
        // Adds 1 for each line that mentions the path. Two cards were shown, so a count of 1
        // proves the second stayed quiet.
        stickerLines += line.find("outside/Snail.dds") != std::string::npos;
        cryLines += line.find("snapshot:/Quiet") != std::string::npos;
    }
    EXPECT_EQ(stickerLines, 1) << log.text();
    EXPECT_EQ(cryLines, 1) << log.text();
}

// Adds the pictures one at a time, so each card shows the next choice: none, then the forest's,
// then the level's own.
TEST_F(CaptureTest, ThePhotographShowsTheLevelsBlurredPictureElseTheForests)
{
    // The level's file name gives the picture's name: Harbour.irr leads to
    // LevelsBlurred/Harbour.dds.
    ASSERT_TRUE(m_levels->setInitialLevelPath("Content/Levels/Harbour.irr"));
    irr::video::IVideoDriver* driver = env()->getVideoDriver();
    // Returns the driver's texture for a comparison by pointer; only the temporary image is
    // released here.
    auto picture = [driver](const char* path) {
        irr::video::IImage* image = driver->createImage(irr::video::ECF_A8R8G8B8, {4, 4});
        irr::video::ITexture* texture = driver->addTexture(path, image);
        image->drop();
        return texture;
    };
    m_hud->showCaptureCard(kSnail, 1, 1);
    EXPECT_EQ(m_hud->photoArea()->getImage(), nullptr) << "neither picture exists";
    irr::video::ITexture* forest = picture("Content/Screens/Journal/LevelsBlurred/Forest_Inner.dds");
    m_hud->showCaptureCard(kSnail, 1, 1);
    EXPECT_EQ(m_hud->photoArea()->getImage(), forest);
    // The forest picture is still registered, so this also proves that the level's own takes
    // precedence.
    irr::video::ITexture* harbour = picture("Content/Screens/Journal/LevelsBlurred/Harbour.dds");
    m_hud->showCaptureCard(kSnail, 1, 1);
    EXPECT_EQ(m_hud->photoArea()->getImage(), harbour);
}

TEST_F(CaptureTest, TheCryPlaysAtTheCryWaitTime)
{
    // The repository's sound set, read from the repository's folder, played without a device.
    std::unique_ptr<SoundManager> sound;
    {
        // Lasts only for this block. The sounds load from the repository, and the definition
        // written afterwards lands in the temporary folder again.
        test::ScopedWorkingDirectory repository(m_repository);
        sound = std::make_unique<SoundManager>(0);
        // The output type and bank loading are chosen before initAudio, which starts the sound
        // system with them.
        sound->setOutputType(snd::OutputType::NoSoundManual);
        sound->setLoadBanksAtOnce(true);
        sound->initAudio();
    }
    // Replaces the default cry with the name of an event that the repository's sound set can play.
    writeDefinition(kSnail, "Munchkits", kSticker, "Ambience/Wind");
    m_hud->showCaptureCard(kSnail, 1, 1);
    const float wait = m_hud->getNewCryWaitTime();
    // Checks 0.2 s on either side of the wait: nothing before it, one instance after it.
    run(wait - 0.2f);
    EXPECT_EQ(sound->getTrackedInstanceCount(), 0u);
    run(0.4f);
    EXPECT_EQ(sound->getTrackedInstanceCount(), 1u) << "one cry, once";
    // A further second must not start the cry again.
    run(1.0f);
    EXPECT_EQ(sound->getTrackedInstanceCount(), 1u);
    sound.reset();
}

TEST_F(CaptureTest, DoodlesDrawThroughTheImageShaderWhenOneIsMade)
{
    // Without a shader source the doodles keep their plain material.
    GUIImage* header = m_hud->header(0);
    // These settings are in place from the HUD's construction, before any card has been shown.
    EXPECT_TRUE(header->usesScreenCopyTexture());
    EXPECT_TRUE(header->isForceQuad());
    EXPECT_FLOAT_EQ(header->getShaderMode(), 2.0f);
    EXPECT_FLOAT_EQ(header->getShaderParam1(), 0.05f);
    EXPECT_FLOAT_EQ(header->getShaderParam2(), 0.03f);
    m_hud->showCaptureCard(kSnail, 1, 1);
    // No shader source is set yet, so even the fresh look falls back to the plain transparent
    // material.
    EXPECT_EQ(header->getMaterialType(), irr::video::EMT_TRANSPARENT_ALPHA_CHANNEL);

    constexpr irr::s32 kImageShader = 40;
    // Answers only index 1 with a material and gives -1, meaning none, for the rest.
    GUIImage::setShaderMaterialSource([](irr::s32 index) { return index == 1 ? kImageShader : -1; });
    auto* plain = new GUIImage(env(), root(), -1, irr::core::recti(0, 0, 8, 8));
    plain->drop();
    plain->useScreenCopyTexture(1.0f);
    EXPECT_EQ(plain->getMaterialType(), static_cast<irr::video::E_MATERIAL_TYPE>(kImageShader));
    // An image that sets nothing itself gets 0.015 here, so the header's 0.03 above is the HUD's
    // own choice.
    EXPECT_FLOAT_EQ(plain->getShaderParam2(), 0.015f);
    plain->remove();
    // The fresh look asks for the shader; the existing look's headers go back to material 13.
    m_saves = std::make_unique<SaveManager>(tmp().file("saves2"));
    // The snail is not captured in this new save folder, so the next card is fresh again.
    m_saves->init();
    m_hud->showCaptureCard(kSnail, 1, 1);
    EXPECT_EQ(header->getMaterialType(), static_cast<irr::video::E_MATERIAL_TYPE>(kImageShader));
    m_hud->showCaptureCard(kSnail, 1, 1);
    EXPECT_EQ(header->getMaterialType(), irr::video::EMT_TRANSPARENT_ALPHA_CHANNEL);
    // The source is static and would otherwise carry over into later tests.
    GUIImage::setShaderMaterialSource(nullptr);
}

// Covers a full event path and a bare name, then the refusals: an empty name, a prefix with
// nothing behind it, other prefixes and absolute file paths.
TEST(HudSoundEventNames, OnlyEventPathsAndBareNamesPass)
{
    struct Case
    {
        const char* name;
        bool passes;
    };
    const Case cases[] = {{"event:/Creatures/Cry", true},
                          {"Creatures/Cry", true},
                          {"", false},
                          {"event:/", false},
                          {"bus:/Master", false},
                          {"C:\\cry.wav", false},
                          {"/tmp/cry.wav", false},
                          {"snapshot:/Muffle", false}};
    for (const Case& c : cases)
        EXPECT_EQ(hud::isSoundEventName(c.name, "test"), c.passes) << c.name;
}

} // namespace
