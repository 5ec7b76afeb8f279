#pragma once

// The journal on the null driver: a scratch content folder as the working directory, the real
// level, save and quest managers behind the HUD services, and the screen manager's journal hooks as
// the game fills them. Tests write the definitions and pictures they need, open a journal
// through the screen manager and step it with screenTick.

#include "common/BmpImage.h"
#include "common/ProcessScope.h"
#include "common/TempDir.h"
#include "gameplay/QuestManager.h"
#include "gui/GUIFixture.h"
#include "gui/ScreenManager.h"
#include "hud/HudServices.h"
#include "hud/journal/JournalScreen.h"
#include "levels/LevelManager.h"
#include "levels/SaveManager.h"

#include <filesystem>
#include <memory>
#include <string>

namespace test {

// A definition file's text from its attribute lines.
inline std::string journalDefinition(const std::string& body)
{
    return "<?xml version=\"1.0\"?>\n<Definition>\n" + body + "</Definition>\n";
}

inline std::string journalAttribute(const char* type, const char* name, const std::string& value)
{
    return std::string("<Attribute type=\"") + type + "\" name=\"" + name + "\" value=\"" + value + "\" />\n";
}

// The level manager with the level's path set by hand.
class JournalLevels : public LevelManager
{
public:
    bool enter(const char* path)
    {
        if (!setInitialLevelPath(path))
            return false;
        applyLevelDefinitions();
        return true;
    }
};

class JournalTest : public GUITest
{
protected:
    void SetUp() override
    {
        GUITest::SetUp();
        runState().screenWidth = 1920;
        runState().screenHeight = 1080;
        m_cwd = std::make_unique<ScopedWorkingDirectory>(m_tmp.path());
        m_levels = std::make_unique<JournalLevels>();
        m_levels->init();
        m_saves = std::make_unique<SaveManager>(m_tmp.file("saves"));
        m_saves->init();
        m_levels->setSaveManager(m_saves.get());
        m_saves->setLevelManager(m_levels.get());
        hudServices().getLevelManager = [this] { return m_levels.get(); };
        hudServices().getSaveManager = [this] { return m_saves.get(); };
        hudServices().getSceneManager = [this] { return device()->getSceneManager(); };
        m_quests = std::make_unique<QuestManager>(m_saves.get(), nullptr);
        hudServices().getQuestManager = [this] { return m_quests.get(); };
        ScreenServices& services = m_screens->getServices();
        services.createJournal = [](irr::gui::IGUIEnvironment* environment, int mode) -> JournalScreenInterface* {
            return new JournalScreen(environment, mode);
        };
        services.findJournal = []() -> JournalScreenInterface* { return JournalScreen::instance; };
    }
    void TearDown() override
    {
        m_screens->clearAllStacks();
        m_screens->processDeferredDeletes();
        if (JournalScreen::instance)
            JournalScreen::instance->remove();
        JournalScreen::lastTab = -1;
        JournalScreen::openDefinitionPath = "";
        hudServices() = HudServices();
        m_quests.reset();
        m_saves->setLevelManager(nullptr);
        m_levels->setSaveManager(nullptr);
        m_saves.reset();
        m_levels.reset();
        m_cwd.reset();
        GUITest::TearDown();
    }

    void writeFile(const std::string& path, const std::string& bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(m_tmp.file(path)).parent_path());
        m_tmp.write(path, bytes);
    }
    // A small picture at each path (the journal's textures load from the scratch folder).
    void writePictures(std::initializer_list<const char*> paths)
    {
        for (const char* path : paths)
            writeFile(path, bmpImage());
    }

    // The quest catalogue from a quest file's text (the real QuestManager, no definitions).
    void loadQuests(const std::string& xml) { m_quests->loadFromBytes(xml, "Quests.xml"); }

    // A journal of that mode, opened as the game opens one; null when none was made.
    JournalScreen* openJournal(int mode = JournalBrowse)
    {
        m_screens->openJournal(mode);
        return JournalScreen::instance;
    }

    TempDir m_tmp;
    std::unique_ptr<ScopedWorkingDirectory> m_cwd;
    std::unique_ptr<JournalLevels> m_levels;
    std::unique_ptr<SaveManager> m_saves;
    std::unique_ptr<QuestManager> m_quests;
};

} // namespace test
