#pragma once

// The journal on the null driver: a scratch content folder as the working directory, the real
// level, save and quest managers behind the HUD services, and the screen manager's journal hooks as
// the game fills them. Tests write the definitions, pictures and profiles they need, start the
// language with a real font, make a player holding the book when the journal needs one, open a
// journal through the screen manager and step it with screenTick. TearDown undoes each of these.

#include "characters/CharacterObject.h"
#include "characters/CharacterProfileCache.h"
#include "characters/CharacterStates.h"
#include "common/BmpImage.h"
#include "common/ProcessScope.h"
#include "common/TempDir.h"
#include "core/DeviceAccess.h"
#include "core/language/LanguageManager.h"
#include "gameplay/PlayerObject.h"
#include "gameplay/QuestManager.h"
#include "gui/GUIFixture.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/ScreenManager.h"
#include "gui/font/CGUITTFont.h"
#include "hud/HudServices.h"
#include "hud/journal/JournalScreen.h"
#include "levels/LevelManager.h"
#include "levels/SaveManager.h"

#include <ISceneManager.h>

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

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

// The direct child of that name; null without a parent or a match.
inline irr::gui::IGUIElement* child(irr::gui::IGUIElement* parent, const char* name)
{
    if (parent)
        for (irr::gui::IGUIElement* c : parent->getChildren())
            if (std::strcmp(c->getName(), name) == 0)
                return c;
    return nullptr;
}

