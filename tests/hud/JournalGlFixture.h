#pragma once

// The journal on a real OpenGL window (run under Xvfb): a 320x240 device, the screen manager with
// the game's journal hooks, and on request a player holding the book, served by a level manager,
// in a scratch folder. TearDown closes whatever journal is open and undoes it all.

#include "HudGlDevice.h"
#include "characters/CharacterObject.h"
#include "characters/CharacterProfileCache.h"
#include "common/ProcessScope.h"
#include "common/TempDir.h"
#include "gameplay/PlayerObject.h"
#include "gui/GUIElementFactory.h"
#include "gui/ScreenManager.h"
#include "hud/HudServices.h"
#include "hud/journal/JournalScreen.h"
#include "levels/LevelManager.h"

#include <IGUIEnvironment.h>
#include <IImage.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace test {

class JournalGlTest : public ::testing::Test
{
protected:
    static constexpr irr::u32 kFrameW = 320;
    static constexpr irr::u32 kFrameH = 240;

    void SetUp() override
    {
        m_device = openHudGlDevice(kFrameW, kFrameH);
        ASSERT_NE(m_device, nullptr) << "needs an X display with OpenGL";
        auto* factory = new GUIElementFactory(env(), true);
        factory->drop(); // the environment keeps it
        m_screens = std::make_unique<ScreenManager>(env());
        m_screens->init();
        ScreenServices& services = m_screens->getServices();
        services.createJournal = [](irr::gui::IGUIEnvironment* environment, int mode) -> JournalScreenInterface* {
            return new JournalScreen(environment, mode);
        };
        services.findJournal = []() -> JournalScreenInterface* { return JournalScreen::instance; };
        if (m_worldCamera)
            services.hasWorldCamera = [] { return true; };
    }
    void TearDown() override
    {
        if (m_screens) {
            m_screens->clearAllStacks();
            m_screens->processDeferredDeletes();
        }
        hudServices() = HudServices();
        if (m_player)
            m_player->remove();
        m_player = nullptr;
        characterProfileCache().clear();
        JournalScreen::lastTab = -1;
        m_levels.reset();
        m_screens.reset();
        closeHudGlDevice(m_device);
        m_cwd.reset();
        m_scratch.reset();
    }

    irr::gui::IGUIEnvironment* env() const { return m_device->getGUIEnvironment(); }
    irr::video::IVideoDriver* driver() const { return m_device->getVideoDriver(); }

    // A flat picture cached under that name (a content path, as a loaded file would be).
    irr::video::ITexture* solid(const char* name, irr::video::SColor colour)
    {
        irr::video::IImage* image = driver()->createImage(irr::video::ECF_A8R8G8B8, {8, 8});
        image->fill(colour);
        irr::video::ITexture* texture = driver()->addTexture(name, image);
        image->drop();
        return texture;
    }

    // A scratch folder as the working directory with the book's profile (its "Opened" and
    // "Open" clips) in it.
    void enterScratchWithBook()
    {
        m_scratch = std::make_unique<TempDir>();
        m_cwd = std::make_unique<ScopedWorkingDirectory>(m_scratch->path());
        std::filesystem::create_directories(m_scratch->path() / "Content/Characters");
        m_scratch->write(
            "Content/Characters/Book.xml",
            "<Profile>\n  <Animation name=\"Opened\" state=\"Walking\" startFrame=\"1\" endFrame=\"10\"/>\n"
            "  <Animation name=\"Open\" state=\"Walking\" startFrame=\"11\" endFrame=\"20\"/>\n"
            "  <Animation name=\"TurnRight\" state=\"Walking\" startFrame=\"21\" endFrame=\"30\"/>\n</Profile>\n");
    }
    // Player 0 with its holder (30) and book (40) on that profile, served with a level manager,
    // and a journal opened as the game opens one; null when none was made.
    JournalScreen* openOnBookPlayer()
    {
        m_levels = std::make_unique<LevelManager>();
        m_levels->init();
        irr::scene::ISceneManager* smgr = m_device->getSceneManager();
        m_player = new PlayerObject(smgr->getRootSceneNode(), smgr);
        m_player->drop(); // the scene's root holds it
        for (int id : {30, 40}) {
            auto* part = new CharacterObject(m_player, smgr, id);
            part->drop();
            part->setProfile("Content/Characters/Book.xml");
        }
        m_levels->registerObjectIdsRecursive(m_player);
        PlayerObject* player = m_player;
        LevelManager* levels = m_levels.get();
        hudServices().getPlayer = [player](int) -> SceneObject* { return player; };
        hudServices().getLevelManager = [levels] { return levels; };
        m_screens->openJournal(JournalBrowse);
        return JournalScreen::instance;
    }

    // Set before SetUp: the offscreen pass runs (the book's page targets drawn) as under a
    // world camera.
    bool m_worldCamera = false;
    irr::IrrlichtDevice* m_device = nullptr;
    std::unique_ptr<ScreenManager> m_screens;
    std::unique_ptr<TempDir> m_scratch;
    std::unique_ptr<ScopedWorkingDirectory> m_cwd;
    std::unique_ptr<LevelManager> m_levels;
    PlayerObject* m_player = nullptr;
};

} // namespace test
