/*
 * Each call fetches the manager afresh and forwards to it, so callers need not care when it is set
 * or cleared.
 */
#include "core/language/LanguageShortcuts.h"

#include "core/language/LanguageManager.h"

namespace {
// Static, so the reference handed out without a manager stays valid.
const irr::core::stringw noText;
}

const irr::core::stringw& getLocalizedString(irr::s32 id)
{
    LanguageManager* manager = LanguageManager::getInstance();
    return manager ? manager->getStringLiteral(id) : noText;
}

const wchar_t* getStringLiteral(irr::s32 id) { return getLocalizedString(id).c_str(); }

const wchar_t* getLocalizedText(const wchar_t* key)
{
    LanguageManager* manager = LanguageManager::getInstance();
    return manager ? manager->getLocalizedText(key).c_str() : L"";
}
