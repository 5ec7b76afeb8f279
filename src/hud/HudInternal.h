#pragma once

// Small helpers the HUD's source files share: the services' quiet answers, the local player,
// the level and save managers, language strings, UI sounds and element placement.

#include "core/language/LanguageManager.h"
#include "gameplay/PlayerObject.h"
#include "gui/ScreenManager.h"
#include "hud/HudServices.h"
#include "input/InputManager.h"
#include "levels/LevelManager.h"

#include <IGUIElement.h>
#include <rect.h>

#include <functional>
#include <string>

namespace irr::gui {
class IGUIEnvironment;
}
namespace irr::video {
class ITexture;
}
class GUIFreeTypeText;
class GUIImage;

namespace hudinternal {

inline bool ask(const std::function<bool()>& query) { return query && query(); }

inline bool isGameBlocked() { return ask(hudServices().isGameBlocked); }
inline bool isChangingLevel() { return ask(hudServices().isChangingLevel); }
inline bool areControlsLocked() { return ask(hudServices().arePlayerControlsLocked); }
inline bool isMenuCovering() { return ask(hudServices().isMenuCoveringGame); }

inline LevelManager* hudLevels()
{
    const HudServices& hud = hudServices();
    return hud.getLevelManager ? hud.getLevelManager() : nullptr;
}

inline SaveManager* hudSaves()
{
    const HudServices& hud = hudServices();
    return hud.getSaveManager ? hud.getSaveManager() : nullptr;
}

inline PlayerObject* localPlayer()
{
    const HudServices& hud = hudServices();
    return hud.getPlayer ? dynamic_cast<PlayerObject*>(hud.getPlayer(0)) : nullptr;
}

// Player 0's first action map, and the first mouse (null without them).
inline InputActionMap* firstActionMap()
{
    InputManager* input = InputManager::getInstance();
    return input && input->getActionMapCountOrZero(0) > 0 ? input->getActionMap(0, 0) : nullptr;
}

inline MouseDevice* firstMouse()
{
    InputManager* input = InputManager::getInstance();
    return input ? input->getMouse() : nullptr;
}

inline const wchar_t* languageString(irr::s32 id)
{
    LanguageManager* language = LanguageManager::getInstance();
    return language ? language->getStringLiteral(id).c_str() : L"";
}

// A UI sound by its Sounds.xml id, only while the UI shows.
inline void playUISound(irr::s32 id)
{
    ScreenManager* screens = ScreenManager::getInstance();
    if (screens && screens->isUIVisible() && screens->getServices().playSound)
        screens->getServices().playSound(id);
}

inline void setScaleEdges(irr::gui::IGUIElement* element)
{
    element->setAlignment(irr::gui::EGUIA_SCALE, irr::gui::EGUIA_SCALE, irr::gui::EGUIA_SCALE, irr::gui::EGUIA_SCALE);
}

// Sets a relative rectangle only when it changed, so a steady layout moves nothing.
inline void placeElement(irr::gui::IGUIElement* element, const irr::core::recti& rect)
{
    if (element && element->getRelativePosition() != rect)
        element->setRelativePosition(rect);
}

// A HUD picture element (stretched image) and text element (sub-element, white, no shadow),
// named, owned by the parent.
GUIImage* makeHudImage(irr::gui::IGUIEnvironment* env, irr::gui::IGUIElement* parent, const char* name,
                       const irr::core::recti& rect);
GUIFreeTypeText* makeHudText(irr::gui::IGUIEnvironment* env, irr::gui::IGUIElement* parent, const char* name,
                             const irr::core::recti& rect);
// The driver's texture of that name when it holds one, else the file's when it exists; null
// otherwise (without a log line, so a missing picture is not reported every build).
irr::video::ITexture* findOrLoadTexture(irr::gui::IGUIEnvironment* env, const std::string& path);
// The GUI environment the screens live in: the screen manager's, else the game device's.
irr::gui::IGUIEnvironment* guiEnvironment();

} // namespace hudinternal
