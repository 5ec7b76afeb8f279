// What the core's managers ask of the libraries above them: the languages' fonts, action names,
// emoji and localised data, and the worker pool's tools and after-load passes.
#include "app/Game.h"
#include "content/mesh/MeshBaker.h"
#include "content/scene/DefinitionCache.h"
#include "content/scene/EmptyGroups.h"
#include "core/DeviceAccess.h"
#include "core/attributes/AttributeSet.h"
#include "core/jobs/WorkerPool.h"
#include "core/language/LanguageManager.h"
#include "core/util/ScreenUtils.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUITextButton.h"
#include "gui/font/CGUITTFont.h"
#include "hud/journal/JournalScreen.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "levels/LevelBaker.h"
#include "levels/LevelManager.h"
#include "physics/InstancePairing.h"
#include "physics/PhysicsObjectLook.h"
#include "scene/RenderSubtrees.h"
#include "sound/SoundManager.h"
#include "sound/VoiceoverExport.h"

#include <IAttributes.h>
#include <IGUIEnvironment.h>
#include <ISceneManager.h>
#include <IrrlichtDevice.h>

#include <string>
#include <vector>

// Hands lower-level managers the functions they need from fonts, input, levels and sound, as
// callbacks stored in two places: the shared language services and this Game's worker pool.
// Nothing is loaded or baked while connecting; the work happens when a callback is run. Those that
// capture this look up its managers at each call, so they see the current ones but must not be run
// once this Game is gone. The worker pool and the device must exist before the pool's hooks are
// connected, since both are used right there.
void Game::connectLanguageServices()
{
    LanguageServices& services = languageServices();
    services.trueTypeFont = [](const irr::io::path& file, irr::u32 pixelSize) -> irr::gui::IGUIFont* {
        return CGUITTFont::getFont(file, pixelSize, 0);
    };
    // Names are appended in action order to whatever the list already holds, so a name's position
    // equals its action index only if the list came in empty. False means there was no action map
    // to read.
    services.actionNames = [](std::vector<std::string>& names) {
        InputManager* input = InputManager::getInstance();
        InputActionMap* map = input ? input->getActionMap(0, 0) : nullptr;
        if (!map)
            return false;
        for (irr::s32 i = 0; i < map->getActionCount(); ++i)
            names.emplace_back(map->getActionName(i).c_str());
        return true;
    };
    services.emojiNames = [this] {
        std::vector<std::string> names;
        DefinitionCache* definitions = m_levelManager ? m_levelManager->getDefinitionCache() : nullptr;
        if (!definitions)
            return names;
        // The count starts at 1, so attribute 0 is left out: a definition with four attributes
        // yields the names of 1, 2 and 3. A definition that is not found gives an empty list, as
        // does a missing cache.
        if (Definition* emoji = definitions->getByName("Content/Definitions/Emoji.xml"))
            for (irr::s32 i = 1; i < static_cast<irr::s32>(emoji->attributes->getAttributeCount()); ++i)
                names.emplace_back(emoji->attributes->getAttributeName(i));
        return names;
    };
    services.refreshLocalizedData = [this] {
        if (m_levelManager)
            m_levelManager->loadProgressConfig();
    };
    // A text button off screen takes the font with its outline (2 pixels up to 60-pixel fonts)
    // and the text, which makes the outline font; it is removed at once, the fonts stay cached.
    services.warmOutlineFont = [this](irr::gui::IGUIFont* font, const wchar_t* text) {
        irr::gui::IGUIEnvironment* environment = m_device ? m_device->getGUIEnvironment() : nullptr;
        if (!environment)
            return;
        auto* button = new GUITextButton(nullptr, environment, environment->getRootGUIElement(), 0,
                                         irr::core::recti(0, -1000, 100, -900));
        auto* trueType = dynamic_cast<CGUITTFont*>(font);
        // A 60-pixel font gets 2 and a 61-pixel one 0; a null font, or one of another class, also
        // gets 0. The value is then scaled to the screen.
        const int outline = trueType && trueType->getPixelSize() <= 60 ? 2 : 0;
        button->getLabel()->setOutlineThickness(scaleToScreen(outline));
        button->setText(text ? text : L"");
        if (font)
            button->setFont(font);
        // Taking the button from the root element ends the parent's hold on it, and the drop gives
        // up the reference that new created. Both are needed for the button to be freed.
        button->remove();
        button->drop();
    };
}

void Game::connectWorkerPoolHooks()
{
    // The scene manager and file system are captured as pointers now, not looked up again when the
    // bake runs.
    m_workerPool->bakeMeshes = [smgr = sceneManagerOf(m_device), files = m_device->getFileSystem()](bool all) {
        // Baked meshes keep the textures beside them, by the rule the drawn objects use.
        return bakeMeshCaches(smgr, all,
                              [smgr, files](irr::video::SMaterial& material, const std::string& meshPath,
                                            const std::string& textureName) {
                                  loadMaterialTextures(smgr->getVideoDriver(), files, material, meshPath.c_str(),
                                                       textureName.c_str(), false);
                              });
    };
    // Unlike the definition lookup below, this needs the level manager to exist when it runs.
    m_workerPool->bakeLevels = [this](bool all) { return bakeBinaryLevels(*m_levelManager, all); };
    m_workerPool->exportVoiceovers = [this] {
        return exportVoiceoverAmplitudes(*m_soundManager, "Content/Config/VoiceoverAmplitudes.xml");
    };
    // The after-load passes that need physics and scene objects, and the journal screen's
    // fonts, textures and definitions.
    WorkerPool::LevelPassHooks& passes = m_workerPool->levelPasses;
    passes.loadJournalStaticTextures = [] { JournalScreen::loadStaticTextures(); };
    passes.mergeInstancedObjects = [] { mergeInstancedObjects(); };
    passes.collapseEmptyGroups = [smgr = sceneManagerOf(m_device)] { collapseEmptyGroups(smgr); };
    passes.markRenderSubtrees = [smgr = sceneManagerOf(m_device)] { markRenderSubtrees(smgr->getRootSceneNode()); };
    // Null stands for no level manager, no cache or no such definition. The attributes still
    // belong to the definition, as no reference is added for the caller.
    passes.findDefinition = [this](const char* path) -> irr::io::IAttributes* {
        DefinitionCache* definitions = m_levelManager ? m_levelManager->getDefinitionCache() : nullptr;
        Definition* definition = definitions ? definitions->getByName(path) : nullptr;
        return definition ? definition->attributes : nullptr;
    };
}
