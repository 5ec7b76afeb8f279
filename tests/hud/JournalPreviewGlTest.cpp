// The journal's creature preview drawn by a real OpenGL driver into its target and read back:
// a scanned creature lit on its area's picture, an unknown one a black shape on grey; the
// render leaves the target, camera, matrix, pass and light as it found them.
#include "hud/journal/JournalScreen.h"

#include "HudGlDevice.h"
#include "characters/CharacterObject.h"
#include "common/ProcessScope.h"
#include "common/TempDir.h"
#include "gui/GUIElementFactory.h"
#include "gui/ScreenManager.h"
#include "hud/HudServices.h"
#include "levels/LevelManager.h"
#include "levels/SaveManager.h"
#include "objects/LightObject.h"
#include "render/ShaderConstants.h"
#include "scene/RenderPassOverride.h"

#include <ICameraSceneNode.h>
#include <IImage.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

using irr::video::SColor;

// One relative path serves twice: as the file written into the temporary folder and as the key
// under which the save records what is known of the creature.
constexpr const char* kBug = "Content/Definitions/Bugs/Pebble.xml";
// A square two units wide facing both ways, so the preview camera sees it whatever the winding.
constexpr const char* kSquare = "v -2 -2 0\nv 2 -2 0\nv 2 2 0\nv -2 2 0\n"
                                "f 1 2 3\nf 1 3 4\nf 3 2 1\nf 4 3 1\n";

// Fixture that runs the journal's preview against a real driver. SetUp builds content files,
// device, screen, save and level managers and one journal; a test then sets the save's knowledge,
// calls loadPreview and reads pixels through drawPreview and outerPixel. TearDown undoes it in an
// order that keeps each owner alive as long as something still points into it.
class JournalPreviewGlTest : public ::testing::Test
{
protected:
    // The content files come first, then the working directory, then the device and the managers,
    // and the journal last, because its stage and area pictures are loaded through all of these.
    void SetUp() override
    {
        std::filesystem::create_directories(m_tmp.file("Content/Definitions/Bugs"));
        std::filesystem::create_directories(m_tmp.file("Content/Models"));
        m_tmp.write("Content/Models/Pebble.obj", kSquare);
        m_tmp.write(kBug,
                    "<?xml version=\"1.0\"?>\n<Definition>\n"
                    "<Attribute type=\"string\" name=\"InventoryMeshPath\" value=\"Content/Models/Pebble.obj\" />\n"
                    "</Definition>\n");
        m_cwd = std::make_unique<test::ScopedWorkingDirectory>(m_tmp.path());
        m_device = test::openHudGlDevice(640, 360);
        // The skip returns from SetUp here, yet gtest still runs TearDown. Managers and journal
        // are then null, which is why TearDown tests m_journal and m_device before using them.
        if (!m_device)
            GTEST_SKIP() << "no OpenGL device (run under Xvfb)";
        m_driver = m_device->getVideoDriver();
        irr::gui::IGUIEnvironment* env = m_device->getGUIEnvironment();
        auto* factory = new GUIElementFactory(env, true);
        factory->drop();
        m_screens = std::make_unique<ScreenManager>(env);
        m_screens->init();
        m_saves = std::make_unique<SaveManager>(m_tmp.file("saves"));
        m_saves->init();
        m_levels = std::make_unique<LevelManager>();
        m_levels->init();
        m_levels->setSaveManager(m_saves.get());
        m_saves->setLevelManager(m_levels.get());
        // The lambdas capture this and read the members at call time, so they must be taken out of
        // the services before the managers are reset.
        hudServices().getSaveManager = [this] { return m_saves.get(); };
        hudServices().getLevelManager = [this] { return m_levels.get(); };
        hudServices().getSceneManager = [this] { return m_device->getSceneManager(); };
        // The first area's blurred picture, one flat colour.
        irr::video::IImage* image = m_driver->createImage(irr::video::ECF_A8R8G8B8, {8, 8});
        image->fill(kAreaColour);
        // Registered under the path the journal asks for, and before the journal exists, so the
        // lookup by name finds this flat picture and no .dds file is needed on disk.
        m_driver->addTexture("Content/Screens/Journal/LevelsBlurred/Forest_Inner.dds", image);
        image->drop();

        // The fixture keeps the reference that new gave it, so TearDown both removes the element
        // from its parent and drops it.
        m_journal = new JournalScreen(env, JournalBrowse);
        if (!m_journal->stageRoot.get())
            m_journal->buildPreviewStage();
        if (m_journal->areaTextures.empty())
            m_journal->loadAreaBackgrounds();
        // The preview belongs to the Pedia page, and area index 0 is the one whose picture was
        // registered above; both must be set before drawPreview.
        m_journal->currentTab = JournalTab::Pedia;
        m_journal->selectedAreaIndex = 0;
    }
    void TearDown() override
    {
        if (m_journal) {
            // A test that stops at a failed ASSERT can leave its own light here. The pointer is
            // cleared first so that the release does not work on that light.
            m_journal->journalLight = nullptr;
            m_journal->releasePreviewStage();
            m_journal->remove();
            m_journal->drop();
        }
        if (m_device) {
            m_device->getSceneManager()->getRootSceneNode()->removeAll();
            m_device->getGUIEnvironment()->clear();
        }
        // Puts empty services back while the managers still exist, so no lambda can hand out a
        // pointer to one already destroyed.
        hudServices() = HudServices();
        m_saves.reset();
        m_levels.reset();
        m_screens.reset();
        test::closeHudGlDevice(m_device);
        // The temporary folder is left before m_tmp is destroyed along with the fixture, so it is
        // no longer the process's current directory by then.
        m_cwd.reset();
    }