// A text element's source text; "<none>" for anything else.
inline std::wstring source(const irr::gui::IGUIElement* text)
{
    const auto* t = dynamic_cast<const GUIFreeTypeText*>(text);
    return t ? t->getSourceText() : L"<none>";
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
        removePlayer();
        stopLanguages();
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
        characterProfileCache().clear();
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

    // A character profile where each clip, in order, plays ten frames of the walking state.
    template <size_t N>
    void writeProfile(const char* path, const char* const (&clips)[N])
    {
        std::string profile = "<Profile>\n";
        int frame = 1;
        for (const char* clip : clips) {
            profile += std::string("  <Animation name=\"") + clip + "\" state=\"Walking\" startFrame=\""
                       + std::to_string(frame) + "\" endFrame=\"" + std::to_string(frame + 9) + "\"/>\n";
            frame += 10;
        }
        writeFile(path, profile + "</Profile>\n");
    }

    // The sounds the screens play, by id, into m_sounds.
    void captureSounds()
    {
        m_screens->getServices().playSound = [this](int id) { m_sounds.push_back(id); };
    }

    // English with the source tree's font for the menu and character texts; the language's
    // literal files are written before this, as the language manager reads them when made.
    void startLanguages()
    {
        const char* font = "Content/Fonts/DejaVuSans.ttf";
        std::filesystem::create_directories(m_tmp.file("Content/Fonts"));
        std::filesystem::copy_file(m_sourceDir / font, m_tmp.file(font));
        std::string fonts;
        for (const char* key : {"MenuMedium", "CharacterMedium"})
            fonts += std::string(" font") + key + "=\"" + font + "\" fontSize" + key + "=\"30\"";
        writeFile("Content/Language/Languages.xml",
                  "<?xml version=\"1.0\"?>\n<Languages>\n<Language folderName=\"English\" displayName=\"English\" "
                  "glyphBased=\"0\""
                      + fonts + "/>\n</Languages>\n");
        setGameDevice(device());
        languageServices().trueTypeFont = [](const irr::io::path& file, irr::u32 size) -> irr::gui::IGUIFont* {
            return CGUITTFont::getFont(file, size, 0);
        };
        m_languages = std::make_unique<LanguageManager>();
        LanguageManager::setInstance(m_languages.get());
    }
    void stopLanguages()
    {
        if (!m_languages)
            return;
        LanguageManager::setInstance(nullptr);
        m_languages.reset();
        // The journal's font table must not keep this test's scratch files.
        JournalScreen::loadFonts();
        languageServices() = LanguageServices();
        CGUITTFont::destroyFontCaches();
        setGameDevice(nullptr);
    }

    // Player 0, not yet served: its parts go under it before servePlayer.
    PlayerObject* newPlayer()
    {
        irr::scene::ISceneManager* smgr = device()->getSceneManager();
        m_player = new PlayerObject(smgr->getRootSceneNode(), smgr);
        m_player->drop(); // the scene's root holds it
        return m_player;
    }
    // The player's objects registered and the player served as the game serves it.
    void servePlayer()
    {
        m_levels->registerObjectIdsRecursive(m_player);
        PlayerObject* player = m_player;
        hudServices().getPlayer = [player](int) -> SceneObject* { return player; };
    }
    // Player 0 with its holder (30), book (40, unless left out) and tape recorder (45), each on
    // that profile.
    void makeBookPlayer(const char* profile, bool withBook = true)
    {
        irr::scene::ISceneManager* smgr = device()->getSceneManager();
        newPlayer();
        for (int id : {30, 40, 45}) {
            if (id == 40 && !withBook)
                continue;
            auto* piece = new CharacterObject(m_player, smgr, id);
            piece->drop();
            piece->setProfile(profile);
        }
        servePlayer();
    }
    void removePlayer()
    {
        if (m_player)
            m_player->remove();
        m_player = nullptr;
    }
    // The player's part of that id; null without one.
    CharacterObject* playerPart(int id) const
    {
        if (m_player)
            for (irr::scene::ISceneNode* node : m_player->getChildren())
                if (auto* c = dynamic_cast<CharacterObject*>(node); c && c->getID() == id)
                    return c;
        return nullptr;
    }
    CharacterObject* bookObject() const { return playerPart(40); }
    // The book's clip ends: it rests open.
    void settleBook()
    {
        bookObject()->changeState(CS_WALKING);
        bookObject()->setStateAnimation(CS_WALKING, "Opened", true);
    }
    // Ticks until the intro is over and the book rests open; an interview gets questions to ask.
    JournalScreen* openShown(int mode = JournalBrowse, int questions = 0)
    {
        JournalScreen* journal = openJournal(mode);
        if (journal)
            journal->openQuestionCount = questions;
        for (int i = 0; journal && i < 100 && !journal->isShown() && !journal->isClosing(); ++i)
            screenTick();
        settleBook();
        return journal;
    }

    // Ticks (deleting what goes) until no journal is left; true once it is gone.
    bool tickUntilGone(int ticks = 120)
    {
        for (int i = 0; i < ticks && JournalScreen::instance; ++i) {
            screenTick();
            m_screens->processDeferredDeletes();
        }
        return JournalScreen::instance == nullptr;
    }
    // The ways an open journal goes.
    enum JournalEnding
    {
        EndByClose,       // its own close request
        EndByBack,        // the game leaves the journal state
        EndByUnload,      // the level unloads under it
        EndByDestruction, // the screens are cleared
    };
    // Ends the open journal that way; true once it is gone.
    bool endJournal(JournalEnding way)
    {
        switch (way) {
        case EndByClose:
            if (JournalScreen::instance)
                JournalScreen::instance->closeRequested = true;
            return tickUntilGone();
        case EndByBack: m_screens->setUIState(ScreenManager::JournalOpen, false); return tickUntilGone();
        case EndByUnload:
            m_levels->beforeUnload.fire();
            m_screens->processDeferredDeletes();
            break;
        case EndByDestruction:
            m_screens->clearAllStacks();
            m_screens->processDeferredDeletes();
            break;
        }
        return JournalScreen::instance == nullptr;
    }

    // The source tree, the working directory until SetUp moves it.
    const std::filesystem::path m_sourceDir = std::filesystem::current_path();
    TempDir m_tmp;
    std::unique_ptr<ScopedWorkingDirectory> m_cwd;
    std::unique_ptr<JournalLevels> m_levels;
    std::unique_ptr<SaveManager> m_saves;
    std::unique_ptr<QuestManager> m_quests;
    std::unique_ptr<LanguageManager> m_languages;
    PlayerObject* m_player = nullptr;
    std::vector<int> m_sounds;
};

} // namespace test
