#pragma once

// The localised texts by string id or key, for code that does not hold the LanguageManager.
// Without a LanguageManager (tools, tests, before start-up) every text is empty.

#include <irrString.h>
#include <irrTypes.h>

const irr::core::stringw& getLocalizedString(irr::s32 id);
const wchar_t* getStringLiteral(irr::s32 id);
const wchar_t* getLocalizedText(const wchar_t* key);
