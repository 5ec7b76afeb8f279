#pragma once

#include <irrArray.h>
#include <irrString.h>

#include <vector>

// Tag names interned into small positive ids for the whole run; 0 is the empty name. Ids are
// only ever appended, so an id keeps its name until the process ends. Names are compared
// exactly (case matters). Safe to call from any thread.
irr::s32 getTagId(const irr::c8* name);
// "" for 0 or an id that was never given out.
const irr::c8* getTagName(irr::s32 id);
irr::u32 getTagCount();

// The ids of a comma-separated tag text in text order. Blanks are removed, "||" is read as
// "|" and empty parts are dropped; with skipSpecial, parts starting with '#', a digit or '@' are left out.
std::vector<irr::s32> parseTagList(const irr::c8* text, bool skipSpecial);
// The same ids appended to a list the caller keeps.
void appendTagIds(const irr::c8* text, bool skipSpecial, std::vector<irr::s32>& ids);

// The text's parts (split at ',', blanks removed, empty parts dropped) except those equal to
// the tag, each followed by ", " but the last part of the split text.
irr::core::stringc removeTagFromText(const irr::c8* text, const irr::c8* tag);

// Splits at ',' with blanks removed and empty parts dropped.
std::vector<irr::core::stringc> splitTagText(const irr::c8* text);

// A tag name kept by code as a constant, interned on first use.
struct TagRef
{
    static constexpr irr::u32 kNotLookedUp = 0xDEADBEEF;

    irr::core::stringc name;
    irr::u32 id = kNotLookedUp;

    TagRef() = default;
    explicit TagRef(const irr::c8* tagName) : name(tagName) {}

    void set(const irr::c8* tagName);
    void resolve();
    // Interns the constant name once; afterwards code compares ids.
    irr::s32 get(const irr::c8* constantName)
    {
        if (id == kNotLookedUp && name.empty())
            set(constantName);
        else if (id == kNotLookedUp)
            resolve();
        return static_cast<irr::s32>(id);
    }
};
