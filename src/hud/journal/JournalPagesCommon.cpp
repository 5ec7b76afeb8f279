/*
 * Gives the journal's pages their shared helpers for reaching definitions and the save, making
 * images and texts, and finding child elements by name. Definition paths pass a content check
 * before the cache is asked, and a refusal or a missing service comes back as null or an empty
 * string, so callers test the result. Cards and helpers are tied together by child names such as
 * "Outline" and "Unread". Only markRead changes the save.
 */
#include "content/scene/DefinitionCache.h"
#include "core/language/LanguageManager.h"
#include "core/util/FileUtils.h"
#include "gui/GUIButton.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"
#include "gui/GUIScrollList.h"
#include "gui/ScreenManager.h"
#include "hud/HudInternal.h"
#include "hud/journal/JournalPagesInternal.h"
#include "hud/journal/JournalScreen.h"
#include "levels/LevelManager.h"
#include "levels/SaveManager.h"
#include "scene/SceneServices.h"

#include <IrrlichtDevice.h>

#include <cstring>

using irr::s32;
using irr::core::recti;
using irr::video::SColor;

namespace journalpages {

// The level's cache comes first; the screen manager's serves when there is no level or it has no
// cache. Null when neither exists.
DefinitionCache* definitions()
{
    if (LevelManager* levels = hudinternal::hudLevels())
        if (DefinitionCache* cache = levels->getDefinitionCache())
            return cache;
    ScreenManager* screens = ScreenManager::getInstance();
    return screens ? screens->getServices().definitions : nullptr;
}

SaveManager* saves() { return hudinternal::hudSaves(); }

// A result that is not null has attributes, so callers read them without a further test.
Definition* loadDefinition(const irr::core::stringc& path, const char* source, const char* attribute)
{
    DefinitionCache* cache = definitions();
    if (!cache || path.empty() || !isAllowedContentPath(path.c_str(), source, attribute))
        return nullptr;
    Definition* definition = cache->get(path);
    return definition && definition->attributes ? definition : nullptr;
}

irr::core::stringc checkedPath(const irr::core::stringc& path, const char* source, const char* attribute)
{
    return isAllowedContentPath(path.c_str(), source, attribute) ? path : irr::core::stringc();
}

GUIImage* addImage(irr::gui::IGUIEnvironment* env, irr::gui::IGUIElement* parent, const char* name, const recti& rect,
                   const char* texturePath, SColor colour)
{
    GUIImage* image = hudinternal::makeHudImage(env, parent, name, rect);
    // With no path, as for pictures filled in later, the image keeps no texture from here.
    if (texturePath && *texturePath)
        image->setTexturePath(texturePath);
    image->setColor(colour);
    return image;
}

GUIFreeTypeText* addText(irr::gui::IGUIEnvironment* env, irr::gui::IGUIElement* parent, const char* name,
                         const recti& rect, const char* fontName, s32 size, SColor colour)
{
    GUIFreeTypeText* text = hudinternal::makeHudText(env, parent, name, rect);
    text->setColor(colour);
    text->setShadowOffset(0, 0);
    // The journal's font table names the files; without it the language's font of that name.
    if (!fontName)
        return text;
    std::string path;
    // The first slot with this name and a file wins; a slot with an empty file path falls through
    // to the language's font.
    for (const JournalScreen::FontSlot& slot : JournalScreen::journalFonts)
        if (std::strcmp(slot.fontName, fontName) == 0 && !slot.filePath.empty()) {
            path = slot.filePath.c_str();
            break;
        }
    if (path.empty())
        if (LanguageManager* language = LanguageManager::getInstance())
            path = language->getFontPath(fontName);
    if (!path.empty())
        text->setFont(path, size);
    return text;
}

irr::gui::IGUIElement* findChild(irr::gui::IGUIElement* parent, const char* name)
{
    if (!parent || !name)
        return nullptr;
    // Looks at direct children only and returns the first match.
    for (irr::gui::IGUIElement* child : parent->getChildren())
        if (std::strcmp(child->getName(), name) == 0)
            return child;
    return nullptr;
}

void removeChildNamed(irr::gui::IGUIElement* parent, const char* name)
{
    if (irr::gui::IGUIElement* child = findChild(parent, name))
        child->remove();
}

void showOutlineWhenFocused(GUIButton* card)
{
    if (irr::gui::IGUIElement* outline = findChild(card, "Outline"))
        outline->setVisible(card->getState() == GUIButtonState::Selected);
}

bool isUserLevel() { return hudinternal::ask(sceneServices().isUserLevel); }

void markRead(GUIButton* card, const char* path)
{
    // The badge goes even on a user level, where the save is left untouched below.
    if (irr::gui::IGUIElement* unread = findChild(card, "Unread"))
        unread->setVisible(false);
    SaveManager* save = saves();
    if (!save || !path || !save->hasNewInfo(path))
        return;
    if (isUserLevel())
        return;
    // Reached only while the flag is set, so focusing a card again does not queue another save.
    save->setNewInfo(path, false);
    if (LevelManager* levels = hudinternal::hudLevels())
        levels->queueSave();
}

} // namespace journalpages