    // The preview drawn while the journal's layer is drawn into that layer's target; then the
    // layer's target is painted red, so a target left changed shows. The preview's pixels, read
    // back (the caller drops them).
    irr::video::IImage* drawPreview()
    {
        m_outer = m_screens->getOffscreenRenderTarget(1);
        if (!m_outer)
            return nullptr;
        m_device->run();
        m_driver->beginScene(true, true, SColor(255, 0, 0, 0));
        // Layer 1 has to be current during the render, since the journal decides by layer whether
        // the page is shown; it goes back to 0 below.
        m_screens->setCurrentLayer(1);
        m_driver->setRenderTarget(m_outer, true, true, SColor(255, 0, 0, 0));
        m_journal->renderPediaPreview();
        const irr::core::dimension2du size = m_outer->getSize();
        // No target is named here on purpose: the red lands on whatever is bound. If the render
        // had left its own target bound, the preview would turn red and m_outer would stay black.
        m_driver->draw2DRectangle(SColor(255, 255, 0, 0), irr::core::recti(0, 0, size.Width, size.Height));
        m_driver->setRenderTarget(nullptr, false, false);
        m_screens->setCurrentLayer(0);
        m_driver->endScene();
        irr::video::ITexture* preview = m_journal->getPreviewTexture();
        return preview ? m_driver->createImage(preview, {0, 0}, preview->getSize()) : nullptr;
    }
    // Reads one pixel of the layer's target after drawPreview has filled m_outer. A failed read
    // gives SColor(0), which cannot pass for the expected red.
    SColor outerPixel()
    {
        irr::video::IImage* image = m_driver->createImage(m_outer, {0, 0}, m_outer->getSize());
        const SColor pixel = image ? image->getPixel(32, 32) : SColor(0);
        if (image)
            image->drop();
        return pixel;
    }

    // Painted over the whole area picture in SetUp and expected again behind a scanned creature.
    static inline const SColor kAreaColour{255, 40, 120, 200};
    test::TempDir m_tmp;
    std::unique_ptr<test::ScopedWorkingDirectory> m_cwd;
    irr::IrrlichtDevice* m_device = nullptr;
    irr::video::IVideoDriver* m_driver = nullptr;
    // Set by drawPreview and read by outerPixel; the screen manager owns the texture.
    irr::video::ITexture* m_outer = nullptr;
    std::unique_ptr<ScreenManager> m_screens;
    std::unique_ptr<SaveManager> m_saves;
    std::unique_ptr<LevelManager> m_levels;
    JournalScreen* m_journal = nullptr;
};

TEST_F(JournalPreviewGlTest, ScannedIsLitOnItsAreaUnknownIsASilhouetteOnGrey)
{
    struct Case
    {
        const char* name;
        bool scanned;
        SColor background;
        bool lit;
    } cases[] = {
        {"sensed only", false, SColor(0xff3c3c3c), false},
        {"scanned", true, kAreaColour, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sensed is set in both cases, because a creature the save knows nothing of shows no model
        // at all. Both calls must come before loadPreview, which picks silhouette or lit model
        // from them.
        m_saves->setSensed(kBug);
        m_saves->setScanned(kBug, c.scanned);
        m_journal->loadPreview(kBug);
        ASSERT_NE(m_journal->getPreviewCharacter()->getMeshNode(), nullptr);
        irr::video::IImage* shot = drawPreview();
        ASSERT_NE(shot, nullptr);
        const irr::core::dimension2du size = shot->getDimension();
        // The corner lies clear of the model and shows the background; the centre falls on the
        // square.
        const SColor corner = shot->getPixel(4, 4);
        const SColor centre = shot->getPixel(size.Width / 2, size.Height / 2);
        EXPECT_TRUE(test::nearColor(corner, c.background, 6))
            << corner.getRed() << " " << corner.getGreen() << " " << corner.getBlue();
        // The limit of 180 is the sum of the grey background, 60 + 60 + 60, so neither a black
        // silhouette nor bare grey gets past it.
        if (c.lit)
            EXPECT_GT(centre.getRed() + centre.getGreen() + centre.getBlue(), 3u * 60u)
                << centre.getRed() << " " << centre.getGreen() << " " << centre.getBlue();
        else
            EXPECT_TRUE(test::nearColor(centre, SColor(255, 0, 0, 0), 6))
                << centre.getRed() << " " << centre.getGreen() << " " << centre.getBlue();
        shot->drop();
        EXPECT_TRUE(test::nearColor(outerPixel(), SColor(255, 255, 0, 0), 6)) << "the frame's target is back";
    }
}

// Plants a recognisable value in each piece of shared state, renders once, and compares. The
// values are ones the preview would not produce by itself, so a missing restore shows.
TEST_F(JournalPreviewGlTest, RenderPutsBackCameraMatrixPassAndLight)
{
    irr::scene::ISceneManager* smgr = m_device->getSceneManager();
    irr::scene::ICameraSceneNode* world = smgr->addCameraSceneNode(nullptr, {1.f, 2.f, 3.f});
    smgr->setActiveCamera(world);
    auto* follower = new light(smgr->getRootSceneNode(), smgr, -1);
    follower->setPosition({5.f, 5.f, 5.f});
    // No frame is drawn before the check, so the absolute position has to be brought up to date by
    // hand.
    follower->updateAbsolutePosition();
    m_journal->journalLight = follower;
    irr::core::matrix4 marker;
    marker.setTranslation({7.f, 8.f, 9.f});
    shaderFrame().viewProj = marker;
    const irr::scene::E_SCENE_NODE_RENDER_PASS pass = getRenderPassOverride();

    m_saves->setScanned(kBug, true);
    m_journal->loadPreview(kBug);
    irr::video::IImage* shot = drawPreview();
    ASSERT_NE(shot, nullptr);
    shot->drop();

    EXPECT_EQ(smgr->getActiveCamera(), world);
    EXPECT_EQ(shaderFrame().viewProj, marker);
    EXPECT_EQ(getRenderPassOverride(), pass);
    EXPECT_EQ(follower->getAbsolutePosition(), irr::core::vector3df(5.f, 5.f, 5.f));
    // The journal holds a plain pointer, so it is cleared before the test gives up its reference.
    m_journal->journalLight = nullptr;
    follower->drop();
}

} // namespace
